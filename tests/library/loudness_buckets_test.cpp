/*
 * Pins down the loudness buckets: which values each one contains, and the exact text that stands
 * for it when it is converted to a raw value and back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/loudness_buckets.h"

namespace quelto::library {
namespace {

using namespace Qt::StringLiterals;

struct MembershipCase {
    double lufs;
    LufsBucket bucket;
};
// Each boundary is tested with a value just below it: -7.0 is still VeryLoud, while -7.01 is Loud.
// The last three rows show that the outer buckets are open-ended.
constexpr MembershipCase kMembership[] = {
    {-7.0, LufsBucket::VeryLoud}, {-7.01, LufsBucket::Loud},     {-9.0, LufsBucket::Loud},
    {-9.01, LufsBucket::Moderate}, {-11.0, LufsBucket::Moderate}, {-11.01, LufsBucket::Dynamic},
    {0.0, LufsBucket::VeryLoud},  {3.5, LufsBucket::VeryLoud},   {-60.0, LufsBucket::Dynamic},
};

TEST(LufsBuckets, EachValueBelongsToExactlyOneBucketAndBoundariesGoToTheLouder)
{
    for (const MembershipCase& c : kMembership) {
        SCOPED_TRACE(c.lufs);
        for (LufsBucket bucket : allLufsBuckets()) {
            // Checks exclusion as well as membership: the three other buckets must refuse the
            // value.
            EXPECT_EQ(lufsBucketContains(bucket, c.lufs), bucket == c.bucket);
        }
    }
}

TEST(LufsBuckets, AbsentOrNaNBelongsToNone)
{
    for (LufsBucket bucket : allLufsBuckets()) {
        EXPECT_FALSE(lufsBucketContains(bucket, std::nullopt));
        EXPECT_FALSE(lufsBucketContains(bucket, std::numeric_limits<double>::quiet_NaN()));
    }
}

TEST(LufsBuckets, RawTextsAreExactAndRoundTrip)
{
    const auto& all = allLufsBuckets();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], LufsBucket::VeryLoud);
    EXPECT_EQ(all[3], LufsBucket::Dynamic);
    // Lengths in bytes, not characters. "Loud (−7 to −9)" has 15 characters, but each minus sign
    // (U+2212) takes three bytes, which gives 19.
    const int utf8Lengths[] = {20, 19, 24, 17};
    for (size_t i = 0; i < all.size(); ++i) {
        const QString raw = rawValue(all[i]);
        EXPECT_EQ(raw.toUtf8().size(), utf8Lengths[i]) << raw.toStdString();
        EXPECT_EQ(lufsBucketFromRawValue(raw), all[i]);
    }
    // The literal is split after \x92 so that the digit that follows is not read as part of the
    // hex escape.
    EXPECT_EQ(rawValue(LufsBucket::Loud), QString::fromUtf8("Loud (\xE2\x88\x92" "7 to \xE2\x88\x92" "9)"));
    EXPECT_EQ(lufsBucketFromRawValue(u"Loud (-7 to -9)"), std::nullopt) << "hyphen-minus";
    EXPECT_EQ(lufsBucketFromRawValue(u"loud"), std::nullopt);
    EXPECT_EQ(lufsBucketFromRawValue(u"Very Loud (≥−7)"), std::nullopt) << "spacing";
    EXPECT_EQ(lufsBucketFromRawValue(u""), std::nullopt);
}

}  // namespace
}  // namespace quelto::library
