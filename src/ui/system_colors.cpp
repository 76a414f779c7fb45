#include "ui/system_colors.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include "ui/theme_environment.h"

namespace quelto::ui {

PlatformColorSource::PlatformColorSource(QObject* parent)
    : SystemColorSource(parent), m_platform(readPlatformPalette())
{
    qApp->installEventFilter(this);
}

QPalette PlatformColorSource::readPlatformPalette()
{
    const QPalette current = QGuiApplication::palette();
    if (current.resolveMask() == 0) {
        return current;  // nobody set an application palette: this is the platform's
    }
    // Qt keeps the platform palette to itself once the application sets one; an empty palette
    // puts it back for a moment. Only done when the platform reports a change.
    QGuiApplication::setPalette(QPalette());
    QPalette platform = QGuiApplication::palette();
    QGuiApplication::setPalette(current);
    return platform;
}

QColor PlatformColorSource::accent() const
{
    return m_platform.color(QPalette::Active, QPalette::Highlight).toRgb();
}

QColor PlatformColorSource::selection() const
{
    return m_platform.color(QPalette::Active, QPalette::Highlight).toRgb();
}

theme::Appearance PlatformColorSource::appearance() const
{
    return appearanceOfPalette(m_platform);
}

bool PlatformColorSource::eventFilter(QObject* watched, QEvent* event)
{
    // The platform tells every window of a theme change; answer once for the lot.
    if (event->type() == QEvent::ThemeChange && qobject_cast<QWindow*>(watched) != nullptr &&
        !m_rereadQueued) {
        m_rereadQueued = true;
        QTimer::singleShot(0, this, &PlatformColorSource::reread);
    }
    return false;
}

void PlatformColorSource::reread()
{
    m_rereadQueued = false;
    m_platform = readPlatformPalette();
    Q_EMIT changed();
}

}  // namespace quelto::ui
