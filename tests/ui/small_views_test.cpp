/*
 * Checks a few small widgets and the stored inspector width through their public calls, their
 * accessibility data and their rendered pixels. Cases that measure or render put the widget in a
 * window and show it first, then compare colours with the nocturne scheme, which applies while no
 * override is set. The width cases need no shown window: each has its own Preferences on a file in
 * a fresh temporary directory, so nothing is stored at the start.
 */
#include <QAccessible>
#include <QLabel>
#include <QLayout>

#include "platform/preferences.h"
#include "ui/empty_state_view.h"
#include "ui/filter_face.h"
#include "ui/inspector_width.h"
#include "ui/more_filters_label.h"
#include "ui/section_header_dot.h"
#include "ui_test_support.h"

#include <QTemporaryDir>

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

using SmallViews = test::UiTest;

TEST_F(SmallViews, MoreFiltersLabelIsActiveOnlyAboveZero)
{
    MoreFiltersLabel label(u"More Filters"_s);
    // Zero and a negative count both leave the label inactive; -1 would count as active if the
    // label only tested for a count other than zero.
    for (int count : {0, -1}) {
        label.setActiveCount(count);
        EXPECT_FALSE(label.isActive());
    }
    label.setActiveCount(1);
    EXPECT_TRUE(label.isActive());
    // The accessible name stays the plain title even while a filter is active.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&label)->text(QAccessible::Name),
              u"More Filters"_s);
}

TEST_F(SmallViews, MoreFiltersLabelShortensALongLabelOnOneLine)
{
    QWidget window;
    // The window owns the label and deletes it with itself, so the raw pointer needs no delete.
    auto* label = new MoreFiltersLabel(u"More Filters with a rather long title (4)"_s, 4, &window);
    // A minimum width below the hint lets a layout squeeze the label; the equal heights show that
    // it stays on one line, since wrapping would need more height.
    EXPECT_LT(label->minimumSizeHint().width(), label->sizeHint().width());
    EXPECT_EQ(label->minimumSizeHint().height(), label->sizeHint().height());
    label->resize(120, label->sizeHint().height());
    ASSERT_TRUE(test::showActive(&window));
    const QImage image = test::render(label);
    // The count of 4 makes the label active, hence `true`. The pixel read is in the middle of the
    // top edge, away from the corners.
    const QColor border = filter_face::colors(theme::nocturne(), true).border;
    EXPECT_TRUE(test::near(image.pixelColor(label->width() / 2, 0), border));
}

TEST_F(SmallViews, SectionDotIsAnUnannouncedAccentCircle)
{
    QWidget window;
    auto* dot = new SectionHeaderDot(8, &window);
    ASSERT_TRUE(test::showActive(&window));
    EXPECT_EQ(dot->size(), QSize(8, 8));
    const QImage image = test::render(dot);
    EXPECT_TRUE(test::near(image.pixelColor(4, 4), theme::nocturne().accent));
    // The dot has radius 4 around (4, 4). The nearest corner of pixel (0, 0) to that centre is (1,
    // 1), about 4.24 away, so even a smoothed edge leaves this pixel empty.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "round, not square";
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(dot);
    // The dot is decoration: marked invisible and left nameless, it gives a screen reader nothing
    // to announce.
    EXPECT_TRUE(a->state().invisible);
    EXPECT_TRUE(a->text(QAccessible::Name).isEmpty());
}

TEST_F(SmallViews, EmptyStateCentresItsMessageAndIgnoresTheScheme)
{
    QWidget window;
    auto* empty = new EmptyStateView(u"No labels yet.\nImport a CSV to get started."_s, &window);
    empty->resize(800, 600);
    ASSERT_TRUE(test::showActive(&window));
    QLabel* message = empty->messageLabel();
    EXPECT_EQ(message->text(), u"No labels yet.\nImport a CSV to get started."_s);
    EXPECT_NEAR(message->geometry().center().x(), 400, 2);
    EXPECT_GE(message->geometry().top(), 40);
    EXPECT_TRUE(message->alignment() & Qt::AlignHCenter);

    // A longer message given later that wraps keeps every line.
    empty->setMessage(u"Recently Deleted is empty.\nRemoved tracks land here. Restore them, or "
                      "empty trash in Settings and then some more words to wrap."_s);
    empty->resize(360, 600);
    // Runs the layout now instead of at the next event loop turn, so the heights read below belong
    // to the new width and text.
    empty->layout()->activate();
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    // Proves that the text really wraps, without which the check above would show little: one line
    // before the break and at least two after it.
    EXPECT_GE(message->heightForWidth(message->width()), 3 * message->fontMetrics().height());
    // Size and text go back to fixed values before the renders below, which compare whole images
    // and may differ by the scheme alone.
    empty->resize(800, 600);
    empty->setMessage(u"No labels yet.\nImport a CSV to get started."_s);
    empty->layout()->activate();

    setSchemeOverride(&window, theme::nocturne());
    const QImage underNocturne = test::render(message);
    setSchemeOverride(&window, theme::pulse());
    EXPECT_EQ(test::render(message), underNocturne) << "two dark schemes look the same";
    setSchemeOverride(&window, theme::openAir());
    EXPECT_NE(test::render(message), underNocturne) << "a light one does not";
}

TEST(InspectorWidth, ReadsNarrowUnlessWideIsStored)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(u"s.json"_s));
    EXPECT_EQ(readInspectorWidth(prefs), InspectorWidth::Narrow);
    // None of these may read as Wide: the wrong case, an unknown word, and the number 432,
    // although that is the wide panel's width in pixels.
    for (const QVariant& stored : {QVariant(u"Wide"_s), QVariant(u"medium"_s), QVariant(432)}) {
        prefs.setValue(QLatin1StringView(kInspectorWidthKey), stored);
        EXPECT_EQ(readInspectorWidth(prefs), InspectorWidth::Narrow);
    }
    storeInspectorWidth(prefs, InspectorWidth::Wide);
    EXPECT_EQ(prefs.stringValue(QLatin1StringView(kInspectorWidthKey)), u"wide"_s);
    EXPECT_EQ(panelWidth(readInspectorWidth(prefs)), 432);
    EXPECT_EQ(panelWidth(InspectorWidth::Narrow), 360);
    EXPECT_EQ(allInspectorWidths()[0], InspectorWidth::Narrow);
    EXPECT_EQ(displayLabel(InspectorWidth::Wide), u"Wide"_s);
    // Raw values are matched by exact case. Here an unknown one gives nullopt, while
    // readInspectorWidth turns it into Narrow.
    EXPECT_EQ(inspectorWidthFromRawValue(u"wide"), InspectorWidth::Wide);
    EXPECT_EQ(inspectorWidthFromRawValue(u"Narrow"), std::nullopt);
}

TEST(InspectorWidth, BoundPanelsFollowTheSettingAtOnce)
{
    QTemporaryDir dir;
    // Declared before the panel, so the preferences outlive the widget bound to them.
    Preferences prefs(dir.filePath(u"s.json"_s));
    QWidget panel;
    bindInspectorWidth(&panel, prefs);
    EXPECT_EQ(panel.width(), 360);
    storeInspectorWidth(prefs, InspectorWidth::Wide);
    // Equal minimum and maximum fix the width, so no layout can stretch or squeeze the panel. No
    // events are processed after storing: the change has to arrive within the call.
    EXPECT_EQ(panel.minimumWidth(), 432);
    EXPECT_EQ(panel.maximumWidth(), 432);
}

}  // namespace
}  // namespace quelto::ui
