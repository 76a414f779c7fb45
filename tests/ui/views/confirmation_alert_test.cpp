#include "ui/views/confirmation_alert.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "../ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

using ConfirmationAlert = test::UiTest;

const Confirmation kRemove{u"Remove 3 tracks?"_s,
                           u"The tracks stay in Recently Deleted so you can restore them. Files "
                           u"on disk are not deleted."_s,
                           u"Remove"_s, u"Cancel"_s};

QPushButton* buttonWithRole(QMessageBox* box, QMessageBox::ButtonRole role)
{
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == role) return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

// Return and Escape both answer Cancel: nothing is lost by a reflexive key press.
TEST_F(ConfirmationAlert, ReturnAndEscapeCancel)
{
    struct Case {
        const char* name;
        int key;
    };
    for (const Case& c : {Case{"Return", Qt::Key_Return}, Case{"Enter", Qt::Key_Enter},
                          Case{"Escape", Qt::Key_Escape}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        int confirmed = 0;
        QPointer<QMessageBox> box = openConfirmation(&window, kRemove, [&] { ++confirmed; });
        ASSERT_TRUE(test::showActive(&window));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        QPushButton* cancel = buttonWithRole(box, QMessageBox::RejectRole);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(box->defaultButton(), cancel);
        EXPECT_EQ(box->escapeButton(), cancel);
        EXPECT_EQ(buttonWithRole(box, QMessageBox::DestructiveRole)->text(), u"Remove"_s);
        QTest::keyClick(box, static_cast<Qt::Key>(c.key));
        EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull() || !box->isVisible(); }));
        EXPECT_EQ(confirmed, 0);
    }
}

TEST_F(ConfirmationAlert, TheDestructiveButtonConfirms)
{
    QWidget window;
    int confirmed = 0;
    QMessageBox* box = openConfirmation(&window, kRemove, [&] { ++confirmed; });
    buttonWithRole(box, QMessageBox::DestructiveRole)->click();
    EXPECT_EQ(confirmed, 1);
}

// The message reads as a paragraph: it wraps at a readable width, not in a column a few words
// wide, and a short message is not wrapped at all.
TEST_F(ConfirmationAlert, MessageWrapsAtAParagraphWidth)
{
    struct Case {
        const char* name;
        QString message;
        int maxLines;
    };
    const QString longMessage =
        u"This reads metadata from each file and overwrites the stored title, artist, album, "
        u"label, genre, year, BPM, key, and artwork. Manual edits made through the inspector "
        u"will be lost. Ratings, notes, play counts, tags, and crates are preserved."_s;
    for (const Case& c : {Case{"short", u"Tracks in your library are not affected."_s, 1},
                          Case{"paragraph", kRemove.message, 3},
                          Case{"long", longMessage, 7}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        Confirmation confirmation = kRemove;
        confirmation.message = c.message;
        QMessageBox* box = openConfirmation(&window, confirmation, [] {});
        ASSERT_TRUE(test::showActive(&window));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        auto* label = box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s);
        ASSERT_NE(label, nullptr);
        const int lines = test::linesAtWidth(label);
        ASSERT_GT(lines, 0);
        EXPECT_LE(lines, c.maxLines) << label->width() << " px wide";
        if (const QString folder = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !folder.isEmpty()) {
            box->grab().save(folder + u"/confirmation_"_s + QString::fromLatin1(c.name) + u".png"_s);
        }
        box->close();
    }
}

// The label shows all of its text: no word runs past its edge or below it, nor past the alert's.
void expectWholeText(QMessageBox* box, QLabel* label)
{
    const QRect needed = QFontMetrics(label->font())
                             .boundingRect(QRect(0, 0, label->width(), 10000),
                                           label->wordWrap() ? Qt::TextWordWrap : 0, label->text());
    EXPECT_LE(needed.width(), label->width()) << label->text().toStdString();
    EXPECT_LE(needed.height(), label->height()) << label->text().toStdString();
    EXPECT_LE(label->mapTo(box, QPoint(label->width(), 0)).x(), box->width());
}

// A long name in the title is cut in its middle to the width the alert's layout gives the title,
// whatever the message beside it: the sentence around it, the closing quote and the question
// mark stay on screen, and the whole title is the tooltip. The alert fits its text.
TEST_F(ConfirmationAlert, ALongNameIsCutInTheMiddleOfTheTitle)
{
    struct Case {
        const char* name;
        QString prefix;
        QString suffix;
        QString itemName;
        QString message;
    };
    const QString folder = u"Samples"_s.repeated(29).left(200);
    const QString curve = u"My bright club curve "_s.repeated(10).left(200);
    const QString labelName = (u"Northern Lights Recordings "_s.repeated(8)).left(199) + u"Z"_s;
    const Case cases[] = {
        {"folder without blanks", u"Stop watching \""_s, u"\"?"_s, folder, kRemove.message},
        {"curve with blanks", u"Delete '"_s, u"'?"_s, curve, kRemove.message},
        {"short name", u"Delete \""_s, u"\"?"_s, u"Apex"_s, kRemove.message},
        // A message narrower than the title's room: the title's label gets what the title asks.
        {"label beside a short message", u"Delete \""_s, u"\"?"_s, labelName,
         u"This removes the label record. Tracks are not affected."_s},
        {"without a message", u"Delete \""_s, u"\"?"_s, labelName, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        Confirmation confirmation = kRemove;
        confirmation.title = c.prefix + c.itemName + c.suffix;
        confirmation.name = c.itemName;
        confirmation.message = c.message;
        QMessageBox* box = openConfirmation(&window, confirmation, [] {});
        ASSERT_TRUE(test::showActive(&window));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s);
        ASSERT_NE(label, nullptr);
        const QString shown = box->text();
        EXPECT_TRUE(shown.startsWith(c.prefix)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.suffix)) << shown.toStdString();
        EXPECT_EQ(box->windowTitle(), shown);
        if (c.itemName.size() < 10) {
            EXPECT_EQ(shown, confirmation.title);
            EXPECT_TRUE(label->toolTip().isEmpty());
        } else {
            EXPECT_TRUE(shown.contains(u'…'));
            EXPECT_TRUE(shown.contains(c.itemName.left(3)) && shown.contains(c.itemName.right(3)))
                << "cut in the middle";
            EXPECT_EQ(test::toolTipOneLine(label->toolTip()), confirmation.title);
        }
        expectWholeText(box, label);
        if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
            box->grab().save(shots + u"/confirmation_long_"_s +
                             QString::fromLatin1(c.name).replace(u' ', u'_') + u".png"_s);
        }
        box->close();
    }
}

// A name a notice's message quotes (a track's title) is cut in its middle to one line of the
// message as laid out, inside its quotes; the sentence after it stays, nothing runs past the
// label's edge, and the whole message is the tooltip. A short name stays whole.
TEST_F(ConfirmationAlert, ALongNameInAMessageIsCutToOneLine)
{
    struct Case {
        const char* name;
        QString title;
    };
    const Case cases[] = {
        {"title with blanks", (u"Lights Over The Harbour "_s.repeated(9)).left(200)},
        {"title without blanks", u"Harbour"_s.repeated(29).left(200)},
        {"short title", u"Apex"_s},
    };
    const QString after = u" isn't available. The file may have been moved or deleted."_s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        Notice notice{u"Can't reach this track"_s, u"\""_s + c.title + u"\""_s + after, u"OK"_s};
        notice.name = c.title;
        QMessageBox* box = openNotice(&window, notice);
        ASSERT_TRUE(test::showActive(&window));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        auto* message = box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s);
        ASSERT_NE(message, nullptr);
        const QString shown = message->text();
        EXPECT_TRUE(shown.endsWith(u"\""_s + after)) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(u"\""_s + c.title.left(3))) << shown.toStdString();
        if (c.title.size() < 10) {
            EXPECT_EQ(shown, notice.message);
            EXPECT_TRUE(message->toolTip().isEmpty());
        } else {
            EXPECT_TRUE(shown.contains(u'…')) << shown.toStdString();
            const QString cutName = shown.mid(1, shown.indexOf(u'"', 1) - 1);
            EXPECT_LE(QFontMetricsF(message->font()).horizontalAdvance(cutName), message->width())
                << "at most a line";
            EXPECT_EQ(test::toolTipOneLine(message->toolTip()), notice.message);
        }
        expectWholeText(box, message);
        box->close();
    }
}

// A run without blanks (a path, a folder name) in a message is cut in its middle to the message
// width; words that wrap are left alone.
TEST(AlertTexts, LongWordsAreCutInTheMiddle)
{
    const QFont font;
    const QString path = u"/media/studio/"_s + QString(200, u'x') + u"/end"_s;
    const QString text = u"Can't scan these folders. Check that the drive or folder exists:\n"_s + path +
                         u"\nShort"_s;
    const QString shown = elideLongWords(font, text, kAlertMessageWidth);
    const QStringList lines = shown.split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], u"Can't scan these folders. Check that the drive or folder exists:"_s);
    EXPECT_TRUE(lines[1].startsWith(u"/media/"_s) && lines[1].endsWith(u"/end"_s));
    EXPECT_TRUE(lines[1].contains(u'…'));
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(lines[1]), kAlertMessageWidth);
    EXPECT_EQ(lines[2], u"Short"_s);
    EXPECT_EQ(elideLongWords(font, kRemove.message, kAlertMessageWidth), kRemove.message);
}

}  // namespace
}  // namespace quelto::ui
