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

// A 2 s 440 Hz sine with an attached picture (a cover of 320 x 320 noise), in the format the
// file name's extension asks for; `codecs` are ffmpeg's arguments for the audio and the
// picture, e.g. {"-c:a", "flac", "-c:v", "png"}. Empty when ffmpeg failed.
QString coveredSine(const QString& dir, const QString& fileName, const QStringList& codecs);

// The same sine, made once and kept for later test processes in a folder of the temporary
// folder. Tests must not change the file; copy it first.
QString sharedSine(const QString& fileName, double seconds);

// Stereo MP3 at a varying bit rate. Quiet: 4 s of silence, then 20 s of noise. Loud: 10 s of
// noise, then 30 s of silence. Without `xingHeader` the encoder writes no Xing header, and
// libavformat guesses the length from the bit rate of the start: a quiet start some four times
// too long, a loud one about a third of the real length. `extra` arguments go before the path.
enum class Mp3Start { Quiet, Loud };
QString varyingRateMp3(const QString& dir, const QString& fileName, Mp3Start start,
                       bool xingHeader, const QStringList& extra = {});

// Whether the first frame of an MP3 file carries a Xing, Info or VBRI header (the encoder's
// statement of the length).
bool hasMp3LengthHeader(const QString& path);

// A FLAC file whose STREAMINFO states `seconds` of a 440 Hz mono sine at 44100 Hz, cut after
// `keptFraction` of its bytes, as a copy broken off would be: the stream ends early while the
// header still states the whole length. Empty when ffmpeg failed.
QString cutOffFlac(const QString& dir, const QString& fileName, double seconds,
                   double keptFraction);

// Writes `bytes` to a new file and returns its path.
QString writeFile(const QString& dir, const QString& fileName, const QByteArray& bytes);

// Removes everything inside `dir` by the bytes of its names, so that names that are not UTF-8
// go too: QDir cannot name them, so a QTemporaryDir leaves them and itself behind.
void removeContentsByRawNames(const QString& dir);

}  // namespace quelto::test
