/*
 * Exercises the label inspector against a temporary library: editing, saving and discarding the
 * draft, deletion, the spectral profile with its reference curve, genre chips, theme changes and
 * text layout. The fixture's callbacks read its own fields, such as tracks, spectra and
 * storedCurve, so a test changes a field and then calls libraryChanged() or a similar notice to
 * make the inspector look again. Saves and deletes finish asynchronously, so the tests turn the
 * event loop until the store has followed before they read it or the database. The fixture starts
 * with two labels, Apex (L1) and Basin (L2).
 */
#include "labels/views/label_inspector.h"
#include "labels/views/label_view_parts.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "curves/views/frequency_curve_view.h"
#include "labels/labels_view_model.h"
#include "support/storage_fixture.h"
#include "support/wheel_test_support.h"
#include "ui/action_button.h"
#include "ui/genre_token_field.h"
#include "ui/input_box.h"
#include "ui/info_row.h"
#include "ui/menu_names.h"
#include "ui/symbols.h"
#include "ui/tag_chip.h"
#include "ui/ui_test_support.h"

namespace quelto::labels {
namespace {

// Turns the event loop instead of sleeping, because futures, signals and layouts are delivered
// there. The condition runs many times and once more at the end, so it has to be repeatable; that
// last call also counts a condition that came true in the final turn.
bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// Does nothing unless the variable names a folder. The images are for a person to look at; no
// expectation reads them.
void saveShot(QWidget* widget, const char* name)
{
    const QString dir = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        widget->grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
    }
}

// A null artist or genre leaves the optional empty, which is not the same as an empty string. The
// label is set in every case, and the fixture's callbacks rely on that.
storage::Track track(const char* id, const char* label, const char* artist = nullptr,
                     const char* genre = nullptr)
{
    storage::Track t;
    t.id = storage::TrackId{QString::fromUtf8(id)};
    t.label = QString::fromUtf8(label);
    if (artist) {
        t.artist = QString::fromUtf8(artist);
    }
    if (genre) {
        t.genre = QString::fromUtf8(genre);
    }
    return t;
}

// Tilts the bands around 0.1 so that tracks differ and have a spread to measure. Tilt 0 is flat;
// tilt 2 gives the first band 0.1 - 2 * 4.5 / 100 = 0.01. A tilt above about 2.2 would make that
// band negative.
BandSpectrum spectrum(double tilt)
{
    BandSpectrum s{};
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = 0.1 + tilt * (double(i) - 4.5) / 100.0;
    }
    return s;
}

// Tests change the fields below and notify the inspector; the labels themselves live in the
// temporary database and reach the inspector through the store.
class LabelInspectorTest : public ui::test::UiTest {
protected:
    void SetUp() override
    {
        library.exec(
            "INSERT INTO labels (id, name, rating, submission_status, created_at, updated_at) VALUES "
            "('L1', 'Apex', 0, 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z'), "
            "('L2', 'Basin', 0, 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
        ASSERT_TRUE(settle(store.load()));
    }
    // True means that the future finished in time, not that the work behind it succeeded.
    static bool settle(QFuture<void> future)
    {
        return waitFor([&] { return future.isFinished(); });
    }
    std::unique_ptr<LabelInspectorView> makeInspector()
    {
        // The callbacks capture the fixture and read its fields when they are called, so changes
        // made after this point are seen. The inspector therefore has to be destroyed before the
        // fixture.
        LabelInspectorView::Links links;
        links.store = &store;
        // The explicit return type hands out the fixture's own vector; without it the lambda would
        // return a copy.
        links.tracks = [this]() -> const std::vector<storage::Track>& { return tracks; };
        links.artistsForLabel = [this](const QString& name) {
            QStringList names;
            for (const storage::Track& t : tracks) {
                // Names match in any case but are not trimmed: "APEX" belongs to Apex, " Apex"
                // with its leading blank does not. The count callback below keeps the same rule,
                // so artists and track count agree.
                if (t.label->toLower() == name.toLower() && t.artist) {
                    names << *t.artist;
                }
            }
            return names;
        };
        links.trackCountForLabel = [this](const QString& name) {
            return qint64(std::count_if(tracks.begin(), tracks.end(), [&](const storage::Track& t) {
                return t.label->toLower() == name.toLower();
            }));
        };
        links.hasLiveSubmission = [this](const LabelId& id) { return liveSubmissionFor == id.value; };
        links.loadSpectra = [this](QSet<QString> ids) {
            // Counted so that a test can tell a reload from a kept result. Tracks without a
            // spectrum are left out of the map, not entered as empty ones.
            ++spectraLoads;
            SpectrumMap map;
            for (const QString& id : ids) {
                if (spectra.contains(id)) {
                    map.insert(id, spectra.value(id));
                }
            }
            return QtFuture::makeReadyFuture(map);
        };
        links.fetchCustomCurves = [this] {
            // Tests fill customCurves before they make the inspector and then wait until it has
            // taken the list over, ready future or not.
            return QtFuture::makeReadyFuture(Result<QList<CustomReferenceCurve>>(customCurves));
        };
        links.storedCurveKey = [this] { return storedCurve; };
        links.viewArtistInLibrary = [this](const QString& name) { viewed << name; };
        links.onClose = [this] {
            ++closes;
            // By default a close is counted and the inspector stays visible; a test that needs the
            // host's part sets hostCloses.
            if (hostCloses) {
                hostCloses();
            }
        };
        auto inspector = std::make_unique<LabelInspectorView>(std::move(links));
        inspector->resize(360, 900);
        return inspector;
    }
    // Reads the label as the store publishes it, not the inspector's draft, so it shows whether a
    // save has come back. An unknown id gives one shared default label instead of a null.
    const Label& stored(const char* id)
    {
        for (const Label& l : store.labels()) {
            if (l.id.value == QLatin1String(id)) {
                return l;
            }
        }
        static Label none;
        return none;
    }

    // The store is built from the library's manager, so this order also destroys the store first.
    storage::TempLibrary library;
    LabelsViewModel store{library.manager()};
    std::vector<storage::Track> tracks;
    SpectrumMap spectra;
    QList<CustomReferenceCurve> customCurves;
    // The key of the reference curve in the settings: a built-in name, or "custom:" and the
    // curve's id as in "custom:C1". The inspector compares against this curve until the user picks
    // another.
    QString storedCurve = QStringLiteral("electronic");
    // Empty matches neither label, so no submission is live at the start.
    QString liveSubmissionFor;
    QStringList viewed;
    int closes = 0;
    std::function<void()> hostCloses;  // what the host does on the close action, beyond counting
    int spectraLoads = 0;
};

// A label can be deleted while no track carries its name and no submission for it is live. The
// test breaks one condition at a time and restores it before the next.
TEST_F(LabelInspectorTest, DeleteOnlyWithoutTracksAndLiveSubmissions)
{
    auto inspector = makeInspector();
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    inspector->show();
    EXPECT_TRUE(inspector->canDeleteLabel());
    EXPECT_TRUE(inspector->deleteButton()->isVisible());
    saveShot(inspector.get(), "inspector-no-profile.png");

    // The footer: "Delete Label", space, "Discard" beside "Save"; without Delete, "Discard" at
    // the left edge and "Save" at the right.
    const auto footerGeometry = [&] {
        // Layout changes are applied through posted events, so geometry read directly after a
        // button was hidden would still be the old one.
        QApplication::processEvents();
        return std::tuple{inspector->deleteButton()->geometry(),
                          inspector->discardButton()->geometry(),
                          inspector->saveButton()->geometry(),
                          inspector->saveButton()->parentWidget()->width()};
    };
    {
        const auto [remove, discard, save, width] = footerGeometry();
        EXPECT_EQ(remove.left(), 12);
        EXPECT_GT(discard.left() - remove.right(), 40) << "a flexible space";
        // QRect::right() is left + width - 1, so the gap needs one more subtracted. A Discard
        // button at 12 with width 80 has its right at 91; Save at 100 gives 100 - 91 - 1 = 8.
        EXPECT_EQ(save.left() - discard.right() - 1, 8) << "Discard beside Save";
        EXPECT_EQ(width - save.right() - 1, 12);
    }

    liveSubmissionFor = QStringLiteral("L1");
    inspector->submissionsChanged();
    EXPECT_FALSE(inspector->deleteButton()->isVisible());
    {
        const auto [remove, discard, save, width] = footerGeometry();
        EXPECT_EQ(discard.left(), 12);
        EXPECT_GT(save.left() - discard.right(), 40) << "a flexible space";
        EXPECT_EQ(width - save.right() - 1, 12);
    }

    liveSubmissionFor.clear();
    tracks = {track("T1", "APEX")};  // untrimmed rule, any case
    inspector->libraryChanged();
    EXPECT_FALSE(inspector->canDeleteLabel());
    // The leading blank makes this another name under the untrimmed rule, so the label counts as
    // unused and can be deleted again.
    tracks = {track("T1", " Apex")};
    inspector->libraryChanged();
    EXPECT_TRUE(inspector->canDeleteLabel());
}

// Scrolling the inspector over its Type picker moves the panel and leaves the draft as it was:
// only the picker the user chose (it has the keyboard focus) takes the wheel.
TEST_F(LabelInspectorTest, TheWheelChangesTheTypeOnlyWhenThePickerHasTheFocus)
{
    auto inspector = makeInspector();
    // Lower than the fixture's default, so that the content overflows and there is something to
    // scroll.
    inspector->resize(360, 420);
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    ASSERT_TRUE(ui::test::showActive(inspector.get()));
    auto* type = inspector->findChild<QComboBox*>();
    ASSERT_NE(type, nullptr);
    QScrollBar* bar = test::enclosingScrollBar(type);
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->maximum(), 0);

    // The window is active, so the picker could hold the focus by now; the first half of the test
    // needs it without.
    test::dropFocus();
    EXPECT_TRUE(test::turnWheel(type, 2));
    EXPECT_EQ(type->currentIndex(), 0);
    EXPECT_FALSE(inspector->draft().labelType.has_value());
    EXPECT_GT(bar->value(), 0) << "the inspector scrolled";
    EXPECT_FALSE(type->hasFocus()) << "the wheel gives the picker no focus";

    // The focus arrives through the event loop, hence the wait. From entry 0, which stands for no
    // type, one turn reaches Major, and the draft has to follow the picker.
    type->setFocus();
    ASSERT_TRUE(waitFor([type] { return type->hasFocus(); }));
    test::turnWheel(type, 1);
    EXPECT_EQ(inspector->draft().labelType, LabelType::Major);
}

// The header's close button is the "xmark" symbol drawn in textTertiary.
TEST_F(LabelInspectorTest, CloseButtonIsTheQuietXmark)
{
    auto inspector = makeInspector();
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    // Looked up by its object name, so renaming the button in the view breaks this test.
    auto* close = inspector->findChild<QToolButton*>(QStringLiteral("close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), ui::symbols::glyph(u"xmark"));
    EXPECT_EQ(close->font().family(), ui::symbols::font(13).family());
    EXPECT_EQ(close->palette().color(QPalette::ButtonText),
              ui::schemeFor(inspector.get())->textTertiary);
    EXPECT_TRUE(close->toolTip().isEmpty());
    close->click();
    EXPECT_EQ(closes, 1);
}

TEST_F(LabelInspectorTest, ConfirmedDeleteClosesFirstThenSoftDeletes)
{
    auto inspector = makeInspector();
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    inspector->show();
    // Returns before the question is answered, so the message box is looked for among the
    // inspector's children until it appears.
    inspector->confirmDelete();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitFor([&] {
        box = inspector->findChild<QMessageBox*>();
        return box != nullptr;
    }));
    EXPECT_EQ(box->text(), QStringLiteral("Delete \"Apex\"?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("This removes the label record. Tracks are not affected."));
    saveShot(box, "delete-dialog.png");
    QAbstractButton* deleteButton = nullptr;
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == QLatin1String("Delete")) {
            deleteButton = b;
        }
    }
    ASSERT_NE(deleteButton, nullptr);
    deleteButton->click();
    // Checked before the event loop turns again: the close happens within the click and does not
    // wait for the database. The store then drops the label, while its row stays in the table with
    // deleted_at set.
    EXPECT_EQ(closes, 1);
    ASSERT_TRUE(waitFor([&] { return store.labels().size() == 1; }));
    EXPECT_EQ(library.queryInt("SELECT COUNT(*) FROM labels WHERE deleted_at IS NOT NULL"), 1);
}

TEST_F(LabelInspectorTest, SaveNormalisesAddressesAndKeepsSpaceNotes)
{
    auto inspector = makeInspector();
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    inspector->websiteRow()->lineEdit()->setText(QString());
    // Key clicks emit textEdited as a user's typing does; setText() alone emits only textChanged.
    QTest::keyClicks(inspector->websiteRow()->lineEdit(), QStringLiteral("label.com"));
    QTest::keyClicks(inspector->submissionURLRow()->lineEdit(), QStringLiteral("   "));
    inspector->notesEdit()->setPlainText(QStringLiteral("  "));
    inspector->save();
    // Read right after save(), so the draft takes the completed address before the write has
    // finished.
    EXPECT_EQ(inspector->draft().websiteURL, QStringLiteral("https://label.com"));
    // A new timestamp in the store shows that the save was written and published; only then is the
    // database worth reading.
    ASSERT_TRUE(waitFor([&] { return stored("L1").updatedAt != QLatin1String("2026-01-01T00:00:00Z"); }));
    EXPECT_EQ(library.queryText("SELECT website_url FROM labels WHERE id = 'L1'"), "https://label.com");
    EXPECT_EQ(library.queryInt("SELECT submission_url IS NULL FROM labels WHERE id = 'L1'"), 1);
    // The brackets make the two blanks visible. A NULL would turn the whole expression into NULL,
    // so this also tells kept blanks from a dropped value.
    EXPECT_EQ(library.queryText("SELECT '[' || notes || ']' FROM labels WHERE id = 'L1'"), "[  ]");
    EXPECT_EQ(inspector->storedLabel().updatedAt, stored("L1").updatedAt);
}

// A genre merged by a re-extraction while the inspector is open survives a notes-only save,
// and the edited field stays edited when another change of the row arrives.
TEST_F(LabelInspectorTest, MergedGenreSurvivesANotesOnlySave)
{
    auto inspector = makeInspector();
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    inspector->notesEdit()->setPlainText(QStringLiteral("call back"));
    library.exec("UPDATE labels SET genres = 'Techno' WHERE id = 'L1'");  // the store has not seen it
    // The save has to lay the edited notes over the row as it is now. Writing back the whole label
    // as it was loaded would erase the genre, because the inspector still believes there is none.
    inspector->save();
    ASSERT_TRUE(waitFor([&] { return stored("L1").genres.has_value(); }));
    EXPECT_EQ(library.queryText("SELECT genres || '|' || notes FROM labels WHERE id = 'L1'"),
              "Techno|call back");
    EXPECT_EQ(inspector->draft().genres, QStringLiteral("Techno"));

    // A rating from the row menu while the notes are edited: notes stay, rating follows.
    inspector->notesEdit()->setPlainText(QStringLiteral("edited"));
    // The store publishes the new rating while the notes are unsaved: fields without edits follow
    // the store, edited ones stay.
    ASSERT_TRUE(settle(store.setRating(LabelId{QStringLiteral("L1")}, 4)));
    EXPECT_EQ(inspector->draft().rating, 4);
    EXPECT_EQ(inspector->draft().notes, QStringLiteral("edited"));

    // Another label drops the edits; Discard too.
    inspector->setLabelId(LabelId{QStringLiteral("L2")});
    EXPECT_FALSE(inspector->draft().notes.has_value());
    inspector->notesEdit()->setPlainText(QStringLiteral("x"));
    inspector->discard();
    EXPECT_FALSE(inspector->draft().notes.has_value());
}

TEST_F(LabelInspectorTest, TempoFieldReadsWholeNumbersOnly)
{
    auto inspector = makeInspector();
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    // Surrounding blanks are not trimmed and give no value, whereas a leading plus is read as part
    // of the number. The draft changes while typing, without a Save.
    QTest::keyClicks(inspector->tempoLowEdit(), QStringLiteral(" 120 "));
    EXPECT_FALSE(inspector->draft().tempoLow.has_value());
    inspector->tempoLowEdit()->clear();
    QTest::keyClicks(inspector->tempoLowEdit(), QStringLiteral("+120"));
    EXPECT_EQ(inspector->draft().tempoLow, 120);
}

// What a text field of the inspector shows once the user is done with it: the draft's value as
// the field's binding reads it back, so text that gave no value (or another one) never looks
// stored. Done means Save (the field may keep the focus: the buttons take none) or the focus
// leaving the field; while the field has the focus, nothing rewrites it.
struct ShownFieldCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    // The field is found when the test runs, because the table exists before any inspector does.
    QLineEdit* (*field)(LabelInspectorView&);
    const char* column;
    const char* typed;
    const char* stored;  // the column after Save, as SQL quote() writes it
    const char* shownAfterSave;
    const char* shownAfterLeaving;
};

QLineEdit* tempoLowField(LabelInspectorView& inspector) { return inspector.tempoLowEdit(); }
QLineEdit* tempoHighField(LabelInspectorView& inspector) { return inspector.tempoHighEdit(); }
QLineEdit* websiteField(LabelInspectorView& inspector) { return inspector.websiteRow()->lineEdit(); }
// The owner row is searched for by its accessible name among the info rows; null when none carries
// it, which the test asserts against.
QLineEdit* ownerField(LabelInspectorView& inspector)
{
    for (ui::InfoRow* row : inspector.findChildren<ui::InfoRow*>()) {
        if (row->lineEdit()->accessibleName() == QLatin1String("Owner")) {
            return row->lineEdit();
        }
    }
    return nullptr;
}

// Text that is no whole number, such as "12." or "12a", stores NULL and leaves the box empty,
// while "007" is read and shown as 7. Blanks count as a value for the owner. The website is the
// one case where the two endings differ: the scheme is added and the blanks are trimmed by Save,
// so leaving the field keeps " label.com " as typed.
const ShownFieldCase kShownFieldCases[] = {
    {"HighTempoWithALeadingSpace", tempoHighField, "tempo_high", " 130", "NULL", "", ""},
    {"HighTempo", tempoHighField, "tempo_high", "130", "130", "130", "130"},
    {"LowTempoWithLeadingZeros", tempoLowField, "tempo_low", "007", "7", "7", "7"},
    {"LowTempoWithAPlus", tempoLowField, "tempo_low", "+5", "5", "5", "5"},
    {"LowTempoWithADecimalPoint", tempoLowField, "tempo_low", "12.", "NULL", "", ""},
    {"LowTempoWithALetter", tempoLowField, "tempo_low", "12a", "NULL", "", ""},
    {"OwnerOfSpacesOnly", ownerField, "label_owner", "  ", "'  '", "  ", "  "},
    {"WebsiteWithoutAScheme", websiteField, "website_url", " label.com ", "'https://label.com'",
     "https://label.com", " label.com "},
};

enum class Done { Save, Leave };

// GoogleTest finds these by argument-dependent lookup, so they stay in the namespace of the types
// they print.
void PrintTo(const ShownFieldCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(Done done, std::ostream* os) { *os << (done == Done::Save ? "Save" : "Leave"); }

class LabelFieldShows
    : public LabelInspectorTest,
      public testing::WithParamInterface<std::tuple<ShownFieldCase, Done>> {};

TEST_P(LabelFieldShows, WhatTheBindingReadsBack)
{
    const auto& [c, done] = GetParam();
    // Every column starts with a value that the case changes, so a Save always writes.
    library.exec("UPDATE labels SET tempo_low = 99, tempo_high = 99, label_owner = 'Seed', "
                 "website_url = 'https://seed.example' WHERE id = 'L1'");
    // The update went past the store, so it has to load again before the inspector reads the
    // label.
    ASSERT_TRUE(settle(store.load()));
    auto inspector = makeInspector();
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    // A widget gets the keyboard focus only in an active window, and the whole test turns on who
    // has it.
    ASSERT_TRUE(ui::test::showActive(inspector.get()));
    QLineEdit* field = c.field(*inspector);
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
    // The typed text then replaces the seeded value instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, QString::fromUtf8(c.typed));

    // A change of the stored label while the user types leaves the focused field alone.
    ASSERT_TRUE(settle(store.setRating(LabelId{QStringLiteral("L1")}, 3)));
    ASSERT_TRUE(waitFor([&] { return inspector->draft().rating == 3; }));
    EXPECT_EQ(field->text(), QString::fromUtf8(c.typed)) << "rewritten while typed";

    if (done == Done::Save) {
        // Created after the rating change has settled, so that its signal is not taken for the one
        // of the save.
        QSignalSpy published(&store, &LabelsViewModel::labelsChanged);
        QTest::mouseClick(inspector->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(field->hasFocus()) << "the field keeps the focus through Save";
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shownAfterSave)) << "when Save is pressed";
        ASSERT_TRUE(waitFor([&] { return published.count() > 0; }));
        QApplication::processEvents();
        // quote() keeps the kinds apart: a missing value reads NULL, a number reads 7 and text
        // comes in quotes, so blanks of the owner can be told from nothing.
        EXPECT_EQ(library.queryText(std::string("SELECT quote(") + c.column +
                                    ") FROM labels WHERE id = 'L1'"),
                  c.stored);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shownAfterSave)) << "once Save completed";
    } else {
        // Leaving the field writes its text anew from the draft, without anything being saved.
        inspector->notesEdit()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitFor([&] { return !field->hasFocus(); }));
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shownAfterLeaving));
    }
}

// The 8 cases run with both endings, which makes 16 tests with names such as HighTempo_Save and
// HighTempo_Leave.
INSTANTIATE_TEST_SUITE_P(
    Fields, LabelFieldShows,
    testing::Combine(testing::ValuesIn(kShownFieldCases), testing::Values(Done::Save, Done::Leave)),
    [](const testing::TestParamInfo<std::tuple<ShownFieldCase, Done>>& param) {
        return std::string(std::get<0>(param.param).name) +
               (std::get<1>(param.param) == Done::Save ? "_Save" : "_Leave");
    });

TEST_F(LabelInspectorTest, ProfileCaptionCorridorAndFigures)
{
    // The profile matches names more loosely than the delete rule: " apex " with its blanks still
    // counts as the third track of Apex, as the last case below expects.
    tracks = {track("T1", "Apex"), track("T2", "Apex"), track("T3", " apex ")};
    tracks[0].bandLow = 0.2 * 2;  // electronic's low share doubled below
    auto inspector = makeInspector();
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    inspector->show();
    EXPECT_TRUE(inspector->emptyProfileLabel()->isVisibleTo(inspector.get()));
    EXPECT_EQ(inspector->emptyProfileLabel()->text(),
              QStringLiteral("No analyzed tracks for this label yet. Import tracks tagged with "
                             "this label name, or assign tracks to it manually."));

    const struct {
        int spectra;
        const char* caption;
        bool corridor;
    } cases[] = {{1, "Median from 1 track", false}, {2, "Median from 2 tracks", false},
                 {3, "Median + \u00b11\u03c3 from 3 tracks", true}};
    for (const auto& c : cases) {
        spectra.clear();
        // Each case gives spectra to the first 1, 2 or 3 tracks. With fewer than three the chart
        // draws the median alone; the corridor of one sigma and the caption that names it start at
        // three.
        for (int i = 0; i < c.spectra; ++i) {
            spectra.insert(tracks[size_t(i)].id.value, spectrum(i));
        }
        tracks.push_back(track("X", "Other"));  // a new count: a new spectra key
        inspector->libraryChanged();
        ASSERT_TRUE(waitFor([&] { return inspector->spectra().size() == c.spectra; }));
        EXPECT_EQ(inspector->profileCaptionLabel()->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(!inspector->chart()->corridor().empty(), c.corridor) << c.spectra;
    }
    const double lowShare = inspector->activeCurve().lowShare();
    // Twice the curve's low share is 10 * log10(2) = 3.01, shown as "+3.0 dB". No track has a
    // middle or high value, so those two figures are dashes.
    tracks[0].bandLow = 2 * lowShare;
    inspector->libraryChanged();
    EXPECT_EQ(inspector->bandFigures(),
              (QStringList{QStringLiteral("+3.0 dB"), QStringLiteral("\u2013"),
                           QStringLiteral("\u2013")}));
    // Figures in the monospaced font sized in pixels, a missing one's dash in textTertiary.
    const auto scheme = ui::schemeFor(inspector.get());
    for (int band = 0; band < 3; ++band) {
        SCOPED_TRACE(band);
        const QLabel* figure = inspector->bandFigureLabel(band);
        const bool present = band == 0;
        // pixelSize() is -1 for a font sized in points, so a positive value proves how it was set.
        EXPECT_GT(figure->font().pixelSize(), 0) << "sized in pixels";
        EXPECT_EQ(figure->font().pixelSize(), present ? 13 : 12);
        EXPECT_EQ(figure->palette().color(QPalette::WindowText),
                  present ? scheme->textPrimary : scheme->textTertiary);
    }
    EXPECT_EQ(inspector->curvePicker()->font().pixelSize(), 12);
    saveShot(inspector.get(), "inspector-with-profile.png");
    // The whole section down to its figures, for a person to look at.
    if (auto* scroll = inspector->findChild<QScrollArea*>()) {
        scroll->ensureWidgetVisible(inspector->bandFigureLabel(2));
        saveShot(inspector.get(), "inspector-profile-figures.png");
    }
}

TEST_F(LabelInspectorTest, SpectraReloadOnlyWhenTheKeyChanges)
{
    tracks = {track("T1", "Apex")};
    auto inspector = makeInspector();
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    // Taken after the label was set, so the loads of the opening are not counted as reloads.
    const int loads = spectraLoads;
    tracks[0].label = QStringLiteral("Basin");  // same count
    inspector->libraryChanged();
    EXPECT_EQ(spectraLoads, loads);
    tracks.push_back(track("T2", "Apex"));
    inspector->libraryChanged();
    EXPECT_EQ(spectraLoads, loads + 1);
    // The key joins the label's id, its timestamp and a track count. The count is that of the
    // whole library: 2 here, although only T2 is still on Apex. That is why moving T1 to Basin
    // above changed nothing and adding T2 did.
    EXPECT_EQ(inspector->spectraKey(), QStringLiteral("L1|2026-01-01T00:00:00Z|2"));
}

// A 200-character custom curve name is cut in the curve menu, as the app's menus cut names,
// and shown whole in its tooltip: the menu stays narrow.
TEST_F(LabelInspectorTest, ALongCurveNameIsCutInTheCurveMenu)
{
    QString name;
    // Repeats the words past the limit; truncate() then makes the name exactly 200 characters
    // long.
    while (name.size() < 200) {
        name += QStringLiteral("Warm Analogue Deep House Reference ");
    }
    name.truncate(200);
    customCurves = {CustomReferenceCurve{QStringLiteral("C1"), name,
                                         QStringLiteral("[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]"),
                                         std::nullopt, 3, QStringLiteral("2026-01-01T00:00:00Z")}};
    auto inspector = makeInspector();
    ASSERT_TRUE(waitFor([&] { return !inspector->customCurves().isEmpty(); }));
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    QMenu* menu = inspector->curvePicker()->menu();
    ASSERT_TRUE(menu);
    // Emitted by hand in place of opening the popup, so that the menu gets ready without being
    // shown. The custom curve is its last entry.
    Q_EMIT menu->aboutToShow();
    const QAction* entry = menu->actions().constLast();
    EXPECT_TRUE(entry->text().endsWith(u'…')) << entry->text().toStdString();
    EXPECT_EQ(ui::test::toolTipOneLine(entry->toolTip()), name);
    EXPECT_TRUE(menu->toolTipsVisible());
    EXPECT_LE(menu->sizeHint().width(), int(ui::kNameWidth) + 120);
}

// The curve picker is as wide as "vs ", the whole title and the chevron, and cuts the title
// only when it is narrower than that: sized and cut with the same measure, down to "vs …". A
// cut title is whole in the tooltip; an '&' of a name shows as written.
TEST_F(LabelInspectorTest, TheCurvePickerCutsItsTitleOnlyWhenNarrowerThanIt)
{
    QString longName;
    while (longName.size() < 200) {
        longName += QStringLiteral("WarmAnalogueDeepHouseReference");
    }
    longName.truncate(200);
    // A short name, one with an ampersand, one with accented letters and one of 200 characters
    // without a blank: the width has to come from measuring the text, not from counting
    // characters.
    const QString names[] = {QStringLiteral("Mine"), QStringLiteral("A&R Reference"),
                             QStringLiteral("Ünïcödé Wärme 12.5"), longName};
    for (const QString& name : names) {
        customCurves.append(CustomReferenceCurve{
            QStringLiteral("C%1").arg(customCurves.size()), name,
            QStringLiteral("[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]"), std::nullopt, 3,
            QStringLiteral("2026-01-01T00:00:00Z")});
    }
    auto inspector = makeInspector();
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    inspector->show();
    ASSERT_TRUE(waitFor([&] { return inspector->customCurves().size() == 4; }));
    LabelCurvePicker* picker = inspector->curvePicker();
    for (const CustomReferenceCurve& curve : customCurves) {
        SCOPED_TRACE(curve.name.left(20).toStdString());
        inspector->selectCustomCurve(curve);
        EXPECT_EQ(picker->title(), curve.name);
        EXPECT_EQ(picker->accessibleName(), QStringLiteral("vs ") + curve.name);
        // The size hint is the exact limit: at that width the title is whole and the tooltip
        // empty, one pixel less cuts it and fills the tooltip, and at the minimum only the
        // ellipsis is left.
        const QSize whole = picker->sizeHint();
        picker->resize(whole);
        EXPECT_EQ(picker->shownTitle(), curve.name) << "whole at its own width";
        EXPECT_TRUE(picker->toolTip().isEmpty());
        // A single '&' in a button's text marks a shortcut letter in Qt, so it is doubled to be
        // shown. The copy is needed because replace() changes the string in place.
        QString escaped = curve.name;
        EXPECT_TRUE(picker->text().startsWith(QStringLiteral("vs ") + escaped.replace(u'&', QStringLiteral("&&"))))
            << picker->text().toStdString();
        picker->resize(whole.width() - 1, whole.height());
        EXPECT_TRUE(picker->shownTitle().endsWith(u'…')) << "cut a pixel short of it";
        EXPECT_EQ(ui::test::toolTipOneLine(picker->toolTip()), curve.name);
        picker->resize(picker->minimumSizeHint());
        EXPECT_EQ(picker->shownTitle(), QStringLiteral("…"));
    }
    // The picker now holds the last name, the longest one, so its minimum width does not grow with
    // the title.
    EXPECT_LT(picker->minimumSizeHint().width(), 120) << "no title widens the panel";
}

TEST_F(LabelInspectorTest, CurveOverrideRules)
{
    customCurves = {CustomReferenceCurve{QStringLiteral("C1"), QStringLiteral("Mine"),
                                         QStringLiteral("[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]"),
                                         std::nullopt, 3, QStringLiteral("2026-01-01T00:00:00Z")}};
    auto inspector = makeInspector();
    ASSERT_TRUE(waitFor([&] { return !inspector->customCurves().isEmpty(); }));
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    EXPECT_TRUE(inspector->curvePicker()->text().startsWith(QStringLiteral("vs Electronic")));

    // An override exists only while the picked curve differs from the stored one, so picking the
    // stored curve clears it. The same holds below once a custom curve is the stored one.
    inspector->selectBuiltInCurve(ReferenceCurve::HipHop);
    ASSERT_TRUE(inspector->curveOverride().has_value());
    EXPECT_TRUE(inspector->curvePicker()->text().startsWith(QStringLiteral("vs Hip-Hop")));
    inspector->selectBuiltInCurve(ReferenceCurve::Electronic);  // the stored curve
    EXPECT_FALSE(inspector->curveOverride().has_value());

    // The setting changes outside the inspector, which learns of it only through the notice that
    // follows.
    storedCurve = QStringLiteral("custom:C1");
    inspector->referenceSettingChanged();
    inspector->selectCustomCurve(customCurves.front());
    EXPECT_FALSE(inspector->curveOverride().has_value());
    inspector->selectBuiltInCurve(ReferenceCurve::Pink);
    EXPECT_TRUE(inspector->curveOverride().has_value());

    // A save keeps the override; another label clears it.
    inspector->save();
    // The save publishes the label again, and this refresh must not be taken for a change to
    // another label, which would clear the override.
    ASSERT_TRUE(waitFor([&] { return stored("L1").updatedAt != QLatin1String("2026-01-01T00:00:00Z"); }));
    EXPECT_TRUE(inspector->curveOverride().has_value());
    inspector->setLabelId(LabelId{QStringLiteral("L2")});
    EXPECT_FALSE(inspector->curveOverride().has_value());
    EXPECT_EQ(storedCurve, QStringLiteral("custom:C1"));  // never written
}

// Closing the inspector (the host hides it) drops the unsaved edits and the picked curve: the
// label shows its stored values again and a later Save writes nothing of them. Hiding the tab
// around it keeps them.
TEST_F(LabelInspectorTest, ClosingDropsTheDraftAndThePickedCurve)
{
    QWidget tab;
    auto* layout = new QVBoxLayout(&tab);
    std::unique_ptr<LabelInspectorView> owned = makeInspector();
    // The layout gives the inspector to the tab as a child, and the tab deletes it; a smart
    // pointer still holding it would delete it twice.
    LabelInspectorView* inspector = owned.release();
    layout->addWidget(inspector);
    const LabelId apex{QStringLiteral("L1")};
    inspector->setLabelId(apex);
    tab.show();
    ASSERT_TRUE(inspector->isVisible());
    // Makes one edit that belongs to the draft and one that does not, since a close has to drop
    // both.
    const auto editApex = [&] {
        inspector->notesEdit()->setPlainText(QStringLiteral("unsaved notes"));
        inspector->selectBuiltInCurve(ReferenceCurve::HipHop);
        ASSERT_EQ(inspector->draft().notes, QStringLiteral("unsaved notes"));
        ASSERT_TRUE(inspector->curveOverride().has_value());
    };
    editApex();
    // Hiding the parent makes the inspector invisible without hiding it explicitly, and that
    // difference decides whether the edits stay. Setting the same label again must not reset them
    // either.
    tab.hide();  // another tab in front
    tab.show();
    inspector->setLabelId(apex);
    EXPECT_EQ(inspector->draft().notes, QStringLiteral("unsaved notes"));
    EXPECT_TRUE(inspector->curveOverride().has_value());

    // Now the inspector itself is hidden, as a host does on close. The same label id is set again,
    // so the fresh state cannot come from a change of label.
    inspector->hide();  // closed
    inspector->setLabelId(apex);
    inspector->show();
    EXPECT_EQ(inspector->draft().notes, std::nullopt);
    EXPECT_TRUE(inspector->notesEdit()->toPlainText().isEmpty());
    EXPECT_FALSE(inspector->curveOverride().has_value());
    EXPECT_TRUE(inspector->curvePicker()->text().startsWith(QStringLiteral("vs Electronic")));
    editApex();  // the same again after the close
}

TEST_F(LabelInspectorTest, ArtistsAndTrackCount)
{
    auto inspector = makeInspector();
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    inspector->show();
    EXPECT_EQ(inspector->trackCountLabel()->text(),
              QStringLiteral("0 tracks in your library on this label"));
    // Lower case still matches Apex, and a count of 1 takes the singular.
    tracks = {track("T1", "apex", "Ana")};
    inspector->libraryChanged();
    EXPECT_EQ(inspector->trackCountLabel()->text(),
              QStringLiteral("1 track in your library on this label"));
    ASSERT_TRUE(waitFor([&] { return inspector->artistFlow()->isVisible(); }));
    ASSERT_EQ(inspector->artistFlow()->names(), QStringList{QStringLiteral("Ana")});
    // The chips are areas within one widget, so the click goes to the flow at the centre of the
    // first chip. An empty rectangle would mean that it was not laid out yet.
    const QRect chip = inspector->artistFlow()->chipRect(0);
    ASSERT_FALSE(chip.isEmpty());
    QTest::mouseClick(inspector->artistFlow(), Qt::LeftButton, {}, chip.center());
    EXPECT_EQ(viewed, QStringList{QStringLiteral("Ana")});
    // Showing an artist in the library leaves the inspector open.
    EXPECT_EQ(closes, 0);
}

// A chip is as wide as its name needs and shows the whole name; only a chip narrower than its
// name (the flow's whole width) cuts it with an ellipsis.
TEST(ArtistChipFlowTest, NamesAreCutOnlyWhenTheyDoNotFit)
{
    // Very wide and very narrow letters are mixed, so a width guessed from the number of
    // characters would cut some names and not others.
    const QStringList names{QStringLiteral("LupusMechanicus"), QStringLiteral("Ana"),
                            QStringLiteral("Floating Points"), QStringLiteral("Moderat"),
                            QStringLiteral("Jon Hopkins"), QStringLiteral("Ricardo Villalobos"),
                            QStringLiteral("WWWWWWWWWWWW"), QStringLiteral("illiilliilli")};
    ArtistChipFlow flow;
    flow.setNames(names);
    flow.show();  // a shown widget lays its chips out on each resize
    // The flow wraps, so its height depends on the width and is asked for that same width.
    flow.resize(600, flow.heightForWidth(600));
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(flow.shownName(i), names[i]);
    }
    // At 60 pixels the first name no longer fits in a line of its own, which is the case that may
    // cut it.
    flow.resize(60, flow.heightForWidth(60));
    EXPECT_TRUE(flow.shownName(0).endsWith(QChar(0x2026))) << flow.shownName(0).toStdString();
}

TEST_F(LabelInspectorTest, GenreChipsTwoCasesOneRemovalAndLockedChips)
{
    library.exec("UPDATE labels SET genres = 'House, house, Techno' WHERE id = 'L1'");
    ASSERT_TRUE(settle(store.load()));
    tracks = {track("T1", "Apex", nullptr, "Techno")};
    auto inspector = makeInspector();
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    // Names that differ in case keep separate chips, so there are three. Removing "House" also
    // takes "house" with it, and the draft is left with Techno alone.
    const QList<ui::TagChip*> chips = inspector->genreField()->chips();
    ASSERT_EQ(chips.size(), 3);
    ui::TagChip* techno = chips[2];
    // A track on this label carries the genre, and the chip's tooltip says so.
    EXPECT_EQ(techno->toolTip(), QStringLiteral("Auto-synced from a track on this label"));
    ui::TagChip* house = chips[0];
    ASSERT_TRUE(house->removeButton() != nullptr);
    QTest::mouseClick(house->removeButton(), Qt::LeftButton, {},
                      house->removeButton()->rect().center());
    EXPECT_EQ(inspector->draft().genres, QStringLiteral("Techno"));
}

// Genre suggestions come from every label and the library, worked out when the genre input
// takes the focus (not on each opening), and again after the library changed.
TEST_F(LabelInspectorTest, GenreSuggestionsFollowTheLibraryWhenTheInputIsFocused)
{
    tracks = {track("T1", "Apex", nullptr, "Techno"), track("T2", "Basin", nullptr, "Tech House")};
    auto inspector = makeInspector();
    inspector->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inspector.get()));
    inspector->setLabelId(LabelId{QStringLiteral("L2")});
    ui::GenreTokenField* field = inspector->genreField();
    // Sets the focus before typing, because the suggestions are worked out on focus. The result is
    // the list as it stands after the last key.
    const auto typed = [&](const char* text) {
        field->inputEdit()->clear();
        field->inputEdit()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(field->inputEdit(), QString::fromUtf8(text));
        return field->suggestionList()->items();
    };
    // Tech House comes from a track on Basin and Techno from one on Apex, so the suggestions are
    // not limited to the shown label.
    EXPECT_EQ(typed("tech"), (QStringList{QStringLiteral("Tech House"), QStringLiteral("Techno")}));

    // A new genre in the library reaches the next focus.
    inspector->setFocus(Qt::OtherFocusReason);
    // The focus has just left the input, so the next typed() brings it back and the suggestions
    // are worked out again with the new track.
    tracks.push_back(track("T3", "Apex", nullptr, "Techstep"));
    inspector->libraryChanged();
    EXPECT_TRUE(typed("techs").contains(QStringLiteral("Techstep")));
}

// A theme chosen while the inspector is open: the same parts take the new colours, and the
// user's place stays as it was: the scroll position, the focused field, the edits in the draft
// and the genre typed but not yet added.
TEST_F(LabelInspectorTest, FollowsASchemeChosenAfterItWasMadeInPlace)
{
    const ui::theme::Scheme& before = ui::theme::nocturne();
    const ui::theme::Scheme& after = ui::theme::pulse();
    // If the two schemes shared these colours, the checks at the end could not tell a repaint from
    // none.
    ASSERT_NE(before.textPrimary, after.textPrimary);
    ASSERT_NE(before.bgSurface2, after.bgSurface2);
    ASSERT_NE(before.bgCanvas, after.bgCanvas);
    auto inspector = makeInspector();
    inspector->resize(360, 420);
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    ASSERT_TRUE(ui::test::showActive(inspector.get()));
    QTest::keyClicks(inspector->tempoLowEdit(), QStringLiteral("118"));
    inspector->notesEdit()->setPlainText(QStringLiteral("call back"));
    // A QPointer turns null when its widget is destroyed, so these pointers show below whether the
    // parts were kept or replaced.
    const QPointer<QLineEdit> genreInput = inspector->genreField()->inputEdit();
    genreInput->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return genreInput->hasFocus(); }));
    QTest::keyClicks(genreInput, QStringLiteral("Deep Ho"));
    const QPointer<QScrollBar> bar = test::enclosingScrollBar(inspector->notesEdit());
    ASSERT_NE(bar, nullptr);
    QTest::qWait(50);  // the panel lays itself out over a few turns
    ASSERT_GT(bar->maximum(), 100);
    // Near the end but not on it, so that a jump to the top and a jump to the bottom both change
    // the value.
    bar->setValue(bar->maximum() - 40);
    const int scrolled = bar->value();
    const QPointer<QLineEdit> tempoLow = inspector->tempoLowEdit();
    const QPointer<QPlainTextEdit> notes = inspector->notesEdit();

    // The palette and the scheme are two separate settings of the application and are changed
    // together.
    QApplication::setPalette(ui::paletteFor(after));
    ui::setApplicationScheme(after);
    QApplication::processEvents();

    ASSERT_TRUE(tempoLow && notes && genreInput && bar) << "the parts were made again";
    EXPECT_EQ(bar->value(), scrolled) << "the inspector jumped back";
    EXPECT_EQ(QApplication::focusWidget(), genreInput) << "the focus left the genre input";
    EXPECT_EQ(genreInput->text(), QStringLiteral("Deep Ho"));
    EXPECT_EQ(tempoLow->text(), QStringLiteral("118"));
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("call back"));
    EXPECT_EQ(inspector->draft().tempoLow, std::optional<qint64>(118));
    EXPECT_EQ(inspector->nameLabel()->text(), QStringLiteral("Apex"));

    EXPECT_EQ(inspector->palette().color(QPalette::Window), after.bgCanvas);
    EXPECT_EQ(inspector->nameLabel()->palette().color(QPalette::WindowText), after.textPrimary);
    EXPECT_TRUE(notes->styleSheet().contains(after.bgSurface2.name()));
    const QImage box = tempoLow->grab().toImage();
    EXPECT_EQ(box.pixelColor(box.width() / 2, 3), after.bgSurface2) << "the tempo box's fill";
    saveShot(inspector.get(), "label-inspector-after-scheme-change.png");
    // Both settings belong to the application and would otherwise carry over to later tests in the
    // same process.
    QApplication::setPalette(ui::paletteFor(before));
    ui::setApplicationScheme(before);
}

// A genre typed into "Add genre…" and not yet added belongs to the label it was typed for: a
// scheme switch keeps it, and everything that puts another record in the draft empties it
// (another label, Discard, a Save and its reload, a delete), so Return never adds it to the
// wrong label. A change of the shown label made elsewhere keeps it, as it keeps other edits.
TEST_F(LabelInspectorTest, TypedGenreTextStaysWithItsLabel)
{
    const LabelId apex{QStringLiteral("L1")};
    const LabelId basin{QStringLiteral("L2")};
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    std::unique_ptr<LabelInspectorView> owned = makeInspector();
    LabelInspectorView* inspector = owned.release();
    layout->addWidget(inspector);
    // Set after the inspector exists, so that closing hides it as a real host would. The host
    // widget owns it from here on.
    hostCloses = [inspector] { inspector->hide(); };
    host.resize(360, 900);
    inspector->setLabelId(apex);
    ASSERT_TRUE(ui::test::showActive(&host));
    const QPointer<QLineEdit> input = inspector->genreField()->inputEdit();
    const QString typed = QStringLiteral("Deep Hou");
    // Puts the text back before a step that should empty it. The steps build on each other: the
    // first two run on Apex, the third moves to Basin, and Discard, Save and the delete then work
    // on Basin, so their order matters.
    const auto type = [&] {
        input->clear();
        input->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(input, typed);
        ASSERT_EQ(input->text(), typed);
    };
    // The steps below end on nocturne again, so no other scheme is left for later tests.
    const auto setScheme = [](const ui::theme::Scheme& scheme) {
        QApplication::setPalette(ui::paletteFor(scheme));
        ui::setApplicationScheme(scheme);
        QApplication::processEvents();
    };

    {
        SCOPED_TRACE("a scheme switch keeps the text");
        type();
        setScheme(ui::theme::pulse());
        setScheme(ui::theme::nocturne());
        ASSERT_TRUE(input);
        EXPECT_EQ(input->text(), typed);
    }
    {
        SCOPED_TRACE("a change of the label made elsewhere keeps it");
        ASSERT_TRUE(settle(store.setRating(apex, 4)));
        ASSERT_EQ(inspector->draft().rating, 4);
        EXPECT_EQ(input->text(), typed);
    }
    {
        SCOPED_TRACE("another label empties it, and Return adds nothing there");
        inspector->setLabelId(basin);
        EXPECT_TRUE(input->text().isEmpty()) << input->text().toStdString();
        input->setFocus(Qt::OtherFocusReason);
        // Had the text stayed in the input, Return would add it to Basin here.
        QTest::keyClick(input, Qt::Key_Return);
        EXPECT_EQ(inspector->draft().genres, std::nullopt);
        EXPECT_TRUE(inspector->genreField()->chips().isEmpty());
    }
    {
        SCOPED_TRACE("Discard empties it");
        type();
        QTest::mouseClick(inspector->discardButton(), Qt::LeftButton);
        EXPECT_TRUE(input->text().isEmpty()) << input->text().toStdString();
    }
    {
        SCOPED_TRACE("Save and the reload of the saved label empty it; nothing typed is stored");
        type();
        QTest::mouseClick(inspector->saveButton(), Qt::LeftButton);
        // L2 was inserted with equal created and updated times, so a stored timestamp that differs
        // from createdAt means that the save has come back to the inspector.
        ASSERT_TRUE(waitFor([&] { return inspector->storedLabel().updatedAt != stored("L2").createdAt; }));
        EXPECT_TRUE(input->text().isEmpty()) << input->text().toStdString();
        EXPECT_EQ(stored("L2").genres, std::nullopt);
    }
    {
        SCOPED_TRACE("a delete empties it");
        type();
        inspector->confirmDelete();
        QMessageBox* box = nullptr;
        ASSERT_TRUE(waitFor([&] { return (box = inspector->findChild<QMessageBox*>()) != nullptr; }));
        QAbstractButton* confirm = ui::test::buttonTitled(box, QStringLiteral("Delete"));
        ASSERT_NE(confirm, nullptr);
        confirm->click();
        // The host hides the inspector on this close but does not delete it, so the input can
        // still be read and has to be empty.
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(inspector->isVisible());
        EXPECT_TRUE(input->text().isEmpty()) << input->text().toStdString();
        ASSERT_TRUE(waitFor([&] { return store.labels().size() == 1; }));
    }
}

// The headline wraps onto at most two lines; a name that goes on ends the second line with an
// ellipsis, a name without blanks breaks inside the word instead of being cut mid-glyph.
TEST_F(LabelInspectorTest, TheHeadlineTakesAtMostTwoLines)
{
    struct Case {
        const char* id;
        QString name;
        int lines;
        bool ellipsis;
    };
    const Case cases[] = {
        {"L1", QStringLiteral("Apex"), 1, false},
        {"L3", QStringLiteral("Midnight Frequencies Recordings and Sound Collective of the Northern "
                              "Warehouse District Underground Records"), 2, true},
        {"L4", QString(200, u'W'), 2, true},
    };
    // The names are pasted into the SQL as they are, so they must not contain a single quote.
    library.exec(QStringLiteral(
                     "INSERT INTO labels (id, name, rating, submission_status, created_at, updated_at) "
                     "VALUES ('L3', '%1', 0, 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z'), "
                     "('L4', '%2', 0, 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')")
                     .arg(cases[1].name, cases[2].name)
                     .toStdString());
    ASSERT_TRUE(settle(store.load()));
    auto inspector = makeInspector();
    inspector->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inspector.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        inspector->setLabelId(LabelId{QString::fromLatin1(c.id)});
        LineLimitedLabel* headline = inspector->nameLabel();
        // The wait that follows may run out without failing by itself; the expectations after it
        // judge the layout, so its result is not used.
        const int spacing = QFontMetrics(headline->font()).lineSpacing();
        // The header lays itself out again over a few turns.
        waitFor([&] { return headline->height() >= c.lines * spacing; }, 2000);
        EXPECT_EQ(headline->text(), c.name);
        const QStringList lines = headline->shownLines();
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.last().endsWith(u'…'), c.ellipsis);
        const QFontMetrics metrics(headline->font());
        for (const QString& line : lines) {
            // Holds for the line with the ellipsis too, so no letter is cut at the edge.
            EXPECT_LE(metrics.horizontalAdvance(line), headline->contentsRect().width());
        }
        EXPECT_GE(headline->height(), c.lines * metrics.lineSpacing()) << "room for its lines";
        // A long name must not ask the layout for more than two lines, or the header would push
        // the rest of the panel down.
        EXPECT_LE(headline->heightForWidth(headline->width()), 2 * metrics.lineSpacing());
        if (c.lines == 2) {
            EXPECT_TRUE(c.name.startsWith(lines.first())) << "the name reads from its start";
        }
        if (std::string_view(c.id) == "L3") {
            saveShot(inspector.get(), "label-inspector-long-name.png");
        }
    }
}

// The tempo fields sit in the text box: 70 of text area plus the side insets, on bgSurface2.
TEST_F(LabelInspectorTest, TempoFieldsHaveTheTextBoxLook)
{
    auto inspector = makeInspector();
    inspector->setLabelId(LabelId{QStringLiteral("L1")});
    inspector->show();
    QApplication::processEvents();
    for (QLineEdit* edit : {inspector->tempoLowEdit(), inspector->tempoHighEdit()}) {
        // 94 less the text area of 70 leaves 24 for the two sides together.
        EXPECT_EQ(edit->width(), 94);
        // The colour is read from the drawn widget, since what counts is the fill that shows, not
        // the one that was set.
        const QImage image = edit->grab().toImage();
        EXPECT_EQ(image.pixelColor(image.width() / 2, 3), ui::theme::nocturne().bgSurface2);
    }
    saveShot(inspector.get(), "label-inspector-tempo-box.png");
}

}  // namespace
}  // namespace quelto::labels
