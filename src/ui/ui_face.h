#pragma once

#include <QString>
#include <QStringList>

namespace quelto::ui {

// The face the interface draws its text in: Inter as the build derives it (tools/ui_face),
// without the contextual substitutions that draw other characters than a text holds ("x"
// between digits as "×", "->" as an arrow). File names, titles and typed text then read as
// written, everything else looks as Inter does.
inline constexpr char16_t kUiFaceFamily[] = u"Quelto UI";

// Where the derived face's files are looked for: share/quelto/fonts beside the executable's
// prefix (the installed copies, or in a build tree the ones the build derives).
QStringList uiFaceFolders();

// Registers the derived face's files with the font database, once per process; false when
// none was found, and the interface then draws in the system's Inter (logged once). Needs the
// QGuiApplication.
bool loadUiFace(const QStringList& folders = uiFaceFolders());

}  // namespace quelto::ui
