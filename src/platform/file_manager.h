#pragma once

#include <QString>

namespace quelto {

// Shows a file selected in the desktop's file manager (the freedesktop FileManager1 ShowItems
// call); when no file manager answers, opens the file's folder. Returns at once: the D-Bus call
// is asynchronous, so a slow or absent file manager never blocks the caller's thread. Call on
// the GUI thread.
void showInFileManager(const QString& filePath);

}  // namespace quelto
