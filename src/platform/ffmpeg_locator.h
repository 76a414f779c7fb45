#pragma once

#include <QString>
#include <QStringList>

#include "platform/result.h"

namespace quelto {

// Where to look for the ffmpeg executable, in this order: the folder of QUELTO's own executable,
// the file named by $QUELTO_FFMPEG, then the folders of PATH.
struct FfmpegSearch {
    QString applicationDir;
    QString overridePath;
    QStringList searchPaths;  // empty: the PATH of the environment

    // The real places: QCoreApplication's folder, $QUELTO_FFMPEG and PATH.
    static FfmpegSearch current();
};

// Finds ffmpeg once at start-up; services take the path it returns in their constructor, so
// tests can hand them a fake script instead.
class FfmpegLocator {
public:
    static constexpr const char* kOverrideVariable = "QUELTO_FFMPEG";

    // The first candidate that is an executable file; an error naming the places searched when
    // there is none.
    [[nodiscard]] static Result<QString> locate(
        const FfmpegSearch& search = FfmpegSearch::current());

    // An input argument for ffmpeg: "file:" keeps a path with a colon or a leading dash from
    // being read as a protocol or an option.
    static QString inputArgument(const QString& path);
};

}  // namespace quelto
