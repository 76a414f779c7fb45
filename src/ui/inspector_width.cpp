/*
 * Carries the inspector width choice between its stored text and a panel's pixels. Storing writes
 * only to the preferences; a bound panel hears their change signal and reads the text back, so the
 * two sides never call each other.
 */
#include "ui/inspector_width.h"

#include <QCoreApplication>
#include <QWidget>

#include "platform/preferences.h"

namespace quelto::ui {

using namespace Qt::StringLiterals;

QString rawValue(InspectorWidth width)
{
    return width == InspectorWidth::Wide ? u"wide"_s : u"narrow"_s;
}

// The match is exact, case included: "Wide" gives nullopt, and the caller picks the fallback.
std::optional<InspectorWidth> inspectorWidthFromRawValue(QStringView text)
{
    if (text == u"narrow") return InspectorWidth::Narrow;
    if (text == u"wide") return InspectorWidth::Wide;
    return std::nullopt;
}

const std::array<InspectorWidth, 2>& allInspectorWidths()
{
    // Static, so the returned reference outlives the call.
    static constexpr std::array<InspectorWidth, 2> widths{InspectorWidth::Narrow,
                                                          InspectorWidth::Wide};
    return widths;
}

int panelWidth(InspectorWidth width)
{
    return width == InspectorWidth::Wide ? 432 : 360;
}

QString displayLabel(InspectorWidth width)
{
    return width == InspectorWidth::Wide ? QCoreApplication::translate("InspectorWidth", "Wide")
                                         : QCoreApplication::translate("InspectorWidth", "Narrow");
}

InspectorWidth readInspectorWidth(const Preferences& preferences)
{
    const std::optional<QString> stored =
        preferences.stringValue(QLatin1StringView(kInspectorWidthKey));
    // Two fallbacks: value_or covers unknown text, the last branch a missing value.
    return stored ? inspectorWidthFromRawValue(*stored).value_or(InspectorWidth::Narrow)
                  : InspectorWidth::Narrow;
}

void storeInspectorWidth(Preferences& preferences, InspectorWidth width)
{
    preferences.setValue(QLatin1StringView(kInspectorWidthKey), rawValue(width));
}

void bindInspectorWidth(QWidget* panel, Preferences& preferences)
{
    panel->setFixedWidth(panelWidth(readInspectorWidth(preferences)));
    // With the panel as context, the connection ends when the panel is destroyed. Each call adds
    // another connection, so bind a panel once.
    QObject::connect(&preferences, &Preferences::changed, panel,
                     [panel, &preferences](const QString& key) {
                         if (key == QLatin1StringView(kInspectorWidthKey)) {
                             // The signal brings only the key, so the value is read again: "wide"
                             // gives 432.
                             panel->setFixedWidth(panelWidth(readInspectorWidth(preferences)));
                         }
                     });
}

}  // namespace quelto::ui
