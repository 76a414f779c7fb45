#pragma once

#include <QSize>
#include <QString>

namespace quelto::testing_support {

// Qt's offscreen platform with one screen of `size` (96 dpi, no panels: its available area is
// the whole screen): the value for QT_QPA_PLATFORM, its screen described in a file written into
// `folder`, which must outlast every process started with it. The platform reads the file when
// the application starts, so a test on a screen of its own runs in a child process (ChildTest).
// Empty when the file cannot be written.
QString offscreenPlatform(const QString& folder, QSize size);

}  // namespace quelto::testing_support
