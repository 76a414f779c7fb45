/*
 * Builds the controls above a track list and keeps them in step with the filter state, which the
 * engine holds. Control runs in a circle: a widget calls edit(), which changes a copy of the state
 * and gives it to the engine, and the engine's filterStateChanged signal runs followState(), which
 * writes the state back to the widgets. The choices of the genre, artist and label menus come
 * separately, through a timer and followOptions(). Search text enters the state twice, at once as
 * searchQuery and after a pause as debouncedSearchQuery. The active filters are also turned into
 * pills, each carrying the change that removes it.
 */
#include "library/views/library_header.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "library/filter_texts.h"
#include "library/library_browser_engine.h"
#include "library/loudness_buckets.h"
#include "library/views/library_toolbar_controls.h"
#include "ui/action_button.h"
#include "ui/active_filter_pill.h"
#include "ui/pill_row.h"
#include "ui/divider.h"
#include "ui/filter_dropdown.h"
#include "ui/flow_layout.h"
#include "ui/focus_handover.h"
#include "ui/filter_submenu.h"
#include "ui/more_filters_label.h"
#include "ui/painting.h"
#include "ui/theme.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme_environment.h"
#include "ui/tag_chip.h"
#include "ui/tool_tip_text.h"
#include "values/musical_keys.h"

namespace quelto::library {

using texts::kMoreFilters;
using texts::kPlayedNever;
using texts::kPlayedSome;
using texts::kScopeAllTracks;
using texts::kScopeRecentlyDeleted;

namespace {

constexpr int kSearchMaxWidth = 360;

const QString kMyOwnWork = QStringLiteral("My Own Work");
const QString kReference = QStringLiteral("Reference");

// Used by both the Origin menu and the pill of that filter, so the two show the same words.
QString originText(bool ownWork) { return ownWork ? kMyOwnWork : kReference; }

QString playedText(PlayedFilter filter)
{
    return filter == PlayedFilter::NeverPlayed ? kPlayedNever : kPlayedSome;
}

QString lufsText(LufsBucket bucket)
{
    // There is no default case, so a compiler can warn when a bucket is added without a text. The
    // return after the switch serves values outside the enum and gives a null string.
    switch (bucket) {
    case LufsBucket::VeryLoud: return QString::fromUtf16(kVeryLoudText);
    case LufsBucket::Loud: return QString::fromUtf16(kLoudText);
    case LufsBucket::Moderate: return QString::fromUtf16(kModerateText);
    case LufsBucket::Dynamic: return QString::fromUtf16(kDynamicText);
    }
    return {};
}

QVariantList variants(const QSet<QString>& values)
{
    QVariantList list;
    // A QSet has no fixed order of iteration. Sorting makes equal sets give equal lists.
    for (const QString& value : sortedByCodePoints(values)) {
        list.append(value);
    }
    return list;
}

// The way back from variants(): turns what a dropdown reports as chosen into the set type the
// filter state uses.
QSet<QString> textSet(const QVariantList& values)
{
    QSet<QString> set;
    for (const QVariant& value : values) {
        set.insert(value.toString());
    }
    return set;
}

// Adds "one of a set" pills for the members of `values`, in code-point order.
void addSetPills(std::vector<FilterPill>& pills, const QSet<QString>& values, const QString& icon,
                 QSet<QString> LibraryFilterState::*field)
{
    for (const QString& value : sortedByCodePoints(values)) {
        // The change captures the member pointer and the value by copy, because it runs long after
        // this loop, on whatever state is current then. Removing a value that is already gone has
        // no effect.
        pills.push_back({value, icon, [field, value](LibraryFilterState& s) {
                             (s.*field).remove(value);
                         }});
    }
}

}  // namespace

QString rescanHelpText(bool hasWatchedFolders, bool isFindingNewFiles)
{
    // A running search comes first: its text is shown even when no folder is watched.
    if (isFindingNewFiles) {
        return header_texts::kFindingNewFiles;
    }
    if (!hasWatchedFolders) {
        return header_texts::kNoWatchedFolders;
    }
    return header_texts::kFindNewHelp;
}

QString ratingOptionText(qint64 stars)
{
    // The clamp keeps the run between no star and five. 3 gives three stars and a plus, for "three
    // or more"; 5 gives five stars without a plus, since nothing is higher; 7 reads like 5, and 0
    // or less leaves the plus alone.
    const QString run(static_cast<int>(std::clamp<qint64>(stars, 0, 5)), QChar(0x2605));
    return stars >= 5 ? run : run + u'+';
}

std::vector<FilterPill> activeFilterPills(
    const LibraryFilterState& state, const std::function<QString(const QString&)>& playlistName)
{
    // The order of the steps below is the order of the pills. The search text and the tags get no
    // pill, so a state that filters by these alone gives an empty list.
    std::vector<FilterPill> pills;
    addSetPills(pills, state.labelFilters, QStringLiteral("tag.fill"),
                &LibraryFilterState::labelFilters);
    addSetPills(pills, state.selectedGenres, QStringLiteral("square.stack"),
                &LibraryFilterState::selectedGenres);
    addSetPills(pills, state.selectedKeys, QStringLiteral("music.note"),
                &LibraryFilterState::selectedKeys);
    addSetPills(pills, state.selectedCamelotKeys, QStringLiteral("music.note"),
                &LibraryFilterState::selectedCamelotKeys);
    // Copied to a list and sorted as numbers, because the set has no order of its own.
    QList<qint64> years(state.selectedYears.begin(), state.selectedYears.end());
    std::sort(years.begin(), years.end());
    for (const qint64 year : years) {
        pills.push_back({QString::number(year), QStringLiteral("calendar"),
                         [year](LibraryFilterState& s) { s.selectedYears.remove(year); }});
    }
    // A filter with a single value gives one pill or none, and its change resets the optional
    // rather than removing a member.
    if (state.selectedBpmBucket) {
        pills.push_back({state.selectedBpmBucket->title(), QStringLiteral("metronome"),
                         [](LibraryFilterState& s) { s.selectedBpmBucket.reset(); }});
    }
    if (state.selectedLufsBucket) {
        pills.push_back({lufsText(*state.selectedLufsBucket), QStringLiteral("waveform.path"),
                         [](LibraryFilterState& s) { s.selectedLufsBucket.reset(); }});
    }
    if (state.selectedDurationBucket) {
        pills.push_back({rawValue(*state.selectedDurationBucket), QStringLiteral("clock"),
                         [](LibraryFilterState& s) { s.selectedDurationBucket.reset(); }});
    }
    if (state.selectedMinRating) {
        pills.push_back({ratingOptionText(*state.selectedMinRating), QStringLiteral("star.fill"),
                         [](LibraryFilterState& s) { s.selectedMinRating.reset(); }});
    }
    if (state.selectedPlayedFilter) {
        pills.push_back({playedText(*state.selectedPlayedFilter), QStringLiteral("ear"),
                         [](LibraryFilterState& s) { s.selectedPlayedFilter.reset(); }});
    }
    if (state.selectedOwnWork) {
        pills.push_back({originText(*state.selectedOwnWork), QStringLiteral("person.fill"),
                         [](LibraryFilterState& s) { s.selectedOwnWork.reset(); }});
    }
    addSetPills(pills, state.selectedFileTypes, QStringLiteral("waveform"),
                &LibraryFilterState::selectedFileTypes);
    addSetPills(pills, state.selectedMixTypes, QStringLiteral("sparkles"),
                &LibraryFilterState::selectedMixTypes);
    addSetPills(pills, state.artistFilters, QStringLiteral("person"),
                &LibraryFilterState::artistFilters);
    if (state.selectedActionFilter) {
        // The prefix tells which filter the pill belongs to, as the value's title alone would not.
        pills.push_back({QStringLiteral("Action: ") + title(*state.selectedActionFilter),
                         QStringLiteral("bolt"),
                         [](LibraryFilterState& s) { s.selectedActionFilter.reset(); }});
    }
    if (state.unreachableVolumeFilter) {
        pills.push_back({QStringLiteral("Volume: ") + *state.unreachableVolumeFilter,
                         QStringLiteral("externaldrive.badge.xmark"),
                         [](LibraryFilterState& s) { s.unreachableVolumeFilter.reset(); }});
    }
    // Leaving a scope goes through applyScopeChange(), as a choice in the scope menu does, so both
    // ways have the same effect on the rest of the state.
    const auto toAllTracks = [](LibraryFilterState& s) {
        applyScopeChange(s, PlaylistSelection::allTracks());
    };
    if (state.selectedPlaylist.isRecentlyDeleted()) {
        pills.push_back({kScopeRecentlyDeleted, QStringLiteral("trash"), toAllTracks});
    } else if (state.selectedPlaylist.isUserPlaylist() && playlistName) {
        const QString name = playlistName(state.selectedPlaylist.playlistId());
        // Null means that the id is not in the playlist list, and then no pill is made. A name
        // that is empty but not null still gets one.
        if (!name.isNull()) {
            pills.push_back({name, QStringLiteral("music.note.list"), toAllTracks});
        }
    }
    // Tests whether a set of ids is present, not whether it has members: a scan that added nothing
    // still filters the list and needs a pill to undo it.
    if (state.addedScanIDs) {
        pills.push_back({QStringLiteral("Added in this scan"), QStringLiteral("plus"),
                         [](LibraryFilterState& s) { s.addedScanIDs.reset(); }});
    }
    if (state.missingScanIDs) {
        pills.push_back({QStringLiteral("Missing"), QStringLiteral("exclamationmark.triangle"),
                         [](LibraryFilterState& s) { s.missingScanIDs.reset(); }});
    }
    return pills;
}

// The engine is kept by reference and has to outlive the header. All widgets are built before the
// first followState(), which writes to every group of them without testing for null.
LibraryHeader::LibraryHeader(LibraryBrowserEngine& engine, Actions actions, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_actions(std::move(actions))
{
    // The pill row comes and goes at the header's foot (the first key of a search shows it):
    // only what the header uncovers is drawn then, not the whole header again with every
    // filter button in it.
    setAttribute(Qt::WA_StaticContents);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);

    m_toolbar = new QHBoxLayout;
    m_toolbar->setSpacing(8);
    buildToolbar(m_toolbar);
    column->addLayout(m_toolbar);

    column->addWidget(new ui::Divider(this));

    auto* bar = new QWidget(this);
    // The layout is put on the bar before buildFilterBar() runs, because that method finds the
    // parent for its buttons through m_filterFlow.
    m_filterFlow = new ui::FlowLayout(6, bar);
    m_filterFlow->setContentsMargins(0, 0, 0, 0);
    buildFilterBar();
    column->addWidget(bar);

    m_tagRow = new QWidget(this);
    m_tagFlow = new ui::FlowLayout(6, m_tagRow);
    m_tagFlow->setContentsMargins(0, 0, 0, 0);
    // Hidden until rebuildTags() has tags to show, so an empty row takes no space or spacing in
    // the column.
    m_tagRow->hide();
    column->addWidget(m_tagRow);

    m_pillsArea = new ui::PillRow(
        header_texts::kClearAll,
        [this] { m_engine.clearAllFilters(); },
        this);
    // Typing goes on in the search field after Clear All, and when the row goes with the focus.
    m_pillsArea->setFocusSuccessor(m_search);
    m_pillsArea->hide();
    column->addWidget(m_pillsArea);

    // Starting a running timer begins its wait again, so a burst of keys ends in one timeout, a
    // full pause after the last key.
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(kSearchDelayMs);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] {
        const QString query = m_pendingQuery;
        // Only the debounced text is written here; searchQuery has had the same text since the key
        // was pressed. The closure may hold the local by reference because edit() calls it before
        // returning.
        edit([&query](LibraryFilterState& s) { s.debouncedSearchQuery = query; });
    });

    connect(&m_engine, &LibraryBrowserEngine::filterStateChanged, this,
            &LibraryHeader::followState);
    // New options come with a changed list, in the turn that changes it; the menus take them in
    // a turn of their own (ten thousand artists are not nothing), or at once when one is opened.
    m_optionsTimer.setSingleShot(true);
    m_optionsTimer.setInterval(0);
    connect(&m_optionsTimer, &QTimer::timeout, this, &LibraryHeader::followOptions);
    // The overload is named because start() also exists with an interval. Several changes in one
    // turn restart the same zero timer and so cause one refresh.
    connect(&m_engine, &LibraryBrowserEngine::filterOptionsChanged, &m_optionsTimer,
            qOverload<>(&QTimer::start));
    // Only these three dropdowns take their choices from followOptions(), so only they need a
    // refresh before opening. The casts give the list one element type.
    for (QWidget* dropdown : {static_cast<QWidget*>(m_genre), static_cast<QWidget*>(m_artist),
                              static_cast<QWidget*>(m_label)}) {
        dropdown->installEventFilter(this);
    }
    // Called once by hand, because the signals report only later changes and the engine may
    // already hold options and filters.
    followOptions();
    followState();
}

void LibraryHeader::buildToolbar(QHBoxLayout* row)
{
    m_searchBox = new LibrarySearchBox(header_texts::kSearchPlaceholder, this);
    m_search = m_searchBox->lineEdit();
    m_search->setAccessibleName(QStringLiteral("Search"));
    // textEdited comes from the user's typing and not from setText(), so the text that
    // followState() writes does not come back here as an edit.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The text at once (the Export tooltip and the pills follow it); the list after a pause.
        m_pendingQuery = text;
        // Started before the edit so that a stop by followState() stays in force. If a letter is
        // typed and deleted within the pause, both texts are empty again and no timeout is needed.
        m_searchTimer.start();
        edit([&text](LibraryFilterState& s) { s.searchQuery = text; });
    });
    // The clear button edits without textEdited.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The second test keeps this to clearings the state has not heard of. When followState()
        // empties the field, searchQuery is already empty; when keys empty it, textEdited comes
        // first and has already changed the state.
        if (text.isEmpty() && !m_engine.filterState().searchQuery.isEmpty()) {
            m_pendingQuery.clear();
            m_searchTimer.start();
            edit([](LibraryFilterState& s) { s.searchQuery.clear(); });
        }
    });
    row->addWidget(m_searchBox, 1);

    m_scope = new LibraryScopeButton(this);
    m_scopeMenu = new QMenu(m_scope);
    m_scope->setMenu(m_scopeMenu);
    // The menu is filled each time it opens, so changes to the playlists or the trashed count need
    // no work while it is closed.
    connect(m_scopeMenu, &QMenu::aboutToShow, this, &LibraryHeader::fillScopeMenu);
    row->addWidget(m_scope);
    row->addStretch(1);

    m_export = new ui::SecondaryActionButton(header_texts::kExport,
                                             QStringLiteral("square.and.arrow.up"), this);
    connect(m_export, &ui::ActionButton::triggered, this, &LibraryHeader::exportVisibleTracks);
    m_findNew = new ui::SecondaryActionButton(header_texts::kFindNew,
                                              QStringLiteral("arrow.triangle.2.circlepath"), this);
    // The action is tested at the click, because the owner may leave any of the callbacks empty.
    connect(m_findNew, &ui::ActionButton::triggered, this, [this] {
        if (m_actions.findNewFiles) {
            m_actions.findNewFiles();
        }
    });
    m_import = new ui::PrimaryActionButton(header_texts::kImport,
                                           QStringLiteral("folder.badge.plus"),
                                           ui::ActionButton::Size::Compact, this);
    connect(m_import, &ui::ActionButton::triggered, this, [this] {
        if (m_actions.importTracks) {
            m_actions.importTracks();
        }
    });
    for (QWidget* button : {static_cast<QWidget*>(m_export), static_cast<QWidget*>(m_findNew),
                            static_cast<QWidget*>(m_import)}) {
        ui::addPointingHandCursor(button);
        row->addWidget(button);
    }
}

void LibraryHeader::buildFilterBar()
{
    QWidget* bar = m_filterFlow->parentWidget();
    // Makes one multiple-choice dropdown bound to one set of the state. The member pointer says
    // which set, so the same code serves the genres, artists, keys and labels.
    const auto multi = [this, bar](const QString& title, const QString& icon,
                                   QSet<QString> LibraryFilterState::*field) {
        auto* dropdown = new ui::MultiSelectFilterDropdown(title, icon, bar);
        // The dropdown and the member pointer are captured by value, since the connection lives on
        // after this method returns. The dropdown's whole choice replaces the set, so nothing has
        // to work out which entry was toggled.
        connect(dropdown, &ui::FilterDropdownBase::selectionEdited, this, [this, dropdown, field] {
            const QSet<QString> chosen = textSet(dropdown->selected());
            edit([&](LibraryFilterState& s) { s.*field = chosen; });
        });
        m_filterFlow->addWidget(dropdown);
        return dropdown;
    };
    m_genre = multi(QStringLiteral("Genre"), QStringLiteral("square.stack"),
                    &LibraryFilterState::selectedGenres);
    m_artist = multi(QStringLiteral("Artist"), QStringLiteral("person"),
                     &LibraryFilterState::artistFilters);
    m_key = multi(QStringLiteral("Key"), QStringLiteral("music.note"),
                  &LibraryFilterState::selectedKeys);
    // The keys are a fixed list, so they are set once here. Genre, artist and label get their
    // options in followOptions().
    m_key->setOptions(keyRootOptions(), [](const QString& v) { return v; });
    m_label = multi(QStringLiteral("Label"), QStringLiteral("tag"),
                    &LibraryFilterState::labelFilters);

    m_origin = new ui::FilterDropdown(QStringLiteral("Origin"), QStringLiteral("All Tracks"),
                                      QStringLiteral("person.crop.circle"), bar);
    m_origin->setOptions(QList<bool>{true, false}, [](bool v) { return originText(v); });
    connect(m_origin, &ui::FilterDropdownBase::selectionEdited, this, [this] {
        // Three cases: no value stands for all tracks, true for own work and false for reference.
        // False is a filter in its own right and must not be treated as no choice.
        const std::optional<bool> chosen = m_origin->selectedAs<bool>();
        edit([&](LibraryFilterState& s) { s.selectedOwnWork = chosen; });
    });
    m_filterFlow->addWidget(m_origin);

    m_rating = new ui::FilterDropdown(QStringLiteral("Rating"), QStringLiteral("All Ratings"),
                                      QStringLiteral("star"), bar);
    // Listed from the strictest choice down. The number is kept as a minimum, so choosing 3 stores
    // 3 and not a set of ratings.
    m_rating->setOptions(QList<qint64>{5, 4, 3, 2, 1},
                         [](qint64 v) { return ratingOptionText(v); });
    connect(m_rating, &ui::FilterDropdownBase::selectionEdited, this, [this] {
        const std::optional<qint64> chosen = m_rating->selectedAs<qint64>();
        edit([&](LibraryFilterState& s) { s.selectedMinRating = chosen; });
    });
    m_filterFlow->addWidget(m_rating);

    m_moreFilters = new ui::MoreFiltersLabel(kMoreFilters, 0, bar);
    m_moreMenu = new QMenu(m_moreFilters);
    m_moreFilters->setMenu(m_moreMenu);
    m_moreFilters->setPopupMode(QToolButton::InstantPopup);
    ui::addPointingHandCursor(m_moreFilters);
    // Filled again at each opening, so the check marks and options are those of that moment; the
    // call below gives the menu its content before the first opening.
    connect(m_moreMenu, &QMenu::aboutToShow, this, &LibraryHeader::fillMoreMenu);
    fillMoreMenu();
    m_filterFlow->addWidget(m_moreFilters);
}

void LibraryHeader::fillMoreMenu()
{
    // Starts from an empty menu. Without this each opening would add the submenus once more.
    ui::clearFilterMenu(m_moreMenu);
    const LibraryFilterState& state = m_engine.filterState();
    const LibraryFilterOptions& options = m_engine.filterOptions();

    // One submenu: the "all" item, then (when there are options) a divider and the options.
    struct Item {
        QString text;
        bool checked;
        std::function<void(LibraryFilterState&)> choose;
    };
    // Turns plain items into menu choices whose callbacks go through edit(). The closures copy the
    // changes they need, because the item lists are locals and are gone when the user picks
    // something.
    const auto submenu = [this](const QString& title, const QString& allText, bool allChecked,
                                std::function<void(LibraryFilterState&)> clear,
                                const std::vector<Item>& items) {
        std::vector<ui::FilterMenuChoice> choices;
        choices.reserve(items.size());
        for (const Item& item : items) {
            choices.push_back({item.text, item.checked, [this, choose = item.choose] { edit(choose); }});
        }
        ui::addFilterSubmenu(m_moreMenu, title, allText, allChecked,
                             [this, clear] { edit(clear); }, choices);
    };
    // Makes a change for filters that allow several values. It takes any set member of the state
    // with a value of its type, so it serves texts and years alike.
    const auto toggleIn = [](auto field, auto value) {
        return [field, value](LibraryFilterState& s) {
            auto& set = s.*field;
            // Looks at the state passed in when the item is chosen, not at the check mark drawn
            // when the menu was filled.
            if (set.contains(value)) {
                set.remove(value);
            } else {
                set.insert(value);
            }
        };
    };

    std::vector<Item> camelot;
    // The codes are a fixed list, whereas the BPM, year, format and mix type submenus below show
    // only what the engine offers and may hold just their "all" item.
    for (const QString& code : import::camelotCodes()) {
        camelot.push_back({code, state.selectedCamelotKeys.contains(code),
                           toggleIn(&LibraryFilterState::selectedCamelotKeys, code)});
    }
    submenu(QStringLiteral("Camelot"), QStringLiteral("All Camelot"),
            state.selectedCamelotKeys.isEmpty(),
            [](LibraryFilterState& s) { s.selectedCamelotKeys.clear(); }, camelot);

    std::vector<Item> bpm;
    for (const BpmBucket bucket : options.bpmBuckets) {
        // An empty optional equals no bucket, so without a filter no item is checked. Choosing
        // replaces the value rather than toggling it: picking the checked bucket again changes
        // nothing, and only "All BPMs" clears it.
        bpm.push_back({bucket.title(), state.selectedBpmBucket == bucket,
                       [bucket](LibraryFilterState& s) { s.selectedBpmBucket = bucket; }});
    }
    submenu(QStringLiteral("BPM"), QStringLiteral("All BPMs"), !state.selectedBpmBucket,
            [](LibraryFilterState& s) { s.selectedBpmBucket.reset(); }, bpm);

    std::vector<Item> lufs;
    for (const LufsBucket bucket : allLufsBuckets()) {
        lufs.push_back({lufsText(bucket), state.selectedLufsBucket == bucket,
                        [bucket](LibraryFilterState& s) { s.selectedLufsBucket = bucket; }});
    }
    submenu(QStringLiteral("LUFS"), QStringLiteral("All LUFS"), !state.selectedLufsBucket,
            [](LibraryFilterState& s) { s.selectedLufsBucket.reset(); }, lufs);

    std::vector<Item> duration;
    for (const DurationBucket bucket : allDurationBuckets()) {
        duration.push_back(
            {rawValue(bucket), state.selectedDurationBucket == bucket,
             [bucket](LibraryFilterState& s) { s.selectedDurationBucket = bucket; }});
    }
    submenu(QStringLiteral("Duration"), QStringLiteral("All Durations"),
            !state.selectedDurationBucket,
            [](LibraryFilterState& s) { s.selectedDurationBucket.reset(); }, duration);

    std::vector<Item> years;
    for (const qint64 year : options.years) {
        // Years toggle one by one: with 1998 chosen, picking 2001 keeps both, and picking 1998
        // again leaves 2001.
        years.push_back({QString::number(year), state.selectedYears.contains(year),
                         toggleIn(&LibraryFilterState::selectedYears, year)});
    }
    submenu(QStringLiteral("Year"), QStringLiteral("All Years"), state.selectedYears.isEmpty(),
            [](LibraryFilterState& s) { s.selectedYears.clear(); }, years);

    std::vector<Item> formats;
    for (const QString& type : options.fileTypes) {
        formats.push_back({type, state.selectedFileTypes.contains(type),
                           toggleIn(&LibraryFilterState::selectedFileTypes, type)});
    }
    submenu(QStringLiteral("Format"), QStringLiteral("All Formats"),
            state.selectedFileTypes.isEmpty(),
            [](LibraryFilterState& s) { s.selectedFileTypes.clear(); }, formats);

    std::vector<Item> mixTypes;
    for (const QString& type : options.mixTypes) {
        mixTypes.push_back({type, state.selectedMixTypes.contains(type),
                            toggleIn(&LibraryFilterState::selectedMixTypes, type)});
    }
    submenu(QStringLiteral("Mix Type"), QStringLiteral("All Types"),
            state.selectedMixTypes.isEmpty(),
            [](LibraryFilterState& s) { s.selectedMixTypes.clear(); }, mixTypes);

    std::vector<Item> played;
    for (const PlayedFilter filter : allPlayedFilters()) {
        played.push_back({playedText(filter), state.selectedPlayedFilter == filter,
                          [filter](LibraryFilterState& s) { s.selectedPlayedFilter = filter; }});
    }
    submenu(QStringLiteral("Played"), QStringLiteral("All Tracks"), !state.selectedPlayedFilter,
            [](LibraryFilterState& s) { s.selectedPlayedFilter.reset(); }, played);
}

void LibraryHeader::edit(const std::function<void(LibraryFilterState&)>& change)
{
    // Works on a copy, so the engine gets the finished state in one call and its old state stays
    // there for the comparison. The change runs before this method returns, which is why callers
    // may capture their locals by reference.
    LibraryFilterState state = m_engine.filterState();
    change(state);
    // An edit that changes nothing is not handed on. This spares the engine a needless update and
    // keeps a widget's echo of the current state from going round again.
    if (!(state == m_engine.filterState())) {
        m_engine.setFilterState(state);
    }
}

void LibraryHeader::followState()
{
    const LibraryFilterState& state = m_engine.filterState();
    // setText() moves the cursor to the end and clears the undo history. While the user types,
    // both texts are equal, so the comparison leaves the cursor where it is, even in the middle of
    // a word.
    if (m_search->text() != state.searchQuery) {
        m_search->setText(state.searchQuery);
    }
    // A reset empties both texts at once: nothing is left to settle.
    if (state.searchQuery.isEmpty() && state.debouncedSearchQuery.isEmpty()) {
        // When only searchQuery is empty the timer has to go on, because it has still to empty
        // debouncedSearchQuery.
        m_searchTimer.stop();
    }
    m_genre->setSelected(variants(state.selectedGenres));
    m_artist->setSelected(variants(state.artistFilters));
    m_key->setSelected(variants(state.selectedKeys));
    m_label->setSelected(variants(state.labelFilters));
    // The value is wrapped so that "Reference" arrives as a present false, apart from nullopt,
    // which selects the "all" entry.
    m_origin->setSelected(state.selectedOwnWork ? std::optional<QVariant>(*state.selectedOwnWork)
                                                : std::nullopt);
    m_rating->setSelected(state.selectedMinRating
                              ? std::optional<QVariant>(QVariant::fromValue(*state.selectedMinRating))
                              : std::nullopt);
    m_moreFilters->setLabel(moreFiltersTitle(state));
    m_moreFilters->setActiveCount(moreFiltersCount(state));
    // The scope button, chips, pills and toolbar all read the state from the engine themselves.
    // The chips and pills compare it with what they show and return early if that has not changed.
    updateScopeFace();
    rebuildTags();
    rebuildPills();
    updateToolbar();
}

void LibraryHeader::followOptions()
{
    // Reached from the timer, the constructor and the event filter. Stopping the timer here keeps
    // an early call from being followed by a second, pointless one.
    m_optionsTimer.stop();
    const LibraryFilterOptions& options = m_engine.filterOptions();
    // A list the engine did not make again is the one shown (the comparison stops at its data).
    const auto follow = [](ui::MultiSelectFilterDropdown* dropdown, QStringList& shown,
                           const QStringList& values) {
        // The list last given to the dropdown is remembered and replaced together with its
        // options; if the two drifted apart, a real change could be missed.
        if (shown != values) {
            dropdown->setOptions(values, [](const QString& v) { return v; });
            shown = values;
        }
    };
    follow(m_genre, m_shownGenres, options.genres);
    follow(m_artist, m_shownArtists, options.artists);
    follow(m_label, m_shownLabels, options.labels);
}

void LibraryHeader::setWatchState(bool hasWatchedFolders, bool isFindingNewFiles)
{
    // Both flags are stored before the toolbar is updated, because its button and tooltip depend
    // on the pair.
    m_hasWatchedFolders = hasWatchedFolders;
    m_isFindingNewFiles = isFindingNewFiles;
    updateToolbar();
}

void LibraryHeader::setAnalysisInFlight(bool inFlight)
{
    m_analysisInFlight = inFlight;
    updateToolbar();
}

void LibraryHeader::setTags(std::vector<std::pair<QString, QString>> tags)
{
    // The pairs are tag id and name. The filter holds ids, so a renamed tag stays selected and
    // only its chip is made anew.
    m_tags = std::move(tags);
    rebuildTags();
}

void LibraryHeader::setPlaylists(std::vector<std::pair<QString, QString>> playlists)
{
    m_playlists = std::move(playlists);
    // The scope button and the scope's pill both show a playlist's name, so a rename or a late
    // arrival of the list has to reach both. The menu reads the list when it opens.
    updateScopeFace();
    rebuildPills();
}

// Nothing is redrawn, as the count is read only when the scope menu is filled.
void LibraryHeader::setTrashedCount(int count) { m_trashedCount = count; }

QString LibraryHeader::scopeTitle() const
{
    const PlaylistSelection& scope = m_engine.filterState().selectedPlaylist;
    if (scope.isRecentlyDeleted()) {
        return kScopeRecentlyDeleted;
    }
    if (scope.isUserPlaylist()) {
        // An id without an entry in the list falls through to the title for all tracks, for
        // instance before setPlaylists() has been called.
        for (const auto& [id, name] : m_playlists) {
            if (id == scope.playlistId()) {
                return name;
            }
        }
    }
    return kScopeAllTracks;
}

void LibraryHeader::updateScopeFace()
{
    // The second argument follows the scope itself and not the title, so it is true for a playlist
    // whose name is not known yet.
    m_scope->setFace(scopeTitle(), !m_engine.filterState().selectedPlaylist.isAllTracks());
}

void LibraryHeader::fillScopeMenu()
{
    ScopeMenuContent content;
    content.current = m_engine.filterState().selectedPlaylist;
    content.playlists = m_playlists;
    content.deletedCount = m_trashedCount;
    content.choose = [this](const PlaylistSelection& scope) {
        edit([&scope](LibraryFilterState& s) {
            // applyScopeChange() may alter more than the scope, so choosing the scope that is
            // already shown must not run it.
            if (!(s.selectedPlaylist == scope)) {
                applyScopeChange(s, scope);
            }
        });
    };
    content.createPlaylist = m_actions.createPlaylist;
    content.renamePlaylist = m_actions.renamePlaylist;
    content.deletePlaylist = m_actions.deletePlaylist;
    // Qualified because this method has the same name and would hide the free function.
    library::fillScopeMenu(m_scopeMenu, content);
}

void LibraryHeader::focusSearch()
{
    m_search->setFocus(Qt::ShortcutFocusReason);
    // The old query is selected, so typing replaces it and an arrow key keeps it.
    m_search->selectAll();
}

void LibraryHeader::exportVisibleTracks()
{
    if (!m_actions.exportTracks) {
        return;
    }
    // With filters on, the ids of the displayed tracks are passed along. Without them the absent
    // list stands for an export that is not limited to given ids. The second argument differs too,
    // so the two kinds can be told apart.
    if (hasActiveFilters(m_engine.filterState())) {
        m_actions.exportTracks(m_engine.displayedTrackIds(), QStringLiteral("tracks-filtered"));
    } else {
        m_actions.exportTracks(std::nullopt, QStringLiteral("tracks"));
    }
}

void LibraryHeader::updateToolbar()
{
    const bool filtered = hasActiveFilters(m_engine.filterState());
    m_export->setActionEnabled(bool(m_actions.exportTracks));
    // The missing action is tested first, because its explanation matters more than whether
    // filters are on.
    m_export->setToolTip(!m_actions.exportTracks ? header_texts::kExportMissing
                         : filtered              ? header_texts::kExportFiltered
                                                 : header_texts::kExportAll);
    // Needs a watched folder and no search under way; rescanHelpText() gets the same two flags, so
    // the tooltip explains the disabled button.
    m_findNew->setActionEnabled(m_hasWatchedFolders && !m_isFindingNewFiles);
    m_findNew->setToolTip(rescanHelpText(m_hasWatchedFolders, m_isFindingNewFiles));
    m_import->setActionEnabled(!m_analysisInFlight);
    m_import->setToolTip(m_analysisInFlight ? header_texts::kImportWaitForAnalysis
                                            : header_texts::kImportHelp);
}

void LibraryHeader::rebuildTags()
{
    // Recreating the chips re-lays out the window: a keystroke or another filter leaves them.
    const QSet<QString>& shownSelection = m_engine.filterState().activeTagFilter;
    // m_chipsShown is empty before the first build, so the first call goes on. Afterwards names,
    // order and selection must all be equal to skip the rebuild.
    if (m_chipsShown && m_chipsShown->first == m_tags && m_chipsShown->second == shownSelection) {
        return;
    }
    // Stores copies, because both the tags and the engine's selection change later and the next
    // call has to compare with what was shown.
    m_chipsShown.emplace(m_tags, shownSelection);
    // A chip toggled from the keyboard keeps it; a tag's removal leaves it on the next selected
    // tag, else in the search field.
    const ui::RowFocus focus(this, ui::chipEntries(m_tagFlow));
    // Each chip shown in a visible row would lay out the header again: the row is hidden while
    // the chips go in and shown once at the end, in the same turn.
    m_tagRow->setVisible(false);
    while (QLayoutItem* item = m_tagFlow->takeAt(0)) {
        // This can run inside a chip's own click, through edit() and the state signal, so the chip
        // must not be deleted while its code is still on the stack. It is hidden at once and
        // deleted by the event loop. The layout item has been taken out of the layout and is ours
        // to delete.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QSet<QString>& active = m_engine.filterState().activeTagFilter;
    for (const auto& [id, name] : m_tags) {
        const bool selected = active.contains(id);
        // A copy of the id for the closures, as `id` only refers into m_tags, which setTags() can
        // replace.
        const QString tagId = id;
        auto toggle = [this, tagId] {
            edit([&tagId](LibraryFilterState& s) {
                // remove() tells whether the id was there, so one call both switches the tag off
                // and shows when it has to be switched on.
                if (!s.activeTagFilter.remove(tagId)) {
                    s.activeTagFilter.insert(tagId);
                }
            });
        };
        // Stays empty for a tag that is not selected, so such a chip gets no remove action.
        ui::TagChip::Action remove;
        if (selected) {
            remove = [this, tagId] {
                edit([&tagId](LibraryFilterState& s) { s.activeTagFilter.remove(tagId); });
            };
        }
        auto* chip = new ui::TagChip(name, selected ? ui::TagChip::Style::Selected
                                                    : ui::TagChip::Style::Neutral,
                                     std::nullopt, toggle, remove, m_tagRow);
        chip->setToolTip(ui::plainToolTip(name));
        chip->setObjectName(tagId);
        m_tagFlow->addWidget(chip);
        chip->setVisible(true);
    }
    m_tagRow->setVisible(!m_tags.empty());
    // Comes after the row is visible again, because a widget inside a hidden row cannot hold the
    // focus. The search field is the fallback.
    focus.handOn(ui::chipEntries(m_tagFlow), m_search);
}

void LibraryHeader::rebuildPills()
{
    const LibraryFilterState& state = m_engine.filterState();
    // Asked separately from the list of pills: a search text alone counts as a filter but has no
    // pill, and the row then shows only Clear All.
    const bool shown = hasActiveFilters(state);
    const auto playlistName = [this](const QString& id) {
        for (const auto& [playlistId, name] : m_playlists) {
            if (playlistId == id) {
                return name;
            }
        }
        // Null, not merely empty, is the sign for an unknown id that activeFilterPills() looks
        // for.
        return QString();
    };
    const std::vector<FilterPill> pills =
        shown ? activeFilterPills(state, playlistName) : std::vector<FilterPill>();
    // A pill stands for its value alone: the same pills are the same row. A keystroke in the
    // search field keeps it rather than building it again (and laying out the window).
    QStringList keys;
    for (const FilterPill& pill : pills) {
        // The icon is part of the key because two filters can hold the same text. A label "House"
        // and a genre "House" differ only in their icons, and swapping one for the other has to
        // rebuild the row.
        keys << pill.icon + QLatin1Char('\n') + pill.text;
    }
    // While the row stays hidden the keys do not matter. On the first letter of a search `shown`
    // turns true and the row is built; on the second both sides are equal and it is kept.
    if (shown == m_hasPills && (!shown || keys == m_pillKeys)) {
        return;
    }
    m_pillKeys = keys;
    m_hasPills = shown;
    m_pillsArea->setVisible(shown);
    std::vector<ui::PillRow::Pill> row;
    row.reserve(pills.size());
    for (const FilterPill& pill : pills) {
        // The closure copies the change, since `pills` ends with this method. An empty icon name
        // becomes no icon at all.
        row.push_back({pill.icon.isEmpty() ? std::nullopt : std::optional<QString>(pill.icon),
                       pill.text, [this, remove = pill.remove] { edit(remove); }});
    }
    // The rebuild an edit causes only schedules the old widgets' deletion.
    m_pillsArea->setPills(row);
}

QStringList LibraryHeader::pillTexts() const
{
    // The texts are read from the row itself, with Clear All last, in the order they are shown. A
    // hidden row gives an empty list, whatever pills it held before.
    return m_hasPills ? m_pillsArea->pillLabels() << header_texts::kClearAll : QStringList();
}

ui::FilterDropdownBase* LibraryHeader::dropdown(const QString& title) const
{
    for (ui::FilterDropdownBase* d : {static_cast<ui::FilterDropdownBase*>(m_genre),
                                      static_cast<ui::FilterDropdownBase*>(m_artist),
                                      static_cast<ui::FilterDropdownBase*>(m_key),
                                      static_cast<ui::FilterDropdownBase*>(m_label),
                                      static_cast<ui::FilterDropdownBase*>(m_origin),
                                      static_cast<ui::FilterDropdownBase*>(m_rating)}) {
        // Compares with the titles given in buildFilterBar(), so "Genre" finds m_genre. The More
        // Filters button is not among these, and an unknown title gives null.
        if (d->title() == title) {
            return d;
        }
    }
    return nullptr;
}

bool LibraryHeader::eventFilter(QObject* watched, QEvent* event)
{
    // A menu about to open shows the options of now.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) &&
        m_optionsTimer.isActive() &&
        (watched == m_genre || watched == m_artist || watched == m_label)) {
        // An active timer means that changed options are waiting. They are taken in before the
        // dropdown sees the press or key, so its menu cannot open with the old list.
        followOptions();
    }
    // The event is passed on and not consumed, otherwise the dropdown would not open.
    return QWidget::eventFilter(watched, event);
}

}  // namespace quelto::library
