/*
 * Pins the stored word of each analysis status, in the order of kAllAnalysisStatuses, and how
 * strictly words are read back.
 */
#include <gtest/gtest.h>

#include "values/analysis_status.h"

namespace quelto::analysis {
namespace {

TEST(AnalysisStatus, TextsAndStoredValues)
{
    const char* const texts[] = {"pending", "running", "completed", "failed", "unreachable"};
    ASSERT_EQ(kAllAnalysisStatuses.size(), std::size(texts));
    for (size_t i = 0; i < kAllAnalysisStatuses.size(); ++i) {
        EXPECT_EQ(analysisStatusText(kAllAnalysisStatuses[i]), QLatin1String(texts[i]));
        EXPECT_EQ(analysisStatusFromText(QString::fromLatin1(texts[i])), kAllAnalysisStatuses[i]);
    }
    // Case and blanks count: nothing is folded or trimmed.
    EXPECT_EQ(analysisStatusFromText(u"Completed"), std::nullopt);
    EXPECT_EQ(analysisStatusFromText(u" failed"), std::nullopt);
    EXPECT_EQ(analysisStatusFromStored(QStringLiteral("failed")), AnalysisStatus::Failed);
    // A stored value that is unknown or absent reads as Pending, where analysisStatusFromText()
    // gives nothing for an unknown word.
    EXPECT_EQ(analysisStatusFromStored(QStringLiteral("done")), AnalysisStatus::Pending);
    EXPECT_EQ(analysisStatusFromStored(std::nullopt), AnalysisStatus::Pending);
}

}  // namespace
}  // namespace quelto::analysis
