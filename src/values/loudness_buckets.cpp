/*
 * Converts loudness buckets to and from their texts and tests which bucket a measured value falls
 * in. Text lookup runs through the shared bucket list and rawValue.
 */
#include "values/loudness_buckets.h"

namespace quelto::values {

QString rawValue(LufsBucket bucket)
{
    switch (bucket) {
    case LufsBucket::VeryLoud:
        return QString::fromUtf16(kVeryLoudText);
    case LufsBucket::Loud:
        return QString::fromUtf16(kLoudText);
    case LufsBucket::Moderate:
        return QString::fromUtf16(kModerateText);
    case LufsBucket::Dynamic:
        return QString::fromUtf16(kDynamicText);
    }
    return {};
}

std::optional<LufsBucket> lufsBucketFromRawValue(QStringView text)
{
    // A bucket missing from allLufsBuckets would have a text that can be written but not read
    // back.
    for (LufsBucket bucket : allLufsBuckets()) {
        if (text == rawValue(bucket)) return bucket;
    }
    return std::nullopt;
}

const std::array<LufsBucket, 4>& allLufsBuckets()
{
    static constexpr std::array<LufsBucket, 4> buckets{LufsBucket::VeryLoud, LufsBucket::Loud,
                                                       LufsBucket::Moderate, LufsBucket::Dynamic};
    return buckets;
}

bool lufsBucketContains(LufsBucket bucket, std::optional<double> lufs)
{
    if (!lufs) {
        return false;
    }
    const double v = *lufs;  // NaN fails every comparison below
    // The ranges meet without overlap, so a number fits exactly one bucket: -9 is Loud, because
    // Moderate needs less than -9, and -9.1 is Moderate.
    switch (bucket) {
    case LufsBucket::VeryLoud:
        return v >= -7;
    case LufsBucket::Loud:
        return v < -7 && v >= -9;
    case LufsBucket::Moderate:
        return v < -9 && v >= -11;
    case LufsBucket::Dynamic:
        return v < -11;
    }
    return false;
}

}  // namespace quelto::values
