#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QStringView>

namespace quelto::values {

// The four loudness classes of the loudness filters, loudest first. A bucket's raw text is
// what the filter menus show and what the settings store; stored, never change the texts.
enum class LufsBucket { VeryLoud, Loud, Moderate, Dynamic };

// The raw texts, with U+2212 minus signs and U+2265.
inline constexpr char16_t kVeryLoudText[] = u"Very Loud (≥ −7)";
inline constexpr char16_t kLoudText[] = u"Loud (−7 to −9)";
inline constexpr char16_t kModerateText[] = u"Moderate (−9 to −11)";
inline constexpr char16_t kDynamicText[] = u"Dynamic (< −11)";

QString rawValue(LufsBucket bucket);
// The bucket whose raw text is exactly `text`; any other text gives none.
std::optional<LufsBucket> lufsBucketFromRawValue(QStringView text);
// VeryLoud, Loud, Moderate, Dynamic.
const std::array<LufsBucket, 4>& allLufsBuckets();

// Whether an integrated loudness belongs to the bucket. A boundary value belongs to the
// louder bucket; an absent value or NaN belongs to none.
bool lufsBucketContains(LufsBucket bucket, std::optional<double> lufs);

}  // namespace quelto::values
