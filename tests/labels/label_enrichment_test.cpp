/*
 * Checks what a track does to the labels table: it can create the label it names, add its genre to
 * that label and widen the label's tempo range. Tests seed labels with addLabel, pass a Track to
 * the function under test and read the row back through SQL. The functions that take one track do
 * not need it stored, whereas createLabelsNamedByTracks reads the tracks table, so tests of it
 * insert tracks first. The functions share one idea of which live label a name means, and much of
 * the test data probes that rule: trimming, case beyond ASCII, and deleted labels.
 */
#include "labels/label_enrichment.h"

#include <gtest/gtest.h>

#include "labels/label_editing.h"
#include "support/record_fixture.h"

namespace quelto::labels {
namespace {

using storage::Track;

class LabelEnrichmentTest : public storage::RecordTest {
protected:
    // Returns void because the ASSERT macros need it. A failed insert leaves only this helper; the
    // calling test carries on with its failure recorded.
    void addLabel(const QString& id, const QString& name, std::optional<QString> genres = {},
                  std::optional<qint64> low = {}, std::optional<qint64> high = {})
    {
        // The tempo tests compare updated_at with this exact stamp to see whether a row was
        // written, so the two must change together.
        Label label = Label::autoCreatedNamed(name, QStringLiteral("2026-01-01T00:00:00Z"));
        // The generated id is replaced by a known one so that the SQL helpers can address the row.
        label.id = LabelId{id};
        label.genres = std::move(genres);
        label.tempoLow = low;
        label.tempoHigh = high;
        ASSERT_TRUE(insertLabel(label, db()));
    }

    // Each track made here has the same id and path, so a test that stores one per case clears the
    // tracks table in between.
    static Track track(std::optional<QString> label, std::optional<QString> genre = {},
                       std::optional<double> bpm = {})
    {
        Track t = bareTrack(QStringLiteral("T1"), QStringLiteral("/a.mp3"));
        t.label = std::move(label);
        t.genre = std::move(genre);
        t.bpm = bpm;
        return t;
    }

    std::string genresOf(const char* id)
    {
        return queryText(std::string("SELECT genres FROM labels WHERE id = '") + id + "'");
    }
    // A missing end reads as "-". Without IFNULL, one NULL end would turn the whole concatenation
    // into NULL and hide the other end.
    std::string rangeOf(const char* id)
    {
        return queryText(
            std::string("SELECT IFNULL(tempo_low, '-') || '..' || IFNULL(tempo_high, '-') "
                        "FROM labels WHERE id = '") +
            id + "'");
    }
    std::string updatedOf(const char* id)
    {
        return queryText(std::string("SELECT updated_at FROM labels WHERE id = '") + id + "'");
    }
};

TEST_F(LabelEnrichmentTest, GenreMerge)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
        std::optional<QString> trackGenre;
        std::string expected;
    };
    // Items are compared one by one ignoring case, the stored spelling stays, and new items go to
    // the end. The list is also tidied: " House,, Deep ," with "Techno" becomes "House, Deep,
    // Techno". A track genre with commas counts as several items, so "dub,Techno" adds only Techno
    // to "House, Dub". The Greek pair ends in ς and Σ, which lower-casing letter by letter would
    // not make equal.
    const Case cases[] = {
        {"first genre", std::nullopt, QStringLiteral("House"), "House"},
        {"present in other case", QStringLiteral("House, Techno"), QStringLiteral(" techno "),
         "House, Techno"},
        {"normalises the list", QStringLiteral(" House,, Deep ,"), QStringLiteral("Techno"),
         "House, Deep, Techno"},
        {"genre with commas adds its items", QStringLiteral("House"), QStringLiteral("Dub, Techno"),
         "House, Dub, Techno"},
        {"genre with commas already there", QStringLiteral("House, Dub, Techno"),
         QStringLiteral("Dub, Techno"), "House, Dub, Techno"},
        {"genre with commas partly there", QStringLiteral("House, Dub"), QStringLiteral("dub,Techno"),
         "House, Dub, Techno"},
        {"Greek genre in capitals", QStringLiteral("House, Έντεχνος"), QStringLiteral("ΈΝΤΕΧΝΟΣ"),
         "House, Έντεχνος"},
        {"blank genre", QStringLiteral("House"), QStringLiteral("  "), "House"},
        {"no genre", QStringLiteral("House"), std::nullopt, "House"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier labels stay in the table, so each case needs an id and a name of its own to
        // reach its own row.
        const QString id = QStringLiteral("L%1").arg(++n);
        const QString name = QStringLiteral("Label %1").arg(n);
        addLabel(id, name, c.stored);
        // The name is upper-cased and padded, so each case also depends on the lookup trimming the
        // track's text and ignoring case.
        ASSERT_TRUE(mergeTrackGenreIntoLabel(
            track(QStringLiteral("  %1\n").arg(name.toUpper()), c.trackGenre), db()));
        EXPECT_EQ(genresOf(id.toLatin1().constData()), c.expected.empty() ? "NULL" : c.expected);
    }
}

TEST_F(LabelEnrichmentTest, GenreMergeTouchesNothingWithoutAMatch)
{
    addLabel(QStringLiteral("L1"), QStringLiteral("Deep"), QStringLiteral("House"));
    // The only label now has a matching name but is deleted, which must keep the merge away from
    // it.
    exec("UPDATE labels SET deleted_at = '2026-01-02T00:00:00Z'");
    // Finding no label is a success, not an error. The same holds for an unknown name and for a
    // track without a label.
    ASSERT_TRUE(
        mergeTrackGenreIntoLabel(track(QStringLiteral("Deep"), QStringLiteral("Techno")), db()));
    ASSERT_TRUE(
        mergeTrackGenreIntoLabel(track(QStringLiteral("Other"), QStringLiteral("Techno")), db()));
    ASSERT_TRUE(mergeTrackGenreIntoLabel(track(std::nullopt, QStringLiteral("Techno")), db()));
    EXPECT_EQ(genresOf("L1"), "House");
    // The merge must not create a label for a name it cannot find.
    EXPECT_EQ(queryText("SELECT COUNT(*) FROM labels"), "1");
}

TEST_F(LabelEnrichmentTest, TempoWidening)
{
    struct Case {
        const char* name;
        std::optional<qint64> low, high;
        std::optional<double> bpm;
        std::string expected;
        // Tells whether the row is written at all, since an unchanged range must also leave
        // updated_at alone.
        bool written;
    };
    // The low end takes the tempo rounded down and the high end the tempo rounded up, and neither
    // end ever moves inwards. So 127.6 with no range gives 127..128, and 122.4 with only a low end
    // of 120 gives 120..123. A whole tempo such as 128.0 rounds to itself and stretches 120..125
    // to 120..128, not 129. Zero, negative, NaN, infinite and absent tempos are ignored.
    const Case cases[] = {
        {"no range yet", std::nullopt, std::nullopt, 127.6, "127..128", true},
        {"above the range", 120, 125, 128.0, "120..128", true},
        {"inside the range", 120, 125, 122.4, "120..125", false},
        {"only a low end", 120, std::nullopt, 122.4, "120..123", true},
        {"only a high end", std::nullopt, 130, 125.5, "125..130", true},
        {"zero", 120, 125, 0.0, "120..125", false},
        {"negative", 120, 125, -5.0, "120..125", false},
        {"NaN", 120, 125, std::nan(""), "120..125", false},
        {"infinite", 120, 125, HUGE_VAL, "120..125", false},
        {"absent", 120, 125, std::nullopt, "120..125", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("L%1").arg(++n);
        const QString name = QStringLiteral("Label %1").arg(n);
        addLabel(id, name, std::nullopt, c.low, c.high);
        ASSERT_TRUE(widenLabelTempoRange(track(name, std::nullopt, c.bpm), db()));
        const QByteArray key = id.toLatin1();
        EXPECT_EQ(rangeOf(key.constData()), c.expected);
        // A stamp other than the seeded one means that the row was written.
        EXPECT_EQ(updatedOf(key.constData()) != "2026-01-01T00:00:00Z", c.written);
    }
}

// A track's label finds an existing label by the rule the New Label sheet refuses a duplicate
// by: letters beyond ASCII in another case ("NACHTBÜRO RECORDS" on a track) name the label too.
TEST_F(LabelEnrichmentTest, FindsLabelsByTheNewLabelSheetsRule)
{
    struct Case {
        const char* name;
        QString stored;
        QString text;
        bool names;
    };
    // Only the track's text is trimmed: " ölfabrik\n" finds "Ölfabrik", but the stored " Padded"
    // is not found by "padded". Case folding treats Σ, σ and ς as one letter, so "Οδος" names
    // "ΟΔΟΣ". Accents and spellings still count, so "Élan" is not "Elan" and "ue" does not stand
    // for "ü".
    const Case cases[] = {
        {"same", QStringLiteral("\u00C9LAN"), QStringLiteral("\u00C9LAN"), true},
        {"ASCII letters in another case", QStringLiteral("\u00C9LAN"), QStringLiteral("\u00C9lan"), true},
        {"umlaut in another case", QStringLiteral("Nachtb\u00FCro Records"),
         QStringLiteral("NACHTB\u00DCRO RECORDS"), true},
        {"trimmed text", QStringLiteral("\u00D6lfabrik"), QStringLiteral(" \u00F6lfabrik\n"), true},
        {"Greek", QStringLiteral("\u03A3\u03A4\u0391\u03A3\u0397"), QStringLiteral("\u03C3\u03C4\u03B1\u03C3\u03B7"), true},
        {"final sigma typed", QStringLiteral("ΑΛΦΑ ΟΔΟΣ"), QStringLiteral("Αλφα Οδος"), true},
        {"capital sigma typed", QStringLiteral("αλφα οδος"), QStringLiteral("ΑΛΦΑ ΟΔΟΣ"), true},
        {"another Greek word", QStringLiteral("ΑΛΦΑ ΟΔΟΣ"), QStringLiteral("Αλφα Οδοι"), false},
        {"accent differs", QStringLiteral("Elan Vital"), QStringLiteral("\u00C9lan Vital"), false},
        {"stored name not trimmed", QStringLiteral(" Padded"), QStringLiteral("padded"), false},
        {"other name", QStringLiteral("Nachtb\u00FCro Records"), QStringLiteral("Nachtbuero Records"), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases store the same name, for example the first two. A label left from an
        // earlier case could be found first and fail the id check.
        exec("DELETE FROM labels");
        const QString id = QStringLiteral("L%1").arg(++n);
        addLabel(id, c.stored);
        EXPECT_EQ(isDuplicateLabelName(c.text, {c.stored}), c.names) << "the sheet's rule";
        const auto found = findLiveLabelNamed(c.text, db());
        // Two layers: the outer result says whether the query worked, the inner optional whether a
        // label matched. The outer one is asserted before it is dereferenced.
        ASSERT_TRUE(found);
        EXPECT_EQ(found->has_value(), c.names);
        if (*found) {
            EXPECT_EQ((*found)->id.value, id);
        }
        // Runs last because it inserts a label when nothing matches, and that label would then be
        // found by the lookup above. It must create one exactly when the lookup found none.
        const auto created = createLabelForTrackIfMissing(track(c.text), QStringLiteral("now"), db());
        ASSERT_TRUE(created);
        EXPECT_EQ(*created, !c.names);
    }
}

// The track import of "NACHTBÜRO RECORDS" beside the label "Nachtbüro Records", or of
// "Αλφα Οδος" beside "ΑΛΦΑ ΟΔΟΣ": no second label, and the existing one learns the track's genre
// and tempo.
TEST_F(LabelEnrichmentTest, ANonAsciiNameInAnotherCaseEnrichesTheExistingLabel)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Nachtb\u00FCro Records"), QStringLiteral("NACHTB\u00DCRO RECORDS")},
        {QStringLiteral("ΑΛΦΑ ΟΔΟΣ"), QStringLiteral("Αλφα Οδος")},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        // Both passes store a track with the same id and path, and both seed label L1, so the two
        // tables start empty each time.
        exec("DELETE FROM tracks");
        exec("DELETE FROM labels");
        addLabel(QStringLiteral("L1"), name, QStringLiteral("House"));
        // One track goes through all three steps, as create, merge and widen must agree on the
        // label. Its tempo of 124.5 makes the empty range 124..125.
        const Track t = track(text, QStringLiteral("Dub Techno"), 124.5);
        const auto created = createLabelForTrackIfMissing(t, QStringLiteral("now"), db());
        ASSERT_TRUE(created);
        EXPECT_FALSE(*created);
        ASSERT_TRUE(mergeTrackGenreIntoLabel(t, db()));
        ASSERT_TRUE(widenLabelTempoRange(t, db()));
        EXPECT_EQ(genresOf("L1"), "House, Dub Techno");
        EXPECT_EQ(rangeOf("L1"), "124..125");
        EXPECT_EQ(queryText("SELECT COUNT(*) FROM labels"), "1");

        // The launch's pass over the tracks finds it as well.
        Track stored = t;
        // The pass below takes no track argument and reads the table, so the track has to be
        // stored first.
        ASSERT_TRUE(stored.insert(db()));
        const auto backfilled =
            createLabelsNamedByTracks(QStringLiteral("2026-03-03T00:00:00Z"), db());
        ASSERT_TRUE(backfilled);
        // The result is the number of labels created, which is zero because the existing label
        // already covers the name.
        EXPECT_EQ(*backfilled, 0);
        EXPECT_EQ(queryText("SELECT COUNT(*) FROM labels"), "1");
    }
}

// Two live labels that fold alike ("ΑΛΦΑ ΟΔΟΣ" and an auto-created "Αλφα Οδος" from before) both
// stay, as two labels that differ in ASCII letters' case do: nothing is merged or deleted, and
// a track's genre goes to the one label the lookup finds first.
TEST_F(LabelEnrichmentTest, LabelsThatFoldAlikeBothStay)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Acme"), QStringLiteral("ACME")},
        {QStringLiteral("ΑΛΦΑ ΟΔΟΣ"), QStringLiteral("Αλφα Οδος")},
    };
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(second.toStdString());
        exec("DELETE FROM tracks");
        exec("DELETE FROM labels");
        addLabel(QStringLiteral("L1"), first);
        addLabel(QStringLiteral("L2"), second);
        // The track is spelled like the second label, although either label matches it once case
        // is ignored.
        Track t = track(second, QStringLiteral("Techno"));
        ASSERT_TRUE(t.insert(db()));
        const auto created =
            createLabelsNamedByTracks(QStringLiteral("2026-03-03T00:00:00Z"), db());
        ASSERT_TRUE(created);
        EXPECT_EQ(*created, 0);
        ASSERT_TRUE(mergeTrackGenreIntoLabel(t, db()));
        // Exactly one of the two labels gets the genre. The test leaves open which one, since both
        // are valid matches.
        EXPECT_EQ(queryText("SELECT COUNT(*) FROM labels WHERE genres = 'Techno'"), "1");
        EXPECT_EQ(queryText("SELECT COUNT(*) FROM labels WHERE deleted_at IS NULL"), "2");
    }
}

TEST_F(LabelEnrichmentTest, CreatesAMissingLabelOnce)
{
    struct Case {
        const char* name;
        std::optional<QString> text;
        bool created;
    };
    addLabel(QStringLiteral("L0"), QStringLiteral("deep records"));
    addLabel(QStringLiteral("LD"), QStringLiteral("Gone"));
    // The row stays in the table with its name, so the last two cases can tell a deleted label
    // from one that never existed.
    exec("UPDATE labels SET deleted_at = '2026-01-02T00:00:00Z' WHERE id = 'LD'");
    // The cases share one table and depend on their order: "NIGHT SHIFT" is refused only because
    // the case before it created "Night Shift". A deleted label holds back its exact name, so
    // "Gone" creates nothing, but not another case of it, so "gone" does.
    const Case cases[] = {
        {"absent", std::nullopt, false},
        {"blank", QStringLiteral(" \n "), false},
        {"live match in other case", QStringLiteral("  Deep Records "), false},
        {"new name, trimmed", QStringLiteral("  Night Shift\t"), true},
        {"same name again", QStringLiteral("NIGHT SHIFT"), false},
        {"name held by a deleted label", QStringLiteral("Gone"), false},
        {"deleted label in other case", QStringLiteral("gone"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto created = createLabelForTrackIfMissing(
            track(c.text), QStringLiteral("2026-02-02T00:00:00Z"), db());
        ASSERT_TRUE(created);
        EXPECT_EQ(*created, c.created);
    }
    // The new label has the trimmed name, is marked as auto-created, starts as pending with rating
    // 0 and takes the timestamp passed in.
    EXPECT_EQ(queryText("SELECT name || '|' || auto_created || '|' || submission_status || '|' || "
                        "rating || '|' "
                        "|| created_at FROM labels WHERE name = 'Night Shift'"),
              "Night Shift|1|pending|0|2026-02-02T00:00:00Z");
    // The two seeded labels, counting the deleted one, plus "Night Shift" and "gone".
    EXPECT_EQ(queryText("SELECT COUNT(*) FROM labels"), "4");
}

TEST_F(LabelEnrichmentTest, CreatesLabelsNamedByLiveTracks)
{
    int n = 0;
    // Of these names only the three spellings of "Deep Records" lead to a new label, and to a
    // single one. "Known" matches a live label in another case, the blank names nothing, "Gone" is
    // held by a deleted label, and the last belongs to a deleted track.
    for (const char* label :
         {"Deep Records", "deep records", "Deep Records ", "Known", "  ", "Gone", "Only Deleted"}) {
        ++n;
        Track t = bareTrack(QStringLiteral("T%1").arg(n), QStringLiteral("/t%1.mp3").arg(n));
        t.label = QString::fromUtf8(label);
        // Wrapped in a QByteArray to compare the characters; == on two char pointers would compare
        // addresses.
        if (QByteArray(label) == "Only Deleted") {
            t.deletedAt = QStringLiteral("2026-01-01T00:00:00Z");
        }
        ASSERT_TRUE(t.insert(db()));
    }
    addLabel(QStringLiteral("LK"), QStringLiteral("KNOWN"));
    addLabel(QStringLiteral("LG"), QStringLiteral("Gone"));
    exec("UPDATE labels SET deleted_at = '2026-01-02T00:00:00Z' WHERE id = 'LG'");

    const auto created = createLabelsNamedByTracks(QStringLiteral("2026-03-03T00:00:00Z"), db());
    ASSERT_TRUE(created) << created.error().message.toStdString();
    EXPECT_EQ(*created, 1);
    // LOWER leaves open which of the two spellings is kept, but a trailing space in the stored
    // name would still fail the match.
    EXPECT_EQ(
        queryText(
            "SELECT COUNT(*) FROM labels WHERE LOWER(name) = 'deep records' AND auto_created = 1 "
            "AND created_at = '2026-03-03T00:00:00Z'"),
        "1");
    // The live "KNOWN", the deleted "Gone" and the one new label.
    EXPECT_EQ(queryText("SELECT COUNT(*) FROM labels"), "3");
}

}  // namespace
}  // namespace quelto::labels
