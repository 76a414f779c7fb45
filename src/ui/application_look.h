#pragma once

namespace quelto::ui {

// Gives the application its look before any window opens: the Fusion style (menus marking only their current entry), Inter as the
// application font (body size) and the icon font. The palette comes from ThemeManager.
// Called once by the composition root after the QApplication exists.
void setUpApplicationLook();

}  // namespace quelto::ui
