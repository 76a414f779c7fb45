#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// Small audio files for metadata tests, made with the ffmpeg executable, and hand-built ID3v2
// tags for the frames ffmpeg will not write as we need them.
namespace quelto::test {

// The ffmpeg executable on PATH, or an empty text.
QString ffmpegExecutable();

// Runs ffmpeg quietly with `arguments` (overwriting outputs); true when it exits with 0.
bool runFfmpeg(const QStringList& arguments);

// ffmpeg arguments for one second of a 440 Hz mono tone as the first input.
QStringList toneInput();

QByteArray pngBytes(int width, int height, const QColor& color);
// A mono 16-bit PCM WAV file of `frames` silent frames, made without ffmpeg.
QByteArray silentWav(int sampleRate, int frames);
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

struct Id3Frame {
    QByteArray id;    // "TIT2"
    QByteArray body;  // the frame's content after its header
};

// A text frame in ISO-8859-1.
Id3Frame id3Text(const QByteArray& id, const QByteArray& latin1Text);
// An attached front-cover picture.
Id3Frame id3Picture(const QByteArray& mimeType, const QByteArray& imageBytes);
// A complete ID3v2 tag of major version 3 or 4, frames in the order given.
QByteArray id3v2Tag(int majorVersion, const QList<Id3Frame>& frames);

// Appends a chunk to a RIFF (WAV) file and fixes the RIFF size.
bool appendRiffChunk(const QString& path, const QByteArray& id, const QByteArray& data);

}  // namespace quelto::test
