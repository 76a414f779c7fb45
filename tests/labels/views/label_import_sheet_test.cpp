/*
 * Runs the CSV label import sheet with an import that the tests finish by hand, and checks its
 * texts, its buttons, the mapping and policy it passes on and the reload of the label store. The
 * fixture gives the sheet a start callback that records its arguments and returns the future of a
 * new promise; finish() resolves that promise, so the import button has to be triggered first. The
 * outcome reaches the sheet through the event loop, so the tests wait for the Done phase instead
 * of reading it at once. The last test puts the real importer in place of the promise.
 */
#include "labels/views/label_import_sheet.h"

#include <QComboBox>
#include <QDir>
#include <QPromise>
#include <QSignalSpy>
#include <QToolButton>

#include "labels/labels_view_model.h"
#include "support/storage_fixture.h"
#include "ui/action_button.h"
#include "ui/ui_test_support.h"

namespace quelto::labels {
namespace {

using C = LabelImportColumn;

// The mapping goes through the real detectColumn(), so the default headers reach the sheet as
// Name, Genres and Notes. Rows hold three cells whatever the headers are, and their names differ
// by index ("Label 0", "Label 1"), so a real import of them finds no duplicates.
LabelImportPreview previewOf(int rows, QStringList headers = {QStringLiteral("Name"),
                                                              QStringLiteral("Genre"),
                                                              QStringLiteral("Notes")})
{
    LabelImportPreview preview;
    preview.headers = headers;
    for (const QString& header : headers) {
        preview.detectedMapping.push_back(label_csv::detectColumn(header));
    }
    for (int i = 0; i < rows; ++i) {
        preview.rows.push_back({QStringLiteral("Label %1").arg(i), QStringLiteral("House"),
                                QStringLiteral("note")});
    }
    return preview;
}

void saveShot(QWidget* widget, const char* name)
{
    const QString dir = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        widget->grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
    }
}

class LabelImportSheetTest : public ui::test::UiTest {
protected:
    // A sheet whose import the test finishes by hand through `promise`.
    std::unique_ptr<LabelImportSheet> makeSheet(LabelImportPreview preview)
    {
        auto sheet = std::make_unique<LabelImportSheet>(
            std::move(preview), QStringLiteral("labels-2026.csv"), [this] { ++completions; }, store,
            [this](std::vector<QStringList> rows, std::vector<C> mapping, LabelConflictPolicy policy) {
                asked = {rows, mapping, policy};
                promise = std::make_shared<QPromise<Result<LabelImportResult>>>();
                promise->start();
                return promise->future();
            });
        return sheet;
    }
    // Needs a triggered import first, because the promise is null until the start callback has
    // run. The result goes in before finish(), since a finished future takes no more results.
    void finish(Result<LabelImportResult> outcome)
    {
        promise->addResult(std::move(outcome));
        promise->finish();
    }

    // Declared before the store, which is built from its manager and so has to be destroyed first.
    storage::TempLibrary library;
    LabelsViewModel store{library.manager()};
    int completions = 0;
    struct Asked {
        std::vector<QStringList> rows;
        std::vector<C> mapping;
        LabelConflictPolicy policy = LabelConflictPolicy::Skip;
    } asked;
    // Held by the fixture and not by the sheet, so an import can still finish after its sheet is
    // gone.
    std::shared_ptr<QPromise<Result<LabelImportResult>>> promise;
};

// The cases sit at the edges: 0 rows give no heading and a disabled button, 1 row takes the
// singular in the summary and the button but not in the heading, and 12 rows exceed the 8 preview
// lines while the button still counts all 12.
TEST_F(LabelImportSheetTest, PreviewTexts)
{
    const struct {
        int rows;
        const char* summary;
        const char* button;
        const char* heading;
        int lines;
        bool enabled;
    } cases[] = {
        {0, "0 rows detected.", "Import 0 Labels", "", 0, false},
        {1, "1 row detected.", "Import 1 Label", "Preview (first 1 rows)", 1, true},
        {12, "12 rows detected.", "Import 12 Labels", "Preview (first 8 rows)", 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        auto sheet = makeSheet(previewOf(c.rows));
        EXPECT_EQ(sheet->titleText(), QStringLiteral("Import Labels from CSV"));
        EXPECT_EQ(sheet->summaryText(), QString::fromLatin1(c.summary));
        EXPECT_EQ(sheet->importButton()->title(), QString::fromLatin1(c.button));
        EXPECT_EQ(sheet->previewHeading(), QString::fromLatin1(c.heading));
        EXPECT_EQ(sheet->previewLines().size(), c.lines);
        EXPECT_EQ(sheet->canImport(), c.enabled);
        EXPECT_EQ(sheet->importButton()->isActionEnabled(), c.enabled);
        EXPECT_FALSE(sheet->showsNameWarning());
        EXPECT_EQ(sheet->size().width(), 620);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    }
}

TEST_F(LabelImportSheetTest, PreviewLinesShowSixCells)
{
    // previewOf() supplies the headers and their mapping; the rows are then replaced by one wider
    // and one narrower than the two headers. Nine cells are cut to six, and markup in a cell comes
    // out as the text it is.
    LabelImportPreview preview = previewOf(0, {QString(), QStringLiteral("Label")});
    preview.rows = {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                     QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h"),
                     QStringLiteral("i")},
                    {QStringLiteral("<b>x</b>")}};
    auto sheet = makeSheet(preview);
    EXPECT_EQ(sheet->previewLines(),
              (QStringList{QStringLiteral("a · b · c · d · e · f"), QStringLiteral("<b>x</b>")}));
    EXPECT_EQ(sheet->columnLabels(), (QStringList{QStringLiteral("(unnamed)"), QStringLiteral("Label")}));
    // The empty header matches no column, so its picker stands on the dash, while "Label" is
    // detected as the name column.
    EXPECT_EQ(sheet->columnPicker(0)->currentText(), QStringLiteral("–"));
    EXPECT_EQ(sheet->columnPicker(1)->currentText(), QStringLiteral("Name"));
    EXPECT_EQ(sheet->columnPicker(1)->count(), 14);
}

TEST_F(LabelImportSheetTest, MappingDecidesWhetherTheImportCanStart)
{
    auto sheet = makeSheet(previewOf(3));
    QComboBox* name = sheet->columnPicker(0);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex(), so the signal
    // is emitted by hand after each change. Entry 0 is Ignore, which leaves no column on Name.
    name->setCurrentIndex(0);
    Q_EMIT name->activated(0);
    EXPECT_TRUE(sheet->showsNameWarning());
    EXPECT_FALSE(sheet->canImport());
    EXPECT_FALSE(sheet->importButton()->isActionEnabled());

    // Two columns on Name are accepted as they are.
    for (int i : {1, 2}) {
        sheet->columnPicker(i)->setCurrentIndex(int(C::Name));
        Q_EMIT sheet->columnPicker(i)->activated(int(C::Name));
    }
    EXPECT_FALSE(sheet->showsNameWarning());
    EXPECT_TRUE(sheet->importButton()->isActionEnabled());
    EXPECT_EQ(sheet->mapping(), (std::vector<C>{C::Ignore, C::Name, C::Name}));

    QComboBox* policy = sheet->policyPicker();
    EXPECT_EQ(policy->itemText(1), QStringLiteral("Merge – fill empty fields only"));
    policy->setCurrentIndex(2);
    Q_EMIT policy->activated(2);
    EXPECT_EQ(sheet->policy(), LabelConflictPolicy::Overwrite);
    EXPECT_EQ(sheet->policyDescription(),
              QStringLiteral("Replaces fields on existing labels with values from the CSV. Blank CSV cells are ignored."));
}

TEST_F(LabelImportSheetTest, ImportRunsThroughItsThreePhases)
{
    // Written straight into the database, where the store has not looked yet. The import is
    // finished by hand and writes nothing, so the one label found in the store afterwards can only
    // come from a reload.
    library.exec("INSERT INTO labels (id, name, rating, submission_status, created_at, updated_at) "
                 "VALUES ('L1', 'Apex', 0, 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
    auto sheet = makeSheet(previewOf(12));
    sheet->show();
    ASSERT_TRUE(ui::test::showActive(sheet.get()));
    saveShot(sheet.get(), "scoring-sheet-preview.png");

    Q_EMIT sheet->importButton()->triggered();
    EXPECT_EQ(sheet->phase(), LabelImportSheet::Phase::Importing);
    EXPECT_EQ(sheet->importButton()->title(), QStringLiteral("Importing…"));
    // The signal emitted below reaches the handler although the button is disabled, so the handler
    // has to ignore it by itself.
    EXPECT_FALSE(sheet->cancelButton()->isActionEnabled());
    EXPECT_EQ(asked.rows.size(), 12u);
    EXPECT_EQ(asked.mapping, (std::vector<C>{C::Name, C::Genres, C::Notes}));
    // Cancel does nothing while importing.
    Q_EMIT sheet->cancelButton()->triggered();
    EXPECT_TRUE(sheet->isVisible());
    QTest::qWait(50);
    saveShot(sheet.get(), "scoring-sheet-importing.png");

    // The fields are the imported, updated and skipped counts, the error lines and the number of
    // failed rows. The last one feeds "1 row failed", the length of the list feeds "1 error".
    finish(LabelImportResult{12, 3, 1, {QStringLiteral("Zed: UNIQUE constraint failed: labels.name")}, 1});
    QTRY_COMPARE(sheet->phase(), LabelImportSheet::Phase::Done);
    // The store reloaded before the outcome showed.
    ASSERT_EQ(store.labels().size(), 1u);
    EXPECT_EQ(sheet->titleText(), QStringLiteral("Import Complete"));
    const QStringList outcome = sheet->outcomeTexts();
    EXPECT_TRUE(outcome.contains(QStringLiteral("Imported 12, updated 3, skipped 1.")));
    EXPECT_TRUE(outcome.contains(QStringLiteral("1 row failed – see details below.")));
    EXPECT_TRUE(outcome.contains(QStringLiteral("1 error")));
    EXPECT_FALSE(sheet->errorsExpanded());
    sheet->errorDisclosure()->click();
    EXPECT_TRUE(sheet->errorsExpanded());
    EXPECT_EQ(sheet->errorLines(), QStringList{QStringLiteral("Zed: UNIQUE constraint failed: labels.name")});
    QTest::qWait(50);
    saveShot(sheet.get(), "scoring-sheet-done.png");

    EXPECT_FALSE(sheet->cancelButton()->isVisible());
    Q_EMIT sheet->doneButton()->triggered();
    Q_EMIT sheet->doneButton()->triggered();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(LabelImportSheetTest, AFailedImportShowsItsErrorAndDoesNotReload)
{
    auto sheet = makeSheet(previewOf(2));
    QSignalSpy reloaded(&store, &LabelsViewModel::labelsChanged);
    Q_EMIT sheet->importButton()->triggered();
    finish(fail(QStringLiteral("database"), 1, QStringLiteral("database is locked")));
    QTRY_COMPARE(sheet->phase(), LabelImportSheet::Phase::Done);
    EXPECT_EQ(sheet->titleText(), QStringLiteral("Import Complete"));
    EXPECT_EQ(sheet->outcomeTexts(), QStringList{QStringLiteral("database is locked")});
    EXPECT_EQ(sheet->errorDisclosure(), nullptr);
    // Gives a reload that is queued or still loading time to show up, so that the count of 0 means
    // something.
    QTest::qWait(50);
    EXPECT_EQ(reloaded.count(), 0);
    Q_EMIT sheet->doneButton()->triggered();
    EXPECT_EQ(completions, 1);
}

TEST_F(LabelImportSheetTest, ResultWithoutErrorsShowsOnlyTheSummary)
{
    auto sheet = makeSheet(previewOf(1));
    Q_EMIT sheet->importButton()->triggered();
    // The failed count is left out and takes its default, so the single expected line also shows
    // that the default adds no failure line.
    finish(LabelImportResult{1, 0, 0, {}});
    QTRY_COMPARE(sheet->phase(), LabelImportSheet::Phase::Done);
    EXPECT_EQ(sheet->outcomeTexts(), QStringList{QStringLiteral("Imported 1, updated 0, skipped 0.")});
}

// A row written without a cell that did not parse is no failed row; rows that wrote nothing are.
TEST_F(LabelImportSheetTest, RowsWithCellsLeftOutAreNotCountedAsFailed)
{
    struct Case {
        const char* name;
        LabelImportResult result;
        QStringList lines;
    };
    const QString apex = QStringLiteral("Apex: Tempo Low \"120.5\" was left out (not a whole number)");
    const QString bloom = QStringLiteral("Bloom: Rating \"x\" was left out (not a number)");
    const QString gone = QStringLiteral("Gone: UNIQUE constraint failed: labels.name");
    // In both cases the lines add up: 2 errors with 0 failed rows leave 2 rows with cells left
    // out, and 2 errors with 1 failed row leave 1.
    const Case cases[] = {
        {"both imported, one cell left out of each", LabelImportResult{2, 0, 0, {apex, bloom}, 0},
         {QStringLiteral("Imported 2, updated 0, skipped 0."),
          QStringLiteral("2 rows had cells left out – see details below."), QStringLiteral("2 errors")}},
        {"one failed, one imported without a cell", LabelImportResult{1, 0, 0, {gone, apex}, 1},
         {QStringLiteral("Imported 1, updated 0, skipped 0."),
          QStringLiteral("1 row failed – see details below."),
          QStringLiteral("1 row had cells left out – see details below."), QStringLiteral("2 errors")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = makeSheet(previewOf(2));
        Q_EMIT sheet->importButton()->triggered();
        finish(c.result);
        QTRY_COMPARE(sheet->phase(), LabelImportSheet::Phase::Done);
        EXPECT_EQ(sheet->outcomeTexts(), c.lines);
        sheet->errorDisclosure()->click();
        EXPECT_EQ(sheet->errorLines(), c.result.errors);
    }
}

TEST_F(LabelImportSheetTest, CancelNeverCompletes)
{
    auto sheet = makeSheet(previewOf(2));
    sheet->show();
    Q_EMIT sheet->cancelButton()->triggered();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
}

TEST_F(LabelImportSheetTest, ClosingMidImportStillReloadsTheStore)
{
    library.exec("INSERT INTO labels (id, name, rating, submission_status, created_at, updated_at) "
                 "VALUES ('L1', 'Apex', 0, 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
    auto sheet = makeSheet(previewOf(2));
    Q_EMIT sheet->importButton()->triggered();
    // The sheet is destroyed while the future is pending, so whatever reloads the store has to
    // outlive it. The label count goes from 0 to 1 through that reload alone, as the row was
    // inserted behind the store's back.
    sheet.reset();
    finish(LabelImportResult{2, 0, 0, {}});
    QTRY_COMPARE(store.labels().size(), 1u);
    EXPECT_EQ(completions, 0);
}

TEST_F(LabelImportSheetTest, ARealImportEndToEnd)
{
    // The real importer takes the place of the fixture's promise, so finish() has no part here.
    auto sheet = std::make_unique<LabelImportSheet>(
        previewOf(3), QStringLiteral("x.csv"), [] {}, store,
        [pool = library.sharedPool()](std::vector<QStringList> rows, std::vector<C> mapping,
                                      LabelConflictPolicy policy) {
            return label_csv::importLabelsAsync(pool, std::move(rows), std::move(mapping), policy);
        });
    Q_EMIT sheet->importButton()->triggered();
    // Real database work gets a longer limit. The three names differ and the table starts empty,
    // so 3 are imported and none updated.
    QTRY_COMPARE_WITH_TIMEOUT(sheet->phase(), LabelImportSheet::Phase::Done, 10000);
    EXPECT_EQ(store.labels().size(), 3u);
    EXPECT_TRUE(sheet->outcomeTexts().contains(QStringLiteral("Imported 3, updated 0, skipped 0.")));
}

}  // namespace
}  // namespace quelto::labels
