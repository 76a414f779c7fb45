#include "ui/theme_manager.h"

#include <QApplication>
#include <QWidget>

#include "platform/preferences.h"
#include "ui/system_colors.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

using namespace Qt::StringLiterals;

ThemeManager::ThemeManager(Preferences& preferences, SystemColorSource& systemColors,
                           QObject* parent)
    : QObject(parent), m_preferences(preferences), m_systemColors(systemColors)
{
    const QString id =
        m_preferences.stringValue(QLatin1StringView(kThemeIdKey)).value_or(u"nocturne"_s);
    m_current = resolveScheme(id);
    // The application takes the scheme's look at once; windows opened later inherit it.
    setApplicationScheme(m_current);
    QApplication::setPalette(paletteFor(m_current));
    // Queued, so a refresh runs later on the GUI thread and is dropped with the manager.
    connect(&m_systemColors, &SystemColorSource::changed, this,
            &ThemeManager::refreshSystemScheme, Qt::QueuedConnection);
}

ThemeManager::~ThemeManager() = default;

theme::Scheme ThemeManager::resolveScheme(const QString& id) const
{
    if (id == u"system" || id == u"system-dark") {
        const QColor accent = m_systemColors.accent();
        const QColor selection = m_systemColors.selection();
        return id == u"system" ? theme::makeSystemLight(accent, selection)
                               : theme::makeSystemDark(accent, selection);
    }
    return theme::scheme(id);
}

void ThemeManager::applyAppearance(const theme::Scheme& scheme)
{
    QApplication::setPalette(paletteFor(scheme));
    // Qt posts the change to the windows; it is delivered now, so every window has the new
    // palette before anything hears of the new scheme.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        window->update();
    }
}

void ThemeManager::apply(const theme::Scheme& scheme)
{
    // The windows take the new look first, publishing comes last: views that follow the scheme
    // and the listeners of currentChanged find the new palette in place. The scheme is put in
    // place before the palette changes, so widgets that take their colours on the palette
    // change read the new scheme, not the one it replaces.
    placeApplicationScheme(scheme);
    applyAppearance(scheme);
    m_current = scheme;
    publishApplicationScheme();
    Q_EMIT currentChanged(m_current);
}

void ThemeManager::setTheme(const QString& id)
{
    apply(resolveScheme(id));
    m_preferences.setValue(QLatin1StringView(kThemeIdKey), id);
}

void ThemeManager::refreshSystemScheme()
{
    if (m_current.id == u"system" || m_current.id == u"system-dark") {
        apply(resolveScheme(m_current.id));
    }
}

}  // namespace quelto::ui
