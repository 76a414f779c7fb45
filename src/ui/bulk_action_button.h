#pragma once

#include <functional>

#include "ui/views/painted_button.h"

namespace quelto::ui {

// A full-width text button drawn as a bordered rounded card: the title in the accent colour at
// the leading edge. Used for the export and bulk task buttons of the data settings.
//
// While its flag is off it is drawn at half opacity and ignores clicks and keys, but stays
// enabled for Qt, so the pointing-hand cursor still shows over it (Qt gives disabled widgets
// their parent's cursor).
class BulkActionButton final : public PaintedButton {
    Q_OBJECT
public:
    BulkActionButton(const QString& title, bool actionEnabled, std::function<void()> action,
                     QWidget* parent = nullptr);

    QString title() const { return text(); }
    void setTitle(const QString& title);
    bool isActionEnabled() const { return m_actionEnabled; }
    void setActionEnabled(bool enabled);
    qreal drawnOpacity() const { return m_actionEnabled ? 1.0 : 0.5; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A click or key press while the flag is on; the action has run.
    void triggered();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_actionEnabled = true;
    std::function<void()> m_action;
};

}  // namespace quelto::ui
