#pragma once

#include <optional>

#include <QByteArrayView>
#include <QString>

#include "platform/cancel_token.h"
#include "platform/result.h"

namespace quelto::import {

// A cheap fingerprint of a file's content: SHA-256 over its first 256 KiB and, for files larger
// than 512 KiB, its last 256 KiB, as 64 lower-case hex digits. Files of equal fingerprint may
// still differ between the two windows, so a duplicate needs the same size as well.
struct FileFingerprint {
    QString hash;
    std::optional<qint64> size;  // from the open file; absent only when the system cannot say

    bool operator==(const FileFingerprint&) const = default;
};

inline constexpr qint64 kHashWindow = 262144;

// Reads at most two windows of the file, whatever its length. Fails with the system's error
// (domain "posix", errno as the code) when the file cannot be opened, read or positioned, and
// with the cancellation error once `cancel` fires (looked at between reads of a 64 KiB block).
[[nodiscard]] Result<FileFingerprint> partialFileHash(const QString& path,
                                                      const CancelToken& cancel = {});

// Two lower-case hex digits per byte, in order.
QString hexString(QByteArrayView digest);

}  // namespace quelto::import
