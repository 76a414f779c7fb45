/*
 * Writes the statistics report as a PDF and reads it back with the poppler tools pdfinfo and
 * pdftotext, then checks the helpers that form its texts directly. A report test computes a
 * snapshot from tracks, labels and submissions, writes it into the fixture's temporary folder and
 * searches the pages for the expected words. Both sides of each text comparison lose their white
 * space first. Tests on the fixture are skipped without pdftotext; the others need no tool.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "stats/stats_report.h"

namespace quelto::stats {
namespace {

using namespace Qt::StringLiterals;
using storage::Track;

// Runs a poppler tool; empty when it is not installed.
QString popplerOutput(const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        return {};
    }
    QProcess process;
    process.start(program, arguments);
    // Only standard output is returned, so a tool that fails with a message on standard error
    // looks like one that found nothing.
    process.waitForFinished(30'000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the number from the "Pages:" line of pdfinfo. Without such a line the result is -1, which
// fails the callers' checks on the count and makes a loop over the pages run zero times.
int pageCount(const QString& pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(popplerOutput(u"pdfinfo"_s, {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The page's words without white space: the extractor guesses spaces from gaps, and narrow
// ones ("1 / 2") come out without them.
QString pageText(const QString& pdf, int page)
{
    // The same number as first and last page limits the output to that page, and "-" sends it to
    // standard output instead of a file.
    QString text = popplerOutput(u"pdftotext"_s, {u"-f"_s, QString::number(page), u"-l"_s,
                                                  QString::number(page), pdf, u"-"_s});
    return text.remove(QRegularExpression(u"\\s+"_s));
}

// `text` as pageText gives it.
QString squeezed(QString text)
{
    return text.remove(QRegularExpression(u"\\s+"_s));
}

class StatsReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()) {
            // A skip in SetUp() keeps the test body from running at all.
            GTEST_SKIP() << "poppler-utils is not installed";
        }
    }

    QString write(const StatsSnapshot& snapshot)
    {
        const QString path = dir.filePath(u"report.pdf"_s);
        // The fixed date makes the printed "March 5, 2025" predictable. EXPECT_ is used because
        // ASSERT_ can't stand in a function that returns a value.
        EXPECT_TRUE(writeStatsReportFile(path, snapshot, QDate(2025, 3, 5)));
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(StatsReportTest, EmptyLibraryTakesTwoNumberedPages)
{
    const QString pdf = write(computeStatsSnapshot({}, {}, {}));
    ASSERT_EQ(pageCount(pdf), 2);
    const QString first = pageText(pdf, 1);
    const QString second = pageText(pdf, 2);
    EXPECT_TRUE(first.contains(squeezed(u"Library statistics"_s)));
    // The first page carries the plain title; the section name is added only in the heading of the
    // second.
    EXPECT_FALSE(first.contains(squeezed(u"Analysis & status"_s)));
    EXPECT_TRUE(first.contains(squeezed(u"March 5, 2025"_s)));
    EXPECT_TRUE(first.contains(squeezed(u"1 / 2"_s)));
    EXPECT_TRUE(first.contains(squeezed(u"0.00 GB"_s)));
    EXPECT_TRUE(first.contains(squeezed(u"0 / 0"_s)));
    EXPECT_TRUE(first.contains(squeezed(u"No data"_s)));
    EXPECT_TRUE(first.contains(squeezed(u"No distribution data yet."_s)));
    EXPECT_TRUE(second.contains(squeezed(u"Library statistics / Analysis & status"_s)));
    EXPECT_TRUE(second.contains(squeezed(u"2 / 2"_s)));
    EXPECT_TRUE(second.contains(squeezed(u"No submissions yet"_s)));
    EXPECT_TRUE(second.contains(squeezed(u"Own Work – Not Submitted"_s))) << "searchable as drawn";
    EXPECT_FALSE(second.contains(squeezed(u"This library is played"_s)));
}

TEST_F(StatsReportTest, FiguresAndEveryYearOfALongDistribution)
{
    Tracks tracks;
    // One track for each of the 60 years makes the distribution too long for the two pages of an
    // empty report. Equal values keep the averages known: -9.26 prints as −9.3 and 127.5 as 128,
    // within the range 125–129.
    for (int year = 1960; year < 2020; ++year) {
        Track t;
        t.id = {u"T%1"_s.arg(year)};
        t.filePath = u"/music/%1.flac"_s.arg(year);
        t.year = year;
        t.lufsIntegrated = -9.26;
        t.bpm = 127.5;
        t.artist = u"An artist whose name is far too long for its column of the report, by a lot"_s;
        tracks.push_back(t);
    }
    std::vector<labels::Label> labels(3);
    std::vector<storage::Submission> submissions(4);
    for (int i = 0; i < 4; ++i) {
        // There are three labels but four submissions, so the last round must not index the
        // labels.
        if (i < 3) {
            labels[size_t(i)].id = {u"L%1"_s.arg(i)};
            labels[size_t(i)].name = u"Label %1"_s.arg(i);
        }
        submissions[size_t(i)].id = {u"S%1"_s.arg(i)};
        submissions[size_t(i)].labelId = {u"L%1"_s.arg(i % 2)};
        submissions[size_t(i)].status = i == 0 ? storage::SubmissionStatus::Draft : storage::SubmissionStatus::Submitted;
    }
    for (size_t i = 0; i < tracks.size(); ++i) {
        tracks[i].label = u"Label %1"_s.arg(i % 3);
        tracks[i].genre = i % 2 ? u"House"_s : u"Techno"_s;
        tracks[i].musicalKey = i % 4 ? u"8A"_s : u"5B"_s;
        tracks[i].analysisStatus = i % 5 ? analysis::AnalysisStatus::Completed : analysis::AnalysisStatus::Pending;
        tracks[i].durationSeconds = 360;
        tracks[i].fileSize = 45'000'000;
    }
    const QString pdf = write(computeStatsSnapshot(tracks, labels, submissions));
    if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        // QFile::copy() never overwrites, so a report left by an earlier run has to go first.
        QFile::remove(QDir(shots).filePath(u"statistics-report.pdf"_s));
        QFile::copy(pdf, QDir(shots).filePath(u"statistics-report.pdf"_s));
    }
    const int pages = pageCount(pdf);
    ASSERT_GE(pages, 3);
    QString all;
    for (int page = 1; page <= pages; ++page) {
        const QString text = pageText(pdf, page);
        EXPECT_TRUE(text.contains(squeezed(u"%1 / %2"_s.arg(page).arg(pages)))) << "page " << page;
        all += text;
    }
    EXPECT_TRUE(all.contains(squeezed(u"\u22129.3 LUFS"_s)));
    EXPECT_TRUE(all.contains(squeezed(u"128"_s)));
    EXPECT_TRUE(all.contains(squeezed(u"125–129"_s)));
    EXPECT_TRUE(all.contains(squeezed(u"…"_s)));
    for (int year = 1960; year < 2020; ++year) {
        EXPECT_TRUE(all.contains(QString::number(year))) << year;
    }
    // Links: every footer, the intro line and the closing line.
    const QString links = popplerOutput(u"pdfinfo"_s, {u"-url"_s, pdf});
    // A report of three pages, for instance, holds five such links.
    EXPECT_EQ(links.count(u"utm_campaign=library-stats"_s), pages + 2);
}

// The text layer holds what the page draws: punctuation beside capitals ("(V", " – N") keeps its
// characters, so the report can be searched and copied as it reads.
TEST_F(StatsReportTest, TheTextLayerHoldsEveryCharacterDrawn)
{
    Tracks tracks;
    for (int i = 0; i < 3; ++i) {
        Track t;
        t.id = {u"T%1"_s.arg(i)};
        t.filePath = u"/music/%1.flac"_s.arg(i);
        t.genre = u"Deep House (Vocal)"_s;
        t.label = u"Nacht [Berlin]"_s;
        tracks.push_back(t);
    }
    const QString pdf = write(computeStatsSnapshot(tracks, {}, {}));
    QString all;
    // The page count is read once, in the loop's first part, since each call starts a process.
    for (int page = 1, pages = pageCount(pdf); page <= pages; ++page) {
        all += pageText(pdf, page);
    }
    // Only spaces are dropped before comparing, so a bracket or dash missing from the text layer
    // still fails. The own work line is printed without any own tracks too.
    for (const QString& drawn : {u"Deep House (Vocal)"_s, u"Nacht [Berlin]"_s,
                                 u"Own Work \u2013 Not Submitted"_s}) {
        EXPECT_TRUE(all.contains(squeezed(drawn))) << drawn.toStdString();
    }
}

// The folder is not created on the way: the write reports false and no file appears. No poppler
// tool is needed, so the test stands outside the fixture.
TEST(StatsReportFile, UnwritableFolderFailsAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"missing/report.pdf"_s);
    EXPECT_FALSE(writeStatsReportFile(path, computeStatsSnapshot({}, {}, {}), QDate(2025, 3, 5)));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(StatsReportTexts, ValueTexts)
{
    // signedValueText() marks only negative numbers, whereas bandDeviationText() gives positive
    // ones and zero a plus as well. A missing value is a dash, and only three missing bands become
    // "No data"; 0.0 counts as a value.
    EXPECT_EQ(signedValueText(-9.26, 1, u" LUFS"_s), u"\u22129.3 LUFS"_s);
    EXPECT_EQ(signedValueText(3.0, 1, QString()), u"3.0"_s);
    EXPECT_EQ(signedValueText(std::nullopt, 1, u" LUFS"_s), u"–"_s);
    EXPECT_EQ(bandDeviationText(1.2, -0.4, std::nullopt), u"+1.2 / \u22120.4 / –"_s);
    EXPECT_EQ(bandDeviationText(std::nullopt, std::nullopt, std::nullopt), u"No data"_s);
    EXPECT_EQ(bandDeviationText(0.0, std::nullopt, std::nullopt), u"+0.0 / – / –"_s);
    EXPECT_EQ(reportDateText(QDate(2025, 3, 5)), u"March 5, 2025"_s);

    QFont font;
    font.setPointSizeF(11);
    // Widths are measured with the same metrics that the function gets, so the checks don't depend
    // on which font is installed.
    const QFontMetricsF metrics(font);
    EXPECT_EQ(truncatedText(u"Short"_s, metrics, 200), u"Short"_s);
    const QString longName = u"A name that is much too long for a narrow column of the report"_s;
    const QString cut = truncatedText(longName, metrics, 120);
    EXPECT_TRUE(cut.endsWith(u"…"_s));
    EXPECT_LE(metrics.horizontalAdvance(cut), 120);
    // Without its ellipsis the cut text must be an unchanged beginning of the name.
    EXPECT_TRUE(longName.startsWith(cut.chopped(1)));
    // When not even one letter fits, the ellipsis alone remains rather than an empty text.
    EXPECT_EQ(truncatedText(longName, metrics, 1), u"…"_s);
}

}  // namespace
}  // namespace quelto::stats
