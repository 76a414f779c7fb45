#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "library/library_filter_options.h"
#include "mytracks/my_tracks_state.h"

// What the facet menus of the My Tracks filter bar offer: five menus in sight (Genre, Artist,
// Key, Label, Rating) and eight behind "More Filters". Each starts with a reset entry whose
// text begins with "All"; picking an option sets the facet to it, also when it already holds it.
namespace quelto::mytracks {

// One option entry: its text, whether it carries the mark, and the facet assignment it makes.
struct FacetChoice {
    QString text;
    bool checked = false;
    std::function<void(MyTracksFacets&)> choose;
};

// One facet's menu. The reset entry carries the mark while the facet is none; a value that no
// option carries leaves every entry unmarked.
struct FacetMenu {
    QString title;
    QString resetText;
    bool resetChecked = true;
    std::function<void(MyTracksFacets&)> reset;
    std::vector<FacetChoice> choices;
};

// The eight submenus of "More Filters", in order: Camelot, BPM, LUFS, Duration, Year, Format,
// Mix Type, Played. Camelot, LUFS, Duration and Played always list every value; BPM, Year,
// Format and Mix Type list the values the producer's tracks carry.
std::vector<FacetMenu> moreFilterMenus(const MyTracksFacets& facets,
                                       const library::LibraryFilterOptions& options);

// The fixed options of the Rating menu, best first, and their texts ("★★★★★", "★★★★+" ...).
const QList<qint64>& ratingOptions();

}  // namespace quelto::mytracks
