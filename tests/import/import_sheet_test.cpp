/*
 * Checks the functions that turn an ImportProgress into the texts and rows of the import sheet.
 * While a run goes on, title, fraction and "3 of 12" are derived from its counts. Once it is done,
 * summaryRows() builds the result list, taking the minimum duration as well because the
 * explanation of likely samples quotes it.
 */
#include <gtest/gtest.h>

#include "import/import_sheet.h"
#include "import/import_sheet_texts.h"

namespace quelto::import::sheet {
namespace {

using namespace Qt::StringLiterals;

// Leaves isDone false and the file name empty, so the title depends on the total alone.
ImportProgress running(int total, int processed)
{
    ImportProgress progress;
    progress.total = total;
    progress.processed = processed;
    return progress;
}

// The state decides before the numbers do: no progress, scanning and done each have a fixed title,
// and only a running import names its total, with a singular for 1.
TEST(ImportSheet, TitleFollowsTheProgress)
{
    ImportProgress done = running(3, 3);
    done.isDone = true;
    struct Case {
        const char* name;
        std::optional<ImportProgress> progress;
        QString title;
    };
    const Case cases[] = {
        {"no progress yet", std::nullopt, u"Importing\u2026"_s},
        {"starting", ImportProgress::starting(), u"Scanning\u2026"_s},
        {"one file", running(1, 0), u"Importing 1 file\u2026"_s},
        {"twelve files", running(12, 3), u"Importing 12 files\u2026"_s},
        {"done", done, u"Import Complete"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(headerTitle(c.progress), c.title);
    }
}

// Without a positive total there is no fraction, which avoids dividing by zero; 3 of 12 gives
// 0.25. The text has no such case and shows "0 of 0".
TEST(ImportSheet, RunningFigures)
{
    EXPECT_EQ(fraction(running(0, 0)), std::nullopt);
    EXPECT_EQ(fraction(running(-1, 0)), std::nullopt);
    EXPECT_DOUBLE_EQ(*fraction(running(12, 3)), 0.25);
    EXPECT_EQ(processedText(running(12, 3)), u"3 of 12"_s);
    EXPECT_EQ(processedText(running(0, 0)), u"0 of 0"_s);
}

// A trailing slash is ignored, so a folder shows its own name, and the root, which has no last
// component, stays "/".
TEST(ImportSheet, FilesAreListedByTheirLastComponent)
{
    EXPECT_EQ(fileName(u"/Music/Set/intro.wav"_s), u"intro.wav"_s);
    EXPECT_EQ(fileName(u"intro.wav"_s), u"intro.wav"_s);
    EXPECT_EQ(fileName(u"/Music/Set/"_s), u"Set"_s);
    EXPECT_EQ(fileName(u"/"_s), u"/"_s);
}

// With the minimum off there is no number to quote, so the text falls back to 60 seconds.
TEST(ImportSheet, SampleExplanationNamesTheMinimum)
{
    EXPECT_TRUE(sampleExplanation(ImportMinimumDuration::Thirty)
                    .startsWith(u"These files are shorter than 30 seconds and look like"_s));
    EXPECT_TRUE(sampleExplanation(ImportMinimumDuration::Sixty)
                    .startsWith(u"These files are shorter than 60 seconds"_s));
    EXPECT_TRUE(sampleExplanation(ImportMinimumDuration::Off)
                    .startsWith(u"These files are shorter than 60 seconds"_s));
    EXPECT_TRUE(sampleExplanation(ImportMinimumDuration::Off)
                    .endsWith(u"Change this in Settings \u2192 General, under Import."_s));
    EXPECT_TRUE(texts::kRemoteExplanation.contains(u"saved on your computer."_s));
}

// Imported and duplicates are listed even at 0. The other four rows appear only when their list
// has entries, which makes 2 rows for an empty run and 6 for a full one.
TEST(ImportSheet, SummaryListsOnlyWhatHappened)
{
    ImportProgress nothing;
    nothing.isDone = true;
    QList<SummaryRow> rows = summaryRows(nothing, ImportMinimumDuration::Sixty);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].label, u"Imported"_s);
    EXPECT_EQ(rows[0].count, 0);
    EXPECT_EQ(rows[0].countTone(), Tone::Secondary);  // 0 is not green
    EXPECT_EQ(rows[1].label, u"Duplicates skipped"_s);
    EXPECT_TRUE(rows[1].disclosureTitle.isEmpty());

    ImportProgress all;
    all.isDone = true;
    all.imported = 4;
    all.duplicates = 2;
    all.skippedCloudHosted = {u"/a/x.wav"_s};
    all.skippedLikelySamples = {u"/a/kick.wav"_s, u"/b/kick.wav"_s};
    all.skippedNonAudio = {u"/a/notes.mp3"_s};
    all.failed = {ImportFailure{u"/a/broken.flac"_s, u"Unreadable"_s}};
    rows = summaryRows(all, ImportMinimumDuration::Thirty);
    ASSERT_EQ(rows.size(), 6);
    // This and the next three arrays run in parallel: index i describes the expected row i, from
    // imported to failed.
    const RowKind order[] = {RowKind::Imported, RowKind::Duplicates, RowKind::RemoteFiles,
                             RowKind::LikelySamples, RowKind::NotAudio, RowKind::Failed};
    const qsizetype counts[] = {4, 2, 1, 2, 1, 1};
    const Tone tones[] = {Tone::Green, Tone::Secondary, Tone::Orange, Tone::Orange, Tone::Orange,
                          Tone::Red};
    // 0 belongs to the two rows that have only a count and no list of files to open.
    const int heights[] = {0, 0, 140, 140, 160, 160};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].kind, order[i]);
        EXPECT_EQ(rows[i].count, counts[i]);
        EXPECT_EQ(rows[i].countTone(), tones[i]);
        EXPECT_EQ(rows[i].listMaxHeight, heights[i]);
    }
    EXPECT_EQ(rows[2].disclosureTitle, u"View remote files"_s);
    EXPECT_EQ(rows[2].explanation, texts::kRemoteExplanation);
    EXPECT_EQ(rows[3].disclosureTitle, u"View likely samples"_s);
    EXPECT_EQ(rows[3].explanation, sampleExplanation(ImportMinimumDuration::Thirty));
    EXPECT_EQ(rows[4].disclosureTitle, u"View skipped files"_s);
    EXPECT_EQ(rows[4].explanation, std::nullopt);
    EXPECT_EQ(rows[5].disclosureTitle, u"View failures"_s);
}

}  // namespace
}  // namespace quelto::import::sheet
