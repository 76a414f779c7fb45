#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "ui/views/painted_button.h"

// The small controls of the player bar. Each paints itself from the scheme in force and keeps
// only what it shows; the bar sets their looks from the player's state when that changes.
namespace quelto::playback {

// A toggle of the bar: checkable, so assistive technology reads "on" as checked, but its
// checked state follows only what the bar sets (a click asks the player; the player's answer
// comes back as the new state). Disabled toggles keep their on look.
class BarToggle : public ui::PaintedButton {
    Q_OBJECT
public:
    explicit BarToggle(QWidget* parent = nullptr);

    // Sets the help text and the accessible name, and repaints only on a change.
    void setTexts(const QString& help, const QString& accessibleName);

protected:
    void nextCheckState() override {}
    void changeEvent(QEvent* event) override;
    // The fill, border and text colours of the on / enabled-looking / dimmed looks.
    struct Look {
        QColor fill;
        QColor border;
        QColor text;
    };
    Look look() const;
    void paintBox(QPainter& painter, const Look& look) const;
};

// A band or channel toggle: a 46 x 16 pill with its label in the monospaced figure font,
// 8 px semibold, shrunk to at most 0.8 of that to fit.
class PillToggle final : public BarToggle {
    Q_OBJECT
public:
    static constexpr QSize kSize{46, 16};
    explicit PillToggle(QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const { return text(); }
    // The point size the label is drawn at (8 unless shrunk to fit).
    qreal labelPixelSize() const;
    QSize sizeHint() const override { return kSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The repeat or shuffle toggle: a symbol, 11 px semibold, in a 28 x 22 box.
class IconToggle final : public BarToggle {
    Q_OBJECT
public:
    static constexpr QSize kSize{28, 22};
    explicit IconToggle(QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return kSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};

// Previous or next: a symbol in the body size, textSecondary, without chrome.
class TransportButton final : public ui::PaintedButton {
    Q_OBJECT
public:
    TransportButton(const QString& symbol, const QString& accessibleName, QWidget* parent = nullptr);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};

// Play/pause: a 38 px disc in the button colour with the symbol in textOnAccent, and a ring
// 1 px wide, 44 across, at half the colour's opacity. The ring reaches 3 px past the disc, so
// the widget is 44 square; the bar keeps 28 between the discs.
class PlayButton final : public ui::PaintedButton {
    Q_OBJECT
public:
    static constexpr int kDisc = 38;
    static constexpr int kRing = 44;
    explicit PlayButton(QWidget* parent = nullptr);
    // The symbol ("play.fill" or "pause.fill") and whether the disc is in the accent colour
    // (else borderDefault).
    void setLook(const QString& symbol, bool accent);
    QString symbol() const { return m_symbol; }
    bool isAccent() const { return m_accent; }
    QSize sizeHint() const override { return {kRing, kRing}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    bool m_accent = false;
};

// A figure chip: the value in the figure font 10 px semibold, the unit (when given) 9 px
// regular, in a rounded box on bgSurface2.
class ReadoutChip final : public QWidget {
    Q_OBJECT
public:
    explicit ReadoutChip(QWidget* parent = nullptr);
    // Resizes and repaints only on a change.
    void setTexts(const QString& value, const QString& unit = {});
    QString value() const { return m_value; }
    QString unit() const { return m_unit; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_value;
    QString m_unit;
};

// One line of text in a fixed colour token and font, aligned in its frame; repaints only when
// its text changes (the bar's elapsed and remaining times).
class BarText final : public QWidget {
    Q_OBJECT
public:
    BarText(const QFont& font, Qt::Alignment alignment, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
    Qt::Alignment m_alignment;
    QString m_text;
};

// The bar's divider: a 1 px line in borderDefault with 16 px free on every side.
class BarDivider final : public QWidget {
    Q_OBJECT
public:
    explicit BarDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The line between the repeat and shuffle toggles: 1 px of borderDefault, `length` long.
class BarSeparator final : public QWidget {
    Q_OBJECT
public:
    BarSeparator(int length, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quelto::playback
