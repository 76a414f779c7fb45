#pragma once

#include <QString>
#include <QStringList>

namespace quelto::ui {

// The faces the interface draws its text in: Inter and JetBrains Mono as the build derives them
// (tools/ui_face), without the contextual substitutions that draw other characters than a text
// holds (Inter's "x" between digits as "×", "->" as an arrow in both). File names, titles and
// typed text then read as written; everything else looks as the system's faces do.
inline constexpr char16_t kUiFaceFamily[] = u"Quelto UI";
inline constexpr char16_t kUiMonoFamily[] = u"Quelto Mono";

// Where the derived faces' files are looked for: share/quelto/fonts beside the executable's
// prefix (the installed copies, or in a build tree the ones the build derives).
QStringList uiFaceFolders();

// Registers the derived faces' files with the font database, once per process; false when
// either is missing, and the interface then draws in the system's face instead (logged once).
// Needs the QGuiApplication.
bool loadUiFace(const QStringList& folders = uiFaceFolders());

}  // namespace quelto::ui
