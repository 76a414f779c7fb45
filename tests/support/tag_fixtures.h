#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

// Pieces of tagged files built byte by byte for metadata tests: pictures, plain WAV files and
// ID3v2 tags with exactly the frames a test needs (ffmpeg would rename or merge some).
namespace quelto::test {

QByteArray pngBytes(int width, int height, const QColor& color);
// A mono 16-bit PCM WAV file of `frames` silent frames, made without ffmpeg.
QByteArray silentWav(int sampleRate, int frames);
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
