/*
 * Checks the label CSV importer in three stages, from raw text to rows in a database. The parsing
 * tests work on strings and single `Label` objects, and the file tests write bytes into a
 * temporary directory and load them as a preview. The import tests seed a real library through
 * SQL, pass rows with a column mapping and a conflict policy to the importer, then read the table
 * back with SQL. They compare the result's counters with the stored values, so a row that is
 * counted wrongly shows up even when the data is right.
 */
#include "labels/label_csv_importer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/storage_fixture.h"
#include "support/restrict_false_positive.h"

namespace quelto::labels {
namespace {

using C = LabelImportColumn;
using P = LabelConflictPolicy;
namespace csv = label_csv;

// Reads each literal as UTF-8. An empty list gives a row with no cells, which the import tests
// treat differently from a row whose name cell is blank.
QStringList cells(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* c : list) {
        out << QString::fromUtf8(c);
    }
    return out;
}

// ---- parsing ----

struct ParseCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and use
    // only letters, digits and underscores, or GoogleTest rejects the suite.
    const char* name;
    const char* text;
    std::vector<QStringList> rows;
};

class CsvParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CsvParse, Rows) { EXPECT_EQ(csv::parseRows(QString::fromUtf8(GetParam().text)), GetParam().rows); }

// A lone CR, a lone LF and a CRLF pair each end a row, so "a\rb\r\nc\nd" gives four rows. A row
// holding one empty cell is dropped, even when written as two quotes, but a single comma survives
// as two empty cells. A quote opens a quoted cell only at the cell's start: in 12" Records,UK it
// is plain text and the comma still splits.
const ParseCase kParseCases[] = {
    {"plain", "a,b\nc,d", {cells({"a", "b"}), cells({"c", "d"})}},
    {"quoted_comma_break_and_quote", "\"x, \"\"y\"\"\nz\",w\n",
     {cells({"x, \"y\"\nz", "w"})}},
    {"line_ends", "a\rb\r\nc\nd", {cells({"a"}), cells({"b"}), cells({"c"}), cells({"d"})}},
    {"blank_lines_dropped", "\n\na\n\n", {cells({"a"})}},
    {"only_a_comma", ",\n", {cells({"", ""})}},
    {"two_quotes_is_blank", "\"\"\na", {cells({"a"})}},
    {"quote_inside_a_cell_is_text", "12\" Records,UK\nnext,row",
     {cells({"12\" Records", "UK"}), cells({"next", "row"})}},
    {"text_after_a_closing_quote", "\"ab\"cd,e", {cells({"abcd", "e"})}},
    {"unterminated_quote_runs_to_the_end", "a,\"b\nc", {cells({"a", "b\nc"})}},
    {"spaces_kept", " a , b ", {cells({" a ", " b "})}},
    {"only_blank_lines", "\r\n\n\r", {}},
};
INSTANTIATE_TEST_SUITE_P(Texts, CsvParse, testing::ValuesIn(kParseCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(CsvHeaderTest, DetectsKnownHeaders)
{
    // Matching ignores letter case and accepts max-bpm with its hyphen, but it does not trim: "
    // Name" with a leading space is ignored. The display name "A&R Name" is not detected either,
    // although "ar" is.
    const std::pair<const char*, C> cases[] = {
        {"Label Name", C::Name},        {"BPM Low", C::TempoLow},   {"Website URL", C::WebsiteURL},
        {"Demo", C::SubmissionURL},     {"genre", C::Genres},       {"max-bpm", C::TempoHigh},
        {"Stars", C::Rating},           {"TYPE", C::LabelType},     {"comments", C::Notes},
        {"A&R Name", C::Ignore},        {"E-mail", C::Ignore},      {" Name", C::Ignore},
        {"", C::Ignore},                {"label", C::Name},         {"ar", C::ArName},
    };
    for (const auto& [header, column] : cases) {
        SCOPED_TRACE(header);
        EXPECT_EQ(csv::detectColumn(QString::fromUtf8(header)), column);
    }
    EXPECT_EQ(importColumnDisplayName(C::Ignore), QStringLiteral("–"));
    EXPECT_EQ(importColumnDisplayName(C::ArName), QStringLiteral("A&R Name"));
    EXPECT_EQ(importColumnRawValue(C::SubmissionEmail), QStringLiteral("submissionEmail"));
}

TEST(CsvCellTest, ApplyKeepsFieldsThatDoNotParse)
{
    // Tempo and rating start with values so that a rejected cell can be seen to leave them alone.
    // A false return means the text did not parse.
    Label label;
    label.tempoLow = 100;
    label.rating = 3;
    EXPECT_FALSE(csv::applyCell(QStringLiteral("120.5"), C::TempoLow, label));
    EXPECT_EQ(label.tempoLow, 100);
    EXPECT_FALSE(csv::applyCell(QStringLiteral("4.5"), C::Rating, label));
    EXPECT_EQ(label.rating, 3);
    EXPECT_FALSE(csv::applyCell(QStringLiteral("Indie-ish"), C::LabelType, label));
    // Whole numbers outside the rating range are clamped rather than refused: 7 becomes 5 and -2
    // becomes 0.
    EXPECT_TRUE(csv::applyCell(QStringLiteral("7"), C::Rating, label));
    EXPECT_EQ(label.rating, 5);
    EXPECT_TRUE(csv::applyCell(QStringLiteral("-2"), C::Rating, label));
    EXPECT_EQ(label.rating, 0);
    EXPECT_TRUE(csv::applyCell(QStringLiteral(" Major Indie "), C::LabelType, label));
    EXPECT_EQ(label.labelType, LabelType::MajorIndie);
    // A blank cell counts as applied and leaves the field without a value, not with an empty
    // string.
    EXPECT_TRUE(csv::applyCell(QStringLiteral("  \n"), C::Notes, label));
    EXPECT_EQ(label.notes, std::nullopt);
    // Only the outer spaces go; the ones around the inner comma stay.
    EXPECT_TRUE(csv::applyCell(QStringLiteral(" house , techno "), C::Genres, label));
    EXPECT_EQ(label.genres, QStringLiteral("house , techno"));
    EXPECT_EQ(csv::fieldText(label, C::LabelType), QStringLiteral("majorIndie"));
    EXPECT_EQ(csv::fieldText(label, C::TempoHigh), QString());
    // The rating is 0 by now, and 0 counts as no value. That is what lets a merge fill it.
    EXPECT_FALSE(csv::fieldHasValue(label, C::Rating));
}

// ---- reading files ----

class CsvFileTest : public testing::Test {
protected:
    // Each call truncates and reuses the same path, so load a preview before writing the next
    // file. The QFile is closed by its destructor on return, which puts the bytes on disk before
    // the caller opens the path. The check is an EXPECT because GoogleTest's ASSERT macros need a
    // function returning void.
    QString write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("labels.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(CsvFileTest, PreviewSplitsHeadersAndRows)
{
    // The three leading bytes are the UTF-8 byte order mark; left in place, they would become part
    // of the first header and stop it matching Name. The hex escape ends at the N only because N
    // is not a hex digit.
    const auto preview = csv::loadPreview(write("\xEF\xBB\xBFName,BPM Low,Whatever\nApex,120\nBloom,122,x,extra\n"));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->headers, cells({"Name", "BPM Low", "Whatever"}));  // mark dropped
    EXPECT_EQ(preview->detectedMapping, (std::vector<C>{C::Name, C::TempoLow, C::Ignore}));
    // Rows keep their own width: against three headers, one has two cells and the other four, with
    // no padding or cutting.
    EXPECT_EQ(preview->rows, (std::vector<QStringList>{cells({"Apex", "120"}),
                                                       cells({"Bloom", "122", "x", "extra"})}));
}

TEST_F(CsvFileTest, NotUtf8IsReadAsLatin1)
{
    // Byte C9 followed by the letter l is not valid UTF-8, so the text falls back to Latin-1,
    // where C9 is É. The second file is valid UTF-8 and shows that the fallback is not applied to
    // everything.
    const auto preview = csv::loadPreview(write("Name\n\xC9lan Records\n"));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->rows.front().front(), QStringLiteral("Élan Records"));
    const auto utf8 = csv::loadPreview(write("Name\nÉlan\n"));
    EXPECT_EQ(utf8->rows.front().front(), QStringLiteral("Élan"));
}

TEST_F(CsvFileTest, Failures)
{
    const auto blank = csv::loadPreview(write("\n\r\n"));
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error().message, QStringLiteral("The CSV file is empty."));
    EXPECT_EQ(blank.error().code, int(LabelCsvErrorCode::EmptyFile));
    const auto missing = csv::loadPreview(dir.filePath(QStringLiteral("nope.csv")));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message.startsWith(QStringLiteral("Couldn't read the CSV file: ")));
    // A header line without data rows or a final line end is a valid preview, not an empty file.
    const auto headersOnly = csv::loadPreview(write("Name,Genre"));
    ASSERT_TRUE(headersOnly);
    EXPECT_TRUE(headersOnly->rows.empty());
}

// ---- importing into a real library ----

class CsvImportTest : public storage::StorageTest {
protected:
    // The extra arguments are pasted in after deleted_at, so each must begin with a comma, and
    // columns and values must match in number and order. Text values bring their own quotes, and
    // no argument may break the SQL with a stray apostrophe. The fixed updated_at lets a test tell
    // whether the importer touched the row.
    void addLabel(const char* id, const char* name, const std::string& extraColumns = {},
                  const std::string& extraValues = {}, const char* deletedAt = nullptr)
    {
        QUELTO_NO_FALSE_RESTRICT(
            const std::string deleted = deletedAt ? "'" + std::string(deletedAt) + "'" : "NULL";)
        exec(std::string("INSERT INTO labels (id, name, rating, submission_status, created_at, "
                         "updated_at, deleted_at") +
             extraColumns + ") VALUES ('" + id + "', '" + name +
             "', 0, 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', " + deleted +
             extraValues + ")");
    }
    Result<LabelImportResult> run(const std::vector<QStringList>& rows, const std::vector<C>& mapping,
                                  P policy)
    {
        return csv::importLabels(pool(), rows, mapping, policy);
    }
    // NULL comes back as the text <null>, so it can't be confused with an empty string.
    std::string column(const char* id, const char* name)
    {
        return queryText(std::string("SELECT IFNULL(") + name + ", '<null>') FROM labels WHERE id = '" + id + "'");
    }

    // Cells are matched to columns by position: in {"APEX", "Disco", "99"} the third cell is the
    // low tempo, and type and rating are simply absent.
    const std::vector<C> kMapping{C::Name, C::Genres, C::TempoLow, C::LabelType, C::Rating};
};

TEST_F(CsvImportTest, NewLabelsAreInsertedWithDefaults)
{
    const auto result = run({cells({"  Apex Records ", "House", "120", "boutique", "4"}),
                             cells({"", "x"}), cells({})},
                            kMapping, P::Skip);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->imported, 1);
    EXPECT_EQ(result->skipped, 1);  // the blank name; the empty row counts nowhere
    EXPECT_TRUE(result->errors.isEmpty());
    // In SQL, joining with || gives NULL if any part is NULL, so this one comparison also proves
    // that all seven columns are filled.
    EXPECT_EQ(queryText("SELECT name || '|' || genres || '|' || tempo_low || '|' || label_type || "
                        "'|' || rating || '|' || submission_status || '|' || auto_created FROM labels"),
              "Apex Records|House|120|boutique|4|pending|0");
    const std::string id = queryText("SELECT id FROM labels");
    EXPECT_EQ(QString::fromStdString(id), QString::fromStdString(id).toUpper());
    // Each underscore in LIKE matches exactly one character, which fixes the shape to whole
    // seconds with a closing Z.
    EXPECT_EQ(queryText("SELECT created_at = updated_at AND created_at LIKE '____-__-__T__:__:__Z' FROM labels"), "1");
}

TEST_F(CsvImportTest, NamesDifferingOnlyInCaseGiveOneLabelFromTheLaterRow)
{
    // Neither name is stored yet, so the two rows clash with each other, not with the library.
    // Skip does not protect the first one: the later row supplies both name and genres.
    const auto result = run({cells({"apex", "Techno"}), cells({"APEX", "House"})}, kMapping, P::Skip);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->imported, 1);
    EXPECT_EQ(queryText("SELECT name || ':' || genres FROM labels"), "APEX:House");
}

TEST_F(CsvImportTest, Policies)
{
    // Each case begins with Apex, House, 120, no type and rating 0. In merge_fills_blanks, Disco
    // and 99 are dropped because those fields hold values, while micro and 2 fill the NULL type
    // and the zero rating. A matched row that changes nothing counts as skipped, under any policy.
    struct Case {
        const char* name;
        P policy;
        QStringList row;
        qint64 updated, skipped;
        std::string genres, tempo, type, rating, storedName;
    } cases[] = {
        {"skip", P::Skip, cells({"APEX", "Disco", "99", "micro", "2"}), 0, 1, "House", "120", "<null>", "0", "Apex"},
        {"merge_fills_blanks", P::MergeFillEmpty, cells({"apex", "Disco", "99", "micro", "2"}), 1, 0,
         "House", "120", "micro", "2", "Apex"},
        {"merge_nothing_to_fill", P::MergeFillEmpty, cells({"apex", "Disco", "99"}), 0, 1, "House", "120", "<null>", "0", "Apex"},
        {"overwrite_keeps_the_stored_name", P::Overwrite, cells({"APEX", "Disco", "99", "", "1"}), 1, 0,
         "Disco", "99", "<null>", "1", "Apex"},
        {"overwrite_equal_cells", P::Overwrite, cells({"Apex", "House", "120"}), 0, 1, "House", "120", "<null>", "0", "Apex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM labels");
        addLabel("L1", "Apex", ", genres, tempo_low", ", 'House', 120");
        const auto result = run({c.row}, kMapping, c.policy);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->updated, c.updated);
        EXPECT_EQ(result->skipped, c.skipped);
        EXPECT_EQ(result->imported, 0);
        EXPECT_EQ(column("L1", "genres"), c.genres);
        EXPECT_EQ(column("L1", "tempo_low"), c.tempo);
        EXPECT_EQ(column("L1", "label_type"), c.type);
        EXPECT_EQ(column("L1", "rating"), c.rating);
        EXPECT_EQ(column("L1", "name"), c.storedName);
        // The timestamp must move exactly when the row is counted as updated.
        EXPECT_EQ(column("L1", "updated_at") != "2026-01-01T00:00:00Z", c.updated == 1);
    }
}

TEST_F(CsvImportTest, MergeFillsARatingOfZeroButKeepsThree)
{
    addLabel("L1", "Zero");
    addLabel("L2", "Three");
    exec("UPDATE labels SET rating = 3 WHERE id = 'L2'");
    const auto result = run({cells({"Zero", "", "", "", "4"}), cells({"Three", "", "", "", "4"})},
                            kMapping, P::MergeFillEmpty);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->updated, 1);
    EXPECT_EQ(result->skipped, 1);
    EXPECT_EQ(column("L1", "rating"), "4");
    EXPECT_EQ(column("L2", "rating"), "3");
}

TEST_F(CsvImportTest, OverwriteCountsATypeWrittenDifferentlyAsUpdated)
{
    addLabel("L1", "Apex", ", label_type", ", 'majorIndie'");
    // The cell parses to the type already stored, so the column reads the same afterwards, yet the
    // row still counts as updated.
    const auto result = run({cells({"Apex", "", "", "Major Indie"})}, kMapping, P::Overwrite);
    EXPECT_EQ(result->updated, 1);
    EXPECT_EQ(column("L1", "label_type"), "majorIndie");
}

TEST_F(CsvImportTest, CellsThatDoNotParseNeverEraseAndAreReported)
{
    for (P policy : {P::MergeFillEmpty, P::Overwrite}) {
        SCOPED_TRACE(conflictPolicyRawValue(policy).toStdString());
        exec("DELETE FROM labels");
        addLabel("L1", "Apex", ", tempo_low, label_type", ", 120, 'micro'");
        exec("UPDATE labels SET rating = 3 WHERE id = 'L1'");
        addLabel("L2", "Bloom");
        const auto result =
            run({cells({"Apex", "", "120 BPM", "Indie-ish", "4.5"}), cells({"Bloom", "", "120.5"})},
                kMapping, policy);
        ASSERT_TRUE(result);
        EXPECT_EQ(column("L1", "tempo_low"), "120");
        EXPECT_EQ(column("L1", "label_type"), "micro");
        EXPECT_EQ(column("L1", "rating"), "3");
        EXPECT_EQ(column("L2", "tempo_low"), "<null>");
        EXPECT_EQ(result->updated, 0);
        EXPECT_EQ(result->skipped, 2);
        // Overwrite meets four bad cells in two rows and reports two entries, so entries are not
        // one per cell. Merge reports one: Apex's three fields already hold values, leaving only
        // Bloom's empty tempo to be filled.
        ASSERT_EQ(result->errors.size(), policy == P::Overwrite ? 2 : 1);
        EXPECT_EQ(result->failedRows, 0) << "no row failed: only cells were left out";
    }
    // A new label keeps the field empty and says why.
    const auto fresh = run({cells({"Cinder", "", "120.5"})}, kMapping, P::Skip);
    EXPECT_EQ(fresh->imported, 1);
    EXPECT_EQ(fresh->errors, QStringList{QStringLiteral("Cinder: Tempo Low \"120.5\" was left out (not a whole number)")});
}

TEST_F(CsvImportTest, RepeatedColumnsAndShortRows)
{
    // On insert the last cell for a repeated column wins, giving Apex Music and House. Bloom's row
    // stops after two cells, and the absent ones do not blank what the earlier ones set.
    const std::vector<C> mapping{C::Name, C::Genres, C::Genres, C::Name};
    const auto result = run({cells({"Apex", "Techno", "House", "Apex Music"}), cells({"Bloom", "Disco"})},
                            mapping, P::Skip);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->imported, 2);
    EXPECT_EQ(queryText("SELECT group_concat(name || ':' || genres, ';') FROM (SELECT * FROM labels ORDER BY name)"),
              "Apex Music:House;Bloom:Disco");

    addLabel("L9", "Cinder", ", genres", ", 'Ambient'");
    // Merging works the other way round: Dub fills the empty notes, after which Jazz finds them
    // taken. The overwrite below starts from that Dub and ends with Jazz, so the order of the two
    // runs matters.
    const auto merged = run({cells({"Cinder", "Dub", "Jazz"})}, {C::Name, C::Notes, C::Notes}, P::MergeFillEmpty);
    EXPECT_EQ(column("L9", "notes"), "Dub");
    const auto overwritten = run({cells({"Cinder", "Dub", "Jazz"})}, {C::Name, C::Notes, C::Notes}, P::Overwrite);
    EXPECT_EQ(column("L9", "notes"), "Jazz");
    EXPECT_EQ(overwritten->updated, 1);
}

TEST_F(CsvImportTest, MissingNameColumnTouchesNothing)
{
    const auto result = run({cells({"Apex"})}, {C::Genres}, P::Skip);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, QStringLiteral("At least one column must be mapped to Name."));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels"), 0);
}

TEST_F(CsvImportTest, ASoftDeletedNameFailsItsInsertOnly)
{
    // The soft-deleted row still occupies its name in the unique index, so the insert of Gone
    // fails. Skip does not treat it as an existing label, which is why it lands in failedRows and
    // not in skipped.
    addLabel("L1", "Gone", {}, {}, "2026-02-01T00:00:00Z");
    const auto exact = run({cells({"Gone"}), cells({"Fresh"})}, {C::Name}, P::Skip);
    ASSERT_TRUE(exact);
    ASSERT_EQ(exact->errors.size(), 1);
    EXPECT_TRUE(exact->errors.front().startsWith(QStringLiteral("Gone: ")));
    EXPECT_EQ(exact->failedRows, 1);
    EXPECT_EQ(exact->imported, 1);
    // Another letter case is another name for the unique index.
    const auto other = run({cells({"GONE"})}, {C::Name}, P::Skip);
    EXPECT_EQ(other->imported, 1);
}

TEST_F(CsvImportTest, AFailedUpdateRollsTheWholeImportBack)
{
    addLabel("L1", "Apex");
    // Any update of L1 now fails inside the import's transaction.
    exec("CREATE TRIGGER no_updates BEFORE UPDATE ON labels BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // ABORT undoes only the failing statement in SQLite, so Zed can be absent afterwards only if
    // the importer gives up the whole transaction. The one remaining row is the seeded Apex.
    const auto result = run({cells({"Zed", "Techno"}), cells({"Apex", "House"})}, kMapping, P::Overwrite);
    ASSERT_FALSE(result);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels"), 1);
}

TEST_F(CsvImportTest, AnInsertThatEndsTheTransactionFailsTheImport)
{
    // RAISE(ROLLBACK) stands for the engine rolling back on a full disk or an I/O error.
    exec("CREATE TRIGGER no_inserts BEFORE INSERT ON labels WHEN NEW.name = 'Bad' "
         "BEGIN SELECT RAISE(ROLLBACK, 'disk full'); END");
    // Unlike the unique index clash, this failure ends the transaction itself and takes Good with
    // it. An importer that carried on would store Later outside any transaction, so the count of 0
    // covers both rows.
    const auto result = run({cells({"Good"}), cells({"Bad"}), cells({"Later"})}, {C::Name}, P::Skip);
    ASSERT_FALSE(result);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels"), 0);
}

TEST_F(CsvImportTest, AsyncImportWithoutALibraryFails)
{
    // A null pool arrives as a failed result inside the future. The same row then imports through
    // a real pool, which pins the failure on the missing library.
    QFuture<Result<LabelImportResult>> future =
        csv::importLabelsAsync(nullptr, {cells({"Apex"})}, {C::Name}, P::Skip);
    future.waitForFinished();
    EXPECT_FALSE(future.result());
    QFuture<Result<LabelImportResult>> real =
        csv::importLabelsAsync(library.sharedPool(), {cells({"Apex"})}, {C::Name}, P::Skip);
    real.waitForFinished();
    EXPECT_EQ(real.result()->imported, 1);
}

}  // namespace
}  // namespace quelto::labels
