/*
 * Turns picture bytes into JPEG, with checks of growing cost: the byte count, the size the reader
 * reports, then the decoded image. Every failure gives nullopt without a log entry; the notice
 * about a cover is a separate call.
 */
#include "import/artwork_encoder.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include "platform/logger.h"

namespace quelto::import {

namespace {

// A small file can still claim a huge bitmap; refuse anything beyond these before allocating.
constexpr int kMaxSide = 16384;
// Tighter than the side limit for large squares: 16384 by 16384 pixels at 4 bytes each need 1024
// MB, so the reader refuses them.
constexpr int kDecodeLimitMegabytes = 512;

}  // namespace

std::optional<QByteArray> jpegData(const QByteArray& imageBytes)
{
    if (imageBytes.isEmpty() || imageBytes.size() > kMaxArtworkBytes) {
        return std::nullopt;
    }
    QBuffer input;
    input.setData(imageBytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setAllocationLimit(kDecodeLimitMegabytes);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A format may report no size before decoding; an invalid size passes here and the sides are
    // checked again after the read.
    if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide)) {
        return std::nullopt;
    }
    QImage image = reader.read();
    if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide) {
        return std::nullopt;
    }

    if (image.hasAlphaChannel()) {
        QImage flattened(image.size(), QImage::Format_RGB32);
        flattened.fill(Qt::white);
        QPainter painter(&flattened);
        painter.drawImage(0, 0, image);
        // The painter must let go of the image before it is moved from.
        painter.end();
        image = std::move(flattened);
    }

    QByteArray jpeg;
    QBuffer output(&jpeg);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(kArtworkJpegQuality);
    if (!writer.write(image) || jpeg.isEmpty()) {
        return std::nullopt;
    }
    return jpeg;
}

void logUndecodableCover(const QString& stage, const QString& filePath)
{
    // One arg call fills both places, so placeholder-like text in either value stays as it is.
    Logger::imports().notice(
        QStringLiteral("%1: cover of %2 could not be decoded; imported without artwork")
            .arg(stage, QFileInfo(filePath).fileName()));
}

}  // namespace quelto::import
