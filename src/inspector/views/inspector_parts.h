#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include "ui/divider.h"

// Small pieces the inspector's sections share: the section title bar with its hover help, the
// status badge, the dotted rule, the plain divider and a borderless symbol button.
namespace quelto::inspector {

// A one-pixel rule across (or, vertical, beside) the panel in the theme's border colour.
using Divider = ui::Divider;

// A dashed rule one pixel high (dash 1.5, gap 3, round caps).
class DottedSeparator final : public QWidget {
    Q_OBJECT
public:
    explicit DottedSeparator(QColor color = {}, QWidget* parent = nullptr);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;  // invalid: the theme's border colour
};

// A short monospaced text on a rounded fill.
class StatusBadge final : public QWidget {
    Q_OBJECT
public:
    StatusBadge(const QString& text, QColor foreground, QColor background, QWidget* parent = nullptr);
    void setBadge(const QString& text, QColor foreground, QColor background);
    QString text() const { return m_text; }
    QColor foreground() const { return m_foreground; }
    QColor background() const { return m_background; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_foreground;
    QColor m_background;
};

// The help text of a section, shown below its help icon while the pointer is over the icon. A
// tool-tip window: it takes no focus and does not grab the mouse.
class HelpPopover final : public QWidget {
    Q_OBJECT
public:
    explicit HelpPopover(QWidget* parent = nullptr);
    void showText(const QString& text, const QPoint& globalTopLeft, int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// The 40-pixel bar that opens a section: dot, title, help icon, then an optional trailing
// widget at the right.
class SectionTitleBar final : public QWidget {
    Q_OBJECT
public:
    SectionTitleBar(const QString& title, const QString& help, QWidget* trailing = nullptr,
                    QWidget* parent = nullptr);
    QString title() const { return m_title->text(); }
    QString help() const { return m_help; }
    QWidget* helpIcon() const { return m_icon; }
    HelpPopover* popover() const { return m_popover; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showHelp(bool shown);
    // The title and the help icon in the scheme's colours.
    void tint(bool helpShown);

    QLabel* m_title;
    QLabel* m_icon;
    QString m_help;
    HelpPopover* m_popover;
};

// A borderless button showing one symbol; the pointing hand over it.
QToolButton* makeSymbolButton(const QString& symbol, double pixelSize, const QString& help,
                              QWidget* parent);

}  // namespace quelto::inspector
