#pragma once

#include <QAbstractButton>
#include <QString>

class QVariantAnimation;

namespace quelto::app {

// A tab of the main window's header row: the title on an accent pill while selected, plain
// secondary text otherwise. The whole pill takes clicks; hovering shows the pointing hand and
// nothing else.
class TabButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TabButton(const QString& title, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
};

// A 26 × 26 button showing one symbol at 14 pixels, with no fill of its own: hovering shows
// the pointing hand and nothing else. The symbol is drawn in the theme's secondary text colour
// unless given a colour of its own; a pulsing button fades its symbol between 55 % and full
// opacity, back and forth, every 1.5 s.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, const QString& tooltip, QWidget* parent = nullptr);

    void setSymbolColor(const QColor& color);
    void setPulsing(bool pulsing);
    bool isPulsing() const;

    QSize sizeHint() const override { return {26, 26}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_glyph;
    QColor m_color;
    double m_opacity = 1.0;
    QVariantAnimation* m_pulse = nullptr;
};

}  // namespace quelto::app
