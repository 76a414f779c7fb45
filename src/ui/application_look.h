#pragma once

class QStyle;

namespace quelto::ui {

// The application's style: Fusion, with menus marking only their current entry and pop-up
// menus that are taller than the screen scrolling in one column. The caller owns it.
QStyle* createApplicationStyle();

// Gives the application its look before any window opens: the application's style, the UI
// face (Inter as the build derives it, ui_face.h) as the application font (body size) and the
// icon font. The palette comes from ThemeManager.
// Called once by the composition root after the QApplication exists.
void setUpApplicationLook();

}  // namespace quelto::ui
