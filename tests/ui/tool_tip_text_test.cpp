#include "ui/tool_tip_text.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <QToolTip>

#include "support/child_test.h"
#include "support/offscreen_screen.h"
#include "ui/ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

// The denied title's tooltip: a sentence shorter than a readable line.
const QString kShortText =
    u"QUELTO doesn't have permission to read this file. Check the file's permissions."_s;

// Outside text as a tooltip: as written and whole where it fits the screen, each line as wide as
// its text up to a readable width and broken there (at a blank, or inside a word wider than
// that where the line ends; never after a "/" or a "-" of its own accord); a text taller than
// the screen, by its length or by its line breaks, is cut after the lines the screen holds, the
// last ending in an ellipsis.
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
    enum class Breaks { AtBlanks, WhereLinesEnd };
    const struct {
        const char* name;
        QString text;
        bool whole;
        // The least number of lines it shows in (whole texts); 1: exactly one.
        int lines;
        Breaks breaks = Breaks::AtBlanks;
    } cases[] = {
        {"a sentence", kShortText, true, 1},
        {"a sentence with an en dash",
         u"File could not be located \u2013 it may have moved or been deleted."_s, true, 1},
        {"a path", u"/home/mara/Music/01 - Infight.flac"_s, true, 1},
        {"a hyphenated name", u"Nachtb\u00fcro-Records/Deep-House-Session-Vol-2-Club-Mix"_s, true, 1},
        {"a failure reason ending in a line break", u"Conversion failed!\n"_s, true, 1},
        {"markup and a line break", u"<b>Bold</b> & Co\n/music/A&R <set>.wav"_s, true, 2},
        {"a name of words", QString(u"Wide Name "_s.repeated(20)).trimmed(), true, 2},
        {"words joined by dashes",
         QString(u"Deep-House \u2013 Club-Mix/Edit "_s.repeated(8)).trimmed(), true, 2},
        {"a long name without spaces", QString(200, u'w'), true, 2, Breaks::WhereLinesEnd},
        {"a long path", u"/media/mara/"_s + u"Folders2024/"_s.repeated(16) + u"take.wav"_s, true, 2,
         Breaks::WhereLinesEnd},
        {"thousands of artists", artists, false, 0},
        {"more lines than the screen holds", manyLines.join(u'\n'), false, 0},
    };
    const QFontMetricsF metrics(QToolTip::font());
    // A readable line: 80 "x" widths, as wide as Qt wraps a rich-text tooltip; its text breaks
    // two of them short of that.
    const qreal lineWidth = 80 * metrics.horizontalAdvance(u'x');
    const qreal breakWidth = 78 * metrics.horizontalAdvance(u'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tip = plainToolTip(c.text, screen);
        EXPECT_TRUE(Qt::mightBeRichText(tip)) << "escaped as rich text";
        const QString shown = test::toolTipText(tip);
        if (c.whole) {
            const QStringList lines = shown.split(u'\n');
            EXPECT_GE(lines.size(), c.lines);
            if (c.lines == 1) {
                EXPECT_EQ(lines.size(), 1) << "a short text stays on one line";
            }
            EXPECT_EQ(QString(shown).remove(u'\n'), QString(c.text).remove(u'\n'))
                << "every character, in order";
            const QStringList own = c.text.trimmed().split(u'\n');
            qsizetype at = 0;  // in the text, without its line breaks
            const QString flowing = QString(c.text).replace(u'\n', u' ');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString& line = lines[i];
                SCOPED_TRACE(line.toStdString());
                EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), lineWidth);
                at = flowing.indexOf(line, at);
                ASSERT_GE(at, 0) << "each line is a piece of the text";
                const bool ownStart = at == 0 || c.text[at - 1] == u'\n';
                EXPECT_TRUE(ownStart || !line.startsWith(u' ')) << "no line starts with a blank";
                at += line.size();
                const bool ownEnd = at == flowing.size() || c.text[at] == u'\n';
                if (i + 1 == lines.size() || ownEnd) {
                    continue;
                }
                // A break the tooltip made: after a blank, where the next word would not fit...
                if (c.breaks == Breaks::AtBlanks) {
                    EXPECT_TRUE(line.endsWith(u' ')) << "broken at a blank only";
                    const QString nextWord = lines[i + 1].section(u' ', 0, 0);
                    EXPECT_GT(metrics.horizontalAdvance(line + nextWord), breakWidth)
                        << "the next word would have fitted";
                } else {
                    // ...or inside a word, where the line is full.
                    EXPECT_GT(metrics.horizontalAdvance(line + lines[i + 1].left(1)), breakWidth)
                        << "broken before the line was full";
                }
            }
            EXPECT_GE(lines.size(), own.size()) << "its own line breaks kept";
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

constexpr auto kLaptopScreenVariable = "QUELTO_TEST_TOOLTIP_SCREEN";

// The tooltip Qt shows now; null when none shows.
QLabel* shownToolTip()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == u"qtooltip_label"_s && window->isVisible()) {
            return qobject_cast<QLabel*>(window);
        }
    }
    return nullptr;
}

// Runs only as the child of PlainToolTipOnALaptopScreen, on a screen 1,366 pixels wide.
TEST(PlainToolTipLaptopChild, ATooltipIsAsWideAsItsTextUpToAReadableLine)
{
    if (qEnvironmentVariableIsEmpty(kLaptopScreenVariable)) {
        GTEST_SKIP() << "runs only as the child of PlainToolTipOnALaptopScreen";
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->geometry().width(), 1366);
    QWidget host;
    host.setGeometry(0, 0, 1366, 700);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QFontMetricsF metrics(QToolTip::font());
    const qreal readable = 80 * metrics.horizontalAdvance(u'x');
    // The tooltip's frame and margins around its text, on each side, at most.
    constexpr int kFrame = 12;
    const QString words = u"Late Night Deep House Session Vol. "_s.repeated(6).left(200);
    const QString noSpaces = u"WildNightOutExtendedClubMixRemastered"_s.repeated(6).left(200);
    const QString dashed = u"Track-Title/Extended-Club-Mix\u2013"_s.repeated(7).left(200);
    ASSERT_EQ(words.size(), 200);
    ASSERT_EQ(noSpaces.size(), 200);
    ASSERT_EQ(dashed.size(), 200);
    const struct {
        const char* name;
        QString text;
        bool oneLine;
    } cases[] = {
        {"a sentence (the denied title's reason)", kShortText, true},
        {"a path (the file's tooltip)", u"/home/mara/Music/01 - Infight.flac"_s, true},
        {"a sentence with an en dash",
         u"File could not be located \u2013 it may have moved or been deleted."_s, true},
        {"a hyphenated name with slashes", u"Nachtb\u00fcro-Records/Deep-House-Session-Vol-2-Club-Mix"_s,
         true},
        {"a failure reason ending in a line break", u"Conversion failed!\n"_s, true},
        {"a 200-character name of words", words, false},
        {"a 200-character name without spaces", noSpaces, false},
        {"a 200-character name of dashes and slashes", dashed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString toolTip = plainToolTip(c.text, screen);
        const int lines = int(test::toolTipText(toolTip).count(u'\n')) + 1;
        QToolTip::showText(QPoint(400, 300), toolTip, &host);
        QLabel* tip = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (tip = shownToolTip()) != nullptr && tip->text() == QToolTip::text(); },
            5000));
        const QRect shown = tip->frameGeometry();
        const QString size = u"%1x%2, %3 lines"_s.arg(shown.width()).arg(shown.height()).arg(lines);
        EXPECT_TRUE(screen->geometry().contains(shown))
            << shown.x() << "," << shown.y() << " " << size.toStdString();
        EXPECT_EQ(test::toolTipOneLine(tip->text()), QString(c.text).remove(u'\n'));
        // As tall as its lines: Qt adds none of its own.
        EXPECT_LE(shown.height(), lines * metrics.lineSpacing() + 2 * kFrame) << size.toStdString();
        if (c.oneLine) {
            // One line at the text's own width, not a narrow box of three or four lines.
            const qreal width = metrics.horizontalAdvance(c.text.trimmed());
            EXPECT_EQ(lines, 1);
            EXPECT_LT(shown.height(), 2 * metrics.lineSpacing()) << size.toStdString();
            EXPECT_GE(shown.width(), width) << size.toStdString();
            EXPECT_LE(shown.width(), width + 2 * kFrame) << size.toStdString();
        } else {
            // Lines of a readable width, the tooltip as wide as they are.
            EXPECT_GE(lines, 2);
            EXPECT_GE(shown.height(), 2 * metrics.lineSpacing()) << size.toStdString();
            EXPECT_GE(shown.width(), 0.8 * readable) << size.toStdString();
            EXPECT_LE(shown.width(), readable + 2 * kFrame) << size.toStdString();
        }
    }
    QToolTip::hideText();
}

// On a 1,366-pixel laptop screen a short text's tooltip is one line as wide as the text,
// whatever its characters (a path, a sentence with an en dash, a hyphenated name), and a
// 200-character name's wraps at a readable width, also a name without spaces or one of dashes
// and slashes, which the tooltip breaks where its lines end.
TEST(PlainToolTipTest, ATooltipIsAsWideAsItsTextOnALaptopScreen)
{
    QTemporaryDir dir;
    const QString platform = testing_support::offscreenPlatform(dir.path(), QSize(1366, 768));
    ASSERT_FALSE(platform.isEmpty());
    testing_support::ChildTest child(u"PlainToolTipLaptopChild.*"_s,
                                     {{QString::fromLatin1(kLaptopScreenVariable), u"1"_s},
                                      {u"QT_QPA_PLATFORM"_s, platform}});
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.waitForExit(std::chrono::minutes(2)));
    const QByteArray output = child.output();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
}  // namespace quelto::ui
