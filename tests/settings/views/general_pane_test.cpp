/*
 * Checks a GeneralPane in both directions: what it displays for given preferences and folders, and
 * what it writes or calls when its controls are used. The fixture's links() connects the
 * watched-folders section to plain members, so a test feeds folders and finding in and reads
 * rescans and removed back. The preference tests work on prefs directly, and the pane follows
 * those changes without further calls. A change to finding is different: it becomes visible after
 * section->refresh(). Removing a folder takes two steps, the row's button and then the
 * confirmation box.
 */
#include <QComboBox>
#include <QLabel>

#include "settings/keys.h"
#include "settings/views/general_pane.h"
#include "settings_test_support.h"

namespace quelto::settings::views {
namespace {

using namespace Qt::StringLiterals;

class GeneralPaneTest : public test::SettingsPaneTest {
protected:
    // The links read folders and finding through this at the moment they are called, so a test can
    // change them after the pane is built.
    std::vector<WatchedFolderRow> folders;
    bool finding = false;
    QStringList removed;
    int rescans = 0;

    WatchedFoldersLinks links()
    {
        WatchedFoldersLinks l;
        l.folders = [this] { return folders; };
        l.isFindingNewFiles = [this] { return finding; };
        l.rescan = [this] { ++rescans; };
        l.remove = [this](const QString& id) { removed.append(id); };
        return l;
    }

    static int separatorsIn(QWidget* list)
    {
        // Separators nested deeper, inside a row for example, are left out of the count.
        return static_cast<int>(list->findChildren<RowSeparator*>(Qt::FindDirectChildrenOnly).size());
    }
    static QStringList texts(QWidget* root, const QString& name)
    {
        QStringList out;
        for (QLabel* label : root->findChildren<QLabel*>(name)) {
            // Hidden labels are skipped, so a text that exists but is not displayed does not
            // count. Visibility is judged relative to root, which lets this work on a pane that
            // was never shown.
            if (label->isVisibleTo(root)) {
                out.append(label->text());
            }
        }
        return out;
    }
};

TEST_F(GeneralPaneTest, FirstLaunchShowsDefaultsAndWritesNoKey)
{
    {
        GeneralPane pane(prefs, links());
        pane.show();
        EXPECT_FALSE(pane.sortSwitch()->isChecked());  // absent means off
        EXPECT_FALSE(pane.filterSwitch()->isChecked());
        EXPECT_TRUE(pane.mixTypeSwitch()->isChecked());
        EXPECT_EQ(pane.minimumDurationPicker()->currentText(), QStringLiteral("60 seconds"));
        QStringList rows;
        for (int i = 0; i < pane.minimumDurationPicker()->count(); ++i) {
            rows.append(pane.minimumDurationPicker()->itemText(i));
        }
        // The order matters as well as the texts: the other tests pick rows by index, with 0 for
        // 60 seconds, 1 for 30 and 2 for Off.
        EXPECT_EQ(rows, (QStringList{u"60 seconds"_s, u"30 seconds"_s, u"Off"_s}));
    }
    // Checked after the pane is destroyed, so a default written while building, showing or closing
    // it would be caught.
    EXPECT_TRUE(prefs.keys().isEmpty());
}

TEST_F(GeneralPaneTest, UserChangesWriteTheirKeys)
{
    GeneralPane pane(prefs, links());
    pane.sortSwitch()->click();
    EXPECT_EQ(prefs.boolValue(kPersistSortOrder.toString()), true);
    pane.mixTypeSwitch()->click();
    EXPECT_EQ(prefs.boolValue(kAutoExtractMixType.toString()), false);
    struct Pick {
        int index;
        const char* raw;
    };
    // Starts at 2 because a new pane already stands on row 0, so each pick is a real change.
    // Ending on 0 shows that choosing the default stores "60" explicitly instead of leaving the
    // key out.
    for (const Pick& pick : {Pick{2, "off"}, Pick{1, "30"}, Pick{0, "60"}}) {
        pane.minimumDurationPicker()->setCurrentIndex(pick.index);
        // setCurrentIndex() does not emit activated, which QComboBox keeps for choices made by the
        // user, so the test emits it to play that part.
        Q_EMIT pane.minimumDurationPicker()->activated(pick.index);
        EXPECT_EQ(prefs.stringValue(kImportMinimumDuration.toString()), QString::fromLatin1(pick.raw));
    }
}

TEST_F(GeneralPaneTest, FollowsKeysChangedElsewhereWithoutWriting)
{
    // 45 is not among the offered values 60, 30 and off. The picker must then show no selection
    // rather than the nearest row or the default.
    prefs.setValue(kImportMinimumDuration.toString(), QStringLiteral("45"));
    GeneralPane pane(prefs, links());
    EXPECT_EQ(pane.minimumDurationPicker()->currentIndex(), -1);  // no row marked
    prefs.setValue(kImportMinimumDuration.toString(), QStringLiteral("30"));
    EXPECT_EQ(pane.minimumDurationPicker()->currentText(), QStringLiteral("30 seconds"));
    prefs.remove(kImportMinimumDuration.toString());  // a library reset
    EXPECT_EQ(pane.minimumDurationPicker()->currentText(), QStringLiteral("60 seconds"));
    prefs.setValue(kPersistFilterState.toString(), true);
    EXPECT_TRUE(pane.filterSwitch()->isChecked());
    // The picker displays 60 seconds again after the removal, but that is only the default on
    // display; writing it back would recreate the key.
    EXPECT_FALSE(prefs.contains(kImportMinimumDuration.toString()));
}

TEST_F(GeneralPaneTest, NoFoldersYet)
{
    GeneralPane pane(prefs, links());
    WatchedFoldersSection* section = pane.foldersSection();
    EXPECT_EQ(texts(section, QStringLiteral("noFolders")), QStringList{u"No folders yet."_s});
    EXPECT_TRUE(section->addButton()->isEnabled());
    // With nothing to scan, finding is disabled while adding stays possible.
    EXPECT_FALSE(section->findButton()->isEnabled());
    EXPECT_EQ(separatorsIn(section->listWidget()), 0);
}

TEST_F(GeneralPaneTest, FolderRowsWithSeparatorsOnlyBetweenThem)
{
    // The first path ends in a slash, yet its name must come out as "Loops" and not empty. The
    // last field differs between the rows: false is the one that brings the warning.
    folders = {{u"1"_s, u"/media/disk/Samples/Loops/"_s, u"Today 09:05"_s, true},
               {u"2"_s, u"/home/me/Music"_s, u"3 Mar 2025 18:40"_s, false}};
    GeneralPane pane(prefs, links());
    WatchedFoldersSection* section = pane.foldersSection();
    EXPECT_EQ(texts(section, QStringLiteral("folderName")), (QStringList{u"Loops"_s, u"Music"_s}));
    EXPECT_EQ(texts(section, QStringLiteral("folderLastScan")),
              (QStringList{u"Today 09:05"_s, u"3 Mar 2025 18:40"_s}));
    // Two rows give one separator, none above the first or below the last.
    EXPECT_EQ(separatorsIn(section->listWidget()), 1);
    const QList<QLabel*> warnings = section->findChildren<QLabel*>(QStringLiteral("folderWarning"));
    // An ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings.front()->toolTip(),
              QStringLiteral("This folder can't be scanned. Check that the drive or folder exists."));
    EXPECT_TRUE(section->findButton()->isEnabled());
    EXPECT_EQ(watchedFolderName(QStringLiteral("/a/Loops/")), QStringLiteral("Loops"));
}

TEST_F(GeneralPaneTest, FindingNewFilesDisablesBoth)
{
    folders = {{u"1"_s, u"/music/Loops"_s, u"Not scanned yet"_s, true}};
    GeneralPane pane(prefs, links());
    WatchedFoldersSection* section = pane.foldersSection();
    section->findButton()->click();
    // The rescan link only counts, so finding is still false here and the test has to set it
    // itself.
    EXPECT_EQ(rescans, 1);
    finding = true;
    section->refresh();
    EXPECT_EQ(section->findButton()->text(), QStringLiteral("Finding New Files…"));
    EXPECT_FALSE(section->findButton()->isEnabled());
    EXPECT_FALSE(section->addButton()->isEnabled());
    finding = false;
    section->refresh();
    EXPECT_EQ(section->findButton()->text(), QStringLiteral("Find New Files Now"));
    EXPECT_TRUE(section->addButton()->isEnabled());
}

TEST_F(GeneralPaneTest, StopWatchingAsksFirstAndCancelKeepsTheFolder)
{
    folders = {{u"7"_s, u"/music/Loops"_s, u"Not scanned yet"_s, true}};
    GeneralPane pane(prefs, links());
    WatchedFoldersSection* section = pane.foldersSection();
    const auto pressRemove = [section] {
        // Takes the first button with this text, which is enough as the test has a single folder.
        // FAIL() leaves the lambda, not the test.
        for (PlainButton* button : section->findChildren<PlainButton*>()) {
            if (button->text() == QStringLiteral("Remove")) {
                button->click();
                return;
            }
        }
        FAIL() << "no Remove";
    };
    pressRemove();
    ASSERT_TRUE(section->pendingConfirmation());
    EXPECT_EQ(section->pendingConfirmation()->text(), QStringLiteral("Stop watching \"Loops\"?"));
    test::pressBoxButton(section->pendingConfirmation(), QStringLiteral("Cancel"));
    // No event loop is running to carry out deferred deletions, so they are delivered here, before
    // the second press asks for a new box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(removed.isEmpty());
    pressRemove();
    test::pressBoxButton(section->pendingConfirmation(), QStringLiteral("Stop Watching"));
    // The link receives the folder's id, "7", not its name or path, and exactly once: the
    // cancelled attempt added nothing.
    EXPECT_EQ(removed, QStringList{u"7"_s});
}

}  // namespace
}  // namespace quelto::settings::views
