/*
 * Drives the track row menu, the batch edit sheet, the tag token field and the bulk action button
 * as real widgets, and checks what they show against what reaches callbacks, the model or the
 * database. The menu tests build menus from five in-memory rows and callbacks that record their
 * arguments. The sheet tests work on two stored tracks: they choose a field action, fill inputs,
 * call requestApply, let settle run the event loop, and then read the sheet, the model or SQL
 * counts. Edits finish asynchronously, so checks on their outcome must follow settle. With
 * QUELTO_SHOTS_DIR set, some tests also save pictures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>

#include "library/label_ranking_prefetch.h"
#include "library/library_view_model.h"
#include "library/row_action_texts.h"
#include "library/views/batch_edit_sheet.h"
#include "library/views/batch_tag_field.h"
#include "library/views/track_row_menu.h"
#include "support/library_edit_fixture.h"
#include "support/menu_test_support.h"
#include "ui/application_look.h"
#include "ui/bulk_action_button.h"
#include "ui/menu_names.h"
#include "ui/pointing_hand_cursor.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using storage::Track;

QString s(const char* text) { return QString::fromUtf8(text); }

// Separators read as "|" in the returned list and hidden entries are left out, so the expected
// lists below pin grouping as well as wording.
QStringList titles(QMenu* menu) { return quelto::test::menuTitles(menu); }
QMenu* submenu(QMenu* menu, const QString& title) { return quelto::test::shownSubmenu(menu, title); }

Track track(const char* id, AnalysisStatus status = AnalysisStatus::Completed, bool own = false,
            int rating = 0)
{
    Track t;
    t.id = storage::TrackId{s(id)};
    t.filePath = s("/m/") + s(id) + s(".mp3");
    t.analysisStatus = status;
    t.isOwnWork = own;
    t.starRating = rating;
    return t;
}

// Records each triggered action in a member instead of performing it, so a test can trigger an
// entry and compare the ids and value it passed on.
class TrackRowMenuTest : public testing::Test {
protected:
    TrackRowMenuTest()
    {
        // The mix decides which entries appear: a, b and d have a failed or unreachable analysis
        // and can be retried, while a, b and c are own work and d and e are not. Row a also
        // carries the three stars that the rating checks rely on.
        rows = {track("a", AnalysisStatus::Failed, true, 3), track("b", AnalysisStatus::Unreachable, true),
                track("c", AnalysisStatus::Completed, true), track("d", AnalysisStatus::Failed),
                track("e")};
        actions.setRating = [this](const QStringList& ids, int v) { rated = {ids, v}; };
        actions.retry = [this](const QStringList& ids) { retried = ids; };
        actions.setOwnWork = [this](const QStringList& ids, bool own) { owned = {ids, own}; };
        actions.editMetadata = [](const QStringList&) {};
        actions.createSubmissions = [this](const QStringList& ids, const QString& label) {
            created = {ids, label};
        };
        actions.isLiveTrack = [](const QString&) { return true; };
        // Only row a resolves to a file, so the tests of the file manager entry have to use that
        // row.
        actions.resolveFile = [](const Track& t) -> std::optional<QString> {
            return t.id.value == s("a") ? std::optional<QString>(s("/m/a.mp3")) : std::nullopt;
        };
        actions.reveal = [this](const QString& path) { revealed = path; };
    }
    // Passes every row as shown and lets ids pick the selection. Each call replaces the previous
    // menu and deletes it, so a QMenu pointer from an earlier build must not be used afterwards.
    // After changing actions, the tests build again before they look at the menu.
    QMenu* build(const QStringList& ids, bool trash = false)
    {
        std::vector<const Track*> shown;
        for (const Track& t : rows) {
            shown.push_back(&t);
        }
        menu.reset(TrackRowMenu::build({ids, shown, trash}, actions, &parent));
        return menu.get();
    }

    // build hands out the addresses of these elements, so the vector must not grow or be
    // reassigned while a menu made from them is in use.
    std::vector<Track> rows;
    TrackRowMenu::Actions actions;
    QWidget parent;
    // Declared after parent and so destroyed before it. A child widget deleted first leaves its
    // parent's list, whereas the reverse order would have parent delete the menu and this pointer
    // delete it again.
    std::unique_ptr<QMenu> menu;
    std::pair<QStringList, int> rated;
    std::pair<QStringList, bool> owned;
    std::pair<QStringList, QString> created;
    QStringList retried;
    QString revealed;
};

TEST_F(TrackRowMenuTest, OneRowAndManyRows)
{
    EXPECT_EQ(titles(build({s("a")})),
              (QStringList{s("Play"), s("|"), s("Show All Tracks"), s("|"), s("Add to Playlist"),
                           s("Rating"), s("Add Submission to Label"), s("Mark as Reference"), s("|"),
                           s("Show in File Manager"), s("Retry Analysis"), s("|"),
                           s("Remove from Library\u2026")}));
    // The index counts separators too: Play is 0, the first "|" is 1, and Show in File Manager
    // comes out at 9.
    menu->actions()[9]->trigger();
    EXPECT_EQ(revealed, s("/m/a.mp3"));

    // Five rows, one of them not own work; three to retry; no compare or curve links given.
    QMenu* five = build({s("a"), s("b"), s("c"), s("d"), s("e")});
    EXPECT_EQ(titles(five), (QStringList{s("Add to Playlist"), s("Rating"), s("Mark as My Own Work"),
                                         s("|"), s("Retry Analysis (3 tracks)"), s("Edit Metadata\u2026"),
                                         s("|"), s("Remove from Library\u2026")}));
    five->actions()[4]->trigger();
    EXPECT_EQ(retried, (QStringList{s("a"), s("b"), s("d")}));  // display order
    // The entry reads "Mark as" because the selection is mixed, and it passes all five ids,
    // including the three rows that are already own work.
    five->actions()[2]->trigger();
    EXPECT_TRUE(owned.second);
    EXPECT_EQ(owned.first.size(), 5);

    // Both links are optional callbacks, and their entries also depend on the number of rows: two
    // rows are enough for a comparison, but the curve entry is absent for two and present for
    // three.
    actions.compare = [](const QStringList&) {};
    actions.createCurve = [](const QStringList&) {};
    EXPECT_TRUE(titles(build({s("a"), s("b")})).contains(s("Compare Frequency Profiles\u2026")));
    EXPECT_FALSE(titles(build({s("a"), s("b")})).contains(s("Create Custom Reference Curve\u2026")));
    EXPECT_TRUE(titles(build({s("a"), s("b"), s("c")})).contains(s("Create Custom Reference Curve\u2026")));
    EXPECT_EQ(titles(build({s("e")}, true)).back(), s("Restore"));
    // With no ids the entries between the two separators drop out while the separators stay, hence
    // two "|" in a row.
    EXPECT_EQ(titles(build({})), (QStringList{s("Add to Playlist"), s("Rating"), s("Mark as My Own Work"),
                                             s("|"), s("|"), s("Remove from Library\u2026")}));
}

// Covers submenus whose entries are read after the submenu has been shown, going through submenu
// rather than reading the actions of a freshly built menu.
TEST_F(TrackRowMenuTest, SubmenusAreFilledWhenShown)
{
    build({s("a")});
    QMenu* rating = submenu(menu.get(), s("Rating"));
    ASSERT_NE(rating, nullptr);
    // Positions 0 to 5 match the star values: row a has three stars, so entry 3 is checked, and
    // triggering entry 5 reports a rating of 5.
    EXPECT_EQ(rating->actions().size(), 6);
    EXPECT_TRUE(rating->actions()[3]->isChecked());
    rating->actions()[5]->trigger();
    EXPECT_EQ(rated, (std::pair<QStringList, int>{{s("a")}, 5}));

    QMenu* playlists = submenu(menu.get(), s("Add to Playlist"));
    EXPECT_EQ(titles(playlists), QStringList{s("New Playlist\u2026")});
    // Qt takes a single & in a menu text as the mark of a shortcut letter, so the name "A&R Picks"
    // has to appear as "A&&R Picks" to be drawn with its ampersand.
    actions.playlists = [] { return std::vector<std::pair<QString, QString>>{{s("p"), s("A&R Picks")}}; };
    build({s("a")});
    EXPECT_EQ(titles(submenu(menu.get(), s("Add to Playlist"))),
              (QStringList{s("A&&R Picks"), s("|"), s("New Playlist\u2026")}));

    QMenu* show = submenu(menu.get(), s("Show All Tracks"));
    // The filters come from the row's own values: the path /m/a.mp3 gives the format, and three
    // stars give "three or more".
    EXPECT_EQ(titles(show), (QStringList{s("Format: MP3"), s("Rating: \u2605\u2605\u2605+")}));

    // Several own-work rows: a plain list by name, one draft per track in one call.
    labels::Label label;
    label.id = storage::LabelId{s("L")};
    label.name = s("Acme");
    actions.labels = [label] { return std::vector<labels::Label>{label}; };
    build({s("a"), s("b"), s("c")});
    QMenu* submit = submenu(menu.get(), s("Add Submission to Label"));
    ASSERT_EQ(titles(submit), QStringList{s("Acme")});
    submit->actions()[0]->trigger();
    // The callback gets the label's id "L", not its shown name "Acme", and runs once with all
    // three tracks.
    EXPECT_EQ(created, (std::pair<QStringList, QString>{{s("a"), s("b"), s("c")}, s("L")}));
    // Without a way to create submissions the submenu is hidden.
    actions.createSubmissions = {};
    EXPECT_FALSE(titles(build({s("a")})).contains(s("Add Submission to Label")));
}

// A 200-character playlist or label name is cut inside a bounded width, the rest of an entry
// (a ranked label's score) kept, and shown whole as the entry's tooltip: the submenus stay on
// the screen instead of running 1,300 px wide.
TEST_F(TrackRowMenuTest, LongNamesAreCutAndShownWholeOnHover)
{
    // The phrase has 35 characters, so six copies make 210 and left(200) drops the last ten. The
    // name then ends in "Ses" rather than in a space, which keeps the prefix comparison below free
    // of trailing blanks.
    const QString longName = s("Late Night Deep House Session Vol. ").repeated(6).left(200);
    // The tooltip as it reads, its lines split by '\n'.
    const auto plainToolTip = [](const QAction* action) {
        return QTextDocumentFragment::fromHtml(action->toolTip())
            .toPlainText()
            .replace(QChar::LineSeparator, u'\n');
    };
    const auto checkEntry = [&](QMenu* sub, int row, const QString& suffix) {
        // An ASSERT inside a lambda leaves only the lambda. The test goes on with its next
        // statement, so later uses of the same submenu are not guarded by this check.
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(sub->toolTipsVisible());
        QAction* entry = sub->actions().at(row);
        EXPECT_TRUE(entry->text().startsWith(s("Late Night Deep House")));
        EXPECT_TRUE(entry->text().endsWith(QString(u'\u2026') + suffix)) << entry->text().toStdString();
        // The limit applies to the name alone, and a suffix such as the score adds its own width.
        // The 3 px leave room for the difference between measuring the whole text and adding up
        // its parts.
        EXPECT_LE(QFontMetrics(sub->font()).horizontalAdvance(entry->text()),
                  ui::kNameWidth + QFontMetrics(sub->font()).horizontalAdvance(suffix) + 3);
        // The whole name on hover, on lines of a readable width, above the entry's own note
        // when it has one.
        const QString shown = plainToolTip(entry);
        // Taking out the breaks must give back the exact name, so wrapping has to keep the spaces
        // next to each break. A prefix is compared, not the whole text, because a note may follow
        // the name.
        EXPECT_TRUE(QString(shown).remove(u'\n').startsWith(longName)) << shown.toStdString();
        EXPECT_GT(shown.count(u'\n'), 0) << "a name of 1,300 px wraps";
        EXPECT_LE(sub->sizeHint().width(), 600);
    };
    actions.playlists = [&] {
        return std::vector<std::pair<QString, QString>>{{s("p"), longName}, {s("q"), s("Mix")}};
    };
    labels::Label label;
    label.id = storage::LabelId{s("L")};
    label.name = longName;
    actions.labels = [label] { return std::vector<labels::Label>{label}; };
    build({s("a")});
    checkEntry(submenu(menu.get(), s("Add to Playlist")), 0, QString());
    QMenu* playlists = submenu(menu.get(), s("Add to Playlist"));
    EXPECT_EQ(playlists->actions().at(1)->text(), s("Mix"));
    // QAction::toolTip falls back to the entry's text when none was set, so equality with the name
    // shows that no separate tooltip was added.
    EXPECT_EQ(playlists->actions().at(1)->toolTip(), s("Mix")) << "a short name needs none";
    checkEntry(submenu(menu.get(), s("Add Submission to Label")), 0, QString());

    // Ranked for the single track: the score after the cut name stays.
    LabelRankingPrefetch ranking(
        [&](QString, std::vector<labels::Label>, CancelToken)
            -> QCoro::Task<std::optional<std::vector<labels::FitScore>>> {
            labels::FitScore score;
            score.labelID = label.id;
            score.labelName = longName;
            score.totalScore = 73;
            co_return std::vector<labels::FitScore>{score};
        },
        [label] { return std::vector<labels::Label>{label}; });
    QSignalSpy ready(&ranking, &LabelRankingPrefetch::rankingsReady);
    ranking.selectionChanged({s("a")});
    // QSignalSpy::wait counts only signals that arrive while it waits. The result must therefore
    // come through the event loop, after selectionChanged has returned.
    ASSERT_TRUE(ready.wait(2000));
    // actions now holds a bare pointer to a local object, so a menu that uses it must be built and
    // filled before this test body ends.
    actions.ranking = &ranking;
    build({s("a")});
    QMenu* ranked = submenu(menu.get(), s("Add Submission to Label"));
    checkEntry(ranked, 0, s(" | 73%"));
    EXPECT_TRUE(plainToolTip(ranked->actions().at(0)).endsWith(row_texts::kNoReferenceCurve))
        << "the note stays";
    // Runs after the measurements, so changing the application's look here cannot affect the
    // widths checked above.
    if (const QString folder = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !folder.isEmpty()) {
        ui::setUpApplicationLook();
        // popup returns at once, unlike exec, which would block the test until the menu closes.
        // The short wait gives the menu time to be painted before it is grabbed.
        ranked->popup(QPoint(20, 20));
        QTest::qWait(100);
        EXPECT_TRUE(ranked->grab().save(folder + s("/submission_menu_long_label.png")));
        ranked->hide();
    }
}

// --- the batch sheet on a real library ---

class BatchEditSheetTest : public LibraryEditTest {
protected:
    void SetUp() override
    {
        insertLiveTracks({s("a"), s("b")});
        // Stored before the sheet is created. The suggestion test expects this tag, and the count
        // of 5 in ApplyWritesAndCloses includes it.
        await(model->addTag(s("Warm"), s("a")));
        sheet = new BatchEditSheet({s("a"), s("b")}, *model, &window);
        // Agrees at once and keeps the texts, so requestApply goes straight on to the update
        // without a dialog. TheSharedConfirmationAsksBeforeTheUpdate removes this confirmer again.
        sheet->setConfirmer([this](const QString& title, const QString& message, std::function<void()> update) {
            confirmTitle = title;
            confirmMessage = message;
            update();
        });
    }
    // Deletes the sheet while window and model still exist. If the sheet has already gone, the
    // pointer is null and the delete does nothing.
    void TearDown() override { delete sheet.data(); }
    void chooseAction(const char* field, batch_edit::FieldAction action)
    {
        sheet->actionButton(s(field), action)->click();
    }
    // Runs the event loop until the model reports no operation in flight, for at most 50 rounds of
    // 20 ms, about one second. It does not fail on a timeout, so the checks after it have to
    // notice an unfinished edit.
    void settle()
    {
        for (int i = 0; i < 50 && model->operationsInFlight() > 0; ++i) {
            QTest::qWait(20);
        }
        // One more round lets work queued by the last operation run, such as signals and deferred
        // deletes.
        QTest::qWait(20);
    }

    QWidget window;
    // A QPointer turns null when the sheet is destroyed. Tests that apply an edit must check it
    // before touching the sheet again.
    QPointer<BatchEditSheet> sheet;
    QString confirmTitle;
    QString confirmMessage;
};

TEST_F(BatchEditSheetTest, FooterAndRejectedYearWriteNothing)
{
    EXPECT_EQ(sheet->footerText(), s("No changes selected."));
    EXPECT_FALSE(sheet->applyButton()->isEnabled());

    chooseAction("label", batch_edit::FieldAction::Set);
    sheet->labelField()->setText(s("Acme"));
    chooseAction("label", batch_edit::FieldAction::Keep);
    chooseAction("label", batch_edit::FieldAction::Set);
    EXPECT_EQ(sheet->request().label.value, s("Acme"));  // Set, Keep, Set keeps the text

    chooseAction("year", batch_edit::FieldAction::Set);
    sheet->yearField()->setText(s("2024a"));
    // The footer counts the chosen fields, label and year, without judging their values. The bad
    // year is reported only after the confirmation.
    EXPECT_EQ(sheet->footerText(), s("Updating 2 fields on 2 tracks."));
    sheet->requestApply();
    settle();
    EXPECT_EQ(confirmTitle, s("Update 2 tracks?"));
    EXPECT_EQ(sheet->errorMessage(), s("Year must be a number, e.g. 2025."));
    // The label was valid, yet it is not stored either: one rejected field stops the whole edit.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE label IS NOT NULL"), 0);
}

TEST_F(BatchEditSheetTest, ApplyWritesAndCloses)
{
    QSignalSpy closed(sheet.data(), &BatchEditSheet::closeRequested);
    // No mix type is picked after choosing Set, so the field's preset value is what gets written,
    // as the 'Original Mix' query below confirms.
    chooseAction("mixType", batch_edit::FieldAction::Set);
    chooseAction("year", batch_edit::FieldAction::Set);
    // The spaces around the year are dropped, since the query below matches the number 2024.
    sheet->yearField()->setText(s(" 2024 "));
    sheet->addField()->input()->setText(s("Deep, Dub,"));
    // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand to
    // make the field split the text. Each comma closes a token, and tokens are lower-cased: "Deep,
    // Dub," becomes deep and dub.
    Q_EMIT sheet->addField()->input()->textEdited(sheet->addField()->input()->text());
    EXPECT_EQ(sheet->addField()->tokens(), (QStringList{s("deep"), s("dub")}));
    sheet->requestApply();
    settle();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE year = 2024 AND mix_type = 'Original Mix'"), 2);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM track_tags"), 5);  // warm + 2 × 2
}

// The sheet goes once the edit is stored, before the list takes the new values: they never
// show under a sheet on its way out. Then the list shows what was stored.
TEST_F(BatchEditSheetTest, TheSheetIsGoneBeforeTheListTakesTheEdit)
{
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QSignalSpy closed(sheet.data(), &BatchEditSheet::closeRequested);
    std::vector<bool> sheetUpAtChange;
    // Notes for each change of the list whether the sheet was still visible at that moment. The
    // null check comes first because the sheet may already have been deleted.
    QObject::connect(&model->tracks(), &QAbstractItemModel::dataChanged, &window,
                     [&] { sheetUpAtChange.push_back(sheet && sheet->isVisible()); });
    chooseAction("genre", batch_edit::FieldAction::Set);
    sheet->genreField()->setText(s(" Techno "));
    sheet->requestApply();
    settle();
    // Without this check, an edit that never reached the list would pass the next line, as an
    // empty vector also counts zero.
    ASSERT_FALSE(sheetUpAtChange.empty());
    EXPECT_EQ(std::count(sheetUpAtChange.begin(), sheetUpAtChange.end(), true), 0);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(sheet && sheet->isVisible());
    for (const char* id : {"a", "b"}) {
        EXPECT_EQ(model->tracks().find(s(id))->genre, s("Techno")) << id;
    }
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE genre = 'Techno'"), 2);
}

TEST_F(BatchEditSheetTest, NothingUpdatedKeepsEveryChoice)
{
    // Replaces the write with one that reports zero updated tracks, which leads to the error path
    // without touching the database.
    sheet->setApplier([](BatchEditRequest, std::function<void(qint64)>) -> QCoro::Task<qint64> { co_return 0; });
    chooseAction("genre", batch_edit::FieldAction::Set);
    sheet->genreField()->setText(s("Techno"));
    sheet->requestApply();
    settle();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->errorMessage(), s("No tracks were updated. See logs for details."));
    EXPECT_EQ(sheet->genreField()->text(), s("Techno"));
    EXPECT_FALSE(sheet->isApplying());
    // A child of a sheet that is not on screen reports itself as invisible, so the button has to
    // be visible only if the sheet is.
    EXPECT_TRUE(sheet->applyButton()->isVisible() || !sheet->isVisible());
}

// Without a confirmer of its own the sheet asks through the shared confirmation: the title whole,
// the message a readable paragraph (not a column 200 pixels wide), Update the default answer.
TEST_F(BatchEditSheetTest, TheSharedConfirmationAsksBeforeTheUpdate)
{
    // An empty function removes the confirmer installed in SetUp, so the sheet opens its message
    // box instead.
    sheet->setConfirmer({});
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    chooseAction("genre", batch_edit::FieldAction::Set);
    sheet->genreField()->setText(s("Techno"));
    sheet->requestApply();
    // The box must still be open when requestApply returns, so it cannot run as a blocking dialog.
    // Nothing is updated until the default button is clicked below.
    QMessageBox* box = sheet->findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_EQ(box->text(), s("Update 2 tracks?"));
    EXPECT_EQ(box->windowTitle(), s("Update 2 tracks?"));
    EXPECT_TRUE(box->informativeText().endsWith(
        s(" This only updates your QUELTO library \u2013 your audio files on disk are never changed.")));
    // Qt gives the label for the informative text inside QMessageBox this object name. There is no
    // public accessor for that label, so the test finds it by name.
    auto* message = box->findChild<QLabel*>(s("qt_msgbox_informativelabel"));
    ASSERT_TRUE(message);
    EXPECT_GE(message->width(), 300) << "a paragraph, not a narrow column";
    ASSERT_TRUE(box->defaultButton());
    EXPECT_EQ(box->defaultButton()->text(), s("Update"));
    ASSERT_TRUE(box->escapeButton());
    EXPECT_EQ(box->escapeButton()->text(), s("Cancel"));
    if (const QString folder = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !folder.isEmpty()) {
        EXPECT_TRUE(box->grab().save(folder + s("/batch_edit_confirmation.png")));
    }
    box->defaultButton()->click();
    settle();
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE genre = 'Techno'"), 2);
}

// The footer's summary and error share the row with the buttons: with both long, each wraps at
// word boundaries and shows its whole text, none is cut off mid-word.
TEST_F(BatchEditSheetTest, FooterTextsFitBesideAnError)
{
    // Reporting zero updates keeps the sheet open with every choice in place, which gives a long
    // summary and an error at the same time.
    sheet->setApplier([](BatchEditRequest, std::function<void(qint64)>) -> QCoro::Task<qint64> { co_return 0; });
    for (const char* field : {"label", "genre", "year", "mixType"}) {
        chooseAction(field, batch_edit::FieldAction::Set);
    }
    sheet->labelField()->setText(s("Acme"));
    sheet->genreField()->setText(s("Techno"));
    sheet->yearField()->setText(s("2024"));
    sheet->addField()->setTokens({s("deep"), s("dub")});
    sheet->removeField()->setTokens({s("warm")});
    sheet->requestApply();
    settle();
    ASSERT_TRUE(sheet);
    ASSERT_FALSE(sheet->errorMessage().isEmpty());
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));

    for (const QString& text : {sheet->footerText(), sheet->errorMessage()}) {
        SCOPED_TRACE(text.toStdString());
        QLabel* label = nullptr;
        for (QLabel* candidate : sheet->findChildren<QLabel*>()) {
            // The labels are found by their full text, so a label whose text had been shortened
            // with an ellipsis would not be found and the ASSERT below would fail.
            if (candidate->text() == text && candidate->isVisible()) label = candidate;
        }
        ASSERT_TRUE(label);
        // Measures with the label's own wrapping and alignment. The height of 10000 leaves the
        // text free to grow downwards, so needed shows how many lines it takes at the label's
        // width.
        const int flags = (label->wordWrap() ? Qt::TextWordWrap : 0) | int(label->alignment());
        const QRect needed = QFontMetrics(label->font())
                                 .boundingRect(QRect(0, 0, label->width(), 10000), flags, text);
        // Word wrap breaks between words only, so a single word wider than the label makes needed
        // wider than the label and fails here.
        EXPECT_LE(needed.width(), label->width());
        EXPECT_LE(needed.height(), label->height());
        // Maps the label's corner into the sheet's coordinates, because a label can be large
        // enough for its text and still reach past the sheet's edge.
        EXPECT_TRUE(sheet->rect().contains(label->mapTo(sheet, label->rect().bottomRight())));
    }
    if (const QString folder = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !folder.isEmpty()) {
        EXPECT_TRUE(sheet->grab().save(folder + s("/batch_edit_sheet_footer_error.png")));
    }
}

// The chosen Keep/Set/Clear segment stands apart from the others at a glance: its fill is far
// from theirs, not a shade darker.
TEST_F(BatchEditSheetTest, TheChosenSegmentStandsOut)
{
    chooseAction("genre", batch_edit::FieldAction::Set);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    const auto fill = [](QAbstractButton* button) {
        const QImage image = button->grab().toImage();
        return image.pixelColor(4, image.height() / 2);  // inside the edge, left of the title
    };
    const QColor chosen = fill(sheet->actionButton(s("genre"), batch_edit::FieldAction::Set));
    for (auto action : {batch_edit::FieldAction::Keep, batch_edit::FieldAction::Clear}) {
        const QColor other = fill(sheet->actionButton(s("genre"), action));
        // Adds up the differences of the three channels, from 0 to 765. A fill darker by 20 in
        // each channel gives 60 and fails, while 41 in each gives 123 and passes.
        const int distance = std::abs(chosen.red() - other.red()) +
                             std::abs(chosen.green() - other.green()) +
                             std::abs(chosen.blue() - other.blue());
        EXPECT_GT(distance, 120) << chosen.name().toStdString() << " vs "
                                 << other.name().toStdString();
    }
}

TEST_F(BatchEditSheetTest, RemoveSuggestionsComeFromTheTracks)
{
    BatchTagField* remove = sheet->removeField();
    // Tags are stored lower-case.
    EXPECT_EQ(remove->suggestions(), QStringList{s("warm")});
    EXPECT_EQ(sheet->addField()->suggestions(), QStringList{s("warm")});
    // Choosing a suggestion commits it as a token straight away and leaves the input empty for the
    // next one.
    remove->chooseSuggestion(s("warm"));
    EXPECT_EQ(remove->tokens(), QStringList{s("warm")});
    EXPECT_TRUE(remove->input()->text().isEmpty());
}

// --- the token field's keys ---

TEST(BatchTagFieldTest, ReturnCommitsAndBackspaceDropsTheLastToken)
{
    QWidget window;
    BatchTagField field(s("Add tag\u2026"), &window);
    window.show();
    field.input()->setFocus();
    QTest::keyClicks(field.input(), s("Deep House"));
    QTest::keyClick(field.input(), Qt::Key_Return);
    // Outer spaces and capitals are dropped, giving "house". It is kept beside "deep house"
    // because tokens are compared as a whole.
    QTest::keyClicks(field.input(), s("  HOUSE "));
    QTest::keyClick(field.input(), Qt::Key_Return);
    QTest::keyClicks(field.input(), s("acid"));
    QTest::keyClick(field.input(), Qt::Key_Return);
    EXPECT_EQ(field.tokens(), (QStringList{s("deep house"), s("house"), s("acid")}));
    EXPECT_TRUE(field.input()->text().isEmpty());
    QTest::keyClicks(field.input(), s("x"));
    QTest::keyClick(field.input(), Qt::Key_Backspace);  // edits the text only
    EXPECT_EQ(field.tokens().size(), 3);
    // The input is empty now, so each Backspace removes one token from the end: first acid, then
    // house.
    QTest::keyClick(field.input(), Qt::Key_Backspace);
    QTest::keyClick(field.input(), Qt::Key_Backspace);
    EXPECT_EQ(field.tokens(), QStringList{s("deep house")});
}

// --- the bulk action button ---

TEST(BulkActionButtonTest, OffIsHalfOpaqueIgnoresClicksAndKeepsTheHand)
{
    int runs = 0;
    ui::BulkActionButton button(s("Export Tracks\u2026"), false, [&runs] { ++runs; });
    button.resize(300, 44);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 0);
    EXPECT_DOUBLE_EQ(button.drawnOpacity(), 0.5);
    // The widget stays enabled while its action is off, and the button itself ignores the click.
    // The pointing hand is therefore still there, and setActionEnabled, not setEnabled, is what
    // switches the action on.
    EXPECT_TRUE(button.isEnabled());
    EXPECT_TRUE(ui::hasPointingHandCursor(&button));
    button.setActionEnabled(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_DOUBLE_EQ(button.drawnOpacity(), 1.0);
}

}  // namespace
}  // namespace quelto::library::test

namespace quelto::library::test {
namespace {

// Pictures for review: written only when QUELTO_SHOTS_DIR names a folder.
TEST_F(BatchEditSheetTest, Pictures)
{
    const QString folder = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "QUELTO_SHOTS_DIR is not set";
    }
    window.resize(900, 700);
    window.show();
    chooseAction("label", batch_edit::FieldAction::Set);
    sheet->labelField()->setText(s("A&R Records"));
    chooseAction("year", batch_edit::FieldAction::Clear);
    sheet->addField()->setTokens({s("deep"), s("dub techno")});
    sheet->removeField()->setTokens({s("warm")});
    sheet->show();
    QTest::qWait(100);
    EXPECT_TRUE(sheet->grab().save(folder + s("/batch_edit_sheet.png")));

    TrackRowMenu::Actions actions;
    actions.createSubmissions = [](const QStringList&, const QString&) {};
    actions.compare = [](const QStringList&) {};
    actions.editMetadata = [](const QStringList&) {};
    actions.isLiveTrack = [](const QString&) { return true; };
    actions.resolveFile = [](const Track&) { return std::optional<QString>(s("/m/a.mp3")); };
    actions.reveal = [](const QString&) {};
    labels::Label acme;
    acme.id = storage::LabelId{s("L")};
    acme.name = s("A&R Records");
    actions.labels = [acme] { return std::vector<labels::Label>{acme}; };
    // Works on a copy of the model's track, so the values set for the picture do not reach the
    // library.
    Track a = *model->tracks().find(s("a"));
    a.isOwnWork = true;
    a.analysisStatus = AnalysisStatus::Failed;
    a.bpm = 124.9;
    a.durationSeconds = 419.9;
    a.label = s("A&R Records");
    a.starRating = 4;
    // The menu is given a's address, so a is declared first and outlives it.
    std::unique_ptr<QMenu> menu(TrackRowMenu::build({{s("a")}, {&a}, false}, actions, &window));
    menu->popup(window.mapToGlobal(QPoint(40, 40)));
    QTest::qWait(100);
    EXPECT_TRUE(menu->grab().save(folder + s("/row_menu.png")));
    QMenu* show = submenu(menu.get(), s("Show All Tracks"));
    show->popup(window.mapToGlobal(QPoint(260, 60)));
    QTest::qWait(100);
    EXPECT_TRUE(show->grab().save(folder + s("/row_menu_show_all_tracks.png")));
    show->hide();
    QMenu* submit = submenu(menu.get(), s("Add Submission to Label"));
    submit->popup(window.mapToGlobal(QPoint(260, 120)));
    QTest::qWait(100);
    EXPECT_TRUE(submit->grab().save(folder + s("/row_menu_submissions.png")));
}

}  // namespace
}  // namespace quelto::library::test
