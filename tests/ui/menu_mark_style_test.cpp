#include <QAbstractItemView>
#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QTest>

#include "ui/application_look.h"
#include "ui/menu_mark_style.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

// Whether every pixel of `rect` in `image` has the colour of its top-left pixel.
bool uniform(const QImage& image, const QRect& rect)
{
    const QRgb first = image.pixel(rect.topLeft());
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.pixel(x, y) != first) return false;
        }
    }
    return true;
}

struct MarkCase {
    const char* name;
    bool exclusive;  // entries in an exclusive group (Fusion draws circles) or loose (boxes)
};

class MenuMarks : public test::UiTest, public testing::WithParamInterface<MarkCase> {};

// The application's menus show a check symbol on the current entry and nothing beside the
// others: no empty box or circle on every entry.
TEST_P(MenuMarks, OnlyTheCurrentEntryCarriesAMark)
{
    setUpApplicationLook();
    QMenu menu;
    QActionGroup group(&menu);
    group.setExclusive(GetParam().exclusive);
    const QStringList titles{u"All Genres"_s, u"House"_s, u"Techno"_s};
    for (const QString& title : titles) {
        QAction* action = menu.addAction(title);
        action->setCheckable(true);
        if (GetParam().exclusive) group.addAction(action);
    }
    menu.actions().at(1)->setChecked(true);
    menu.adjustSize();
    const QImage image = test::render(&menu);

    for (int i = 0; i < titles.size(); ++i) {
        SCOPED_TRACE(titles[i].toStdString());
        const QRect mark = MenuMarkStyle::markRect(menu.actionGeometry(menu.actions().at(i)));
        ASSERT_TRUE(image.rect().contains(mark));
        EXPECT_EQ(uniform(image, mark), i != 1);
    }
    if (const QString folder = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !folder.isEmpty()) {
        image.save(folder + u"/menu_marks_"_s + QString::fromLatin1(GetParam().name).toLower() +
                   u".png"_s);
    }
}

const MarkCase kMarkCases[] = {{"Loose", false}, {"Exclusive", true}};
INSTANTIATE_TEST_SUITE_P(Menus, MenuMarks, testing::ValuesIn(kMarkCases),
                         [](const auto& param) { return std::string(param.param.name); });

class MenuMarkSchemes : public test::UiTest {};

// An entry marked destructive ("Remove from Library…") is drawn in the scheme's error colour,
// the others in the menu's own text colour, in a dark and a light scheme.
TEST_F(MenuMarkSchemes, DestructiveEntriesAreDrawnInTheErrorColour)
{
    for (const char* id : {"nocturne", "openair"}) {
        SCOPED_TRACE(id);
        const theme::Scheme scheme = theme::scheme(QString::fromLatin1(id));
        setApplicationScheme(scheme);
        setUpApplicationLook();
        QMenu menu;
        QAction* plain = menu.addAction(u"Mark as Reference"_s);
        QAction* remove = menu.addAction(u"Remove from Library\u2026"_s);
        markDestructive(remove);
        EXPECT_FALSE(isDestructive(plain));
        EXPECT_TRUE(isDestructive(remove));
        menu.popup(QPoint(100, 100));  // lays its entries out
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        QImage image(menu.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        menu.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        menu.hide();
        // The most solid pixel of an entry's text, inside the entry clear of the menu's frame,
        // against the entry's own background: the colour the text was drawn in.
        const auto ink = [&](QAction* action) {
            const QRect area = menu.actionGeometry(action).adjusted(2, 2, -2, -2);
            return test::strongestInk(image, area, image.pixelColor(area.left(), area.center().y()));
        };
        const QColor removal = ink(remove);
        EXPECT_TRUE(test::near(removal, scheme.error, 24))
            << removal.name().toStdString() << " drawn, " << scheme.error.name().toStdString();
        EXPECT_TRUE(test::visiblyRed(removal)) << removal.name().toStdString();
        EXPECT_FALSE(test::visiblyRed(ink(plain))) << ink(plain).name().toStdString();
    }
}

// The columns where two pictures of the same size differ, as [first, last]; {-1, -1} when none.
std::pair<int, int> differingColumns(const QImage& a, const QImage& b)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < a.width(); ++x) {
        for (int y = 0; y < a.height(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// One entry of a combo box's pop-up list as the list draws it.
QImage renderPopupEntry(QComboBox& box, int row)
{
    QAbstractItemView* list = box.view();
    const QModelIndex index = box.model()->index(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.state = QStyle::State_Enabled;
    option.font = box.font();
    option.fontMetrics = QFontMetrics(box.font());
    const QSize size = list->itemDelegate()->sizeHint(option, index);
    option.rect = QRect(QPoint(0, 0), QSize(std::max(size.width(), 160), size.height()));
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    list->itemDelegate()->paint(&painter, option, index);
    return image;
}

class PopupListMarks : public test::UiTest {};

// A pop-up list marks its current entry in a column of its own: the mark never covers the
// start of the text (a minus sign in "−12 LUFS").
TEST_F(PopupListMarks, MarkStaysBesideTheText)
{
    setUpApplicationLook();
    QComboBox box;
    box.addItems({u"\u221212 LUFS"_s, u"\u221214 LUFS"_s});
    box.setCurrentIndex(0);
    const QImage marked = renderPopupEntry(box, 0);
    box.setCurrentIndex(1);
    const QImage plain = renderPopupEntry(box, 0);
    box.setItemText(0, QString());
    const QImage empty = renderPopupEntry(box, 0);
    ASSERT_EQ(marked.size(), plain.size());
    ASSERT_EQ(plain.size(), empty.size());

    const auto [markFirst, markLast] = differingColumns(marked, plain);
    const auto [textFirst, textLast] = differingColumns(plain, empty);
    ASSERT_GE(markFirst, 0) << "the current entry carries a mark";
    ASSERT_GE(textFirst, 0) << "the entry shows its text";
    EXPECT_LT(markLast, textFirst) << "mark in columns " << markFirst << "-" << markLast
                                   << ", text from " << textFirst;
}

}  // namespace
}  // namespace quelto::ui
