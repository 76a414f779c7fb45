#pragma once

#include <optional>

#include <QString>

#include "import/partial_hash.h"
#include "platform/cancel_token.h"
#include "platform/result.h"

namespace quelto::import {

// What a track's row says of its file besides the tags: the partial hash and size that tell its
// content apart, and its length.
struct FileFacts {
    FileFingerprint fingerprint;
    std::optional<double> durationSeconds;

    bool operator==(const FileFacts&) const = default;
};

// The facts of the file at `path`, read the way the import reads them (partialFileHash,
// importedLength). Fails with the hash's error; a length that cannot be read is absent.
// Blocks.
[[nodiscard]] Result<FileFacts> readFileFacts(const QString& path, const CancelToken& cancel = {});

}  // namespace quelto::import
