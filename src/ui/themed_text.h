#pragma once

#include <QLabel>

#include "ui/theme.h"

namespace quelto::ui {

// A one-line plain text painted in a colour token of the scheme in force, so it follows a
// change of scheme without being told.
class ThemedText final : public QLabel {
public:
    ThemedText(const QString& text, const QFont& font, QColor theme::Scheme::*token,
               QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor theme::Scheme::*m_token;
};

}  // namespace quelto::ui
