#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace quelto::import {

// Artwork bytes larger than this are refused before decoding.
inline constexpr qsizetype kMaxArtworkBytes = 50 * 1024 * 1024;
// Qt's 0-100 JPEG quality for the compression factor 0.85.
inline constexpr int kArtworkJpegQuality = 85;

// Re-encodes any picture Qt can decode (JPEG, PNG, GIF, BMP, ...) as JPEG at its own pixel size.
// Nothing when the bytes are not a picture, are too large, or encoding fails. Transparent areas
// become white. Pure and callable from any thread.
std::optional<QByteArray> jpegData(const QByteArray& imageBytes);

// Logs that the cover embedded in the file could not be decoded, so the file goes on without
// artwork: "<stage>: cover of <file name> could not be decoded; imported without artwork".
void logUndecodableCover(const QString& stage, const QString& filePath);

}  // namespace quelto::import
