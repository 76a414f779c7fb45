/*
 * Checks the rows exported for tracks, labels, submissions and playlists against records stored in
 * a test database. The fixture's helpers insert records, a fetch function turns them into a
 * document, and the document's text is parsed back into cells for comparison. Parsing removes the
 * quoting but not the apostrophe guard, so negative numbers read from a document carry one, while
 * those taken straight from a track row do not. Row 0 of a parsed document is its header, which
 * the row counts include.
 */
#include <gtest/gtest.h>

#include "labels/label_record.h"
#include "stats/csv_rows.h"
#include "storage/playlist_records.h"
#include "storage/tag_records.h"
#include "support/record_fixture.h"
#include "stats/csv_test_support.h"

namespace quelto::stats {
namespace {

using namespace Qt::StringLiterals;
using storage::Track;
using testing::parseCsv;

// One fixed time for all records, so that no expectation depends on the clock.
const QString kNow = QStringLiteral("2026-01-01T00:00:00Z");

class CsvRowsTest : public storage::RecordTest {
protected:
    // `shape` runs before the insert, so its changes are part of the stored record. The path is
    // built from the id, so different ids give different paths.
    Track addTrack(const QString& id, const std::function<void(Track&)>& shape = {})
    {
        Track t = bareTrack(id, u"/music/"_s + id + u".wav"_s);
        if (shape) {
            shape(t);
        }
        EXPECT_TRUE(t.insert(db()));
        return t;
    }

    // Fills in the fields the tests share, then lets `shape` override any of them before the
    // insert.
    labels::Label addLabel(const QString& id, const QString& name,
                           const std::function<void(labels::Label&)>& shape = {})
    {
        labels::Label l;
        l.id = {id};
        l.name = name;
        l.submissionStatus = u"pending"_s;
        l.createdAt = kNow;
        l.updatedAt = kNow;
        if (shape) {
            shape(l);
        }
        EXPECT_TRUE(l.insert(db()));
        return l;
    }

    storage::Submission addSubmission(const QString& id, const QString& trackId, const QString& labelId,
                                      bool deleted = false)
    {
        storage::Submission s;
        s.id = {id};
        s.trackId = {trackId};
        s.labelId = {labelId};
        s.status = storage::SubmissionStatus::Responded;
        s.createdAt = kNow;
        s.updatedAt = kNow;
        // A deleted submission is still inserted; only its deletion time sets it apart.
        if (deleted) {
            s.deletedAt = kNow;
        }
        EXPECT_TRUE(s.insert(db()));
        return s;
    }

    // A failed fetch is recorded as a test failure and gives no rows at all, not even a header.
    // Callers check the row count before they index into the result.
    static std::vector<QStringList> rowsOf(const Result<CsvDocument>& document)
    {
        EXPECT_TRUE(document);
        return document ? parseCsv(document->text()) : std::vector<QStringList>{};
    }

    static QStringList column(const std::vector<QStringList>& rows, int index)
    {
        QStringList cells;
        // Starts at 1 to skip the header. A row that is too short contributes an empty cell.
        for (size_t i = 1; i < rows.size(); ++i) {
            cells.append(rows[i].value(index));
        }
        return cells;
    }
};

TEST_F(CsvRowsTest, TrackRowCarriesEveryColumnInOrder)
{
    Track t = fullTrack(u"T1"_s, u"/music/a.flac"_s);
    t.truePeak = -0.3;
    // Rounds to zero at two decimals but keeps its sign, hence -0.00 below.
    t.devMid = -0.001;
    const QStringList row = csvTrackRow(t, {u"dub"_s, u"Ambient"_s});
    // Both sizes are asserted first because the lookups below index by position and need header
    // and row to line up.
    ASSERT_EQ(row.size(), 47);
    ASSERT_EQ(csvTrackHeader().size(), 47);
    // Finds a cell by its header name. The name must match exactly, since an unknown one gives
    // index -1, which `at` does not accept.
    const auto cell = [&](const char* name) { return row.at(csvTrackHeader().indexOf(QString::fromLatin1(name))); };
    EXPECT_EQ(cell("title"), u"Nachtzug (Jane Roe Remix)"_s);
    EXPECT_EQ(cell("bpm"), u"127.5"_s);
    EXPECT_EQ(cell("key"), u"E♭m"_s);
    EXPECT_EQ(cell("is_own_work"), u"1"_s);
    EXPECT_EQ(cell("true_peak"), u"-0.30"_s);
    EXPECT_EQ(cell("lufs_integrated"), u"-8.40"_s);
    EXPECT_EQ(cell("band_high"), u"0.125"_s);
    EXPECT_EQ(cell("dev_mid"), u"-0.00"_s);
    EXPECT_EQ(cell("duration_seconds"), u"385.2"_s);
    // Larger than 32 bits can hold, so a narrowed size would show here.
    EXPECT_EQ(cell("file_size"), u"12345678901"_s);
    EXPECT_EQ(cell("tags"), u"Ambient;dub"_s);
    EXPECT_EQ(cell("analysis_status"), u"completed"_s);
    EXPECT_EQ(row.at(26), u"-11.20"_s);  // rms_level stands before crest_factor
    EXPECT_EQ(row.at(27), u"9.90"_s);
    EXPECT_EQ(row.at(16), u"https://soundcloud.example/t"_s);

    // Never analysed: empty measures, "pending" and no attempts.
    const QStringList bare = csvTrackRow(bareTrack(u"T2"_s, u"/m/b.wav"_s), {});
    // Eleven columns, among them rms_level and crest_factor at 26 and 27, must be empty and not
    // zero.
    for (int i = 23; i <= 33; ++i) {
        EXPECT_TRUE(bare.at(i).isEmpty()) << csvTrackHeader().at(i).toStdString();
    }
    EXPECT_EQ(bare.at(41), u"pending"_s);
    EXPECT_EQ(bare.at(42), u"0"_s);
    EXPECT_EQ(bare.at(38), QString());
    EXPECT_EQ(bare.at(12), u"0"_s);
}

TEST_F(CsvRowsTest, TracksFollowTheIdListAndKeepListedDeletedOnes)
{
    addTrack(u"a"_s);
    addTrack(u"b"_s);
    addTrack(u"gone"_s, [](Track& t) { t.deletedAt = kNow; });

    // No list means all live tracks, while an empty list means none, so the two must stay
    // distinct.
    struct Case {
        std::optional<QStringList> ids;
        QStringList exported;
    };
    // A list sets the order of the rows: b, x, a gives b, a because the unknown id is dropped, and
    // b, b gives the track twice. A deleted track is left out of the full export but kept when
    // listed.
    const Case cases[] = {
        {std::nullopt, {u"a"_s, u"b"_s}},
        {QStringList{u"b"_s, u"x"_s, u"a"_s}, {u"b"_s, u"a"_s}},
        {QStringList{u"b"_s, u"b"_s}, {u"b"_s, u"b"_s}},
        {QStringList{u"gone"_s}, {u"gone"_s}},
        {QStringList{}, {}},
    };
    for (const Case& c : cases) {
        const auto rows = rowsOf(csvFetchTrackRows(db(), c.ids));
        // Asserted because `front` on an empty vector is undefined.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), csvTrackHeader());
        QStringList ids = column(rows, 0);
        if (!c.ids) {
            ids.sort();  // the table's own order
        }
        EXPECT_EQ(ids, c.exported) << (c.ids ? c.ids->join(u' ').toStdString() : "all");
    }
}

TEST_F(CsvRowsTest, TrackTagsAreSortedNames)
{
    addTrack(u"a"_s);
    addTrack(u"b"_s);
    // Tag names are unique without regard to case, so the capital comes from another name.
    const QString names[] = {u"beta"_s, u"Zulu"_s, u"alpha"_s};
    for (int i = 0; i < 3; ++i) {
        storage::Tag tag{{u"g"_s + QString::number(i)}, names[i], kNow};
        ASSERT_TRUE(tag.insert(db()));
        // The extra parentheses are needed because the macro would take the commas inside the
        // braces as argument separators.
        ASSERT_TRUE((storage::TrackTag{{u"a"_s}, tag.id}.insert(db())));
    }
    const auto rows = rowsOf(csvFetchTrackRows(db(), QStringList{u"a"_s, u"b"_s}));
    ASSERT_EQ(rows.size(), 3u);
    // Z is U+005A and sorts before a, U+0061; the tags were linked in the order beta, Zulu, alpha.
    EXPECT_EQ(rows[1].at(38), u"Zulu;alpha;beta"_s);
    EXPECT_EQ(rows[2].at(38), QString());
}

TEST_F(CsvRowsTest, LabelFiguresComeFromTrimmedLowerCasedTrackLabels)
{
    using analysis::AnalysisStatus;
    // Measures left out stay unset, which the averages must treat as missing and not as zero.
    const auto track = [&](const QString& id, const QString& label, AnalysisStatus status,
                           std::optional<double> lufs, std::optional<double> crest = {},
                           std::optional<double> rms = {}) {
        addTrack(id, [&](Track& t) {
            t.label = label;
            t.analysisStatus = status;
            t.lufsIntegrated = lufs;
            t.crestFactor = crest;
            t.rmsLevel = rms;
        });
    };
    track(u"t1"_s, u"label a"_s, AnalysisStatus::Completed, -10.0, 8.0, -12.0);
    track(u"t2"_s, u"LABEL A"_s, AnalysisStatus::Completed, -6.0, 10.0);
    track(u"t3"_s, u"  Label A \n"_s, AnalysisStatus::Pending, {});
    track(u"t4"_s, u"Pending Only"_s, AnalysisStatus::Pending, {});
    track(u"t5"_s, u"No Loudness"_s, AnalysisStatus::Completed, {}, 5.0);
    track(u"t6"_s, u"spaced"_s, AnalysisStatus::Completed, -9.0);
    // A deleted track with the loudest value: if it were counted, Label A would show 4 tracks and
    // a maximum of -1.00.
    addTrack(u"t7"_s, [](Track& t) {
        t.label = u"Label A"_s;
        t.analysisStatus = analysis::AnalysisStatus::Completed;
        t.lufsIntegrated = -1.0;
        t.deletedAt = kNow;
    });
    addLabel(u"L1"_s, u"Label A"_s, [](labels::Label& l) {
        l.labelType = labels::LabelType::TrueIndie;
        l.tempoLow = 120;
        l.notes = u"=cmd"_s;
    });
    addLabel(u"L2"_s, u"Pending Only"_s);
    addLabel(u"L3"_s, u"No Loudness"_s);
    addLabel(u"L4"_s, u" spaced "_s);
    addLabel(u"L5"_s, u"Deleted"_s, [](labels::Label& l) { l.deletedAt = kNow; });

    const auto rows = rowsOf(csvFetchLabelRows(db(), QStringList{u"L1"_s, u"L2"_s, u"L3"_s, u"L4"_s, u"L5"_s}));
    // Five ids were asked for; the header and four live labels come back.
    ASSERT_EQ(rows.size(), 5u);  // the deleted label is not exported
    ASSERT_EQ(rows[0], csvLabelHeader());
    ASSERT_EQ(csvLabelHeader().size(), 23);
    const QStringList labelA = rows[1];
    // Tracks t1, t2 and t3 match, and two of them are analysed. Loudness runs from -10 to -6 with
    // a mean of -8, and crest averages (8 + 10) / 2 = 9. Only t1 has an RMS level, so the average
    // is its own -12.
    EXPECT_EQ(labelA.mid(14, 7), (QStringList{u"3"_s, u"2"_s, u"'-10.00"_s, u"'-6.00"_s,
                                              u"'-8.00"_s, u"9.00"_s, u"'-12.00"_s}));
    EXPECT_EQ(labelA.at(11), u"trueIndie"_s);
    EXPECT_EQ(labelA.at(3), u"120"_s);
    EXPECT_EQ(labelA.at(4), QString());
    EXPECT_EQ(labelA.at(13), u"'=cmd"_s);
    // One track but none analysed: the figures stay empty instead of turning into zeros.
    EXPECT_EQ(rows[2].mid(14, 7), (QStringList{u"1"_s, u"0"_s, {}, {}, {}, {}, {}}));
    // The track counts as analysed without a loudness value, and its crest factor is still
    // averaged.
    EXPECT_EQ(rows[3].mid(14, 7), (QStringList{u"1"_s, u"1"_s, {}, {}, {}, u"5.00"_s, {}}));
    // Only the track side is trimmed: a stored name with spaces matches nothing.
    EXPECT_EQ(rows[4].mid(14, 2), (QStringList{u"0"_s, u"0"_s}));
}

TEST_F(CsvRowsTest, SubmissionsNameLiveTracksAndLabels)
{
    addTrack(u"t1"_s, [](Track& t) {
        t.title = u"Song"_s;
        t.artist = u"Me"_s;
    });
    addTrack(u"t2"_s, [](Track& t) {
        t.title = u"Trashed"_s;
        t.deletedAt = kNow;
    });
    addLabel(u"L1"_s, u"Live"_s);
    addLabel(u"L2"_s, u"Gone"_s, [](labels::Label& l) { l.deletedAt = kNow; });
    addSubmission(u"s1"_s, u"t1"_s, u"L1"_s);
    addSubmission(u"s2"_s, u"t2"_s, u"L2"_s);
    addSubmission(u"s3"_s, u"t1"_s, u"L1"_s, true);

    // The list sets the order again, but a deleted submission is dropped even when listed, unlike
    // a deleted track.
    const auto rows = rowsOf(csvFetchSubmissionRows(db(), QStringList{u"s2"_s, u"s3"_s, u"s1"_s}));
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(csvSubmissionHeader().size(), 16);
    // The track and label of s2 are deleted, so their ids remain while title, artist and label
    // name are empty.
    EXPECT_EQ(rows[1].mid(0, 7), (QStringList{u"s2"_s, u"t2"_s, {}, {}, u"L2"_s, {}, u"responded"_s}));
    EXPECT_EQ(rows[2].mid(0, 7), (QStringList{u"s1"_s, u"t1"_s, u"Song"_s, u"Me"_s, u"L1"_s, u"Live"_s,
                                              u"responded"_s}));
    const auto all = rowsOf(csvFetchSubmissionRows(db(), std::nullopt));
    EXPECT_EQ(all.size(), 3u);
}

TEST_F(CsvRowsTest, PlaylistsGiveOneRowPerEntryInPositionOrder)
{
    addTrack(u"t1"_s, [](Track& t) { t.title = u"One"_s; });
    addTrack(u"t2"_s, [](Track& t) {
        t.title = u"Trashed"_s;
        t.deletedAt = kNow;
    });
    const auto playlist = [&](const QString& id, const QString& name, bool deleted = false) {
        storage::Playlist p;
        p.id = {id};
        p.name = name;
        p.kind = u"manual"_s;
        // The two times differ so that swapped columns would be noticed.
        p.createdAt = u"2026-01-02T00:00:00Z"_s;
        p.updatedAt = u"2026-01-03T00:00:00Z"_s;
        if (deleted) {
            p.deletedAt = kNow;
        }
        EXPECT_TRUE(p.insert(db()));
    };
    playlist(u"P1"_s, u"Set"_s);
    playlist(u"P2"_s, u"Empty"_s);
    playlist(u"P3"_s, u"Old"_s, true);
    // Inserted with position 2 before position 1, so insertion order cannot pass for position
    // order.
    ASSERT_TRUE((storage::PlaylistTrack{{u"P1"_s}, {u"t1"_s}, 2, kNow}.insert(db())));
    ASSERT_TRUE((storage::PlaylistTrack{{u"P1"_s}, {u"t2"_s}, 1, kNow}.insert(db())));
    ASSERT_TRUE((storage::PlaylistTrack{{u"P3"_s}, {u"t1"_s}, 0, kNow}.insert(db())));

    const auto rows = rowsOf(csvFetchPlaylistRows(db()));
    // The header, two entries of P1 and one row for P2. The entry of the deleted P3 gives none.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], csvPlaylistHeader());
    // The deleted track keeps its position and id, but its title is empty.
    EXPECT_EQ(rows[1], (QStringList{u"P1"_s, u"Set"_s, u"manual"_s, u"1"_s, u"t2"_s, {}, {},
                                    u"2026-01-02T00:00:00Z"_s, u"2026-01-03T00:00:00Z"_s}));
    EXPECT_EQ(rows[2].mid(3, 4), (QStringList{u"2"_s, u"t1"_s, u"One"_s, {}}));
    // A playlist without entries still gets one row, with the entry's cells left empty.
    EXPECT_EQ(rows[3], (QStringList{u"P2"_s, u"Empty"_s, u"manual"_s, {}, {}, {}, {},
                                    u"2026-01-02T00:00:00Z"_s, u"2026-01-03T00:00:00Z"_s}));
}

TEST_F(CsvRowsTest, AFailingQueryFailsTheRead)
{
    // This test adds no tracks, so the failure has to come from the query itself. Both forms of
    // the fetch must report it instead of returning rows without tags.
    exec("DROP TABLE track_tags");
    EXPECT_FALSE(csvFetchTrackRows(db(), std::nullopt));
    EXPECT_FALSE(csvFetchTrackRows(db(), QStringList{u"a"_s}));
}

}  // namespace
}  // namespace quelto::stats
