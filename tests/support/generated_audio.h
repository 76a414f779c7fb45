#pragma once

#include <QString>
#include <QStringList>

namespace quelto::test {

// Makes `fileName` in `dir` with the ffmpeg executable from a lavfi source, e.g.
// generateWithFfmpeg(dir, "a.flac", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"}).
// Returns the path, or an empty text when ffmpeg failed (its error output is printed).
QString generateWithFfmpeg(const QString& dir, const QString& fileName, const QStringList& input);

// A 440 Hz sine of `seconds` in the format the file name's extension asks for.
QString generateSine(const QString& dir, const QString& fileName, double seconds);

// The same sine, made once and kept for later test processes in a folder of the temporary
// folder. Tests must not change the file; copy it first.
QString sharedSine(const QString& fileName, double seconds);

// Writes `bytes` to a new file and returns its path.
QString writeFile(const QString& dir, const QString& fileName, const QByteArray& bytes);

}  // namespace quelto::test
