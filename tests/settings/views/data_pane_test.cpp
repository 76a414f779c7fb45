/*
 * Checks the data pane: CSV exports, removal of missing files, emptying the trash, column reset,
 * the repair runs and the library reset behind a typed word. Most links only count calls or keep a
 * callback, so a test decides when a count is republished and how a purge ends. The repair runs go
 * through a real runner owned by the fixture, which outlives the panes and so carries a run from
 * one pane to the next. A flag and a semaphore hold those runs open while the test looks at the
 * buttons. Destructive actions are pressed through their confirmation boxes, and the tests check
 * both the refusal and the consent.
 */
#include "settings/views/data_pane.h"

#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <semaphore>

#include "settings/views/settings_test_support.h"
#include "ui/action_button.h"
#include "ui/bulk_action_button.h"

namespace quelto::settings::views {
namespace {

class DataPaneTest : public test::SettingsPaneTest {
protected:
    // Changing this or the trash count alone does not reach an open pane; the test has to call
    // republish afterwards.
    qint64 missing = 0;
    qint64 trashed = 0;
    int trashUnreachableCalls = 0;
    int resetColumnCalls = 0;
    int resetCalls = 0;
    std::vector<DataExport> exports;
    // Kept instead of being called, so the test ends the purge itself: true for a committed one,
    // false for a failed one. It is empty until the user has confirmed.
    std::function<void(bool)> pendingPurge;
    std::function<void()> republish;
    // The runs find no library: each ends with its error text, once `holdRuns` lets it go.
    std::atomic<bool> holdRuns{false};
    // Starts without permits, so each held run blocks in acquire until the test releases one for
    // it.
    std::counting_semaphore<16> runGate{0};
    // Declared after the flag and the semaphore that its callback uses. Members are destroyed in
    // reverse order, so the runner goes while both still exist.
    MaintenanceRunner runner{MaintenanceRunner::Links{[this]() -> std::shared_ptr<storage::DatabasePool> {
                                                          if (holdRuns) {
                                                              runGate.acquire();
                                                          }
                                                          return nullptr;
                                                      },
                                                      {}, {}, {}}};

    DataPaneLinks links()
    {
        DataPaneLinks l;
        l.missingFileCount = [this] { return missing; };
        l.trashCount = [this] { return trashed; };
        l.observeTracks = [this](QObject*, std::function<void()> onChange) { republish = std::move(onChange); };
        l.exportCsv = [this](DataExport kind, QWidget*) { exports.push_back(kind); };
        l.trashUnreachable = [this] { ++trashUnreachableCalls; };
        l.emptyTrash = [this](std::function<void(bool)> done) { pendingPurge = std::move(done); };
        l.resetColumnLayouts = [this] { ++resetColumnCalls; };
        l.resetLibrary = [this] { ++resetCalls; };
        l.runs = &runner;
        return l;
    }

    // Presses the first button with exactly this text and fails the test if there is none. The
    // checks return only from this helper, so the calling test goes on after a failure.
    static void pressPromptButton(QDialog* dialog, const QString& title)
    {
        ASSERT_NE(dialog, nullptr);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == title) {
                button->click();
                return;
            }
        }
        FAIL() << "no button " << title.toStdString();
    }
};

TEST_F(DataPaneTest, ExportButtonsStartTheirExport)
{
    DataPane pane(links());
    for (DataExport kind : {DataExport::Tracks, DataExport::Labels, DataExport::Submissions, DataExport::Playlists}) {
        pane.exportButton(kind)->click();
    }
    const std::vector<DataExport> expected = {DataExport::Tracks, DataExport::Labels,
                                              DataExport::Submissions, DataExport::Playlists};
    // Compares the whole vector, so a missing, doubled or misdirected export shows up as well.
    EXPECT_EQ(exports, expected);
    EXPECT_EQ(pane.exportButton(DataExport::Tracks)->title(), QStringLiteral("Export Tracks…"));
}

// The export buttons and the buttons of the bulk blocks are bulk action buttons: accent title on
// a bordered card that fills its card's width.
TEST_F(DataPaneTest, ExportAndBlockButtonsAreFullWidthBulkActionButtons)
{
    DataPane pane(links());
    pane.resize(500, 800);
    pane.show();
    // The widths compared below exist only once the pane has been laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    std::vector<std::pair<QString, QAbstractButton*>> buttons;
    for (DataExport kind : {DataExport::Tracks, DataExport::Labels, DataExport::Submissions, DataExport::Playlists}) {
        buttons.emplace_back(pane.exportButton(kind)->title(), pane.exportButton(kind));
    }
    // Walks the runs by number, which relies on the enumerators being consecutive from 0 up to
    // kMaintenanceRunCount.
    for (int run = 0; run < kMaintenanceRunCount; ++run) {
        BulkActionSection* block = pane.runSection(static_cast<MaintenanceRun>(run));
        buttons.emplace_back(block->button()->title(), block->button());
    }
    buttons.emplace_back(pane.columnsSection()->button()->title(), pane.columnsSection()->button());
    // Four exports, six repair runs and the column reset make eleven.
    ASSERT_EQ(buttons.size(), 11u);
    EXPECT_TRUE(pane.findChildren<ui::SecondaryActionButton*>().isEmpty());
    for (const auto& [title, button] : buttons) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_NE(qobject_cast<ui::BulkActionButton*>(button), nullptr);
        // The card's column is padded 16 on each side; the button takes the rest.
        QWidget* card = button->parentWidget()->parentWidget();
        // For a card 466 wide the button has to be 432 wide: 32 go to the padding on both sides
        // and 2 more come off the card.
        EXPECT_EQ(button->width(), card->width() - 2 - 32);
    }
}

TEST_F(DataPaneTest, MissingFilesButtonFollowsTheCountAndAsksFirst)
{
    DataPane pane(links());
    EXPECT_EQ(pane.removeMissingButton()->title(), QStringLiteral("Remove Missing Files"));
    // With a count of zero the title has neither a number nor an ellipsis, and the button cannot
    // be used.
    EXPECT_FALSE(pane.removeMissingButton()->isActionEnabled());

    missing = 1;
    republish();
    EXPECT_EQ(pane.removeMissingButton()->title(), QStringLiteral("Remove Missing Files (1)…"));
    ASSERT_TRUE(pane.removeMissingButton()->isActionEnabled());

    pane.removeMissingButton()->click();
    ASSERT_NE(pane.pendingConfirmation(), nullptr);
    // The question has its own wording for a single file.
    EXPECT_EQ(pane.pendingConfirmation()->text(), QStringLiteral("Remove this missing file?"));
    test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Cancel"));
    EXPECT_EQ(trashUnreachableCalls, 0);

    // Lets the cancelled box finish closing before the button asks again.
    QApplication::processEvents();
    pane.removeMissingButton()->click();
    test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Remove"));
    EXPECT_EQ(trashUnreachableCalls, 1);
}

TEST_F(DataPaneTest, EmptyTrashSaysEmptiedOnlyAfterACommittedPurge)
{
    // Set before the pane is built, so the first title already shows the count without a
    // republish.
    trashed = 2;
    DataPane pane(links());
    EXPECT_EQ(pane.emptyTrashButton()->title(), QStringLiteral("Empty Trash (2)…"));
    pane.emptyTrashButton()->click();
    EXPECT_EQ(pane.pendingConfirmation()->text(), QStringLiteral("Permanently delete 2 hidden tracks?"));
    test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Empty Trash"));
    // The calls below would throw if the confirmation had not handed over a callback.
    ASSERT_TRUE(pendingPurge);

    pendingPurge(false);
    // A failed purge must leave no message behind; only the call with true brings one.
    EXPECT_FALSE(pane.emptyTrashStatus()->isVisibleTo(&pane));

    QApplication::processEvents();
    pane.emptyTrashButton()->click();
    test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Empty Trash"));
    pendingPurge(true);
    // The purge reports first and the count falls afterwards. The message has to survive that
    // update even though the button goes back to its disabled form.
    trashed = 0;
    republish();
    EXPECT_TRUE(pane.emptyTrashStatus()->isVisibleTo(&pane));
    EXPECT_EQ(pane.emptyTrashStatus()->text(), QStringLiteral("Trash emptied."));
    EXPECT_EQ(pane.emptyTrashButton()->title(), QStringLiteral("Empty Trash"));
    EXPECT_FALSE(pane.emptyTrashButton()->isActionEnabled());
}

TEST_F(DataPaneTest, ColumnResetAsksThenReportsInTheTertiaryColour)
{
    DataPane pane(links());
    pane.columnsSection()->button()->click();
    EXPECT_EQ(pane.pendingConfirmation()->text(), QStringLiteral("Reset Column Layouts?"));
    test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Reset"));
    EXPECT_EQ(resetColumnCalls, 1);
    EXPECT_EQ(pane.columnsSection()->statusLabel()->text(), QStringLiteral("Column layouts reset to defaults."));
    // The token is a pointer to a member of the scheme, so the check names the role of the colour
    // and holds under any scheme.
    EXPECT_EQ(pane.columnsSection()->statusLabel()->colorToken(), &ui::theme::Scheme::textTertiary);
}

TEST_F(DataPaneTest, BlockStatusBeginningWithErrorIsInTheErrorColour)
{
    BulkActionSection block(QStringLiteral("Waveforms"), QStringLiteral("f"), QStringLiteral("Go"),
                            QStringLiteral("Computing…"));
    // The colour follows from how the text begins: "Error – see the log for details." takes the
    // error colour, and the "Done" line set next brings the same label back to the tertiary one.
    block.setStatus(QStringLiteral("Error – see the log for details."));
    EXPECT_EQ(block.statusLabel()->colorToken(), &ui::theme::Scheme::error);
    block.setStatus(QStringLiteral("Done – label genres synced."));
    EXPECT_EQ(block.statusLabel()->colorToken(), &ui::theme::Scheme::textTertiary);
    // While running, the button shows the title passed last to the constructor and cannot be
    // pressed.
    block.setRunning(true);
    EXPECT_EQ(block.button()->title(), QStringLiteral("Computing…"));
    EXPECT_FALSE(block.button()->isActionEnabled());
}

TEST_F(DataPaneTest, TheSixRepairBlocksInOrder)
{
    DataPane pane(links());
    const std::pair<MaintenanceRun, const char*> blocks[] = {
        {MaintenanceRun::Waveforms, "Compute Missing Waveforms"},
        {MaintenanceRun::FrequencyCurves, "Compute Missing Frequency Curves"},
        {MaintenanceRun::Durations, "Recompute Missing Durations"},
        {MaintenanceRun::MixTypes, "Apply Mix Types to Existing Tracks"},
        {MaintenanceRun::LabelGenres, "Sync Label Genres from Tracks"},
        {MaintenanceRun::LabelTempos, "Sync Label Tempo Ranges from Tracks"},
    };
    // Starts below zero so that a first block at the very top would still pass.
    int previousY = -1;
    // Positions can be compared only after layout, so the pane is given ample height and shown
    // first.
    pane.resize(600, 3000);
    pane.show();
    for (const auto& [run, title] : blocks) {
        BulkActionSection* section = pane.runSection(run);
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->button()->title(), QString::fromUtf8(title));
        EXPECT_TRUE(section->statusLabel()->isHidden());
        // Mapped into the pane's coordinates, because a section's own position is relative to its
        // parent.
        const int y = section->mapTo(&pane, QPoint()).y();
        EXPECT_GT(y, previousY) << title;
        previousY = y;
    }
}

TEST_F(DataPaneTest, ARunningRepairBlocksOnlyItsOwnButtonAndOutlivesThePane)
{
    // Set before the clicks, so that both runs wait at the gate and stay under way for as long as
    // the test needs.
    holdRuns = true;
    auto pane = std::make_unique<DataPane>(links());
    BulkActionSection* mix = pane->runSection(MaintenanceRun::MixTypes);
    BulkActionSection* waves = pane->runSection(MaintenanceRun::Waveforms);
    mix->button()->click();
    EXPECT_EQ(mix->button()->title(), QStringLiteral("Applying…"));
    EXPECT_FALSE(mix->button()->isActionEnabled());
    EXPECT_EQ(mix->statusLabel()->text(), QStringLiteral("Applying…"));
    // Only the button of the running kind is blocked; a second kind can start while the first is
    // still going.
    EXPECT_TRUE(waves->button()->isActionEnabled());
    waves->button()->click();
    EXPECT_EQ(waves->button()->title(), QStringLiteral("Computing…"));
    EXPECT_EQ(waves->statusLabel()->text(), QStringLiteral("Loading tracks…"));

    // The pane closes and opens again while both runs are under way.
    pane = std::make_unique<DataPane>(links());
    // The assignment destroyed the old pane together with the sections these pointers named, so
    // both are fetched again from the new one.
    mix = pane->runSection(MaintenanceRun::MixTypes);
    waves = pane->runSection(MaintenanceRun::Waveforms);
    // The new pane has started nothing itself, so the running title and the progress text can only
    // come from the runner's state.
    EXPECT_EQ(mix->button()->title(), QStringLiteral("Applying…"));
    EXPECT_FALSE(mix->button()->isActionEnabled());
    EXPECT_EQ(waves->statusLabel()->text(), QStringLiteral("Loading tracks…"));
    EXPECT_TRUE(pane->runSection(MaintenanceRun::LabelGenres)->button()->isActionEnabled());

    // Cleared before the release: a run that has not reached the gate yet passes straight through,
    // and one already waiting takes a permit. Either way both runs can end.
    holdRuns = false;
    runGate.release(2);
    // Polls while events are handled, since the run ends on another thread and its result still
    // has to reach the pane.
    QTRY_VERIFY(mix->button()->isActionEnabled());
    QTRY_VERIFY(waves->button()->isActionEnabled());
    EXPECT_EQ(mix->button()->title(), QStringLiteral("Apply Mix Types to Existing Tracks"));
    EXPECT_EQ(mix->statusLabel()->text(), QStringLiteral("Error – see the log for details."));
    EXPECT_EQ(mix->statusLabel()->colorToken(), &ui::theme::Scheme::error);
    // The same missing database gives each kind its own error text, as this run fails while
    // loading the tracks.
    EXPECT_EQ(waves->statusLabel()->text(), QStringLiteral("Error loading tracks – see the log for details."));
}

// A pane shown again starts without the lines of runs that ended before it: a finished run's
// line stays on the pane that ran it. A run still under way keeps its blocked button and its
// progress on the new pane, which then shows how it ends.
TEST_F(DataPaneTest, APaneShownAgainStartsWithoutTheLinesOfFinishedRuns)
{
    const struct {
        const char* name;
        bool runGoing;
    } cases[] = {{"no run under way", false}, {"another run under way", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        holdRuns = false;
        auto pane = std::make_unique<DataPane>(links());
        BulkActionSection* durations = pane->runSection(MaintenanceRun::Durations);
        durations->button()->click();
        // Waits on the runner and not on the button, so the line read next belongs to a run that
        // has ended.
        QTRY_VERIFY(!runner.state(MaintenanceRun::Durations).running);
        // Kept so that the same run on a later pane can be compared with it.
        const QString finished = durations->statusLabel()->text();
        EXPECT_FALSE(finished.isEmpty()) << "the pane that ran it shows its line";
        EXPECT_FALSE(durations->statusLabel()->isHidden());
        if (c.runGoing) {
            // The finished run above needed an open gate. This one is held, so that it is still
            // going when the pane is replaced.
            holdRuns = true;
            pane->runSection(MaintenanceRun::MixTypes)->button()->click();
        }

        pane = std::make_unique<DataPane>(links());
        durations = pane->runSection(MaintenanceRun::Durations);
        // The runner has seen this run end, but the new pane shows neither its text nor an empty
        // status line, and the run can be started again.
        EXPECT_TRUE(durations->statusLabel()->text().isEmpty());
        EXPECT_TRUE(durations->statusLabel()->isHidden());
        EXPECT_TRUE(durations->button()->isActionEnabled());
        BulkActionSection* mix = pane->runSection(MaintenanceRun::MixTypes);
        if (c.runGoing) {
            EXPECT_EQ(mix->button()->title(), QStringLiteral("Applying…"));
            EXPECT_FALSE(mix->button()->isActionEnabled()) << "a second run of its kind cannot start";
            EXPECT_EQ(mix->statusLabel()->text(), QStringLiteral("Applying…"));
            holdRuns = false;
            // One run is waiting, so one permit is enough.
            runGate.release(1);
            // Waits for the button this time, because the point is that the new pane itself learns
            // of the end.
            QTRY_VERIFY(mix->button()->isActionEnabled());
            EXPECT_EQ(mix->statusLabel()->text(), QStringLiteral("Error – see the log for details."))
                << "the pane that saw the run shows how it ended";
        } else {
            EXPECT_TRUE(mix->statusLabel()->isHidden());
        }
        // The new pane's own run shows its line again.
        durations->button()->click();
        QTRY_VERIFY(!runner.state(MaintenanceRun::Durations).running);
        // The run fails in the same way as before, so its line has to be the same text.
        EXPECT_EQ(durations->statusLabel()->text(), finished);

        // A third pane, opened with nothing under way: the line of the run just finished and that
        // of the mix type run are both gone.
        pane = std::make_unique<DataPane>(links());
        for (BulkActionSection* section : {pane->runSection(MaintenanceRun::Durations),
                                           pane->runSection(MaintenanceRun::MixTypes)}) {
            EXPECT_TRUE(section->statusLabel()->isHidden());
        }
    }
}

TEST_F(DataPaneTest, WithoutARunnerTheRepairBlocksAreHidden)
{
    DataPaneLinks l = links();
    l.runs = nullptr;
    DataPane pane(l);
    // The answer is null here, so whoever asks for a section has to allow for a pane without a
    // runner.
    EXPECT_EQ(pane.runSection(MaintenanceRun::Waveforms), nullptr);
}

TEST_F(DataPaneTest, ResetNeedsTheExactWordAndStartsEmpty)
{
    DataPane pane(links());
    // Goes through the first question and leaves the typed prompt open. The event pass after
    // Continue is what lets the prompt appear before it is checked.
    const auto openPrompt = [&pane] {
        pane.resetButton()->click();
        ASSERT_NE(pane.pendingConfirmation(), nullptr);
        EXPECT_EQ(pane.pendingConfirmation()->text(), QStringLiteral("Reset QUELTO Library?"));
        test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Continue"));
        QApplication::processEvents();
        ASSERT_NE(pane.resetPrompt(), nullptr);
    };

    // Wrong case, a trailing blank, a leading blank and nothing at all: the input is neither
    // trimmed nor folded to upper case before it is compared.
    for (const char* typed : {"reset", "RESET ", " RESET", ""}) {
        openPrompt();
        auto* field = pane.resetPrompt()->findChild<QLineEdit*>(QStringLiteral("resetTypeInput"));
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_EQ(field->placeholderText(), QStringLiteral("Type RESET"));
        field->setText(QString::fromUtf8(typed));
        // The button can be pressed with the wrong word, so the check has to sit behind it and not
        // in its enabled state.
        pressPromptButton(pane.resetPrompt(), QStringLiteral("Reset"));
        QApplication::processEvents();
        EXPECT_EQ(resetCalls, 0) << typed;
    }

    // With the right word typed, Cancel still has to win.
    openPrompt();
    pane.resetPrompt()->findChild<QLineEdit*>(QStringLiteral("resetTypeInput"))->setText(QStringLiteral("RESET"));
    pressPromptButton(pane.resetPrompt(), QStringLiteral("Cancel"));
    QApplication::processEvents();
    EXPECT_EQ(resetCalls, 0);

    openPrompt();
    auto* field = pane.resetPrompt()->findChild<QLineEdit*>(QStringLiteral("resetTypeInput"));
    // The word typed into the cancelled prompt must not be there when it opens again, or one press
    // would reset the library.
    EXPECT_TRUE(field->text().isEmpty());
    field->setText(QStringLiteral("RESET"));
    pressPromptButton(pane.resetPrompt(), QStringLiteral("Reset"));
    QApplication::processEvents();
    EXPECT_EQ(resetCalls, 1);
}

// The typed confirmation is an alert like the app's others: the title in its text, the
// warning icon, the message, the field under it and the two buttons, Cancel taking Escape and
// Reset destructive, always enabled, and the default once the word is typed.
TEST_F(DataPaneTest, TheTypedResetPromptIsAnAlert)
{
    DataPane pane(links());
    pane.show();
    pane.resetButton()->click();
    test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Continue"));
    QApplication::processEvents();
    // resetPrompt returns a plain dialog; the cast proves that it is a message box and gives
    // access to its texts and roles.
    auto* alert = qobject_cast<QMessageBox*>(pane.resetPrompt());
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    EXPECT_EQ(alert->text(), QStringLiteral("Type RESET to confirm"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("This is your last chance to cancel."));
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    EXPECT_TRUE(alert->isModal());

    QStringList titles;
    for (QAbstractButton* button : alert->buttons()) {
        titles << button->text();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Reset")}));
    QPushButton* cancel = nullptr;
    QPushButton* reset = nullptr;
    // The condition chooses which pointer is assigned: the button reading "Cancel" fills one, and
    // any other fills the second. The check below catches either one left empty.
    for (QAbstractButton* button : alert->buttons()) {
        (button->text() == QStringLiteral("Cancel") ? cancel : reset) = qobject_cast<QPushButton*>(button);
    }
    ASSERT_TRUE(cancel && reset);
    EXPECT_EQ(alert->buttonRole(cancel), QMessageBox::RejectRole);
    EXPECT_EQ(alert->buttonRole(reset), QMessageBox::DestructiveRole);
    EXPECT_EQ(alert->escapeButton(), cancel);
    EXPECT_FALSE(cancel->isDefault());
    EXPECT_FALSE(reset->isDefault()) << "Return does nothing before the word is typed";
    EXPECT_TRUE(reset->isEnabled()) << "enabled before anything is typed";

    auto* field = alert->findChild<QLineEdit*>(QStringLiteral("resetTypeInput"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(field->hasFocus()) << "typing goes into the field";
    auto* message = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(message, nullptr);
    // The field, the message and the button may have different parents, so all three are mapped
    // into the alert's coordinates before they are compared.
    const QRect fieldRect(field->mapTo(alert, QPoint(0, 0)), field->size());
    const QRect messageRect(message->mapTo(alert, QPoint(0, 0)), message->size());
    const QRect cancelRect(cancel->mapTo(alert, QPoint(0, 0)), cancel->size());
    // QRect::bottom() is top plus height minus one: a message at 0 with height 20 ends at 19, and
    // a field directly below it starts at 20.
    EXPECT_GE(fieldRect.top(), messageRect.bottom()) << "under the message";
    EXPECT_LT(fieldRect.bottom(), cancelRect.top()) << "above the buttons";
    EXPECT_EQ(fieldRect.left(), messageRect.left()) << "in the column of the texts";
    EXPECT_TRUE(alert->rect().contains(fieldRect));
    // Typed key by key into the field, after which Reset must have become the default button.
    QTest::keyClicks(field, QStringLiteral("RESET"));
    EXPECT_EQ(field->text(), QStringLiteral("RESET"));
    EXPECT_TRUE(reset->isDefault());
    EXPECT_FALSE(cancel->isDefault());
    // Closing may delete the alert, and a plain pointer would then dangle. The guarded one turns
    // null, so the last check accepts a deleted alert as well as a hidden one.
    const QPointer<QMessageBox> closing(alert);
    reset->click();
    QApplication::processEvents();
    EXPECT_EQ(resetCalls, 1);
    EXPECT_TRUE(closing.isNull() || !closing->isVisible());
}

// The keys of the typed prompt, as the user presses them in its field: Return resets once the
// field holds exactly the word and does nothing before; Escape cancels whatever is typed.
TEST_F(DataPaneTest, ReturnResetsOnlyOnceTheWordIsTypedAndEscapeCancels)
{
    // One key press on one typed text: whether the prompt has to close and how many resets must
    // follow.
    struct Case {
        const char* typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
        int resets;
    };
    // An unfinished or inexact word leaves the prompt open on Return. The Enter key of the number
    // pad is a different key from Return and carries its own modifier, so it has a row of its own.
    // Escape closes with and without the word and never resets.
    const Case cases[] = {
        {"", Qt::Key_Return, Qt::NoModifier, false, 0},
        {"RESE", Qt::Key_Return, Qt::NoModifier, false, 0},
        {"reset", Qt::Key_Return, Qt::NoModifier, false, 0},
        {"RESET ", Qt::Key_Return, Qt::NoModifier, false, 0},
        {"RESET", Qt::Key_Return, Qt::NoModifier, true, 1},
        {"RESET", Qt::Key_Enter, Qt::KeypadModifier, true, 1},
        {"", Qt::Key_Escape, Qt::NoModifier, true, 0},
        {"RESET", Qt::Key_Escape, Qt::NoModifier, true, 0},
    };
    QWidget window;
    window.resize(400, 300);
    // Owned by the window, which deletes it at the end of the test while the fixture behind its
    // links still exists.
    DataPane* pane = new DataPane(links(), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("\"%1\" then %2")
                         .arg(QString::fromUtf8(c.typed), QKeySequence(c.key).toString())
                         .toStdString());
        // All cases share one pane and one fixture, so the count starts again for each.
        resetCalls = 0;
        pane->resetButton()->click();
        test::pressBoxButton(pane->pendingConfirmation(), QStringLiteral("Continue"));
        QApplication::processEvents();
        // Guarded because the key press below may close and delete the prompt before it is looked
        // at again.
        const QPointer<QDialog> prompt = pane->resetPrompt();
        ASSERT_NE(prompt, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(prompt));
        // A widget gets the keyboard focus only in the active window, and the wait below depends
        // on it.
        QApplication::setActiveWindow(prompt);
        auto* field = prompt->findChild<QLineEdit*>(QStringLiteral("resetTypeInput"));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); })) << "typing goes into the field";
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        // Sent to the field, where the user's key would arrive, and not to the prompt or one of
        // its buttons.
        QTest::keyClick(field, c.key, c.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(prompt.isNull() || !prompt->isVisible(), c.closes);
        EXPECT_EQ(resetCalls, c.resets);
        // The cases that stay open are closed here so that the next round starts without a prompt.
        // This also shows that Escape adds no reset after a refused Return.
        if (prompt && prompt->isVisible()) {
            QTest::keyClick(field, Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([&] { return prompt.isNull() || !prompt->isVisible(); }));
            EXPECT_EQ(resetCalls, c.resets) << "Escape resets nothing";
        }
        // Lets the closing finish before the next round presses the reset button again.
        QApplication::processEvents();
    }
}

}  // namespace
}  // namespace quelto::settings::views
