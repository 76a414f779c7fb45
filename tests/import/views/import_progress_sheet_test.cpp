/*
 * Opens the import progress sheet on a real ImportSessionStore and checks what it shows and how it
 * closes. A test calls open(), publishes ImportProgress values to the store and reads the widgets
 * back at once, so the sheet has to follow the store without a turn of the event loop. Progress
 * moves it from an indeterminate start to a running view and, once isDone is set, to a summary.
 * The cancel callback plays the owner's part: it counts its calls and resets the store, so the
 * counter together with the store's state tells Cancel, Done and a plain close apart.
 */
#include "import/views/import_progress_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QToolButton>

#include "import/import_minimum_duration.h"
#include "import/import_session_store.h"
#include "platform/preferences.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/theme.h"
#include "ui/ui_test_support.h"
#include "ui/views/paragraph_label.h"

namespace quelto::import {
namespace {

using namespace Qt::StringLiterals;
using sheet::RowKind;

// Leaves isDone at its default, so the sheet takes the result for an import still under way, even
// when processed equals total.
ImportProgress running(int total, int processed, const QString& file)
{
    ImportProgress progress;
    progress.total = total;
    progress.processed = processed;
    progress.currentFileName = file;
    return progress;
}

// Sets isDone on top of 10 of 10 and leaves the imported count and the file lists at their
// defaults, so a test fills in just the outcome it is about.
ImportProgress finished()
{
    ImportProgress progress = running(10, 10, {});
    progress.isDone = true;
    return progress;
}

// The store, the preferences and the cancel counter are shared between a test and the sheet it
// opens. The sheet is a local of the test body, so it is destroyed before these members, which it
// was given by reference.
class ImportProgressSheetTest : public ui::test::UiTest {
protected:
    ImportProgressSheetTest() : prefs(dir.filePath(u"settings.json"_s)) {}

    // Opens the sheet as the main window does: the store shows it with the starting progress.
    std::unique_ptr<ImportProgressSheet> open()
    {
        // Flag and progress are set before the sheet is built, so its first layout already comes
        // from the starting progress.
        store.setShowingImportSheet(true);
        store.setImportProgress(ImportProgress::starting());
        // The callback captures the fixture, so the returned sheet must not outlive the test that
        // asked for it.
        auto sheet = std::make_unique<ImportProgressSheet>(store, prefs, [this] {
            // What the library model's cancelImport does.
            ++cancels;
            store.setShowingImportSheet(false);
            store.setImportProgress(std::nullopt);
            store.setWatchImportPrompt(std::nullopt);
        });
        sheet->show();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a pointer.
        EXPECT_TRUE(ui::test::showActive(sheet.get()));
        return sheet;
    }

    // Must stay declared above prefs: members are built in declaration order, and the constructor
    // takes the settings path from this directory. They go in reverse, so the directory is removed
    // after the preferences. A new directory for each test also keeps a minimum duration set in
    // one test out of the next.
    QTemporaryDir dir;
    Preferences prefs;
    ImportSessionStore store;
    // Raised by the cancel callback alone; a test that expects 0 proves the sheet closed, or
    // stayed open, without asking for a cancel.
    int cancels = 0;
};

// The progress is taken away while the showing flag stays true, so the sheet has to cope with
// being up and having nothing to report: a general title, and neither the running view nor the
// summary.
TEST_F(ImportProgressSheetTest, WithoutProgressShowsAnIndeterminateStart)
{
    auto sheet = open();
    store.setImportProgress(std::nullopt);
    EXPECT_EQ(sheet->titleLabel()->text(), u"Importing\u2026"_s);
    EXPECT_FALSE(sheet->showsRunning());
    EXPECT_FALSE(sheet->showsSummary());
    EXPECT_FALSE(sheet->doneButton()->isVisible());
    EXPECT_EQ(sheet->width(), 380);
}

// One open sheet is taken through several progress values, so this also checks that texts and bar
// are updated in place and keep nothing of the value before.
TEST_F(ImportProgressSheetTest, RunningViewFollowsTheProgress)
{
    auto sheet = open();
    EXPECT_EQ(sheet->titleLabel()->text(), u"Scanning\u2026"_s);
    EXPECT_TRUE(sheet->showsRunning());
    // With no file named yet, the label says the same as the title.
    EXPECT_EQ(sheet->currentFileLabel()->text(), u"Scanning\u2026"_s);
    EXPECT_EQ(sheet->processedLabel()->text(), u"0 of 0"_s);
    // A total of 0 gives no fraction to show; a QProgressBar whose minimum and maximum are both 0
    // draws a busy indicator.
    EXPECT_EQ(sheet->progressBar()->maximum(), 0);  // indeterminate

    store.setImportProgress(running(12, 3, u"03 Deep Dive (Extended Mix).wav"_s));
    EXPECT_EQ(sheet->titleLabel()->text(), u"Importing 12 files\u2026"_s);
    // The bar runs on a fixed scale of 1000, not on the number of files: 3 of 12 is a quarter,
    // hence 250.
    EXPECT_EQ(sheet->progressBar()->maximum(), 1000);
    EXPECT_EQ(sheet->progressBar()->value(), 250);
    EXPECT_EQ(sheet->currentFileLabel()->text(), u"03 Deep Dive (Extended Mix).wav"_s);
    EXPECT_EQ(sheet->processedLabel()->text(), u"3 of 12"_s);
    EXPECT_FALSE(sheet->showsSummary());
    EXPECT_FALSE(sheet->doneButton()->isVisible());

    // A total of 1 takes the singular in the title.
    store.setImportProgress(running(1, 0, u"one.wav"_s));
    EXPECT_EQ(sheet->titleLabel()->text(), u"Importing 1 file\u2026"_s);

    // A long name is shortened in the middle, not clipped.
    store.setImportProgress(running(2, 1, QString(200, u'x') + u".wav"_s));
    // displayedText() is what is drawn after shortening. 200 letters cannot fit a sheet 380 wide,
    // so an ellipsis must appear, and the extension must still be readable at the end.
    EXPECT_TRUE(sheet->currentFileLabel()->displayedText().contains(QChar(0x2026)));
    EXPECT_TRUE(sheet->currentFileLabel()->displayedText().endsWith(u".wav"_s));
}

// A click on Cancel runs the callback given in open(), and the checks then read its effects: one
// call, a hidden sheet and no prompt.
TEST_F(ImportProgressSheetTest, CancelStopsTheImportAndClosesWithoutASummary)
{
    auto sheet = open();
    // A waiting prompt is put in the store first, so that its absence after the click shows the
    // cancel cleared it.
    store.setWatchImportPrompt(WatchImportPrompt{{u"/m/a.wav"_s}, u"1 new file."_s});
    store.setImportProgress(running(12, 3, u"a.wav"_s));
    EXPECT_TRUE(ui::hasPointingHandCursor(sheet->cancelButton()));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(store.watchImportPrompt());

    // What the cancelled run still publishes is stored, and the sheet stays closed.
    ImportProgress late = finished();
    // The cancel callback has set the showing flag to false, and progress alone, even a finished
    // one, must not bring the sheet back.
    store.setImportProgress(late);
    EXPECT_FALSE(sheet->isVisible());
}

// Escape and the window system's close (the title bar's button, Alt+F4) leave a running
// import's sheet up: Cancel is the way to stop the import.
TEST_F(ImportProgressSheetTest, EscapeAndTheWindowSystemsCloseDoNotEndARunningImport)
{
    auto sheet = open();
    store.setImportProgress(running(5, 1, u"a.wav"_s));
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    // The helper returns whether the close was accepted, as QWidget::close() does; false means the
    // sheet refused it.
    EXPECT_FALSE(ui::test::closeFromWindowSystem(sheet.get()));
    EXPECT_TRUE(sheet->isVisible());
    // A refused close must leave the store alone as well: were the flag cleared here, the store
    // would call the sheet closed while it is still on screen.
    EXPECT_TRUE(store.isShowingImportSheet());
    EXPECT_EQ(cancels, 0);
}

// The closes the sheet takes: any close of a finished import's sheet acts as Done; the
// program's own close (Quit closes every window) takes a running import's sheet down too and
// leaves the import to the shutdown. Either way the close is accepted, so the sheet never keeps
// the application from quitting, and the main window's sheet (deleted on close) goes.
struct CloseCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char* name;
    bool finishedImport;
    // Chooses the route: true sends the close as the window system would, false calls close() from
    // the program. A running import's sheet answers the two differently.
    bool fromWindowSystem;
};

// WithParamInterface only adds GetParam(); the fixture already brings the test base class, so
// deriving from TestWithParam here would bring in a second one.
class ImportProgressSheetClose : public ImportProgressSheetTest,
                                 public testing::WithParamInterface<CloseCase> {};

TEST_P(ImportProgressSheetClose, IsAcceptedAndLeavesTheImportToItsOwner)
{
    const CloseCase& c = GetParam();
    auto sheet = open();
    store.setImportProgress(c.finishedImport ? finished() : running(5, 1, u"a.wav"_s));
    // The sheet is still read after it has closed. That works because the test's unique_ptr owns
    // it and open() does not set it to be deleted on close.
    const bool closed =
        c.fromWindowSystem ? ui::test::closeFromWindowSystem(sheet.get()) : sheet->close();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(cancels, 0) << "a close never cancels the import";
    // Done clears the finished import; a running one goes on until the shutdown stops it.
    EXPECT_EQ(store.isShowingImportSheet(), !c.finishedImport);
    // Finished: flag false and progress gone, as after Done. Running: flag true and progress kept,
    // although the sheet itself is hidden.
    EXPECT_EQ(store.importProgress().has_value(), !c.finishedImport);
}

// The fourth combination, a running import closed by the window system, is absent because that
// close is refused; the Escape test covers it.
INSTANTIATE_TEST_SUITE_P(Closes, ImportProgressSheetClose,
                         testing::Values(CloseCase{"FinishedByTheWindowSystem", true, true},
                                         CloseCase{"FinishedByTheProgram", true, false},
                                         CloseCase{"RunningByTheProgram", false, false}),
                         [](const testing::TestParamInfo<CloseCase>& param) {
                             return std::string(param.param.name);
                         });

// The Imported and duplicates rows stay in the summary even at 0, while the rows for skipped and
// failed files are left out when they have nothing to count. Green marks a count above zero, so a
// 0 must not be drawn in it.
TEST_F(ImportProgressSheetTest, ANothingImportedSummaryShowsTwoRowsInSecondary)
{
    auto sheet = open();
    ImportProgress progress = finished();
    progress.imported = 0;
    store.setImportProgress(progress);
    EXPECT_EQ(sheet->titleLabel()->text(), u"Import Complete"_s);
    EXPECT_FALSE(sheet->showsRunning());
    EXPECT_EQ(sheet->summaryLabels(), (QStringList{u"Imported"_s, u"Duplicates skipped"_s}));
    EXPECT_EQ(sheet->countLabel(RowKind::Imported)->text(), u"0"_s);
    // Shown at once, so the sheet's height makes room for the rows.
    EXPECT_TRUE(sheet->countLabel(RowKind::Imported)->isVisible());
    EXPECT_GE(sheet->height(), sheet->sizeHint().height());
    EXPECT_NE(sheet->countLabel(RowKind::Imported)->palette().color(QPalette::WindowText),
              ui::theme::colorGreen());
    EXPECT_TRUE(sheet->doneButton()->isVisible());

    // Publishing again to a sheet that already shows its summary must refresh both the figure and
    // its colour.
    progress.imported = 3;
    store.setImportProgress(progress);
    EXPECT_EQ(sheet->countLabel(RowKind::Imported)->text(), u"3"_s);
    EXPECT_EQ(sheet->countLabel(RowKind::Imported)->palette().color(QPalette::WindowText),
              ui::theme::colorGreen());
}

// Fills three of the file lists and follows their rows from collapsed to expanded, through a
// change of setting, and back to collapsed.
TEST_F(ImportProgressSheetTest, SummaryListsSkippedAndFailedFilesOnRequest)
{
    auto sheet = open();
    ImportProgress progress = finished();
    progress.imported = 4;
    // Two files of the same name in different folders: the list shows names without folders and
    // must keep both, not merge them.
    progress.skippedLikelySamples = {u"/Set/intro.wav"_s, u"/Other/intro.wav"_s};
    progress.skippedNonAudio = {u"/Set/cover.mp3"_s};
    progress.failed = {ImportFailure{u"/Set/broken.flac"_s, u"Could not read the file"_s}};
    store.setImportProgress(progress);

    EXPECT_EQ(sheet->summaryLabels(),
              (QStringList{u"Imported"_s, u"Duplicates skipped"_s, u"Skipped (likely samples)"_s,
                           u"Skipped (not audio)"_s, u"Failed"_s}));
    // The Imported row has no files to list, so it has no disclosure button and the lookup gives
    // null.
    EXPECT_EQ(sheet->disclosure(RowKind::Imported), nullptr);
    QToolButton* samples = sheet->disclosure(RowKind::LikelySamples);
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples->text(), u"View likely samples"_s);
    EXPECT_TRUE(sheet->listedEntries(RowKind::LikelySamples).isEmpty());  // collapsed

    QTest::mouseClick(samples, Qt::LeftButton);
    EXPECT_EQ(sheet->listedEntries(RowKind::LikelySamples),
              (QStringList{u"intro.wav"_s, u"intro.wav"_s}));
    QTest::mouseClick(sheet->disclosure(RowKind::Failed), Qt::LeftButton);
    EXPECT_EQ(sheet->listedEntries(RowKind::Failed), QStringList{u"broken.flac"_s});
    // The reason for a failure is not among listedEntries(), which gives file names, so it is
    // looked for among the sheet's labels. It has to be visible too, not just present in a
    // collapsed part.
    const auto texts = sheet->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](QLabel* l) {
        return l->text() == u"Could not read the file"_s && l->isVisible();
    }));
    EXPECT_EQ(sheet->countLabel(RowKind::Failed)->text(), u"1"_s);

    // The explanation names the minimum as the setting says when drawn; expansions survive.
    prefs.setValue(kMinimumDurationKey.toString(), u"30"_s);
    const auto explanations = sheet->findChildren<ui::SpacedText*>();
    EXPECT_TRUE(std::any_of(explanations.begin(), explanations.end(), [](ui::SpacedText* t) {
        return t->text().startsWith(u"These files are shorter than 30 seconds"_s);
    }));
    EXPECT_EQ(sheet->listedEntries(RowKind::LikelySamples).size(), 2);

    // Fetches the button again, since the one clicked before went with the old summary.
    QTest::mouseClick(samples = sheet->disclosure(RowKind::LikelySamples), Qt::LeftButton);
    EXPECT_TRUE(sheet->listedEntries(RowKind::LikelySamples).isEmpty());
}

// The summary is made anew when the minimum length changes (in Settings, the sheet open behind):
// a disclosure button the keyboard was on goes, and the keyboard waits on Done, not nowhere.
TEST_F(ImportProgressSheetTest, ASummaryMadeAnewLeavesTheKeyboardOnDone)
{
    auto sheet = open();
    ImportProgress progress = finished();
    progress.skippedLikelySamples = {u"/Set/intro.wav"_s};
    store.setImportProgress(progress);
    // A QPointer turns null when its object is destroyed, so it can show that the old button went;
    // a plain pointer would dangle.
    const QPointer<QToolButton> samples = sheet->disclosure(RowKind::LikelySamples);
    ASSERT_FALSE(samples.isNull());
    samples->setFocus(Qt::TabFocusReason);
    // Makes sure the keyboard really was on the button; otherwise finding it on Done later would
    // prove nothing.
    ASSERT_EQ(sheet->focusWidget(), samples.data());
    prefs.setValue(kMinimumDurationKey.toString(), u"30"_s);
    // Null as soon as setValue() returns, so the old button is destroyed by then, not merely
    // hidden.
    ASSERT_TRUE(samples.isNull()) << "made anew";
    EXPECT_EQ(sheet->focusWidget(), sheet->doneButton());
}

// 500 entries are far more than the sheet can show: the list keeps all of them but is held to a
// height of 140, so the sheet does not grow with the number of files.
TEST_F(ImportProgressSheetTest, ALongListScrollsWithinItsHeight)
{
    auto sheet = open();
    ImportProgress progress = finished();
    for (int i = 0; i < 500; ++i) {
        progress.skippedCloudHosted.append(u"/run/user/1000/gvfs/drive/f%1.wav"_s.arg(i));
    }
    store.setImportProgress(progress);
    EXPECT_EQ(sheet->countLabel(RowKind::RemoteFiles)->text(), u"500"_s);
    QTest::mouseClick(sheet->disclosure(RowKind::RemoteFiles), Qt::LeftButton);
    const QStringList entries = sheet->listedEntries(RowKind::RemoteFiles);
    ASSERT_EQ(entries.size(), 500);
    EXPECT_EQ(entries.last(), u"f499.wav"_s);
    EXPECT_EQ(sheet->listHeight(RowKind::RemoteFiles), 140);
    EXPECT_LT(sheet->height(), 500);
}

// The key goes to the sheet and not to the button, so Return has to reach Done from there. Done
// clears progress and flag, and the sheet hides.
TEST_F(ImportProgressSheetTest, ReturnOnAFinishedSheetIsDone)
{
    auto sheet = open();
    store.setImportProgress(finished());
    EXPECT_TRUE(ui::hasPointingHandCursor(sheet->doneButton()));
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_FALSE(store.importProgress());
    EXPECT_FALSE(store.isShowingImportSheet());
    EXPECT_FALSE(sheet->isVisible());
}

}  // namespace
}  // namespace quelto::import
