#pragma once

class QWidget;

namespace quelto::ui {
class ThemeManager;
}

namespace quelto::app {

class AppContext;

// The Settings window's content: the eight panes wired to the library model, the stores, the
// player and the notification bus. The Data and Diagnostics panes are placeholders for now.
QWidget* makeSettingsScreen(AppContext& context, ui::ThemeManager& themes, QWidget* parent);

}  // namespace quelto::app
