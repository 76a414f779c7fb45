#pragma once

#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QListView>
#include <QSize>
#include <QStringList>
#include <QTimer>

class QMenu;
class QWidgetAction;
class QStyleOptionMenuItem;

namespace quelto::ui {

class MenuListModel;

// The entries of a menu too long for the screen (thousands of artists in a filter), shown as
// one scrolling list that fills the menu. A plain QMenu lays out and measures every entry each
// time it opens; this list measures its texts once, in idle slices after they are set, and
// lays out and paints only what shows. The entries look like the menu's own: the style draws
// each as a menu item (mark, highlight, divider). The pointer highlights the entry under it and
// a release on an entry picks it; the arrow keys, Page Up/Down, Home and End move the
// highlight, Return, Enter or Space picks, typing a name's first letters finds it, and Escape
// closes the menu. A pick closes the menu.
//
// Entries are numbered from 0: entry 0 is the first one (the "all" entry), a divider follows
// it, then entries 1..n are the others.
class MenuList final : public QListView {
    Q_OBJECT
public:
    // Adds itself to `menu` as its one entry.
    explicit MenuList(QMenu* menu);
    ~MenuList() override;

    // Texts are shown verbatim ("&" is no mnemonic marker). Marks are cleared.
    void setEntries(const QString& first, const QStringList& others);
    // marks[i]: entry i carries the mark; missing values are false.
    void setMarks(const std::vector<bool>& marks);
    // The highest the list may be, in pixels (the height of the screen it opens on, less the
    // menu's frame).
    void setHeightLimit(int pixels);
    // Called as the menu is about to open: the top in view, nothing highlighted, keys here.
    void prepareToOpen();

    qsizetype entryCount() const;
    QString entryText(qsizetype entry) const;
    bool isMarked(qsizetype entry) const;
    QModelIndex indexOfEntry(qsizetype entry) const;
    // Whether every text has been measured.
    bool isMeasured() const { return m_measured >= entryCount(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The style's description of one entry of `menu`, as QMenu gives it for a checkable entry.
    static QStyleOptionMenuItem entryOption(const QWidget* menu, const QString& text,
                                            bool marked);
    // The height of one entry of a menu shown by `menu`.
    static int entryHeight(const QWidget* menu);
    // The height of a divider between entries of `menu`.
    static int dividerHeight(const QWidget* menu);

Q_SIGNALS:
    // The user picked `entry`; the menu is closing.
    void entryPicked(qsizetype entry);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class MenuListDelegate;

    MenuListModel* m_model;
    QWidgetAction* m_action;  // the menu's entry that shows this list
    struct Metrics {
        int entryWidth;
        int entryHeight;
        int dividerHeight;
    };
    // The texts are measured in idle slices; whatever asks for the sizes first finishes what
    // the slices have not, except a layout of the closed menu (a render of the window sends
    // every hidden menu its pending resize) over a list of more than a few hundred texts,
    // which measures nothing and gets the widths the slices measured so far: the menu lays out
    // again once the slices are done, or as it opens. Dropped when the texts, the font or the
    // style change.
    mutable QTimer m_measureSlices;
    mutable qsizetype m_measured = 0;
    mutable qreal m_widestText = 0;
    mutable std::optional<Metrics> m_metrics;
    mutable std::optional<Metrics> m_partialMetrics;  // handed out while the menu is closed
    Metrics measuredMetrics() const;
    // After sizes from part of the texts were handed out: the menu lays out again.
    void relayoutMenu();
    int m_heightLimit = 600;
    // A release picks only once the pointer has moved over the list since it opened: the
    // release of the click that opened the menu may land on the list (a menu as tall as the
    // screen covers its button).
    QPoint m_pointerAtOpening;
    bool m_pointerMoved = false;
    QElapsedTimer m_clock;
    qint64 m_lastSearchMs = -1;  // when the user last typed part of a name, on m_clock

    void measureSome(qint64 budgetNs) const;
    void remeasure();
    const Metrics& metrics() const;
    int contentHeight() const;
    // Highlights the entry at `index` (none when invalid); scrolls to it when `reveal`.
    void highlight(const QModelIndex& index, bool reveal);
    void pick(const QModelIndex& index);
    bool isEntry(const QModelIndex& index) const;
};

}  // namespace quelto::ui
