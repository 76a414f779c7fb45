/*
 * Checks how a widget finds its colour scheme: the application's scheme by default, or an override
 * set on one of its ancestors, with the Qt palette following the choice. It also checks which
 * scheme token lands in which palette role, and the style and font the application starts with.
 */
#include <QFontDatabase>
#include <QProxyStyle>
#include <QStyle>

#include "ui/application_look.h"
#include "ui/ui_face.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

using ThemeEnvironment = test::UiTest;

TEST_F(ThemeEnvironment, WidgetsSeeTheApplicationSchemeUnlessASubtreeHasItsOwn)
{
    QWidget root;
    auto* child = new QWidget(&root);
    auto* grandChild = new QWidget(child);
    EXPECT_EQ(*schemeFor(nullptr), theme::nocturne()) << "the default";
    EXPECT_EQ(*schemeFor(grandChild), theme::nocturne());

    setApplicationScheme(theme::velvet());
    EXPECT_EQ(*schemeFor(grandChild), theme::velvet());

    // The override sits on the middle widget, so the grandchild must take it while the root, above
    // it, keeps the application's scheme.
    setSchemeOverride(child, theme::openAir());
    EXPECT_EQ(*schemeFor(grandChild), theme::openAir());
    EXPECT_EQ(*schemeFor(&root), theme::velvet());
    EXPECT_EQ(grandChild->palette().color(QPalette::Window), theme::openAir().bgCanvas);
    EXPECT_EQ(effectiveAppearance(grandChild), theme::Appearance::Light);

    // The grandchild falls back to the scheme the application has now, velvet, not to the nocturne
    // it began with.
    clearSchemeOverride(child);
    EXPECT_EQ(*schemeFor(grandChild), theme::velvet());
}

TEST_F(ThemeEnvironment, PaletteCarriesTheTokens)
{
    const theme::Scheme& s = theme::pulse();
    const QPalette p = paletteFor(s);
    EXPECT_EQ(p.color(QPalette::Window), s.bgCanvas);
    EXPECT_EQ(p.color(QPalette::Text), s.textPrimary);
    EXPECT_EQ(p.color(QPalette::Highlight), s.selectBg);
    EXPECT_EQ(p.color(QPalette::HighlightedText), s.textOnSelect);
    EXPECT_EQ(p.color(QPalette::PlaceholderText), s.textTertiary);
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), s.textTertiary);
    EXPECT_EQ(appearanceOfPalette(p), theme::Appearance::Dark);
    EXPECT_EQ(appearanceOfPalette(paletteFor(theme::openAir())), theme::Appearance::Light);
}

TEST_F(ThemeEnvironment, ApplicationLookUsesFusionAndInter)
{
    setUpApplicationLook();
    // The cast gives null when the application's style is no proxy, so the assertion has to come
    // before the wrapped style is asked for its name.
    const auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name(), u"fusion"_s);
    EXPECT_EQ(QApplication::font().families().value(0), QString::fromUtf16(kUiFaceFamily));
    EXPECT_TRUE(QFontDatabase::families().contains(QString::fromUtf16(kUiFaceFamily)))
        << "the face the build derives from Inter is loaded";
    EXPECT_EQ(QApplication::font().pixelSize(), 13);
}

}  // namespace
}  // namespace quelto::ui
