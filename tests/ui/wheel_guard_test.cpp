#include "ui/wheel_guard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>

#include "support/wheel_test_support.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using quelto::test::enclosingScrollBar;
using quelto::test::turnWheel;

// A panel taller than its scroll area, with one widget of each guarded kind; `late` ones are
// added after the guard, as a section built when a record loads.
class WheelGuardTest : public test::UiTest {
protected:
    void SetUp() override
    {
        test::UiTest::SetUp();
        area.resize(320, 200);
        area.setWidgetResizable(true);
        auto* content = new QWidget;
        column = new QVBoxLayout(content);
        area.setWidget(content);
        keepWheelForScrolling(&area);
        name = new QLineEdit;
        column->addWidget(name);
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("–"), QStringLiteral("Major"), QStringLiteral("Indie")});
        column->addWidget(combo);
        auto* spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setValue(50);
        column->addWidget(spin);
        auto* filler = new QLabel(QStringLiteral("filler"));
        filler->setMinimumHeight(800);
        column->addWidget(filler);
        // Built after the guard, inside a container of its own.
        auto* late = new QWidget;
        auto* lateColumn = new QVBoxLayout(late);
        auto* date = new QDateEdit(QDate(2026, 3, 14));
        lateColumn->addWidget(date);
        auto* real = new QDoubleSpinBox;
        real->setRange(0, 10);
        real->setValue(5);
        lateColumn->addWidget(real);
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 10);
        slider->setValue(5);
        lateColumn->addWidget(slider);
        column->addWidget(late);
        fields = {
            {"picker", combo, [combo] { return QVariant(combo->currentIndex()); }},
            {"number", spin, [spin] { return QVariant(spin->value()); }},
            {"date", date, [date] { return QVariant(date->date()); }},
            {"real number", real, [real] { return QVariant(real->value()); }},
            {"slider", slider, [slider] { return QVariant(slider->value()); }},
        };
    }

    struct Field {
        const char* name;
        QWidget* widget;
        std::function<QVariant()> value;
    };
    QScrollArea area;
    QVBoxLayout* column = nullptr;
    QLineEdit* name = nullptr;
    std::vector<Field> fields;
};

// Passing over a field scrolls the panel and changes nothing; the wheel gives no focus either.
TEST_F(WheelGuardTest, WithoutFocusTheWheelScrollsThePanel)
{
    ASSERT_TRUE(test::showActive(&area));
    // The user is typing in the panel's text field.
    name->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return name->hasFocus(); }, 2000));
    QScrollBar* bar = area.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        EXPECT_EQ(field.widget->focusPolicy(), Qt::StrongFocus) << "the wheel gives no focus";
        EXPECT_EQ(enclosingScrollBar(field.widget), bar);
        bar->setValue(0);
        const QVariant before = field.value();
        EXPECT_TRUE(turnWheel(field.widget, 2));
        EXPECT_EQ(field.value(), before);
        EXPECT_GT(bar->value(), 0) << "the panel scrolled down";
    }
}

// A field the user chose (it has the keyboard focus) takes the wheel, and the panel stays.
TEST_F(WheelGuardTest, WithFocusTheFieldTakesTheWheel)
{
    ASSERT_TRUE(test::showActive(&area));
    QScrollBar* bar = area.verticalScrollBar();
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        field.widget->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field.widget->hasFocus(); }, 2000));
        bar->setValue(0);
        const QVariant before = field.value();
        turnWheel(field.widget, 1);
        EXPECT_NE(field.value(), before);
        EXPECT_EQ(bar->value(), 0);
    }
}

// Outside a scroll area a guard has nothing to hand the wheel to; scroll bars are no fields.
TEST(WheelGuardKindsTest, OnlyPickersFieldsAndSlidersAreKeptFromTheWheel)
{
    QComboBox combo;
    QSpinBox spin;
    QSlider slider;
    QScrollBar bar;
    QLabel label;
    EXPECT_TRUE(takesWheelOnlyWithFocus(&combo));
    EXPECT_TRUE(takesWheelOnlyWithFocus(&spin));
    EXPECT_TRUE(takesWheelOnlyWithFocus(&slider));
    EXPECT_FALSE(takesWheelOnlyWithFocus(&bar));
    EXPECT_FALSE(takesWheelOnlyWithFocus(&label));
}

}  // namespace
}  // namespace quelto::ui
