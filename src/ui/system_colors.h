#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>

#include "ui/theme.h"

namespace quelto::ui {

// The desktop's own colours that the two system schemes follow.
class SystemColorSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QColor accent() const = 0;
    virtual QColor selection() const = 0;
    // Light or dark as the desktop is set.
    virtual theme::Appearance appearance() const = 0;

Q_SIGNALS:
    // The desktop's colours or its light/dark appearance changed.
    void changed();
};

// Reads the platform palette: its highlight serves as both accent and selection colour. The
// palette is read when the source is made and again whenever the platform reports a change of
// its theme, even after the application has put its own palette in place.
class PlatformColorSource final : public SystemColorSource {
    Q_OBJECT
public:
    explicit PlatformColorSource(QObject* parent = nullptr);

    QColor accent() const override;
    QColor selection() const override;
    theme::Appearance appearance() const override;

    // The platform's palette, without the application's own palette over it.
    static QPalette readPlatformPalette();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reread();

    QPalette m_platform;
    bool m_rereadQueued = false;
};

}  // namespace quelto::ui
