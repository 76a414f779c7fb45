/*
 * Feeds pictures to jpegData and decodes what comes back: usable input must end as JPEG with its
 * pixel size kept, unusable input must yield an empty result. Most sources are drawn in memory and
 * encoded by Qt, while WebP and TIFF come from ffmpeg. Colour checks allow a tolerance because
 * JPEG is lossy.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include "import/artwork_encoder.h"
#include "support/generated_audio.h"
#include "support/tag_fixtures.h"

namespace quelto::import {
namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage decodedJpeg(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The reader is told no format, so it detects one from the bytes themselves. The check is
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    return reader.read();
}

// A BMP header that announces a picture of `side` x `side` pixels but carries no pixels.
QByteArray bmpHeaderOnly(qint32 side)
{
    // The zero fill leaves the unset fields at 0, among them compression, where 0 means plain
    // pixels. A side of 40000 at 24 bits would need 4.8 GB once decoded, although the input is
    // just 54 bytes.
    QByteArray bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    qToLittleEndian<quint32>(54, bytes.data() + 10);    // pixel data offset
    qToLittleEndian<quint32>(40, bytes.data() + 14);    // info header size
    qToLittleEndian<qint32>(side, bytes.data() + 18);   // width
    qToLittleEndian<qint32>(side, bytes.data() + 22);   // height
    qToLittleEndian<quint16>(1, bytes.data() + 26);     // planes
    qToLittleEndian<quint16>(24, bytes.data() + 28);    // bits per pixel
    return bytes;
}

TEST(ArtworkEncoder, PngBecomesJpegOfTheSameSize)
{
    QImage png(600, 600, QImage::Format_RGB32);
    png.fill(QColor(200, 30, 30));
    const auto jpeg = jpegData(encoded(png, "PNG"));
    ASSERT_TRUE(jpeg);
    const QImage back = decodedJpeg(*jpeg);
    EXPECT_EQ(back.size(), QSize(600, 600));
    const QColor centre = back.pixelColor(300, 300);
    EXPECT_NEAR(centre.red(), 200, 8);
    EXPECT_NEAR(centre.green(), 30, 8);
}

TEST(ArtworkEncoder, TransparencyBecomesWhite)
{
    QImage png(16, 16, QImage::Format_ARGB32);
    // Qt::transparent is black with zero alpha, so merely dropping the alpha channel would give a
    // black corner and fail the lightness check below.
    png.fill(Qt::transparent);
    const auto jpeg = jpegData(encoded(png, "PNG"));
    ASSERT_TRUE(jpeg);
    const QColor corner = decodedJpeg(*jpeg).pixelColor(0, 0);
    EXPECT_GT(corner.lightness(), 245);
}

TEST(ArtworkEncoder, JpegIsReencodedToo)
{
    QImage source(32, 20, QImage::Format_RGB32);
    source.fill(Qt::blue);
    const auto jpeg = jpegData(encoded(source, "JPEG"));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(decodedJpeg(*jpeg).size(), QSize(32, 20));
}

TEST(ArtworkEncoder, RejectsWhatIsNotAUsablePicture)
{
    QByteArray truncatedPng = encoded(QImage(64, 64, QImage::Format_RGB32), "PNG");
    // 30 bytes keep the PNG signature and the size fields but cut into the checksum of the first
    // chunk, so the data looks like a PNG only at its start.
    truncatedPng.truncate(30);
    const QByteArray cases[] = {
        QByteArray(),
        QByteArrayLiteral("this is not a picture"),
        QByteArray(4096, '\xff'),
        truncatedPng,
        bmpHeaderOnly(40000),                       // absurd pixel size
        QByteArray(kMaxArtworkBytes + 1, '\0'),     // absurd byte size
    };
    for (const QByteArray& bytes : cases) {
        // Hex keeps unprintable bytes readable in a failure message; the empty array gives an
        // empty trace.
        SCOPED_TRACE(bytes.left(24).toHex().toStdString());
        EXPECT_FALSE(jpegData(bytes));
    }
}

// Covers in the formats that FLAC pictures and tags also carry besides JPEG and PNG, made by
// ffmpeg (not by Qt, which needs the same image plugins to write them).
TEST(ArtworkEncoder, WebpAndTiffCoversBecomeJpeg)
{
    QTemporaryDir dir;
    for (const char* name : {"cover.webp", "cover.tiff"}) {
        SCOPED_TRACE(name);
        const QString path = test::generateWithFfmpeg(
            dir.path(), QString::fromLatin1(name),
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("color=c=0x2040c0:s=96x64"), QStringLiteral("-frames:v"),
             QStringLiteral("1")});
        ASSERT_FALSE(path.isEmpty());
        const auto jpeg = jpegData(test::readFile(path));
        ASSERT_TRUE(jpeg) << "no image plugin decodes " << name;
        const QImage back = decodedJpeg(*jpeg);
        EXPECT_EQ(back.size(), QSize(96, 64));
        // The sample is the middle of the 96x64 picture; 0xc0 is 192, so blue from 180 to 204
        // passes.
        EXPECT_NEAR(back.pixelColor(48, 32).blue(), 0xc0, 12);
    }
}

}  // namespace
}  // namespace quelto::import
