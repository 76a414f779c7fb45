/*
 * Checks the pane that edits the artist profile and starts the library scan. Text put into a field
 * passes through the profile store into the preferences, and tests read it back from either place.
 * The scan link returns a future that the fixture finishes by hand, which lets a test look at the
 * pane while the scan is still running. The end of a scan posts one library reset, even if the
 * pane has been deleted by then, while a cancelled confirmation starts no scan and posts nothing.
 */
#include <QFutureInterface>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>

#include "settings/artist_profile.h"
#include "settings/keys.h"
#include "settings/views/artist_pane.h"
#include "settings_test_support.h"
#include "support/process_locale.h"

namespace quelto::settings::views {
namespace {

using namespace Qt::StringLiterals;

class ArtistPaneTest : public test::SettingsPaneTest {
protected:
    // Built over the base fixture's preferences and handed to the pane as a plain pointer, so it
    // has to outlive each pane.
    ArtistProfileStore store{prefs};
    // Belongs to the latest scan and is null before the first one, so finishScan may only follow a
    // started scan.
    std::shared_ptr<QPromise<std::optional<int>>> promise;
    int resets = 0;
    int scans = 0;

    ArtistPaneLinks links()
    {
        ArtistPaneLinks l;
        l.store = &store;
        l.scan = [this](ArtistProfile) {
            ++scans;
            // A finished promise cannot be used again, so each scan gets a new one. The fixture
            // keeps it, because destroying an unfinished QPromise cancels its future.
            promise = std::make_shared<QPromise<std::optional<int>>>();
            promise->start();
            return promise->future();
        };
        l.postResetLibrary = [this] { ++resets; };
        return l;
    }

    // Adds the result before finishing, since a finished promise accepts no more results. A failed
    // scan also delivers a result, namely an empty optional. The wait and the event pass then let
    // queued continuations run before the test looks at the pane.
    void finishScan(std::optional<int> flagged)
    {
        promise->addResult(flagged);
        promise->finish();
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }
};

TEST_F(ArtistPaneTest, NamesCommitOnEveryKeystrokeAndEnableTheScan)
{
    ArtistPane pane(links());
    EXPECT_FALSE(pane.scanButton()->isEnabled());
    EXPECT_EQ(pane.scanButton()->text(), QStringLiteral("Scan Library for My Tracks"));
    // setText emits textChanged but neither textEdited nor editingFinished, so the commit cannot
    // depend on Return or on leaving the field.
    pane.namesField()->setText(QStringLiteral(" Alice ,, bob, ALICE ,Bob "));
    // The input splits into "Alice", an empty part, "bob", "ALICE" and "Bob". Blanks around names
    // are trimmed, empty parts are dropped, and a name that differs only in case counts as a
    // repeat whose first spelling stays.
    EXPECT_EQ(store.profile().artistNames, (QStringList{u"Alice"_s, u"bob"_s}));
    // The cleaned list is not written back into the field, which would change the text under the
    // user's cursor.
    EXPECT_EQ(pane.namesField()->text(), QStringLiteral(" Alice ,, bob, ALICE ,Bob "));
    EXPECT_TRUE(pane.scanButton()->isEnabled());
    EXPECT_EQ(storedArtistProfile(prefs)->artistNames, (QStringList{u"Alice"_s, u"bob"_s}));
    // Separators alone give no name, so the button is disabled again.
    pane.namesField()->setText(QStringLiteral(" , ,"));
    EXPECT_FALSE(pane.scanButton()->isEnabled());
}

TEST_F(ArtistPaneTest, FieldsCommitTheirProfileValues)
{
    ArtistPane pane(links());
    pane.genreField()->setText(QStringLiteral("Progressive House"));
    pane.tagsField()->setText(QStringLiteral("dark, dark , Hypnotic"));
    pane.bpmMinField()->setText(QStringLiteral("120"));
    pane.bpmMaxField()->setText(QStringLiteral("130"));
    pane.lufsField()->setText(QStringLiteral("\u221214"));  // no number: unchanged
    pane.lufsField()->setText(QStringLiteral("-8"));
    // Read from the preferences and not from the store, which proves that the values were
    // persisted.
    const ArtistProfile saved = *storedArtistProfile(prefs);
    EXPECT_EQ(saved.primaryGenre, QStringLiteral("Progressive House"));
    // Style tags are trimmed but, unlike artist names, keep their repeats.
    EXPECT_EQ(saved.styleTags, (QStringList{u"dark"_s, u"dark"_s, u"Hypnotic"_s}));
    EXPECT_EQ(saved.typicalBpmMin, 120.0);
    EXPECT_EQ(saved.typicalBpmMax, 130.0);
    EXPECT_EQ(saved.masterLufsTarget, -8.0);
}

// The pane writes its numbers with a point whatever the C library's locale: a German desktop
// once showed "128,5", read that back as no number and erased the stored tempo.
class ArtistPaneLocaleTest : public ArtistPaneTest, public testing::WithParamInterface<const char*> {};

TEST_P(ArtistPaneLocaleTest, LoadingShowsRoundedNumbersAndCommitsThem)
{
    // Held to the end of the test, so the pane is both built and read under this locale.
    const testing_support::ProcessLocale locale(GetParam());
    if (!locale.active()) {
        GTEST_SKIP() << "locale " << GetParam() << " is not installed";
    }
    ArtistProfile profile;
    profile.artistNames = {QStringLiteral("DJ Foo")};
    profile.typicalBpmMin = 128.46;
    profile.masterLufsTarget = -14.0;
    // Set before the pane is built, because the fields take their values from the store only then.
    store.setProfile(profile);
    ArtistPane pane(links());
    EXPECT_EQ(pane.bpmMinField()->text(), QStringLiteral("128.5"));
    EXPECT_EQ(pane.lufsField()->text(), QStringLiteral("-14"));
    // Building the pane is enough to commit the rounded value: 128.46 is shown as "128.5", and the
    // store and the preferences then hold 128.5.
    EXPECT_EQ(store.profile().typicalBpmMin, 128.5);
    EXPECT_EQ(storedArtistProfile(prefs)->typicalBpmMin, 128.5);
    // The fields are never refilled from the store.
    ArtistProfile other = store.profile();
    other.primaryGenre = QStringLiteral("Techno");
    store.setProfile(other);
    EXPECT_TRUE(pane.genreField()->text().isEmpty());
}

// googletest allows only letters, digits and underscores in these names, so the index picks the
// name instead of the locale string.
INSTANTIATE_TEST_SUITE_P(Locales, ArtistPaneLocaleTest,
                         testing::Values("C", testing_support::kCommaLocale),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return param.index == 0 ? std::string("C") : std::string("Comma");
                         });

TEST_F(ArtistPaneTest, ScanShowsItsCountAndPostsOneReset)
{
    struct Case {
        std::optional<int> flagged;
        const char* line;
    };
    for (const Case& c : {Case{1, "1 track flagged as your own work."},
                          Case{12, "12 tracks flagged as your own work."},
                          Case{0, "No matching tracks found."},
                          Case{std::nullopt, "The scan failed. No track was changed."}}) {
        // The fixture lives through all four cases, so the count starts again for each. The pane
        // is built anew as well.
        resets = 0;
        ArtistPane pane(links());
        pane.namesField()->setText(QStringLiteral("DJ Foo"));
        pane.scanButton()->click();
        ASSERT_TRUE(pane.pendingConfirmation());
        EXPECT_EQ(pane.pendingConfirmation()->text(), QStringLiteral("Flag matching tracks as your own work?"));
        test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Apply"));
        // The promise is still unfinished here, so the pane stays in its scanning state until
        // finishScan.
        EXPECT_TRUE(pane.isApplying());
        EXPECT_EQ(pane.scanButton()->text(), QStringLiteral("Scanning…"));
        EXPECT_FALSE(pane.scanButton()->isEnabled());
        finishScan(c.flagged);
        EXPECT_EQ(pane.resultLine()->text(), QString::fromUtf8(c.line));
        // The reset is posted for every outcome in the table, including no match and a failed
        // scan.
        EXPECT_EQ(resets, 1);
        EXPECT_TRUE(pane.scanButton()->isEnabled());
    }
}

// The scan asks with the confirmation the application uses elsewhere: the whole title, the
// message at a paragraph's width rather than a column of a few words, Apply as the default
// (it only flags tracks) and Cancel on Escape.
TEST_F(ArtistPaneTest, TheScanAsksWithTheSharedConfirmation)
{
    ArtistPane pane(links());
    pane.resize(680, 520);
    pane.show();
    pane.namesField()->setText(QStringLiteral("DJ Foo"));
    pane.scanButton()->click();
    QMessageBox* box = pane.pendingConfirmation();
    ASSERT_TRUE(box);
    // The size checks below need a box that has been laid out on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    const QString title = QStringLiteral("Flag matching tracks as your own work?");
    EXPECT_EQ(box->windowTitle(), title);
    EXPECT_EQ(box->text(), title);
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    // This is the object name Qt itself gives to the label holding the informative text.
    auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_TRUE(message);
    EXPECT_GE(message->width(), 300) << "not a narrow column";
    // At most four lines of text at the label's own font.
    EXPECT_LE(message->height(), 4 * message->fontMetrics().height());
    ASSERT_TRUE(box->defaultButton());
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Apply"));
    ASSERT_TRUE(box->escapeButton());
    EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("Cancel"));
    // Saves a picture of the box only when the variable names a directory; an ordinary run skips
    // this.
    if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
        EXPECT_TRUE(box->grab().save(shots + QStringLiteral("/artist_scan_confirmation.png")));
    }
    test::pressBoxButton(box, QStringLiteral("Cancel"));
}

TEST_F(ArtistPaneTest, ScanEndsAndPostsEvenWhenThePaneHasGone)
{
    // Allocated by hand so that it can be deleted while the scan is under way.
    auto* pane = new ArtistPane(links());
    pane->namesField()->setText(QStringLiteral("DJ Foo"));
    // Starts the scan directly, without going through the confirmation.
    pane->startApply();
    delete pane;
    // The fixture still owns the promise, so the scan can end after the pane. The reset must
    // therefore not depend on the pane being alive.
    finishScan(3);
    EXPECT_EQ(resets, 1);
}

TEST_F(ArtistPaneTest, CancelChangesNothingAndPostsNothing)
{
    ArtistPane pane(links());
    pane.namesField()->setText(QStringLiteral("DJ Foo"));
    pane.scanButton()->click();
    test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Cancel"));
    QCoreApplication::processEvents();
    EXPECT_EQ(scans, 0);
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(pane.resultLine()->isHidden());
}

}  // namespace
}  // namespace quelto::settings::views
