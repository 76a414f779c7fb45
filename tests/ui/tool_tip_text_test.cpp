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
        // Lines the tooltip breaks a word into; 0: none broken.
        int brokenLines;
        // What each broken line but the last ends with; none: anything.
        QChar lineEnd = {};
    } cases[] = {
        {"markup and a line break", u"<b>Bold</b> & Co\n/music/A&R <set>.wav"_s, true, 0},
        {"a name of words", QString(u"Wide Name "_s.repeated(20)).trimmed(), true, 0},
        {"a long name without spaces", QString(200, u'w'), true, 2},
        // A path breaks after a folder's name, as a wrapped label breaks it.
        {"a long path", u"/media/mara/"_s + u"Folders2024/"_s.repeated(16) + u"take.wav"_s, true, 2, u'/'},
        {"thousands of artists", artists, false, 0},
        {"more lines than the screen holds", manyLines.join(u'\n'), false, 0},
    };
    const QFontMetricsF metrics(QToolTip::font());
    // Qt wraps a rich-text tooltip at 80 "x" widths.
    const qreal lineWidth = 80 * metrics.horizontalAdvance(u'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tip = plainToolTip(c.text, screen);
        EXPECT_TRUE(Qt::mightBeRichText(tip)) << "wrapped as a rich-text tooltip is";
        const QString shown = test::toolTipText(tip);
        if (c.brokenLines > 0) {
            const QStringList lines = shown.split(u'\n');
            EXPECT_GE(lines.size(), c.brokenLines);
            for (const QString& line : lines) {
                EXPECT_LE(metrics.horizontalAdvance(line), lineWidth) << "a line of " << line.size();
            }
            EXPECT_EQ(lines.join(QString()), c.text) << "every character, in order";
            for (qsizetype i = 0; !c.lineEnd.isNull() && i + 1 < lines.size(); ++i) {
                EXPECT_TRUE(lines[i].endsWith(c.lineEnd)) << lines[i].toStdString();
            }
            continue;
        }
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
TEST(PlainToolTipLaptopChild, ANameWithoutSpacesStaysOnTheScreen)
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
    const QString name = u"WildNightOutExtendedClubMixRemastered"_s.repeated(6).left(200);
    ASSERT_EQ(name.size(), 200);
    QToolTip::showText(QPoint(400, 300), plainToolTip(name, screen), &host);
    QLabel* tip = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (tip = shownToolTip()) != nullptr; }, 5000));
    const QRect shown = tip->frameGeometry();
    EXPECT_LE(shown.width(), 1366) << "wider than the screen";
    EXPECT_TRUE(screen->geometry().contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    EXPECT_EQ(test::toolTipText(tip->text()).remove(u'\n'), name);
    QToolTip::hideText();
}

// A name without spaces, longer than the screen is wide, hovered on a 1,366-pixel laptop
// screen: the tooltip breaks it into lines within the screen.
TEST(PlainToolTipTest, ANameWithoutSpacesStaysWithinALaptopScreen)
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
