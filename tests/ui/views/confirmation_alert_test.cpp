#include "ui/views/confirmation_alert.h"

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
        // The label's row can be taller than its text (the icon beside it), and a line of the
        // fallback font can be taller than its line spacing: count the lines as the text's height
        // at the label's width over its height on one unbroken line.
        const int oneLine = label->heightForWidth(QWIDGETSIZE_MAX);
        ASSERT_GT(oneLine, 0);
        const int lines = label->heightForWidth(label->width()) / oneLine;
        EXPECT_LE(lines, c.maxLines) << label->width() << " px wide";
        if (const QString folder = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !folder.isEmpty()) {
            box->grab().save(folder + u"/confirmation_"_s + QString::fromLatin1(c.name) + u".png"_s);
        }
        box->close();
    }
}

}  // namespace
}  // namespace quelto::ui
