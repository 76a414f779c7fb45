#pragma once

#include <QColor>
#include <QWidget>

#include "ui/theme_environment.h"

namespace quelto::ui {

// A screen whose stock child widgets (labels, buttons) take their colours from the scheme in
// force. The theme repaints every widget when the scheme changes; on the next paint this
// widget notices the new scheme and hands it to applyScheme() before it draws.
class ThemedWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The scheme last applied.
    const theme::Scheme& scheme() const;

protected:
    // Sets the children's colours; called once from ensureScheme() and again on each change.
    virtual void applyScheme(const theme::Scheme& scheme) = 0;
    // Applies the widget's scheme unless it is the one applied last. Subclasses call it at the
    // end of their constructor.
    void ensureScheme();

    void paintEvent(QPaintEvent* event) override;
    // Draws the background; the default draws nothing.
    virtual void paintBackground(QPainter& painter);

private:
    SchemePtr m_applied;
};

// Gives `widget` one text colour for its text, window text and button text, in every state.
void setForeground(QWidget* widget, const QColor& color);

}  // namespace quelto::ui
