#include "ui/tool_tip_text.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QToolTip>

#include "ui/ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

// Outside text as a tooltip: as written and whole where it fits the screen; a text taller than
// the screen, by its length or by its line breaks, is cut after the lines the screen holds,
// the last ending in an ellipsis.
TEST(PlainToolTipTest, ShowsOutsideTextAsWrittenWholeOrAScreenful)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const int screenLines =
        screen->availableGeometry().height() / QFontMetrics(QToolTip::font()).lineSpacing();
    QString artists;
    for (int i = 0; artists.size() < 30'000; ++i) {
        artists += u"Artist Number %1, "_s.arg(i);
    }
    QStringList manyLines;
    for (int i = 0; i < 3 * screenLines; ++i) {
        manyLines << u"line %1"_s.arg(i);
    }
    const struct {
        const char* name;
        QString text;
        bool whole;
    } cases[] = {
        {"markup and a line break", u"<b>Bold</b> & Co\n/music/A&R <set>.wav"_s, true},
        {"a long name", QString(200, u'w'), true},
        {"thousands of artists", artists, false},
        {"more lines than the screen holds", manyLines.join(u'\n'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tip = plainToolTip(c.text, screen);
        EXPECT_TRUE(Qt::mightBeRichText(tip)) << "wrapped as a rich-text tooltip is";
        const QString shown = test::toolTipText(tip);
        if (c.whole) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
        QString flowing = shown.chopped(1);
        flowing.replace(u'\n', c.text.contains(u'\n') ? u'\n' : u' ');
        EXPECT_TRUE(c.text.startsWith(flowing)) << "the text as it runs, from its start";
        EXPECT_LE(shown.count(u'\n') + 1, screenLines) << "no line below the screen";
        EXPECT_GE(shown.count(u'\n') + 3, screenLines - 2) << "lines down to the screen's foot";
    }
    EXPECT_TRUE(plainToolTip({}).isEmpty());
}

}  // namespace
}  // namespace quelto::ui
