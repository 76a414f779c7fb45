#pragma once

#include <optional>

#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include "ui/segment_button.h"
#include "ui/theme.h"
#include "ui/views/painted_button.h"

class QTextLayout;
class QVBoxLayout;

// The pieces every Settings pane builds its page from: the titled card, the two-part row, the
// row separator, the page that scrolls, themed texts and the one painted switch.
namespace quelto::settings::views {

using ColorToken = QColor ui::theme::Scheme::*;

// A label whose text colour is a token of the scheme in force, followed through scheme changes.
// Outside text is shown as plain text.
class ThemedLabel : public QLabel {
    Q_OBJECT
public:
    ThemedLabel(const QString& text, const QFont& font, ColorToken color, QWidget* parent = nullptr);
    void setColorToken(ColorToken color);
    ColorToken colorToken() const { return m_color; }

    // One line cut with an ellipsis where the width runs short, so a long name (a folder, a
    // curve) never widens its page; text() keeps the whole text. Off (Qt::ElideNone) by default.
    void setElideMode(Qt::TextElideMode mode);
    // The text as drawn at the current width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool applyColor();
    ColorToken m_color;
    Qt::TextElideMode m_elide = Qt::ElideNone;
};

// Text that wraps to the width it is given, never cut, with extra space between its lines
// (the footers of the sections). Its height follows its width.
class WrappedText : public QWidget {
    Q_OBJECT
public:
    WrappedText(const QString& text, const QFont& font, ColorToken color, int lineSpacing,
                QWidget* parent = nullptr);
    QString text() const { return m_text; }
    // The lines the text takes at `width`, margins included.
    int lineCount(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out at `width` (margins included); returns the height it takes.
    qreal layOut(QTextLayout& layout, int width) const;
    QString m_text;
    ColorToken m_color;
    int m_lineSpacing;
};

// A titled card: the heading, a rounded card (radius 10, bgSurface, 1-pixel borderDefault
// inside its edge) holding the content, and an optional footer below that wraps and is never
// cut. 6 pixels between the three.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    SettingsSection(const QString& title, const std::optional<QString>& footer,
                    QWidget* parent = nullptr);
    // The card's column: add rows, separators or other content in order.
    QVBoxLayout* content() const { return m_content; }
    QWidget* card() const { return m_card; }
    void addContent(QWidget* widget);

private:
    QWidget* m_card;
    QVBoxLayout* m_content;
};

// One line of a card: leading part at the left, trailing part at the right, padded 12 above and
// below and 16 at the sides, at least 38 pixels high. Either part may be absent.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    SettingsRow(QWidget* leading, QWidget* trailing, QWidget* parent = nullptr);
};

// The 1-pixel rule between rows of a list: borderDefault at 0.6 opacity, full width.
class RowSeparator : public QWidget {
    Q_OBJECT
public:
    explicit RowSeparator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A pane's page: a vertical scroll area on bgCanvas holding one leading-aligned column of
// sections, 20 apart, with 24 of padding on every side.
class SettingsPage : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);
    void addSection(QWidget* section);
    QVBoxLayout* column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
};

// The on/off switch of the settings rows: a 32 × 18 capsule, accent when on, with a round knob.
// Checkable; the pane writes its key on clicked() only, so a change from code writes nothing.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsSwitch(const QString& accessibleName, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A button without chrome: its title in a font and a colour token, the pointing hand over it,
// drawn at half opacity while disabled. Reached with Tab and pressed with Space; a ring shows
// while the keyboard brought the focus.
class PlainButton : public ui::PaintedButton {
    Q_OBJECT
public:
    PlainButton(const QString& title, const QFont& font, ColorToken color, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void setColorToken(ColorToken color);
    // Lets the button narrow below its title, which is then cut with an ellipsis at the end.
    void setElidesTitle(bool elides);
    // Sets the title and the outside text it quotes ("Delete '" + name + "'…"): when the title
    // does not fit, that name is cut in its middle and the words around it stay whole. The
    // whole title is the tooltip then.
    void setTitleAroundName(const QString& title, const QString& name);
    // The title as drawn at the current width.
    QString shownTitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    QFont m_font;
    ColorToken m_color;
    bool m_elides = false;
    QString m_name;
};

// One segment of a segmented control (use in a QButtonGroup): a checkable painted button.
using SegmentButton = ui::SegmentButton;

// A vertical stack of a title line over a smaller second line, 2 apart (rows of lists).
QWidget* twoLineStack(QWidget* first, QWidget* second, QWidget* extra = nullptr);
// The standard label of a row: font13, textPrimary.
ThemedLabel* rowLabel(const QString& text);

// The one-pixel-wide vertical rule of the window (borderDefault).
class VerticalRule : public QWidget {
    Q_OBJECT
public:
    explicit VerticalRule(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A placeholder pane: the pane's title and a short line, on the page background.
QWidget* placeholderPane(const QString& title, const QString& line);

}  // namespace quelto::settings::views
