/*
 * Describes the "More Filters" submenus as plain data: texts, marks and functions that change a
 * facet. One template builds each menu from a pointer to the facet's field, the values on offer
 * and a function that names them. The marks are worked out from the facets passed in, so the menus
 * have to be made again after a facet changes, while the functions act on whatever facets they are
 * given later.
 */
#include "mytracks/my_tracks_filter_menus.h"

#include <optional>

#include "library/filter_vocabulary.h"
#include "library/loudness_buckets.h"
#include "values/musical_keys.h"

namespace quelto::mytracks {

namespace {

using F = MyTracksFacets;

// A menu over one facet field: `values` in order, each named by `text`, marked while the field
// holds it.
template <class T, class Values, class Text>
FacetMenu facetMenu(const MyTracksFacets& facets, std::optional<T> F::*field, const QString& title,
                    const QString& resetText, const Values& values, Text text)
{
    FacetMenu menu;
    menu.title = title;
    menu.resetText = resetText;
    menu.resetChecked = !(facets.*field).has_value();
    // Captures the member pointer, not the facets, so the function stays usable after the facets
    // passed in are gone.
    menu.reset = [field](MyTracksFacets& f) { (f.*field).reset(); };
    for (const auto& value : values) {
        // Converts the list's element to the facet's own type, so that the comparison and the
        // stored value use the same one.
        const T typed(value);
        // An empty facet equals no value, so either the reset entry is marked or at most the
        // choices equal to the facet.
        menu.choices.push_back({text(typed), facets.*field == typed,
                                [field, typed](MyTracksFacets& f) { f.*field = typed; }});
    }
    return menu;
}

// Names text values by themselves, for the facets whose value is already what the menu shows.
const auto asIs = [](const QString& text) { return text; };

}  // namespace

const QList<qint64>& ratingOptions()
{
    static const QList<qint64> stars{5, 4, 3, 2, 1};
    return stars;
}

// The order of the calls is the order of the submenus. Lists from options follow the tracks; the
// others are fixed.
std::vector<FacetMenu> moreFilterMenus(const MyTracksFacets& facets,
                                       const library::LibraryFilterOptions& options)
{
    std::vector<FacetMenu> menus;
    menus.reserve(8);
    menus.push_back(facetMenu(facets, &F::camelot, QStringLiteral("Camelot"),
                              QStringLiteral("All Camelot"), import::camelotCodes(), asIs));
    menus.push_back(facetMenu(facets, &F::bpmBucket, QStringLiteral("BPM"),
                              QStringLiteral("All BPMs"), options.bpmBuckets,
                              [](const library::BpmBucket& b) { return bpmBucketLabel(b); }));
    menus.push_back(facetMenu(facets, &F::lufsBucket, QStringLiteral("LUFS"),
                              QStringLiteral("All LUFS"), library::allLufsBuckets(),
                              [](library::LufsBucket b) { return library::rawValue(b); }));
    menus.push_back(facetMenu(facets, &F::durationBucket, QStringLiteral("Duration"),
                              QStringLiteral("All Durations"), library::allDurationBuckets(),
                              [](library::DurationBucket b) { return library::rawValue(b); }));
    menus.push_back(facetMenu(facets, &F::year, QStringLiteral("Year"), QStringLiteral("All Years"),
                              options.years, [](qint64 year) { return QString::number(year); }));
    menus.push_back(facetMenu(facets, &F::fileType, QStringLiteral("Format"),
                              QStringLiteral("All Formats"), options.fileTypes, asIs));
    menus.push_back(facetMenu(facets, &F::mixType, QStringLiteral("Mix Type"),
                              QStringLiteral("All Types"), options.mixTypes, asIs));
    menus.push_back(facetMenu(facets, &F::played, QStringLiteral("Played"),
                              QStringLiteral("All Tracks"), library::allPlayedFilters(),
                              [](library::PlayedFilter p) { return library::rawValue(p); }));
    return menus;
}

}  // namespace quelto::mytracks
