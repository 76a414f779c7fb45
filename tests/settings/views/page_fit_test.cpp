// The pages of the Settings window keep to its fixed 680 × 520: long names are cut to one line,
// no page is wider than the window, footers wrap with their line spacing and pages end where
// their content ends.
#include <algorithm>

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QtConcurrent>

#include <memory>

#include "settings/keys.h"
#include "settings/views/audio_pane.h"
#include "settings/views/data_pane.h"
#include "settings/views/general_pane.h"
#include "settings/views/settings_view.h"
#include "settings/views/tags_pane.h"
#include "settings/views/watched_folders_section.h"
#include "settings_test_support.h"
#include "ui/theme.h"
#include "ui/ui_test_support.h"

namespace quelto::settings::views {
namespace {

using namespace Qt::StringLiterals;

// A name of exactly `length` characters made of words, as a real long name is.
QString longName(int length)
{
    QString name;
    while (name.size() < length) {
        name += u"Extended Studio Sessions "_s;
    }
    // The phrase is 25 characters with its final space, so for 100 four copies fit exactly and the
    // cut ends on a space. trimmed() leaves 99 and one 'x' brings it back to 100. Without the
    // padding the name would be one short, and a trailing space could get lost in comparisons.
    return name.left(length).trimmed().leftJustified(length, u'x');
}

class PageFitTest : public test::SettingsPaneTest {
protected:
    // Kept in the fixture so that the page returned by showPane() outlives that call. The next
    // showPane() replaces the view, and pointers into the old page must not be used after that.
    std::unique_ptr<SettingsView> view;

    // The Settings window on pane `paneId`, built by `make`, shown at its fixed size.
    SettingsPage* showPane(int paneId, std::function<QWidget*()> make)
    {
        // Stored before the view is built, because the view takes its first pane from this key.
        // The factory ignores the id it is given, so the key and make have to agree.
        prefs.setValue(kSelectedTab.toString(), paneId);
        view = std::make_unique<SettingsView>(prefs, [make](int) { return make(); });
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_EQ(view->size(), QSize(680, 520));
        // Gives null when the pane is not a SettingsPage, so callers check the result before using
        // it.
        return qobject_cast<SettingsPage*>(view->currentPane());
    }

    // The page's content is no wider than what the window shows of it.
    static void expectNoWiderThanItsWindow(SettingsPage* page)
    {
        // The minimum is tested beside the actual width to catch content that needs more room than
        // it currently has.
        EXPECT_LE(page->widget()->minimumSizeHint().width(), page->viewport()->width());
        EXPECT_LE(page->widget()->width(), page->viewport()->width());
    }

    // A widget that shows lies wholly inside the page's visible width.
    static void expectInsideSideways(SettingsPage* page, QWidget* widget)
    {
        if (!widget->isVisible()) {
            return;
        }
        // Viewport coordinates make x = 0 the left edge of what the user sees. Only the horizontal
        // position counts, as a page may scroll up and down.
        const QPoint topLeft = widget->mapTo(page->viewport(), QPoint(0, 0));
        EXPECT_GE(topLeft.x(), 0) << widget->metaObject()->className();
        EXPECT_LE(topLeft.x() + widget->width(), page->viewport()->width())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }

    // The same test as a condition to wait for: a page lays itself out again in later turns.
    static bool everyControlInside(SettingsPage* page)
    {
        // Answers with a bool instead of an EXPECT, since a poll that is false while the layout is
        // still moving must not be recorded as a failure.
        const auto inside = [page](QWidget* widget) {
            if (!widget->isVisible()) {
                return true;
            }
            const int left = widget->mapTo(page->viewport(), QPoint(0, 0)).x();
            return left >= 0 && left + widget->width() <= page->viewport()->width();
        };
        const auto buttons = page->findChildren<QAbstractButton*>();
        const auto pickers = page->findChildren<QComboBox*>();
        return std::all_of(buttons.begin(), buttons.end(), inside) &&
               std::all_of(pickers.begin(), pickers.end(), inside);
    }

    static void expectEveryControlInside(SettingsPage* page)
    {
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            expectInsideSideways(page, button);
        }
        for (QComboBox* picker : page->findChildren<QComboBox*>()) {
            expectInsideSideways(page, picker);
        }
        for (WrappedText* footer : page->findChildren<WrappedText*>()) {
            expectInsideSideways(page, footer);
        }
    }
};

TEST_F(PageFitTest, LongFolderNamesAreCutToOneLineAndRemoveStaysInView)
{
    for (const int length : {100, 200}) {
        SCOPED_TRACE(length);
        const QString name = longName(length);
        ASSERT_EQ(name.size(), length);
        WatchedFoldersLinks links;
        // The long name goes with an unreachable folder, so its row also has to fit the warning
        // mark. The short second row is the yardstick for an uncut, one-line name.
        links.folders = [name] {
            return std::vector<WatchedFolderRow>{{u"1"_s, u"/media/me/Drive/"_s + name, u"Today 09:05"_s, false},
                                                 {u"2"_s, u"/home/me/Music"_s, u"Not scanned yet"_s, true}};
        };
        SettingsPage* page = showPane(0, [&] { return new GeneralPane(prefs, links); });
        ASSERT_NE(page, nullptr);
        expectNoWiderThanItsWindow(page);
        expectEveryControlInside(page);

        int removes = 0;
        for (PlainButton* button : page->findChildren<PlainButton*>()) {
            if (button->text() == u"Remove"_s && button->isVisible()) {
                ++removes;
                EXPECT_GE(button->width(), button->sizeHint().width()) << "Remove is never squeezed";
            }
        }
        EXPECT_EQ(removes, 2);

        const QList<ThemedLabel*> names = page->findChildren<ThemedLabel*>(u"folderName"_s);
        ASSERT_EQ(names.size(), 2);
        // text() keeps the full name while shownText() is what is left after cutting, so both are
        // checked.
        EXPECT_EQ(names[0]->text(), name) << "the whole name is kept";
        EXPECT_TRUE(names[0]->shownText().endsWith(u'…'));
        EXPECT_LT(names[0]->shownText().size(), length);
        // "Music" needs one line, so an equal height means that the long name did not wrap.
        EXPECT_EQ(names[0]->height(), names[1]->height()) << "one line";
        EXPECT_EQ(names[1]->shownText(), u"Music"_s);
        expectInsideSideways(page, names[0]);

        const QList<ThemedLabel*> paths = page->findChildren<ThemedLabel*>(u"folderPath"_s);
        ASSERT_EQ(paths.size(), 2);
        // Unlike the name, the path may be cut anywhere, so the ellipsis is looked for inside the
        // text and not at its end.
        EXPECT_TRUE(paths[0]->shownText().contains(u'…'));
        EXPECT_EQ(ui::test::toolTipOneLine(paths[0]->toolTip()), u"/media/me/Drive/"_s + name);
        expectInsideSideways(page, paths[0]);
        // The warning mark of the unreachable folder stays beside its cut name.
        QWidget* warning = page->findChild<QWidget*>(u"folderWarning"_s);
        ASSERT_NE(warning, nullptr);
        expectInsideSideways(page, warning);

        // The cut texts stop at least 8 pixels short of "Remove".
        PlainButton* remove = nullptr;
        for (PlainButton* button : page->findChildren<PlainButton*>()) {
            // The !remove test keeps the first match, the button of the row that names[0] and
            // paths[0] belong to.
            if (button->text() == u"Remove"_s && button->isVisible() && !remove) {
                remove = button;
            }
        }
        ASSERT_NE(remove, nullptr);
        const int removeLeft = remove->mapTo(page->viewport(), QPoint(0, 0)).x();
        for (ThemedLabel* text : {names[0], paths[0]}) {
            // Mapping the point at the label's full width gives its right edge. With "Remove"
            // starting at x = 500, for example, that edge may be at 492 at most.
            const int right = text->mapTo(page->viewport(), QPoint(text->width(), 0)).x();
            EXPECT_GE(removeLeft - right, 8) << text->objectName().toStdString();
        }

        // Its confirmation names the folder whole when it fits, else cut in the middle, with
        // the closing quote and the question mark in view.
        remove->click();
        auto* section = page->findChild<WatchedFoldersSection*>();
        ASSERT_NE(section, nullptr);
        QMessageBox* confirmation = section->pendingConfirmation();
        ASSERT_NE(confirmation, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(confirmation));
        EXPECT_TRUE(confirmation->text().startsWith(u"Stop watching \""_s));
        EXPECT_TRUE(confirmation->text().endsWith(u"\"?"_s));
        // QMessageBox offers no accessor for its text label, so it is found by the object name Qt
        // gives it.
        auto* title = confirmation->findChild<QLabel*>(u"qt_msgbox_label"_s);
        ASSERT_NE(title, nullptr);
        // Measures the text in the label's own font and width. The height of 10000 is practically
        // no limit, so the result is the height the text really needs. A single word too long to
        // wrap makes the rectangle wider than the label, which the first check below catches.
        const QRect needed =
            QFontMetrics(title->font())
                .boundingRect(QRect(0, 0, title->width(), 10000),
                              title->wordWrap() ? Qt::TextWordWrap : 0, confirmation->text());
        EXPECT_LE(needed.width(), title->width()) << "no word runs past the edge";
        EXPECT_LE(needed.height(), title->height());
        EXPECT_LE(title->mapTo(confirmation, QPoint(title->width(), 0)).x(), confirmation->width());
        // Pictures are saved only when the variable names a folder, one for each length, such as
        // stop_watching_confirmation_100.png. A failed save fails the test.
        if (const QString folder = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !folder.isEmpty()) {
            EXPECT_TRUE(confirmation->grab().save(
                folder + u"/stop_watching_confirmation_%1.png"_s.arg(length)));
        }
        // Closes the box before the next round replaces the window it belongs to.
        confirmation->reject();
    }
}

TEST_F(PageFitTest, ALongCustomCurveNameIsCutInThePickerAndItsDelete)
{
    for (const int length : {100, 200}) {
        SCOPED_TRACE(length);
        const QString name = longName(length);
        // The part after "custom:" is the id of the curve that fetchCurves returns below, so that
        // curve is the selected one once the list has arrived.
        prefs.setValue(kFrequencyReferenceCurve.toString(), u"custom:c1"_s);
        AudioPaneLinks links;
        links.fetchCurves = [name] {
            return QtFuture::makeReadyFuture(QList<labels::CustomReferenceCurve>{
                {u"c1"_s, name, u"[]"_s, std::nullopt, 5, u"2025-01-01T00:00:00Z"_s}});
        };
        SettingsPage* page = showPane(1, [&] { return new AudioPane(prefs, links); });
        auto* pane = qobject_cast<AudioPane*>(page);
        ASSERT_NE(pane, nullptr);
        // The Delete button appears with the loaded custom curve, so waiting for it shows that the
        // fetched list has reached the pane.
        QTRY_VERIFY(pane->deleteButton()->isVisible());
        // The curves arrive, then the new Delete title and the picker's new items lay the page
        // out again in later turns.
        const auto laidOut = [&] {
            QWidget* picker = pane->curvePicker();
            const int viewport = page->viewport()->width();
            // A width above 0 rules out a button not laid out yet, and the picker's text rules out
            // a layout from before the curves arrived.
            return pane->deleteButton()->width() > 0 && page->widget()->width() <= viewport &&
                   pane->curvePicker()->currentText() == name &&
                   picker->mapTo(page->viewport(), QPoint(0, 0)).x() + picker->width() <= viewport;
        };
        QTRY_VERIFY(laidOut() && everyControlInside(page));
        // Under load a last layout pass may still come: what counts is where it settles.
        QTest::qWait(20);
        QTRY_VERIFY(laidOut() && everyControlInside(page));
        EXPECT_EQ(pane->curvePicker()->currentText(), name);
        expectNoWiderThanItsWindow(page);
        expectEveryControlInside(page);
        EXPECT_EQ(pane->deleteButton()->text(), u"Delete '"_s + name + u"'…"_s);
        // The name is cut inside the title: "Delete '" and the closing "'…" stay.
        const QString shown = pane->deleteButton()->shownTitle();
        EXPECT_TRUE(shown.startsWith(u"Delete '"_s)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(u"'…"_s)) << shown.toStdString();
        // Together with the two checks above, this shows that characters were dropped from the
        // name and not from the quotes around it.
        EXPECT_LT(shown.size(), pane->deleteButton()->text().size());
        // The text width is fractional and the button's is whole pixels, so half a pixel of
        // rounding is allowed.
        EXPECT_LE(QFontMetricsF(ui::theme::font13()).horizontalAdvance(shown),
                  pane->deleteButton()->width() + 0.5);
        EXPECT_EQ(ui::test::toolTipOneLine(pane->deleteButton()->toolTip()),
                  pane->deleteButton()->text());
    }
}

// Footers wrap to their width, never cut, with 4 pixels between lines.
TEST_F(PageFitTest, FootersWrapWithTheirLineSpacing)
{
    SettingsSection section(u"Watched Folders"_s,
                            u"QUELTO scans these folders when it starts and asks before importing new "
                            "files. Files stay where they are and are never moved or changed."_s);
    // Narrow enough to force the footer onto at least three lines, so that there are gaps between
    // lines to measure.
    section.resize(260, 300);
    section.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
    auto* footer = section.findChild<WrappedText*>(u"sectionFooter"_s);
    ASSERT_NE(footer, nullptr);
    const int lines = footer->lineCount(footer->width());
    EXPECT_GE(lines, 3);
    const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(ui::theme::font12()).height()));
    // The spacing goes between lines and not after the last: three lines of 15 pixels would give 3
    // * 15 + 2 * 4 = 53. The line height is rounded up first, so a fractional font height cannot
    // clip a line.
    EXPECT_EQ(footer->heightForWidth(footer->width()), lines * lineHeight + (lines - 1) * 4);
    EXPECT_GE(footer->height(), footer->heightForWidth(footer->width())) << "never cut";
    // The preferred width is that of the unwrapped text, so a footer given all the room it asks
    // for stays on one line.
    EXPECT_EQ(footer->lineCount(footer->sizeHint().width()), 1);

    SettingsSection bare(u"Theme"_s, std::nullopt);
    // Without a footer text no label is created at all, so no empty one takes up space.
    EXPECT_EQ(bare.findChild<WrappedText*>(), nullptr);
}

// A page that scrolls ends 24 pixels below its last section, whatever the pane.
TEST_F(PageFitTest, PagesEndWhereTheirContentEnds)
{
    MaintenanceRunner runner(MaintenanceRunner::Links{});
    // paneId has to be the id of the pane that make builds, because showPane() selects the tab by
    // it; name only labels a failure.
    struct Case {
        const char* name;
        int paneId;
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        {"General", 0,
         [this] {
             WatchedFoldersLinks links;
             links.folders = [] {
                 return std::vector<WatchedFolderRow>{{u"1"_s, u"/home/me/Music"_s, u"Today 09:05"_s, true}};
             };
             return new GeneralPane(prefs, links);
         }},
        {"Audio", 1, [this] { return new AudioPane(prefs, {}); }},
        {"Data", 5,
         [&runner] {
             DataPaneLinks links;
             links.exportCsv = [](DataExport, QWidget*) {};
             links.resetColumnLayouts = [] {};
             links.resetLibrary = [] {};
             links.runs = &runner;
             return new DataPane(links);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsPage* page = showPane(c.paneId, c.make);
        ASSERT_NE(page, nullptr);
        QWidget* inner = page->widget();
        // The gap below is meaningful only on a page taller than its viewport; a shorter one could
        // have spare room under its content.
        ASSERT_GT(inner->height(), page->viewport()->height()) << "the page scrolls";
        int contentBottom = 0;
        for (QWidget* child : inner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible()) {
                // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the
                // edge below it: a child at y = 100 with height 50 has bottom() 149 and ends at
                // 150. Hidden children are left out, as they take no room.
                contentBottom = std::max(contentBottom, child->geometry().bottom() + 1);
            }
        }
        EXPECT_EQ(inner->height() - contentBottom, 24);
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        // The scroll range covers just the part that does not fit. An inner height of 824 in a
        // viewport of 500 gives a maximum of 324, with nothing to scroll to beyond the 24 pixel
        // margin.
        EXPECT_EQ(page->verticalScrollBar()->maximum(), inner->height() - page->viewport()->height());
    }
}

}  // namespace
}  // namespace quelto::settings::views
