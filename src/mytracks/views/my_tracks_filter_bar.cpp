/*
 * Shows five facet dropdowns and a More Filters menu in a wrapping row and keeps them in step with
 * one copy of the facets. A user's choice changes a copy of m_facets and goes through edit(),
 * which stores it, updates the controls and emits facetsEdited. setFacets() takes a value from
 * outside and updates the controls without emitting. Option lists are fetched late: the genre,
 * artist and label lists on a press or key, the menu's entries whenever it is filled.
 */
#include "mytracks/views/my_tracks_filter_bar.h"

#include <QEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QtMath>

#include "library/library_filter_state.h"
#include "mytracks/my_tracks_filter_menus.h"
#include "ui/filter_dropdown.h"
#include "ui/filter_submenu.h"
#include "ui/flow_layout.h"
#include "ui/more_filters_label.h"
#include "ui/pointing_hand_cursor.h"

namespace quelto::mytracks {

namespace {

constexpr int kSpacing = 6;

// This and text() convert between a facet and a dropdown's selection. None stays none, and a set
// but empty text stays set.
std::optional<QVariant> variant(const std::optional<QString>& value)
{
    return value ? std::optional<QVariant>(*value) : std::nullopt;
}

std::optional<QString> text(const std::optional<QVariant>& value)
{
    return value ? std::optional<QString>(value->toString()) : std::nullopt;
}

// Reports a widget's width on every resize.
class WidthReporter final : public QObject {
public:
    // The watched widget becomes the parent and deletes the reporter with itself, so
    // reportWidthChanges() need not keep the pointer.
    WidthReporter(QWidget* widget, std::function<void(double)> report)
        : QObject(widget), m_report(std::move(report))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            m_report(static_cast<QResizeEvent*>(event)->size().width());
        }
        // The event is only observed; returning true would keep it from the widget.
        return false;
    }

private:
    std::function<void(double)> m_report;
};

}  // namespace

void reportWidthChanges(QWidget* widget, std::function<void(double)> report)
{
    new WidthReporter(widget, std::move(report));
}

MyTracksFilterBar::MyTracksFilterBar(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options))
{
    m_flow = new ui::FlowLayout(kSpacing, this);
    m_flow->setContentsMargins(0, 0, 0, 0);

    // Within the constructor this lambda hides the member dropdown(), which finds a control by its
    // title.
    const auto dropdown = [this](const QString& title, const QString& resetText,
                                 const QString& symbol,
                                 std::function<void(MyTracksFacets&, ui::FilterDropdown*)> store) {
        auto* control = new ui::FilterDropdown(title, resetText, symbol, this);
        connect(control, &ui::FilterDropdownBase::selectionEdited, this, [this, control, store] {
            // The copy is taken at the moment of the choice, so the other facets keep their
            // current values, and edit() can still compare it with the old ones.
            MyTracksFacets next = m_facets;
            store(next, control);
            edit(next);
        });
        // Before the menu opens: a press on the control, or a key that opens it.
        control->installEventFilter(this);
        m_flow->addWidget(control);
        return control;
    };
    m_genre = dropdown(QStringLiteral("Genre"), QStringLiteral("All Genres"),
                       QStringLiteral("square.stack"),
                       [](MyTracksFacets& f, ui::FilterDropdown* c) { f.genre = text(c->selected()); });
    m_artist = dropdown(QStringLiteral("Artist"), QStringLiteral("All Artists"),
                        QStringLiteral("person"),
                        [](MyTracksFacets& f, ui::FilterDropdown* c) { f.artist = text(c->selected()); });
    m_key = dropdown(QStringLiteral("Key"), QStringLiteral("All keys"), QStringLiteral("music.note"),
                     [](MyTracksFacets& f, ui::FilterDropdown* c) { f.key = text(c->selected()); });
    // Keys and ratings are fixed lists, set once here; genres, artists and labels wait for
    // refreshOptions().
    m_key->setOptions(library::keyRootOptions(), [](const QString& v) { return v; });
    m_label = dropdown(QStringLiteral("Label"), QStringLiteral("All Labels"), QStringLiteral("tag"),
                       [](MyTracksFacets& f, ui::FilterDropdown* c) { f.label = text(c->selected()); });
    m_rating = dropdown(QStringLiteral("Rating"), QStringLiteral("All Ratings"),
                        QStringLiteral("star"), [](MyTracksFacets& f, ui::FilterDropdown* c) {
                            f.minRating = c->selectedAs<qint64>();
                        });
    m_rating->setOptions(ratingOptions(), [](qint64 stars) { return minimumRatingLabel(stars); });

    m_more = new ui::MoreFiltersLabel(moreFiltersTitle(m_facets), 0, this);
    m_moreMenu = new QMenu(m_more);
    m_more->setMenu(m_moreMenu);
    m_more->setPopupMode(QToolButton::InstantPopup);
    ui::addPointingHandCursor(m_more);
    // The signal comes just before the menu appears, so its entries reflect the facets and options
    // of that moment.
    connect(m_moreMenu, &QMenu::aboutToShow, this, &MyTracksFilterBar::fillMoreMenu);
    m_flow->addWidget(m_more);
    // Must come last, as it touches every control made above.
    showFacets();
}

void MyTracksFilterBar::setFacets(const MyTracksFacets& facets)
{
    if (facets == m_facets) {
        return;
    }
    m_facets = facets;
    showFacets();
}

void MyTracksFilterBar::showFacets()
{
    const MyTracksFacets& f = m_facets;
    m_genre->setSelected(variant(f.genre));
    m_artist->setSelected(variant(f.artist));
    m_key->setSelected(variant(f.key));
    m_label->setSelected(variant(f.label));
    // Wrapped as qint64, the type the rating dropdown's store function reads back.
    m_rating->setSelected(f.minRating ? std::optional<QVariant>(QVariant::fromValue(*f.minRating))
                                      : std::nullopt);
    m_more->setLabel(moreFiltersTitle(f));
    m_more->setActiveCount(moreFiltersCount(f));
}

void MyTracksFilterBar::edit(const MyTracksFacets& next)
{
    if (next == m_facets) {
        return;  // the value it already held: nothing changes, nothing is saved
    }
    // Stored before the signal goes out, so a slot that answers with setFacets() and the same
    // value finds nothing to change.
    m_facets = next;
    showFacets();
    Q_EMIT facetsEdited(m_facets);
}

void MyTracksFilterBar::setWrapWidth(double width)
{
    // The maximum is rounded up, so 640.2 allows 641 pixels; a width of 1 or less lifts the limit.
    m_wrapWidth = width;
    // Framed to the toolbar row's width, kept at the leading edge; no width of its own otherwise.
    setMaximumWidth(width > 1 ? qCeil(width) : QWIDGETSIZE_MAX);
}

void MyTracksFilterBar::refreshOptions()
{
    const library::LibraryFilterOptions& options = m_options();
    const auto same = [](const QString& v) { return v; };
    // Setting a list drops the menu's entries: only a list that changed is set again.
    const auto follow = [&](ui::FilterDropdown* control, QStringList& shown,
                            const QStringList& now) {
        // The remembered lists start empty and would equal an empty new list, so the flag makes
        // the first pass set all three regardless.
        if (m_optionsShown && shown == now) {
            return;
        }
        shown = now;
        control->setOptions(now, same);
    };
    follow(m_genre, m_shownGenres, options.genres);
    follow(m_artist, m_shownArtists, options.artists);
    follow(m_label, m_shownLabels, options.labels);
    m_optionsShown = true;
}

bool MyTracksFilterBar::eventFilter(QObject* watched, QEvent* event)
{
    // An event filter runs before the control handles the event, so the lists are current when the
    // menu opens. Any button or key triggers it; unchanged lists cost only a comparison.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
        refreshOptions();
    }
    return QWidget::eventFilter(watched, event);
}

ui::FilterDropdown* MyTracksFilterBar::dropdown(const QString& title) const
{
    // Gives null for an unknown title, and for the More Filters control, which is not among these
    // five.
    for (ui::FilterDropdown* control : {m_genre, m_artist, m_key, m_label, m_rating}) {
        if (control->title() == title) {
            return control;
        }
    }
    return nullptr;
}

QMenu* MyTracksFilterBar::moreFiltersMenu()
{
    // aboutToShow has not fired for a menu that was never opened, so it is filled here for the
    // caller.
    fillMoreMenu();
    return m_moreMenu;
}

void MyTracksFilterBar::fillMoreMenu()
{
    // Without this, each filling would add the submenus again below the old ones.
    ui::clearFilterMenu(m_moreMenu);
    for (FacetMenu& menu : moreFilterMenus(m_facets, m_options())) {
        // Each entry keeps only its change and applies it to the facets as they stand when it is
        // chosen, not as they were when the menu was filled.
        const auto apply = [this](std::function<void(MyTracksFacets&)> change) {
            return [this, change = std::move(change)] {
                MyTracksFacets next = m_facets;
                change(next);
                edit(next);
            };
        };
        std::vector<ui::FilterMenuChoice> choices;
        choices.reserve(menu.choices.size());
        for (FacetChoice& choice : menu.choices) {
            choices.push_back({choice.text, choice.checked, apply(std::move(choice.choose))});
        }
        // The reset entry takes the same path through edit(), so resetting a facet that is already
        // unset emits nothing.
        ui::addFilterSubmenu(m_moreMenu, menu.title, menu.resetText, menu.resetChecked,
                             apply(std::move(menu.reset)), choices);
    }
}

}  // namespace quelto::mytracks
