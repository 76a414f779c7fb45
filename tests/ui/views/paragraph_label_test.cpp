#include "ui/views/paragraph_label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include "ui/text_elide.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

// A failure reason whose file name has no place to break (a digit after each hyphen).
const QString kReason = u"ffmpeg exit 1: file:/tmp/quelto_staging_"_s +
                        u"8F2A1B3C-1234-5678-9012-345678901234"_s.repeated(4) +
                        u".wav: Invalid data <found> & more"_s;

// In a panel of 300 pixels, the label takes the panel's width and breaks its long word over
// lines, where a plain word-wrapped label would be as wide as the word; it shows the text as
// written, markup and all.
TEST(WrappingLabelTest, ALongWordBreaksInsteadOfWideningThePanel)
{
    QWidget panel;
    auto* column = new QVBoxLayout(&panel);
    auto* label = new WrappingLabel(&panel);
    column->addWidget(label);
    label->setPlainText(kReason);
    panel.setFixedWidth(300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    EXPECT_LE(label->minimumSizeHint().width(), 300);
    EXPECT_LE(panel.layout()->minimumSize().width(), 300);
    EXPECT_LE(label->width(), 300);
    EXPECT_GE(label->height(), 4 * label->fontMetrics().lineSpacing()) << "the word broke over lines";
    EXPECT_EQ(label->plainText(), kReason);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);

    QLabel plain(kReason);
    plain.setWordWrap(true);
    EXPECT_GT(plain.minimumSizeHint().width(), 300) << "the fault this label mends";
}

// Whatever way the user copies a selection, the clipboard gets the text as written: no zero-
// width space in a path pasted into a terminal.
TEST(WrappingLabelTest, ACopyIsTheTextAsWritten)
{
    WrappingLabel label;
    label.setTextInteractionFlags(Qt::TextSelectableByMouse);
    label.setPlainText(kReason);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    ASSERT_NE(label.text(), kReason) << "shown with break opportunities";
    QClipboard* clipboard = QGuiApplication::clipboard();

    SCOPED_TRACE("Ctrl+C");
    clipboard->clear();
    label.setSelection(0, int(label.text().size()));
    QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), kReason);

    SCOPED_TRACE("the context menu");
    clipboard->clear();
    label.setSelection(0, 0);
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&label, &request);
    auto* menu = label.findChild<QMenu*>();
    ASSERT_TRUE(menu);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);  // Copy, a separator, Select All
    EXPECT_FALSE(actions[0]->isEnabled()) << "nothing selected yet";
    actions[2]->trigger();
    EXPECT_EQ(label.selectedText().size(), label.text().size());
    menu->close();
    QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&label, &again);
    QMenu* second = nullptr;
    for (QMenu* candidate : label.findChildren<QMenu*>()) {
        if (candidate->isVisible()) {
            second = candidate;
        }
    }
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->actions()[0]->isEnabled());
    second->actions()[0]->trigger();
    EXPECT_EQ(clipboard->text(), kReason);
    second->close();
}

}  // namespace
}  // namespace quelto::ui
