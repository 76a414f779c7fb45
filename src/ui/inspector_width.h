#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QStringView>

class QWidget;

namespace quelto {
class Preferences;
}

namespace quelto::ui {

// The user's choice of a narrow or wide inspector panel, stored under "quelto.inspector.width"
// as its raw text ("narrow", "wide"; stored, never change). Anything else reads as narrow.
enum class InspectorWidth { Narrow, Wide };

inline constexpr const char* kInspectorWidthKey = "quelto.inspector.width";

QString rawValue(InspectorWidth width);
std::optional<InspectorWidth> inspectorWidthFromRawValue(QStringView text);
const std::array<InspectorWidth, 2>& allInspectorWidths();
// 360 or 432 device-independent pixels.
int panelWidth(InspectorWidth width);
// "Narrow" or "Wide", for the Appearance settings pane.
QString displayLabel(InspectorWidth width);

InspectorWidth readInspectorWidth(const Preferences& preferences);
void storeInspectorWidth(Preferences& preferences, InspectorWidth width);

// Keeps `panel` at the stored width, following every later change of the setting.
void bindInspectorWidth(QWidget* panel, Preferences& preferences);

}  // namespace quelto::ui
