#pragma once

#include <QProxyStyle>

class QAction;
class QStyleOptionMenuItem;

namespace quelto::ui {

// Marks a menu entry as one that destroys something ("Delete Playlist…"): drawn in the theme's
// error colour.
void markDestructive(QAction* action);
bool isDestructive(const QAction* action);

// The application's style: Fusion, except that a menu entry that can carry a mark shows a check
// symbol while it is the current (checked) one and nothing otherwise. Fusion draws an empty box
// (or an empty circle, in an exclusive group) beside every checkable entry, which reads as a
// list of check boxes rather than "this is the current one". Entries marked destructive are
// drawn in the theme's error colour. Pop-up lists (a combo box's popup) show the same mark, in a
// column of their own before the text.
class MenuMarkStyle : public QProxyStyle {
public:
    // Takes ownership of `base`; Fusion when null.
    explicit MenuMarkStyle(QStyle* base = nullptr);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    // A combo box's pop-up list is wider than Fusion makes it by the mark's column, so that an
    // entry as wide as the box's own text still shows whole beside the mark.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl subControl, const QWidget* widget = nullptr) const override;

    // Where the mark of a menu entry in `itemRect` goes: the column Fusion keeps for its box.
    static QRect markRect(const QRect& itemRect);
    // Where a pop-up list entry in `itemRect` draws its text: after the mark's column.
    static QRect popupTextRect(const QRect& itemRect);

private:
    // A pop-up list entry: Fusion starts its text at the left edge, where the mark goes, so
    // the text is moved past the mark's column.
    void drawPopupEntry(const QStyleOptionMenuItem* item, QPainter* painter,
                        const QWidget* widget) const;
    void drawEntry(const QStyleOptionMenuItem* item, QPainter* painter,
                   const QWidget* widget) const;
};

}  // namespace quelto::ui
