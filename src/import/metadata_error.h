#pragma once

#include <QString>

#include "platform/result.h"

namespace quelto::import {

// Codes of the "metadata" error domain. Other failures of a read (launch errors, unreadable
// media, time-outs, cancellation) keep the domain of whoever raised them.
enum class MetadataErrorCode : int {
    FfmpegNotFound = 1,  // no ffmpeg executable for a FLAC read
};

inline QString metadataErrorDomain()
{
    return QStringLiteral("metadata");
}

inline Error metadataError(MetadataErrorCode code, QString message)
{
    return Error{metadataErrorDomain(), static_cast<int>(code), std::move(message), false};
}

inline bool isMetadataError(const Error& error, MetadataErrorCode code)
{
    return error.domain == metadataErrorDomain() && error.code == static_cast<int>(code);
}

}  // namespace quelto::import
