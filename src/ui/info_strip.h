#pragma once

#include <QString>
#include <QWidget>

#include "ui/theme.h"

class QAbstractButton;
class QSpacerItem;

namespace quelto::ui {

// One information strip above a list: a symbol and text in the strip's colour token, a
// flexible space and small buttons at the right end, on the token at 10 % opacity. An optional
// second line sits under the first in the small secondary style; an optional 1-point line in
// the token at 35 % opacity runs along the bottom edge.
class InfoStrip : public QWidget {
    Q_OBJECT
public:
    // `color` is a colour token of the scheme in force (accent, warning...).
    InfoStrip(const QString& symbol, QColor theme::Scheme::*color, const QString& text,
              QWidget* parent = nullptr);

    QAbstractButton* addButton(const QString& title);
    QString text() const { return m_text; }
    void setText(const QString& text);
    QString secondLine() const { return m_secondLine; }
    void setSecondLine(const QString& text);
    void setBottomLine(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void relayoutText();

    QString m_symbol;
    QColor theme::Scheme::*m_color;
    QString m_text;
    QString m_secondLine;
    bool m_bottomLine = false;
    QSpacerItem* m_textSpace = nullptr;
};

}  // namespace quelto::ui
