/*
 * Drives the sheet that creates a label against a temporary library and a real LabelsViewModel.
 * SetUp writes one live and one soft-deleted label and loads the store, and makeSheet then builds
 * a sheet on that store and waits until it knows the taken names. The tests type into the fields
 * and call create or press Return, wait for createFinished, and read the outcome back with SQL,
 * from the store and from the sheet's own widgets. Results arrive through the event loop, so the
 * tests wait with waitFor and never block on a future.
 */
#include "labels/views/new_label_sheet.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "labels/labels_view_model.h"
#include "support/storage_fixture.h"
#include "support/wheel_test_support.h"
#include "ui/action_button.h"
#include "ui/ui_test_support.h"

namespace quelto::labels {
namespace {

// Runs the event loop of the calling thread until done() holds or the time is up. done is called
// many times, so it must be cheap and free of side effects.
bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Asked once more, so that a condition met by the last round of events counts even when the
    // deadline has passed.
    return done();
}

void saveShot(QWidget* widget, const char* name)
{
    // Without the variable nothing is written, so the tests need no writable folder for their
    // pictures.
    const QString dir = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        widget->grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
    }
}

class NewLabelSheetTest : public ui::test::UiTest {
protected:
    void SetUp() override
    {
        // Only L2 has a deleted_at: it is absent from the live labels but its row still counts in
        // rows(), which starts at 2.
        library.exec(
            "INSERT INTO labels (id, name, rating, submission_status, created_at, updated_at, "
            "deleted_at) VALUES "
            "('L1', 'Apex Records', 0, 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', NULL), "
            "('L2', 'Gone', 0, 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', "
            "'2026-01-02T00:00:00Z')");
        // The rows are written behind the store's back, so it has to load them. A timeout here is
        // fatal and the test body does not run.
        QFuture<void> loaded = store.load();
        ASSERT_TRUE(waitFor([&] { return loaded.isFinished(); }));
    }
    // takenNames is the number of names to wait for, live and soft-deleted together: 2 for the
    // rows of SetUp, one more for each label a test adds. Text typed before they are all there
    // would be judged against an incomplete list.
    std::unique_ptr<NewLabelSheet> makeSheet(qsizetype takenNames = 2)
    {
        auto sheet = std::make_unique<NewLabelSheet>(NewLabelSheet::Links{&store, {}});
        // The soft-deleted names arrive from a read.
        EXPECT_TRUE(waitFor([&] { return sheet->takenNames().size() == takenNames; }));
        return sheet;
    }
    // Counts soft-deleted rows too, so one successful create takes it from 2 to 3.
    qint64 rows() { return library.queryInt("SELECT COUNT(*) FROM labels"); }

    // Declared before store, which is built from its manager and so has to be destroyed first.
    storage::TempLibrary library;
    LabelsViewModel store{library.manager()};
};

TEST_F(NewLabelSheetTest, DuplicateNamesLiveOrSoftDeletedBlockCreate)
{
    // Greek capitals check that ignoring case works beyond ASCII. The capital sigma that ends the
    // name has two small forms, and the typed cases below end in the final one.
    library.exec("INSERT INTO labels (id, name, rating, submission_status, created_at, updated_at) "
                 "VALUES ('L3', 'ΑΛΦΑ ΟΔΟΣ', 0, 'pending', '2026-01-01T00:00:00Z', "
                 "'2026-01-01T00:00:00Z')");
    QFuture<void> loaded = store.load();
    ASSERT_TRUE(waitFor([&] { return loaded.isFinished(); }));
    auto sheet = makeSheet(3);
    EXPECT_EQ(sheet->width(), NewLabelSheet::kWidth);
    sheet->show();
    EXPECT_FALSE(sheet->canCreate());  // empty
    EXPECT_FALSE(sheet->duplicateMessage()->isVisible());
    saveShot(sheet.get(), "new-label-empty.png");
    const QString live = QStringLiteral("A label with this name already exists.");
    // No deleted label can be seen: the message says that one holds the name.
    const QString deleted = QStringLiteral("A deleted label still holds this name.");
    // Surrounding spaces never count. A live name matches in any letter case, a deleted one only
    // in its own: " Gone " is a duplicate but "GONE" is not. Blank text is no duplicate, and
    // message is null just where none is expected.
    const struct {
        const char* typed;
        bool duplicate;
        const QString* message;
    } cases[] = {{"  apex RECORDS ", true, &live}, {" Gone ", true, &deleted},
                 {"Apex Records", true, &live}, {"GONE", false, nullptr},
                 {"gone", false, nullptr}, {"Apex", false, nullptr}, {"   ", false, nullptr},
                 // Its final sigma written as a Greek user types it.
                 {"αλφα οδος", true, &live}, {"Αλφα Οδος ", true, &live},
                 {"αλφα οδοι", false, nullptr}};
    for (const auto& c : cases) {
        // One sheet serves all cases in turn, so "GONE" after "Apex Records" also proves that an
        // earlier message goes away again.
        sheet->nameEdit()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(sheet->isDuplicateName(), c.duplicate) << c.typed;
        EXPECT_EQ(sheet->duplicateMessage()->isVisible(), c.duplicate) << c.typed;
        if (c.duplicate) {
            EXPECT_EQ(sheet->duplicateMessage()->text(), *c.message) << c.typed;
            EXPECT_TRUE(sheet->nameEdit()->styleSheet().contains(
                ui::schemeFor(sheet.get())->error.name()));
            EXPECT_FALSE(sheet->createButton()->isActionEnabled());
            // The message's text starts under the field, not under the field's caption.
            QCoreApplication::processEvents();
            const QLabel* message = sheet->duplicateMessage();
            // contentsRect leaves out the label's margins, so an indent made with them is counted.
            // Both points are mapped to the sheet because the two widgets may have different
            // parents.
            EXPECT_EQ(message->mapTo(sheet.get(), message->contentsRect().topLeft()).x(),
                      sheet->nameEdit()->mapTo(sheet.get(), QPoint()).x());
            saveShot(sheet.get(), "new-label-duplicate.png");
        }
    }
}

// A name that a soft-deleted label holds in another letter case is free: the label is created.
TEST_F(NewLabelSheetTest, SoftDeletedNameInAnotherCaseIsCreated)
{
    auto sheet = makeSheet();
    sheet->nameEdit()->setText(QStringLiteral("GONE"));
    EXPECT_TRUE(sheet->canCreate());
    // Set up before create() so that the signal cannot be missed.
    QSignalSpy finished(sheet.get(), &NewLabelSheet::createFinished);
    sheet->create();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(finished.at(0).at(0).toBool(), true);
    // L2 is excluded by its deleted_at and L1 by its id, which leaves the new row alone, its name
    // in the case it was typed.
    EXPECT_EQ(library.queryText("SELECT name FROM labels WHERE deleted_at IS NULL AND id <> 'L1'"),
              "GONE");
}

// "Show more fields" grows the shown sheet over 0.18 s, easing, and "Hide" shrinks it back.
TEST_F(NewLabelSheetTest, MoreFieldsResizeTheSheetOverAShortAnimation)
{
    auto sheet = makeSheet();
    sheet->show();
    ASSERT_EQ(sheet->height(), NewLabelSheet::kHeightWithoutMore);
    // The second round starts from the height the first one ended at, so the order of true and
    // false matters.
    for (const bool show : {true, false}) {
        const int from = sheet->height();
        const int to = show ? NewLabelSheet::kHeightWithMore : NewLabelSheet::kHeightWithoutMore;
        QElapsedTimer clock;
        clock.start();
        sheet->moreToggle()->click();
        // Visibility changes with the click itself, in both directions; only the height takes
        // time.
        EXPECT_EQ(sheet->moreFields()->isVisible(), show);
        // Follow the height until it arrives: on the way it passes through heights between the
        // two ends, unless the machine was so late that the first step came after the whole
        // animation's time (then Qt jumps to the end).
        bool between = false;
        qint64 firstStepMs = -1;
        // The two extra seconds are for a slow machine; they also keep the loop from running
        // forever if the height never arrives.
        while (sheet->height() != to && clock.elapsed() < NewLabelSheet::kShowMoreMs + 2000) {
            QTest::qWait(5);
            const int height = sheet->height();
            if (height != from && firstStepMs < 0) {
                firstStepMs = clock.elapsed();
            }
            between = between || (height != from && height != to);
        }
        EXPECT_EQ(sheet->height(), to);
        // A first step seen in the last 20 ms may already be the end, so it proves nothing about
        // the heights between.
        if (firstStepMs >= 0 && firstStepMs < NewLabelSheet::kShowMoreMs - 20) {
            EXPECT_TRUE(between) << "the height jumped to its end";
        }
        // Time for a late layout pass or a further animation step to move the height again.
        QTest::qWait(100);
        EXPECT_EQ(sheet->height(), to) << "the height stays at its end";
        if (show) {
            saveShot(sheet.get(), "new-label-more-fields.png");
        }
    }
}

// The wheel over the Type picker, on the way down the more fields, scrolls the sheet and
// keeps the chosen type; the picker the user chose (focused) takes it.
TEST_F(NewLabelSheetTest, TheWheelChangesTheTypeOnlyWhenThePickerHasTheFocus)
{
    auto sheet = makeSheet();
    // The window has to be active, or the picker could not take the focus later on.
    ASSERT_TRUE(ui::test::showActive(sheet.get()));
    sheet->moreToggle()->click();
    QComboBox* type = sheet->typePicker();
    // The animation must be over before the resize below, or its next step would set the height
    // again.
    ASSERT_TRUE(waitFor([&] { return sheet->height() == NewLabelSheet::kHeightWithMore; }));
    // A short screen: the form scrolls.
    sheet->resize(sheet->width(), 360);
    QScrollBar* bar = test::enclosingScrollBar(type);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitFor([bar] { return bar->maximum() > 0; }));
    // From the top there is room to scroll down, so any value above 0 afterwards comes from the
    // wheel.
    bar->setValue(0);
    const int chosen = type->currentIndex();

    test::dropFocus();
    EXPECT_TRUE(test::turnWheel(type, 2));
    EXPECT_EQ(type->currentIndex(), chosen);
    EXPECT_GT(bar->value(), 0) << "the sheet scrolled";

    type->setFocus();
    ASSERT_TRUE(waitFor([type] { return type->hasFocus(); }));
    test::turnWheel(type, 1);
    EXPECT_EQ(type->currentIndex(), chosen + 1);
}

TEST_F(NewLabelSheetTest, ReturnAndClickInsertOneRowWithTheTypedValues)
{
    auto sheet = makeSheet();
    sheet->show();
    sheet->nameEdit()->setText(QStringLiteral("  Basin "));
    sheet->moreToggle()->click();
    EXPECT_TRUE(sheet->moreFields()->isVisible());
    sheet->field(QStringLiteral("Website URL"))->setText(QStringLiteral("basin.example"));
    sheet->tempoLowEdit()->setText(QStringLiteral(" 120 "));
    // Not a whole number: it does not stop the create, and the column ends up NULL.
    sheet->tempoHighEdit()->setText(QStringLiteral("12.5"));
    sheet->moreToggle()->click();  // hidden values are still stored
    EXPECT_FALSE(sheet->moreFields()->isVisible());
    QSignalSpy finished(sheet.get(), &NewLabelSheet::createFinished);
    QTest::keyClick(sheet->nameEdit(), Qt::Key_Return);
    // Read before any event is processed, so this is the state that the key press leaves behind at
    // once.
    EXPECT_TRUE(sheet->isSubmitting());
    EXPECT_EQ(sheet->createButton()->title(), QStringLiteral("Creating\u2026"));
    // Has to be ignored while the first create runs; the row count of 3 below would be 4
    // otherwise.
    sheet->create();  // the click right after Return
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(finished.at(0).at(0).toBool(), true);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(library.queryText("SELECT name || '|' || website_url || '|' || tempo_low || '|' || "
                                "(tempo_high IS NULL) || '|' || rating || submission_status || "
                                "auto_created || (created_at = updated_at) FROM labels WHERE "
                                "id NOT IN ('L1', 'L2')"),
              "Basin|https://basin.example|120|1|0pending01");
    // L1 and Basin; the soft-deleted L2 is not among them.
    EXPECT_EQ(store.labels().size(), 2u);  // reloaded
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(NewLabelSheetTest, FailedInsertLogsAndKeepsTheFields)
{
    auto sheet = makeSheet();
    sheet->nameEdit()->setText(QStringLiteral("Fresh"));
    sheet->field(QStringLiteral("Owner"))->setText(QStringLiteral("Jo"));
    // Added once the sheet has read its names, so that the insert alone fails, as a database error
    // with the text "refused".
    library.exec("CREATE TRIGGER no_insert BEFORE INSERT ON labels BEGIN "
                 "SELECT RAISE(FAIL, 'refused'); END");
    storage::LogCapture log;
    QSignalSpy finished(sheet.get(), &NewLabelSheet::createFinished);
    sheet->create();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(finished.at(0).at(0).toBool(), false);
    EXPECT_EQ(log.messages(QStringLiteral("database"), QStringLiteral("label_create: ")).size(), 1);
    EXPECT_EQ(sheet->nameEdit()->text(), QStringLiteral("Fresh"));
    EXPECT_EQ(sheet->field(QStringLiteral("Owner"))->text(), QStringLiteral("Jo"));
    // The same values can be sent again without typing them anew.
    EXPECT_TRUE(sheet->createButton()->isActionEnabled());
    EXPECT_EQ(sheet->createButton()->title(), QStringLiteral("Create"));
}

// Cancel while "Creating…": the sheet goes, the insert and the reload still happen.
TEST_F(NewLabelSheetTest, CancelDuringCreateStillInsertsAndReloads)
{
    auto sheet = makeSheet();
    sheet->nameEdit()->setText(QStringLiteral("Late"));
    sheet->create();
    // Destroys the sheet with its insert still under way. Its signal can no longer be awaited, so
    // the store, which outlives it, shows the end by going from one live label to two.
    sheet.reset();
    ASSERT_TRUE(waitFor([&] { return store.labels().size() == 2; }));
    EXPECT_EQ(rows(), 3);
}

}  // namespace
}  // namespace quelto::labels
