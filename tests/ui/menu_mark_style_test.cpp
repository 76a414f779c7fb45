#include <QActionGroup>
#include <QMenu>
#include <QProxyStyle>

#include "ui/application_look.h"
#include "ui/menu_mark_style.h"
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
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quelto::ui
