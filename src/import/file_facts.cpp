/*
 * Hashes the file first and returns that error as it is, so a length is read just for files that
 * hashed.
 */
#include "import/file_facts.h"

#include "import/metadata_reader.h"

namespace quelto::import {

Result<FileFacts> readFileFacts(const QString& path, const CancelToken& cancel)
{
    Result<FileFingerprint> fingerprint = partialFileHash(path, cancel);
    if (!fingerprint) {
        return fail(fingerprint.error());
    }
    return FileFacts{*std::move(fingerprint), importedLength(path, cancel)};
}

}  // namespace quelto::import
