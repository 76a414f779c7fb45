/*
 * Keeps one shared application scheme and lets a widget subtree replace it through a dynamic
 * property, so a lookup walks up the parents and ends at the application's slot. A change swaps
 * the slot first, then runs the followers and repaints, so whatever asks for the scheme in
 * response gets the new one. The remaining functions turn a scheme into a palette and tell light
 * from dark.
 */
#include "ui/theme_environment.h"

#include <QApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <vector>

Q_DECLARE_METATYPE(quelto::ui::SchemePtr)

namespace quelto::ui {

namespace {

constexpr const char* kOverrideProperty = "_quelto_scheme";

SchemePtr& applicationSlot()
{
    // Read and written on the GUI thread only.
    static SchemePtr slot = std::make_shared<const theme::Scheme>(theme::nocturne());
    return slot;
}

// The QPointer turns null when its object is destroyed; such an entry is skipped and later erased,
// so its callback no longer runs.
struct SchemeFollower {
    QPointer<const QObject> context;
    std::function<void()> follow;
};

std::vector<SchemeFollower>& schemeFollowers()
{
    // GUI thread only, as the scheme itself.
    static std::vector<SchemeFollower> followers;
    return followers;
}

void repaintTree(QWidget* root)
{
    root->update();
    const QList<QWidget*> children = root->findChildren<QWidget*>();
    for (QWidget* child : children) {
        child->update();
    }
}

}  // namespace

SchemePtr applicationScheme()
{
    return applicationSlot();
}

// The walk crosses window borders, so a dialog whose parent sits in an overridden subtree takes
// that override too.
SchemePtr schemeFor(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QVariant value = w->property(kOverrideProperty);
        if (value.isValid()) {
            return value.value<SchemePtr>();
        }
    }
    return applicationSlot();
}

void setApplicationScheme(const theme::Scheme& scheme)
{
    placeApplicationScheme(scheme);
    publishApplicationScheme();
}

void placeApplicationScheme(const theme::Scheme& scheme)
{
    // A new object replaces the old one instead of overwriting it, so holders of the earlier
    // pointer keep an unchanged scheme.
    applicationSlot() = std::make_shared<const theme::Scheme>(scheme);
}

void publishApplicationScheme()
{
    std::vector<SchemeFollower>& followers = schemeFollowers();
    std::erase_if(followers, [](const SchemeFollower& f) { return f.context.isNull(); });
    // A copy: a follower may rebuild parts that register followers of their own, or delete
    // others.
    const std::vector<SchemeFollower> now = followers;
    // Each context is tested again because an earlier follower in this round may have destroyed
    // it. Followers registered during the round first run at the next publish.
    for (const SchemeFollower& follower : now) {
        if (!follower.context.isNull()) {
            follower.follow();
        }
    }
    if (qApp == nullptr) {
        return;
    }
    const QList<QWidget*> widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        w->update();
    }
}

// Does not run the callback now, so the caller sets its first colours itself. Registering one
// context twice keeps both callbacks, run in order of registration.
void followApplicationScheme(const QObject* context, std::function<void()> follow)
{
    std::vector<SchemeFollower>& followers = schemeFollowers();
    // Dropped here too, so a window opened and closed many times leaves no trail.
    std::erase_if(followers, [](const SchemeFollower& f) { return f.context.isNull(); });
    followers.push_back({context, std::move(follow)});
}

void setSchemeOverride(QWidget* root, const theme::Scheme& scheme)
{
    // The property goes in before the palette: setPalette sends change events at once, and a
    // widget that calls schemeFor while handling one must find the new scheme.
    root->setProperty(kOverrideProperty,
                      QVariant::fromValue(std::make_shared<const theme::Scheme>(scheme)));
    root->setPalette(paletteFor(scheme));
    repaintTree(root);
}

void clearSchemeOverride(QWidget* root)
{
    // An invalid QVariant removes the dynamic property, so lookups go on to the next ancestor; a
    // default palette sets no roles, so root inherits its colours again.
    root->setProperty(kOverrideProperty, QVariant());
    root->setPalette(QPalette());
    repaintTree(root);
}

QPalette paletteFor(const theme::Scheme& s)
{
    // A scheme without an appearance of its own counts as dark here, which affects only the bevel
    // roles below.
    const bool dark = theme::appearanceOf(s, theme::Appearance::Dark) == theme::Appearance::Dark;
    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? s.textTertiary : s.textPrimary;
        p.setColor(group, QPalette::Window, s.bgCanvas);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, s.bgSurface);
        p.setColor(group, QPalette::AlternateBase, s.bgSurface2);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, s.textTertiary);
        p.setColor(group, QPalette::Button, s.bgSurface2);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, s.error);
        p.setColor(group, QPalette::Highlight, disabled ? s.bgSurface2 : s.selectBg);
        p.setColor(group, QPalette::HighlightedText, disabled ? s.textTertiary : s.textOnSelect);
        p.setColor(group, QPalette::ToolTipBase, s.bgElevated);
        p.setColor(group, QPalette::ToolTipText, s.textPrimary);
        p.setColor(group, QPalette::Link, s.accent);
        p.setColor(group, QPalette::LinkVisited, s.accent700);
        // Bevel roles of the Fusion style, from the border tokens.
        p.setColor(group, QPalette::Light, dark ? s.borderStrong : s.bgElevated);
        p.setColor(group, QPalette::Midlight, dark ? s.borderDefault : s.bgSurface);
        p.setColor(group, QPalette::Mid, s.borderDefault);
        p.setColor(group, QPalette::Dark, s.borderStrong);
        p.setColor(group, QPalette::Shadow, dark ? QColor(0, 0, 0) : s.borderStrong);
    }
    return p;
}

theme::Appearance appearanceOfPalette(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so a window of #7F7F7F (127) is dark and #808080 (128) is
    // light.
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128
               ? theme::Appearance::Dark
               : theme::Appearance::Light;
}

theme::Appearance effectiveAppearance(const QWidget* widget)
{
    const QPalette palette = widget != nullptr ? widget->palette() : QApplication::palette();
    return theme::appearanceOf(*schemeFor(widget), appearanceOfPalette(palette));
}

QColor hierarchicalColor(const QPalette& palette, Hierarchy level)
{
    // Label colours of a desktop: black on light, white on dark, at falling opacity.
    static constexpr double kLight[] = {0.85, 0.50, 0.26, 0.10};
    static constexpr double kDark[] = {0.85, 0.55, 0.25, 0.10};
    const bool dark = appearanceOfPalette(palette) == theme::Appearance::Dark;
    // The enum value is the index, so its order must match both tables: Secondary is 1, giving
    // black at 0.50 or white at 0.55.
    return theme::withOpacity(dark ? QColor(Qt::white) : QColor(Qt::black),
                              (dark ? kDark : kLight)[int(level)]);
}

}  // namespace quelto::ui
