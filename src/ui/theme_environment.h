#pragma once

#include <functional>
#include <memory>

#include <QPalette>

#include "ui/theme.h"

class QObject;
class QWidget;

// How a widget finds the colour scheme it draws with. The application's scheme is published by
// ThemeManager; a widget subtree may carry a scheme of its own (as a preview or a gallery
// does). A widget with neither sees Nocturne.
namespace quelto::ui {

using SchemePtr = std::shared_ptr<const theme::Scheme>;

// The scheme in force for `widget`: the nearest override on it or an ancestor, else the
// application's. Null `widget` gives the application's. Cheap; call it on every paint.
SchemePtr schemeFor(const QWidget* widget);
SchemePtr applicationScheme();

// Publishes the application's scheme and repaints every widget. ThemeManager is the only
// caller in the program; tests use it to put a scheme in place.
void setApplicationScheme(const theme::Scheme& scheme);
// The two halves of setApplicationScheme, for ThemeManager, which gives the application its
// palette between them: the scheme put in place (what schemeFor returns) without telling
// anyone, then the followers told and every widget repainted.
void placeApplicationScheme(const theme::Scheme& scheme);
void publishApplicationScheme();

// Calls `follow` after every change of the application's scheme, once the new scheme is in
// force, for as long as `context` lives. For parts that copy scheme colours into a palette, a
// style sheet or a badge when they are built or filled: a palette set on a widget is kept
// through the application's palette change, so such a part takes its colours again here.
void followApplicationScheme(const QObject* context, std::function<void()> follow);

// Gives `root` and its descendants their own scheme (with a matching palette), or takes it away.
void setSchemeOverride(QWidget* root, const theme::Scheme& scheme);
void clearSchemeOverride(QWidget* root);

// A palette built from the scheme's tokens, for the Fusion style and the stock widgets.
QPalette paletteFor(const theme::Scheme& scheme);

// Light or dark as a palette shows it (its window colour).
theme::Appearance appearanceOfPalette(const QPalette& palette);
// The appearance a widget is shown in: its scheme's own, else that of its palette.
theme::Appearance effectiveAppearance(const QWidget* widget);

// The desktop's hierarchical foreground colours for a palette's appearance: black (light) or
// white (dark) at falling opacity. They take nothing else from the scheme.
enum class Hierarchy { Primary, Secondary, Tertiary, Quaternary };
QColor hierarchicalColor(const QPalette& palette, Hierarchy level);

}  // namespace quelto::ui
