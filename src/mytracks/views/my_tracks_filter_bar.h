#pragma once

#include <functional>

#include <QWidget>

#include "library/library_filter_options.h"
#include "mytracks/my_tracks_state.h"

class QMenu;

namespace quelto::ui {
class FilterDropdown;
class FlowLayout;
class MoreFiltersLabel;
}  // namespace quelto::ui

namespace quelto::mytracks {

// The facet menus of the My Tracks tab: Genre, Artist, Key, Label and Rating in sight, the other
// eight facets in "More Filters", in a row that wraps within its width. The bar shows the facets
// it is given and reports each edit; the option lists are read from `options` when a menu is
// about to open, so a change of the tracks costs nothing until then.
class MyTracksFilterBar final : public QWidget {
    Q_OBJECT
public:
    using Options = std::function<const library::LibraryFilterOptions&()>;

    explicit MyTracksFilterBar(Options options, QWidget* parent = nullptr);

    // The facets the controls show (no facetsEdited).
    void setFacets(const MyTracksFacets& facets);
    const MyTracksFacets& facets() const { return m_facets; }

    // The width the controls wrap within: the toolbar row's. 1 or less: the width the bar gets.
    void setWrapWidth(double width);
    double wrapWidth() const { return m_wrapWidth; }

    // Brings the inline menus up to the current option lists (done before any of them opens).
    void refreshOptions();

    // --- for tests and pictures ---
    // The five inline menus by title ("Genre", "Artist", "Key", "Label", "Rating").
    ui::FilterDropdown* dropdown(const QString& title) const;
    ui::MoreFiltersLabel* moreFilters() const { return m_more; }
    // "More Filters", filled as when it opens.
    QMenu* moreFiltersMenu();
    ui::FlowLayout* flow() const { return m_flow; }

Q_SIGNALS:
    // The user picked an entry that changed a facet; `facets` is the new whole set.
    void facetsEdited(const MyTracksFacets& facets);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillMoreMenu();
    void edit(const MyTracksFacets& next);
    void showFacets();

    Options m_options;
    MyTracksFacets m_facets;
    double m_wrapWidth = 0;
    ui::FlowLayout* m_flow = nullptr;
    ui::FilterDropdown* m_genre = nullptr;
    ui::FilterDropdown* m_artist = nullptr;
    ui::FilterDropdown* m_key = nullptr;
    ui::FilterDropdown* m_label = nullptr;
    ui::FilterDropdown* m_rating = nullptr;
    ui::MoreFiltersLabel* m_more = nullptr;
    QMenu* m_moreMenu = nullptr;
    // The lists the inline menus hold now.
    QStringList m_shownGenres;
    QStringList m_shownArtists;
    QStringList m_shownLabels;
    bool m_optionsShown = false;
};

// Calls `report` with the widget's width whenever it is resized; stops with the widget.
void reportWidthChanges(QWidget* widget, std::function<void(double)> report);

}  // namespace quelto::mytracks
