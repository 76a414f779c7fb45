/*
 * Builds PNG, WAV and ID3v2 data in memory, and adds chunks to WAV files on disk. For a tag,
 * id3Text and id3Picture make the frames and id3v2Tag joins them behind a tag header.
 * appendRiffChunk reads the whole file, extends the copy in memory, corrects the outer size and
 * writes everything back.
 */
#include "support/tag_fixtures.h"

#include <cstring>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>

namespace quelto::test {

namespace {

QByteArray bigEndian32(quint32 value, bool synchsafe)
{
    if (synchsafe) {
        // Spreads the value over four bytes of seven bits, the top bit of each left zero: 200
        // (0xC8) becomes 0x148, stored as 00 00 01 48. The masks keep 28 bits, so a size has to
        // stay below 2^28.
        value = ((value & 0x0fe00000u) << 3) | ((value & 0x001fc000u) << 2) | ((value & 0x00003f80u) << 1)
            | (value & 0x7fu);
    }
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(value, bytes.data());
    return bytes;
}

}  // namespace

QByteArray pngBytes(int width, int height, const QColor& color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray silentWav(int sampleRate, int frames)
{
    const quint32 dataSize = quint32(frames) * 2;
    QByteArray bytes(44, '\0');
    char* h = bytes.data();
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the 44-byte header: 100 frames are 200 bytes
    // of samples, so it is 236 in a file of 244.
    qToLittleEndian<quint32>(36 + dataSize, h + 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);                   // fmt chunk size
    qToLittleEndian<quint16>(1, h + 20);                    // PCM
    qToLittleEndian<quint16>(1, h + 22);                    // mono
    qToLittleEndian<quint32>(quint32(sampleRate), h + 24);
    qToLittleEndian<quint32>(quint32(sampleRate) * 2, h + 28);  // bytes per second
    qToLittleEndian<quint16>(2, h + 32);                    // block align
    qToLittleEndian<quint16>(16, h + 34);                   // bits per sample
    memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(dataSize, h + 40);
    return bytes + QByteArray(qsizetype(dataSize), '\0');
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Id3Frame id3Text(const QByteArray& id, const QByteArray& latin1Text)
{
    return {id, QByteArray(1, '\0') + latin1Text};
}

Id3Frame id3Picture(const QByteArray& mimeType, const QByteArray& imageBytes)
{
    // encoding, MIME type, picture type 3 (front cover), empty description, data
    return {"APIC", QByteArray(1, '\0') + mimeType + QByteArray(1, '\0') + QByteArray(1, '\x03')
                        + QByteArray(1, '\0') + imageBytes};
}

QByteArray id3v2Tag(int majorVersion, const QList<Id3Frame>& frames)
{
    QByteArray body;
    for (const Id3Frame& frame : frames) {
        // Frame sizes are synchsafe from version 4 on and plain in version 3; the tag size below
        // is synchsafe in both.
        body += frame.id + bigEndian32(quint32(frame.body.size()), majorVersion >= 4) + QByteArray(2, '\0')
            + frame.body;
    }
    QByteArray header = QByteArrayLiteral("ID3");
    header += char(majorVersion);
    header += QByteArray(2, '\0');  // revision, flags
    return header + bigEndian32(quint32(body.size()), true) + body;
}

bool appendRiffChunk(const QString& path, const QByteArray& id, const QByteArray& data)
{
    QByteArray file = readFile(path);
    // A file that cannot be opened reads as empty and ends here too, before anything is written.
    if (file.size() < 12 || !file.startsWith("RIFF")) {
        return false;
    }
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(quint32(data.size()), size.data());
    file += id + size + data;
    // The pad byte is left out of the chunk's own size but counted in the RIFF size: 5 bytes of
    // data add 8 + 5 + 1 = 14.
    if (data.size() % 2 != 0) {
        file += '\0';
    }
    qToLittleEndian<quint32>(quint32(file.size() - 8), file.data() + 4);
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(file) == file.size();
}

}  // namespace quelto::test
