/*
 * Builds the labels page: a toolbar, filter controls with removable pills, a table that gives way
 * to one of two notices, a footer count, and an inspector beside them. Filter edits change one
 * shared filter state and then run a single apply step, which hands it to the row model, saves it
 * if it differs, and refreshes the controls, pills and shown content. Search text reaches the row
 * model separately, after a short wait. Selection edits update the table and the inspector, then
 * notify the owner. Sheets, exports and the inspector come from optional callbacks, so most
 * actions first check that their callback or the store is set.
 */
#include "labels/views/labels_tab.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "labels/label_csv_importer.h"
#include "labels/label_rows.h"
#include "labels/labels_tab_texts.h"
#include "labels/labels_view_model.h"
#include "labels/views/labels_table.h"
#include "platform/logger.h"
#include "platform/preferences.h"
#include "ui/action_button.h"
#include "ui/pill_row.h"
#include "ui/area_stack.h"
#include "ui/empty_state_view.h"
#include "ui/filter_dropdown.h"
#include "ui/flow_layout.h"
#include "ui/focus_handover.h"
#include "ui/inspector_width.h"
#include "ui/later_part.h"
#include "ui/more_filters_label.h"
#include "ui/overlay_room.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/views/confirmation_alert.h"
#include "platform/context_await.h"

namespace quelto::labels {

namespace texts = tab_texts;

namespace {

constexpr int kSearchMaxWidth = 360;
constexpr int kListMinWidth = 600;
// Upper bound for the row menu's comparison item: 2 to 10 ids offer it, 1 or 11 do not.
constexpr int kMaxComparedLabels = 10;

// A 1-pixel rule in borderDefault.
class Rule final : public QWidget {
public:
    // Fixes the thickness alone, so the layout is free to stretch the rule along its length.
    Rule(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
    {
        if (orientation == Qt::Horizontal) {
            setFixedHeight(1);
        } else {
            setFixedWidth(1);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The scheme is looked up at each paint rather than stored, so a repaint is enough to pick
        // up another scheme's colour.
        painter.fillRect(rect(), ui::schemeFor(this)->borderDefault);
    }
};

// The tab's background in bgCanvas.
class Canvas final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ui::schemeFor(this)->bgCanvas);
    }
};

// A label in a scheme colour that follows the scheme.
class TintedLabel final : public QLabel {
public:
    // The token is a pointer to a member of Scheme: it records which colour to use, not its value,
    // so paintEvent can read it from whatever scheme applies then.
    TintedLabel(QColor ui::theme::Scheme::*token, QWidget* parent) : QLabel(parent), m_token(token)
    {
        // Without this QLabel guesses the format, and text that looks like markup would be
        // rendered as rich text.
        setTextFormat(Qt::PlainText);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, (*ui::schemeFor(this)).*m_token);
        // setPalette schedules another paint, so setting it unconditionally here would keep the
        // label repainting forever. Once the colour matches, the comparison ends the cycle.
        if (p != palette()) setPalette(p);
        QLabel::paintEvent(event);
    }

private:
    QColor ui::theme::Scheme::*m_token;
};

// QSet iterates in an unspecified order; sorting gives the dropdowns the same list for the same
// set of values.
QVariantList textVariants(const QSet<QString>& values)
{
    QVariantList list;
    for (const QString& value : sortedByCodePoint(values)) list.append(value);
    return list;
}

QSet<QString> textSet(const QVariantList& values)
{
    QSet<QString> set;
    for (const QVariant& value : values) set.insert(value.toString());
    return set;
}

// Menus read a single & as the mark of a keyboard mnemonic. Doubling it keeps it visible: "R&B"
// becomes "R&&B" and is shown as "R&B".
QString escapedAmpersands(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

}  // namespace

// Holds the row model and the preferences by reference, so both must outlive the tab. The widgets
// are built first, then the signals are connected, and the saved filters are applied last, because
// applying them touches the dropdowns, pills, table, notices and footer.
LabelsTab::LabelsTab(LabelRows& rows, Preferences& preferences, Links links, QWidget* parent)
    : QWidget(parent), m_rows(rows), m_preferences(preferences), m_links(std::move(links))
{
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* list = new Canvas(this);
    list->setMinimumWidth(kListMinWidth);
    root->addWidget(list, 1);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header area: toolbar, rule, filter bar, pills.
    auto* header = new QWidget(list);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(12, 8, 12, 8);
    headerColumn->setSpacing(8);
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    // Creates m_search, which the pill row below needs as its focus successor, so this has to come
    // before it.
    buildToolbar(toolbar);
    headerColumn->addLayout(toolbar);
    headerColumn->addWidget(new Rule(Qt::Horizontal, header));
    auto* bar = new QWidget(header);
    m_filterFlow = new ui::FlowLayout(6, bar);
    m_filterFlow->setContentsMargins(0, 0, 0, 0);
    buildFilterBar(bar);
    headerColumn->addWidget(bar);
    // Clear All runs on the next turn of the event loop, because clearing refills the pill row
    // while that row's own click would still be in progress.
    m_pillsArea = new ui::PillRow(
        texts::kClearAll, [this] { QTimer::singleShot(0, this, &LabelsTab::clearAllFilters); },
        header);
    m_pillsArea->setFocusSuccessor(m_search);
    m_pillsArea->hide();
    headerColumn->addWidget(m_pillsArea);
    column->addWidget(header);
    column->addWidget(new Rule(Qt::Horizontal, list));

    // Content: table, empty library, no match.
    m_content = new ui::AreaStack(list);
    m_table = new LabelsTable(m_rows, m_content);
    m_content->addWidget(m_table);
    auto* emptyState = new ui::EmptyStateView(emptyText(), m_content);
    emptyState->messageLabel()->setWordWrap(true);  // the message is three sentences long
    m_emptyState = emptyState;
    m_content->addWidget(m_emptyState);
    m_noMatch = buildNoMatchState();
    m_content->addWidget(m_noMatch);
    column->addWidget(m_content, 1);
    column->addWidget(new Rule(Qt::Horizontal, list));

    auto* footerStrip = new QWidget(list);
    auto* footer = new QHBoxLayout(footerStrip);
    footer->setContentsMargins(12, 8, 12, 8);
    footer->addStretch(1);
    m_footer = new TintedLabel(&ui::theme::Scheme::textTertiary, footerStrip);
    m_footer->setFont(ui::theme::font11());
    footer->addWidget(m_footer);
    column->addWidget(footerStrip);
    ui::OverlayRoom::markFloor(footerStrip);  // a floating card rests above it

    // Inspector slot.
    m_inspectorRule = new Rule(Qt::Vertical, this);
    m_inspectorRule->hide();
    root->addWidget(m_inspectorRule);
    if (m_links.makeInspector) {
        // Made a turn after the tab, or as soon as a label needs it.
        m_laterInspector = new ui::LaterPart(this, [this, root] {
            // The callback given to the inspector empties the selection through editSelection, so
            // closing it also clears the table and notifies the owner. The maker may return null,
            // in which case the tab goes on without an inspector.
            m_inspector = m_links.makeInspector([this] { editSelection({}); }, this);
            if (m_inspector) {
                m_inspector->hide();
                ui::bindInspectorWidth(m_inspector, m_preferences);
                root->addWidget(m_inspector);
            }
        });
    }

    connect(m_table, &LabelsTable::selectionEdited, this, &LabelsTab::editSelection);
    connect(m_table, &LabelsTable::rowMenuRequested, this, &LabelsTab::showRowMenu);
    connect(m_table, &LabelsTable::viewTracksClicked, this, &LabelsTab::viewTracks);
    connect(m_table, &LabelsTable::columnLayoutEdited, this, [this](const QString& encoded) {
        m_preferences.setValue(texts::kColumnLayoutKey, encoded);
    });
    followColumnLayoutSetting();
    // Reacts to the key being removed, not to its being written. The table's own layout edits
    // write this key just above, and reading them back would apply a layout the table already has.
    connect(&m_preferences, &Preferences::changed, this, [this](const QString& key) {
        if (key == texts::kColumnLayoutKey && !m_preferences.contains(key)) {
            followColumnLayoutSetting();  // the layouts were reset
        }
    });
    // The table's header drives the sort.
    connect(m_table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this] { refreshShownState(); });

    // The field is read when the timer fires, not when a key is pressed, so a burst of typing
    // leads to one setSearch with the final text.
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(kSearchDelayMs);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] {
        m_rows.setSearch(m_search->text());
        refreshShownState();
    });

    // A zero interval waits for the event loop. When a reload emits both artistOptionsChanged and
    // labelsReplaced in one turn, the two starts collapse into one refill of the dropdowns.
    m_optionsTimer.setSingleShot(true);
    m_optionsTimer.setInterval(0);
    connect(&m_optionsTimer, &QTimer::timeout, this, &LabelsTab::followOptions);
    connect(&m_rows, &LabelRows::artistOptionsChanged, this, [this] { m_optionsTimer.start(); });
    connect(&m_rows, &LabelRows::labelsReplaced, this, [this] {
        m_optionsTimer.start();
        // Ids that no live label has leave the selection.
        QSet<QString> live;
        for (const Label& label : m_rows.labels()) live.insert(label.id.value);
        // Works on a copy so the result can be compared with the old selection. With {a, b}
        // selected and {b, c} live, kept is {b} and the edit is announced; with {b} selected
        // nothing changes and the owner is not called.
        QSet<QString> kept = m_selection;
        kept.intersect(live);
        if (kept != m_selection) {
            editSelection(kept);
        }
        // Needed even when the selection stayed the same, since the selected label may have come
        // back with different values.
        refreshInspector();
    });
    connect(&m_rows, &LabelRows::displayedRowsChanged, this, &LabelsTab::refreshShownState);

    // Restored at construction: a hidden page of the window's stack never sees a show event.
    restoreLabelFilters(m_preferences, m_filters);
    // Starts from the signature of an empty filter state, so opening the tab with no saved filters
    // writes nothing to the preferences.
    m_savedSignature = LabelFilterState{}.signature();
    // Called directly rather than through the timer, so the dropdowns have their options before
    // applyFilters marks the restored choices in them.
    followOptions();
    applyFilters();
}

LabelsTab::~LabelsTab() = default;

void LabelsTab::buildToolbar(QHBoxLayout* row)
{
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(texts::kSearchPlaceholder);
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(kSearchMaxWidth);
    m_search->setMinimumWidth(160);
    m_search->setFont(ui::theme::font13());
    // Sized in device pixels and then given the ratio, so drawing uses logical units: at a ratio
    // of 2 the pixmap is 32 by 32 pixels while the symbol is still drawn in a 16 by 16 square.
    QPixmap glass(16 * devicePixelRatio(), 16 * devicePixelRatio());
    glass.setDevicePixelRatio(devicePixelRatio());
    // A new pixmap has undefined contents, so it is cleared before the symbol is drawn on it.
    glass.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is copied into the icon; a pixmap
        // should not be copied while it is being painted on.
        QPainter painter(&glass);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::symbols::draw(painter, QRectF(0, 0, 16, 16), u"magnifyingglass",
                          ui::schemeFor(this)->textTertiary, 13);
    }
    m_search->addAction(QIcon(glass), QLineEdit::LeadingPosition);
    m_search->setAccessibleName(QStringLiteral("Search"));
    // Every change restarts the wait; the rows follow the text 200 ms after the last one.
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchTimer.start(); });
    row->addWidget(m_search, 1);
    row->addStretch(1);

    m_import = new ui::SecondaryActionButton(texts::kImport, QStringLiteral("square.and.arrow.down"),
                                             this);
    m_import->setToolTip(texts::kImportHelp);
    connect(m_import, &ui::ActionButton::triggered, this, &LabelsTab::chooseCsvFile);
    m_export = new ui::SecondaryActionButton(texts::kExport, QStringLiteral("square.and.arrow.up"),
                                             this);
    connect(m_export, &ui::ActionButton::triggered, this, &LabelsTab::exportCSV);
    m_newLabel = new ui::PrimaryActionButton(texts::kNewLabel, std::nullopt,
                                             ui::ActionButton::Size::Compact, this);
    connect(m_newLabel, &ui::ActionButton::triggered, this, &LabelsTab::openNewLabelSheet);
    for (QWidget* button : {static_cast<QWidget*>(m_import), static_cast<QWidget*>(m_export),
                            static_cast<QWidget*>(m_newLabel)}) {
        ui::addPointingHandCursor(button);
        row->addWidget(button);
    }
}

// Each dropdown follows the same round trip: its edit is turned into a change of the filter state,
// editFilters applies it, and followFilterControls writes the state back to the controls. The
// state in m_filters is the authority, not the widgets.
void LabelsTab::buildFilterBar(QWidget* bar)
{
    m_genre = new ui::MultiSelectFilterDropdown(texts::kGenre, QStringLiteral("square.stack"), bar);
    connect(m_genre, &ui::FilterDropdownBase::selectionEdited, this, [this] {
        const QSet<QString> chosen = textSet(m_genre->selected());
        // Capturing by reference is fine here because editFilters runs the change before it
        // returns. The menu items in fillMoreFiltersMenu run theirs later and so copy it.
        editFilters([&](LabelFilterState& s) { s.genres = chosen; });
    });
    m_artist = new ui::MultiSelectFilterDropdown(texts::kArtist, QStringLiteral("person"), bar);
    connect(m_artist, &ui::FilterDropdownBase::selectionEdited, this, [this] {
        const QSet<QString> chosen = textSet(m_artist->selected());
        editFilters([&](LabelFilterState& s) { s.artists = chosen; });
    });

    m_bpm = new ui::FilterDropdown(texts::kBpm, texts::kAllBpms, QStringLiteral("metronome"), bar);
    QList<int> bpmOptions;
    // The dropdown carries enum values as ints. followFilterControls must use the same cast, or
    // the chosen entry would not match an option.
    for (LabelBpmBucket bucket : kAllLabelBpmBuckets) bpmOptions.append(static_cast<int>(bucket));
    m_bpm->setOptions(bpmOptions, [](int v) { return rawValue(static_cast<LabelBpmBucket>(v)); });
    connect(m_bpm, &ui::FilterDropdownBase::selectionEdited, this, [this] {
        const std::optional<int> chosen = m_bpm->selectedAs<int>();
        editFilters([&](LabelFilterState& s) {
            // No selection means the entry for all values, which becomes an empty optional and so
            // no filter on this field.
            s.bpmBucket = chosen ? std::optional(static_cast<LabelBpmBucket>(*chosen)) : std::nullopt;
        });
    });

    m_lufs = new ui::FilterDropdown(texts::kLufs, texts::kAllLufs, QStringLiteral("waveform.path"), bar);
    QList<int> lufsOptions;
    for (values::LufsBucket bucket : values::allLufsBuckets()) lufsOptions.append(static_cast<int>(bucket));
    m_lufs->setOptions(lufsOptions,
                       [](int v) { return values::rawValue(static_cast<values::LufsBucket>(v)); });
    connect(m_lufs, &ui::FilterDropdownBase::selectionEdited, this, [this] {
        const std::optional<int> chosen = m_lufs->selectedAs<int>();
        editFilters([&](LabelFilterState& s) {
            s.lufsBucket =
                chosen ? std::optional(static_cast<values::LufsBucket>(*chosen)) : std::nullopt;
        });
    });

    m_types = new ui::MultiSelectFilterDropdown(texts::kType, QStringLiteral("building.2"), bar);
    QList<int> typeOptions;
    for (LabelType type : kAllLabelTypes) typeOptions.append(static_cast<int>(type));
    m_types->setOptions(typeOptions,
                        [](int v) { return labelTypeDisplayName(static_cast<LabelType>(v)); });
    connect(m_types, &ui::FilterDropdownBase::selectionEdited, this, [this] {
        std::set<LabelType> chosen;
        // Collected into a std::set, so the types have one fixed order whatever order they were
        // ticked in.
        for (const QVariant& v : m_types->selected()) chosen.insert(static_cast<LabelType>(v.toInt()));
        editFilters([&](LabelFilterState& s) { s.types = chosen; });
    });

    m_rating = new ui::FilterDropdown(texts::kRating, texts::kAllLabels, QStringLiteral("star"), bar);
    // The options are qint64, and both selectedAs here and the value set in followFilterControls
    // use that same type. Each entry is a minimum, listed from the strictest down.
    m_rating->setOptions(QList<qint64>{5, 4, 3, 2, 1}, [](qint64 v) { return minimumRatingTitle(v); });
    connect(m_rating, &ui::FilterDropdownBase::selectionEdited, this, [this] {
        const std::optional<qint64> chosen = m_rating->selectedAs<qint64>();
        editFilters([&](LabelFilterState& s) { s.minRating = chosen; });
    });

    m_moreFilters = new ui::MoreFiltersLabel(texts::kMoreFilters, 0, bar);
    m_moreMenu = new QMenu(m_moreFilters);
    m_moreFilters->setMenu(m_moreMenu);
    m_moreFilters->setPopupMode(QToolButton::InstantPopup);
    ui::addPointingHandCursor(m_moreFilters);
    // The menu is filled each time it opens, so its check marks reflect the filters of that
    // moment, including changes made through pills or Clear All.
    connect(m_moreMenu, &QMenu::aboutToShow, this, &LabelsTab::fillMoreFiltersMenu);

    for (QWidget* control :
         {static_cast<QWidget*>(m_genre), static_cast<QWidget*>(m_artist),
          static_cast<QWidget*>(m_bpm), static_cast<QWidget*>(m_lufs),
          static_cast<QWidget*>(m_types), static_cast<QWidget*>(m_rating),
          static_cast<QWidget*>(m_moreFilters)}) {
        ui::addPointingHandCursor(control);
        m_filterFlow->addWidget(control);
    }
}

// Throws away the previous entries and rebuilds them from m_filters. Nothing should keep a pointer
// to one of these actions between two openings.
void LabelsTab::fillMoreFiltersMenu()
{
    m_moreMenu->clear();
    const auto heading = [this](const QString& text) {
        QAction* action = m_moreMenu->addAction(escapedAmpersands(text));
        // A disabled action serves as a section heading: it is shown but cannot be chosen.
        action->setEnabled(false);
    };
    const auto item = [this](const QString& text, bool checked,
                             std::function<void(LabelFilterState&)> change) {
        QAction* action = m_moreMenu->addAction(escapedAmpersands(text));
        action->setCheckable(true);
        action->setChecked(checked);
        // The change is captured by value because it runs when the item is chosen, long after this
        // function has returned and its locals are gone.
        connect(action, &QAction::triggered, this, [this, change] { editFilters(change); });
    };
    heading(texts::kTracksInLibrary);
    // Any is checked while no threshold is set, and choosing it removes the threshold rather than
    // storing a special value.
    item(texts::kAny, !m_filters.trackCount, [](LabelFilterState& s) { s.trackCount.reset(); });
    for (LabelTrackCountThreshold threshold : kAllTrackCountThresholds) {
        item(title(threshold), m_filters.trackCount == threshold,
             [threshold](LabelFilterState& s) { s.trackCount = threshold; });
    }
    m_moreMenu->addSeparator();
    heading(texts::kSubmissionStatus);
    for (LabelSubmissionStatusFilter status : kAllSubmissionStatusFilters) {
        item(title(status), m_filters.submissionStatus == status,
             [status](LabelFilterState& s) { s.submissionStatus = status; });
    }
    m_moreMenu->addSeparator();
    // The change flips the value it finds in the state when it runs, so one item both sets and
    // clears the filter.
    item(texts::kHasEmail, m_filters.hasEmail, [](LabelFilterState& s) { s.hasEmail = !s.hasEmail; });
    item(texts::kHasDemoUrl, m_filters.hasDemoURL,
         [](LabelFilterState& s) { s.hasDemoURL = !s.hasDemoURL; });
    item(texts::kHasLocation, m_filters.hasLocation,
         [](LabelFilterState& s) { s.hasLocation = !s.hasLocation; });
    item(texts::kHasArName, m_filters.hasARName,
         [](LabelFilterState& s) { s.hasARName = !s.hasARName; });
}

// Builds the notice once. Its count label stays empty here and is filled by refreshShownState just
// before the notice is shown.
QWidget* LabelsTab::buildNoMatchState()
{
    auto* state = new QWidget(m_content);
    auto* column = new QVBoxLayout(state);
    column->setSpacing(10);
    column->addStretch(1);
    auto* symbol = new TintedLabel(&ui::theme::Scheme::textTertiary, state);
    symbol->setFont(ui::symbols::font(32));
    symbol->setText(ui::symbols::glyph(u"line.3.horizontal.decrease.circle"));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto* message = new TintedLabel(&ui::theme::Scheme::textSecondary, state);
    message->setFont(ui::theme::systemFont(14, QFont::Medium));
    message->setText(texts::kNoMatch);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    m_hiddenText = new TintedLabel(&ui::theme::Scheme::textTertiary, state);
    m_hiddenText->setFont(ui::theme::font12());
    m_hiddenText->setAlignment(Qt::AlignCenter);
    m_hiddenText->setWordWrap(true);
    column->addWidget(m_hiddenText);
    auto* clear = new ui::SecondaryActionButton(texts::kClearAllFilters, std::nullopt, state);
    ui::addPointingHandCursor(clear);
    // As the pill row's Clear All: the user goes on typing in the search field, whatever held
    // the keyboard (a click gives the button none).
    connect(clear, &ui::ActionButton::triggered, this, [this] {
        clearAllFilters();
        m_search->setFocus(Qt::OtherFocusReason);
    });
    column->addWidget(clear, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return state;
}

// The common path for a single filter edit, used by the dropdowns, the menu items and the pills.
// The change must touch nothing but the state it is given; applyFilters does the rest.
void LabelsTab::editFilters(const std::function<void(LabelFilterState&)>& change)
{
    change(m_filters);
    applyFilters();
}

void LabelsTab::clearAllFilters()
{
    // The pills and the no-match notice go with the filters: typing goes on in the search field.
    ui::passFocusFrom({m_pillsArea, m_noMatch}, m_search);
    m_filters.clearAll();
    applyFilters();
}

// Brings everything in line with m_filters, and has to follow any direct change to it. The rows
// come first because the shown content and the footer are read from the row model's displayed
// count.
void LabelsTab::applyFilters()
{
    m_rows.setFilters(m_filters);
    const QString signature = m_filters.signature();
    // Compares with the last saved signature, so applying an unchanged state does not write the
    // preferences again.
    if (signature != m_savedSignature) {
        m_savedSignature = signature;
        saveLabelFilters(m_preferences, m_filters);
    }
    followFilterControls();
    rebuildPills();
    refreshShownState();
}

// Copies the filter state into the controls. Changes that do not start in a dropdown, such as
// removing a pill, clearing everything or restoring saved filters, reach the dropdowns this way.
void LabelsTab::followFilterControls()
{
    m_genre->setSelected(textVariants(m_filters.genres));
    m_artist->setSelected(textVariants(m_filters.artists));
    m_bpm->setSelected(m_filters.bpmBucket ? std::optional<QVariant>(static_cast<int>(*m_filters.bpmBucket))
                                           : std::nullopt);
    m_lufs->setSelected(m_filters.lufsBucket
                            ? std::optional<QVariant>(static_cast<int>(*m_filters.lufsBucket))
                            : std::nullopt);
    QVariantList types;
    for (LabelType type : m_filters.types) types.append(static_cast<int>(type));
    m_types->setSelected(types);
    m_rating->setSelected(m_filters.minRating
                              ? std::optional<QVariant>(QVariant::fromValue<qint64>(*m_filters.minRating))
                              : std::nullopt);
    m_moreFilters->setLabel(m_filters.moreFiltersTitle());
    m_moreFilters->setActiveCount(m_filters.moreFiltersActiveCount());
}

// Refills the two dropdowns whose choices depend on the labels. The others have fixed options, set
// once in buildFilterBar.
void LabelsTab::followOptions()
{
    m_genre->setOptions(m_rows.genreOptions(), [](const QString& v) { return v; });
    m_artist->setOptions(m_rows.artistOptions(), [](const QString& v) { return v; });
}

void LabelsTab::rebuildPills()
{
    const bool shown = m_filters.hasActiveFilters();
    m_pillsArea->setVisible(shown);
    std::vector<ui::PillRow::Pill> pills;
    if (shown) {
        for (const LabelFilterPill& pill : labelFilterPills(m_filters)) {
            // The removal runs after the click: filling the row again deletes this pill.
            pills.push_back(
                {pill.icon.isEmpty() ? std::nullopt : std::optional<QString>(pill.icon), pill.text,
                 [this, remove = pill.remove] {
                     QTimer::singleShot(0, this, [this, remove] { editFilters(remove); });
                 }});
        }
    }
    // Also called with an empty list when no filter is active, so the hidden row keeps no pills
    // from the earlier state.
    m_pillsArea->setPills(pills);
}

// Asks whether the row would be visible if the tab were, so the answer also holds while the tab is
// on a hidden page.
bool LabelsTab::showsPills() const { return m_pillsArea->isVisibleTo(this); }

QStringList LabelsTab::pillTexts() const { return m_pillsArea->pillLabels(); }

LabelsTab::Content LabelsTab::content() const
{
    // Tested first because an empty library also displays 0 rows and would otherwise be reported
    // as a failed match.
    if (m_rows.labels().empty()) return Content::Empty;
    if (m_rows.displayedCount() == 0) return Content::NoMatch;
    return Content::Table;
}

QString LabelsTab::footerText() const
{
    const int count = m_rows.displayedCount();
    // Only 1 takes the singular text; 0 and 2 both get the number followed by the suffix.
    return count == 1 ? texts::kOneLabel : QString::number(count) + texts::kLabelsSuffix;
}

QString LabelsTab::emptyText() const { return texts::kEmptyLibrary.arg(m_links.newLabelShortcut); }

QString LabelsTab::hiddenCountText() const
{
    // Counts the whole library. That equals the number of hidden labels in the no-match state,
    // where none is displayed.
    const auto count = m_rows.labels().size();
    return count == 1 ? texts::kOneHidden : QString::number(count) + texts::kSomeHidden;
}

// Derives the visible page, footer and export tooltip from the row model and the filters, and
// keeps no state of its own. It can be called after any change, and it emits shownStateChanged
// each time, even when nothing looks different.
void LabelsTab::refreshShownState()
{
    switch (content()) {
    case Content::Table: m_content->setCurrentWidget(m_table); break;
    case Content::Empty: m_content->setCurrentWidget(m_emptyState); break;
    case Content::NoMatch:
        m_hiddenText->setText(hiddenCountText());
        m_content->setCurrentWidget(m_noMatch);
        break;
    }
    m_footer->setText(footerText());
    // The same condition decides in exportCSV between all labels and the displayed ones, so the
    // two must change together. It looks at the search the rows use, not at text still waiting for
    // the timer.
    const bool narrowed = m_filters.hasActiveFilters() || !m_rows.query().search.isEmpty();
    const QString& exportHelp = narrowed ? texts::kExportVisibleHelp : texts::kExportAllHelp;
    // Set only when it changes: each setting sends the button an event, on every figure change.
    if (m_export->toolTip() != exportHelp) {
        m_export->setToolTip(exportHelp);
    }
    Q_EMIT shownStateChanged();
}

// The way in for a selection set from outside. It does not call the selectionEdited link, and it
// returns early on an equal set, so an owner that passes an edit straight back does not start a
// loop.
void LabelsTab::setSelectedIds(const QSet<QString>& ids)
{
    if (ids == m_selection) return;
    m_selection = ids;
    m_table->setSelectedIds(ids);
    refreshInspector();
}

const QSet<QString>& LabelsTab::selectedIds() const { return m_selection; }

// The way in for changes made within the tab: table clicks, the inspector's close callback, and
// labels that disappeared. The owner is told last, when the table and the inspector already show
// the new selection.
void LabelsTab::editSelection(const QSet<QString>& ids)
{
    m_selection = ids;
    m_table->setSelectedIds(ids);
    refreshInspector();
    if (m_links.selectionEdited) m_links.selectionEdited(ids);
}

QWidget* LabelsTab::inspector()
{
    if (m_laterInspector) {
        // Makes the inspector now if its deferred turn has not come yet. The result can still be
        // null, so callers have to check it.
        m_laterInspector->ensure();
    }
    return m_inspector;
}

// Shows the inspector for exactly one selected label that exists, and hides it for none, for
// several, or for an id that is not found.
void LabelsTab::refreshInspector()
{
    // Keeps the inspector from being built early just to be hidden: with 0 or 2 ids selected and
    // no inspector yet, there is nothing to do.
    if (!m_inspector && m_selection.size() != 1) return;  // nothing to show or hide
    if (!inspector()) return;
    const Label* label = nullptr;
    if (m_selection.size() == 1) {
        const QString id = *m_selection.cbegin();
        // Searches all labels rather than the displayed rows, so the inspector stays open when a
        // filter or a search hides the selected label's row.
        for (const Label& candidate : m_rows.labels()) {
            if (candidate.id.value == id) {
                label = &candidate;
                break;
            }
        }
    }
    if (label && m_links.showInInspector) m_links.showInInspector(m_inspector, *label);
    if (!label) {
        // A hidden widget hands the focus to the next one in the chain, the tab bar's button,
        // where the next Space would switch tabs: the keyboard goes back to the table, or to the
        // search field when the table gave way to a notice.
        ui::passFocusFrom({m_inspector}, ui::firstShown({m_table, m_search}));
    }
    // Comes after the label has been passed in, so the inspector does not appear with the previous
    // label's contents.
    m_inspector->setVisible(label != nullptr);
    m_inspectorRule->setVisible(label != nullptr);
}

void LabelsTab::followColumnLayoutSetting()
{
    const std::optional<QString> stored = m_preferences.stringValue(texts::kColumnLayoutKey);
    // With nothing stored the default layout is applied, which is what makes a reset of the
    // preferences visible in the table at once.
    m_table->applyColumnLayout(stored ? decodeLabelColumnLayout(*stored)
                                      : defaultLabelColumnLayout());
}

void LabelsTab::openNewLabelSheet()
{
    // One sheet at a time: while m_newLabelSheet is set, a further request does nothing.
    if (!m_links.newLabelSheet || m_newLabelSheet) return;
    m_newLabelSheet = m_links.newLabelSheet(window());
    if (m_newLabelSheet) {
        m_newLabelSheet->setAttribute(Qt::WA_DeleteOnClose);
        m_newLabelSheet->setWindowModality(Qt::WindowModal);
        m_newLabelSheet->open();
    }
}

void LabelsTab::chooseCsvFile()
{
    m_importError.clear();
    // Shared by the link and the built-in dialog, so both lead to the same import. An empty path
    // counts as no choice.
    const auto chosen = [this](const QString& path) {
        if (!path.isEmpty()) importFile(path);
    };
    // A supplied chooser replaces the file dialog entirely.
    if (m_links.chooseCsvFile) {
        m_links.chooseCsvFile(this, chosen);
        return;
    }
    auto* dialog = new QFileDialog(window(), texts::kChooseCsvTitle);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, texts::kChooseCsvPrompt);
    dialog->setNameFilters({QStringLiteral("CSV files (*.csv)"), QStringLiteral("Text files (*.txt)"),
                            QStringLiteral("All files (*)")});
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::fileSelected, this, chosen);
    // open() returns at once; the choice arrives later through fileSelected, and the dialog
    // deletes itself when closed.
    dialog->open();
}

// The file is loaded asynchronously, and the import sheet opens when the preview arrives. A failed
// read or a preview without headers ends in the error notice instead.
void LabelsTab::importFile(const QString& path)
{
    m_importError.clear();
    const QString fileName = QFileInfo(path).fileName();
    QPointer<LabelsTab> self(this);
    thenOn(this, label_csv::loadPreviewAsync(path), [self, fileName](Result<LabelImportPreview> preview) {
        // The tab may have been destroyed while the file was loading, so the guarded pointer is
        // checked before anything else is touched.
        if (!self) return;
        if (!preview) {
            Logger::app().error(QStringLiteral("[csvImport] parse failed: ") +
                                preview.error().description());
            self->showError(preview.error().description());
            return;
        }
        if (preview->headers.isEmpty()) {
            self->showError(texts::kNoHeaderRow);
            return;
        }
        if (!self->m_links.store) return;
        QPointer<LabelsTab> tab = self;
        // The preview is moved into the sheet, so the error and header checks that read it have to
        // stay above this point.
        auto* sheet = new LabelImportSheet(
            std::move(*preview), fileName,
            [tab] {
                // The sheet's parent is the window, not the tab, so it can outlive the tab; its
                // callback therefore checks a guarded pointer.
                if (tab && tab->m_links.resetLibrary) tab->m_links.resetLibrary();
            },
            *self->m_links.store, self->m_links.runImport, self->window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        self->m_importSheet = sheet;
        sheet->open();
    });
}

void LabelsTab::showError(const QString& message)
{
    // The message is kept for as long as the notice is open and cleared when it finishes.
    m_importError = message;
    QMessageBox* alert = ui::makeNotice(window(), {texts::kReadFailedTitle, message, texts::kOk});
    connect(alert, &QDialog::finished, this, [this] { m_importError.clear(); });
    m_errorAlert = alert;
    alert->open();
}

// Without filters or a search every label is exported, in the row model's own order. Otherwise the
// displayed ids go out in displayed order, with a different tag.
void LabelsTab::exportCSV()
{
    if (!m_links.exportLabels) return;
    if (!m_filters.hasActiveFilters() && m_rows.query().search.isEmpty()) {
        QStringList ids;
        for (const Label& label : m_rows.labels()) ids.append(label.id.value);
        m_links.exportLabels(ids, texts::kExportTagAll);
        return;
    }
    m_links.exportLabels(m_rows.displayedIds(), texts::kExportTagFiltered);
}

void LabelsTab::viewTracks(const QString& labelId)
{
    // Turns the id into a name, which is what the link expects. An id without a row does nothing.
    const LabelRow* row = m_rows.rowForId(labelId);
    if (row && m_links.viewTracksForLabel) m_links.viewTracksForLabel(row->label.name);
}

// Gives the store the ids in a repeatable order, since a QSet has none. With a, b, c displayed and
// the set {z, c, a}, the store receives a, c, z.
void LabelsTab::applyRating(const QSet<QString>& ids, int rating)
{
    if (!m_links.store || ids.isEmpty()) return;
    // Displayed ids first, in displayed order, then the hidden ones.
    std::vector<LabelId> ordered;
    QSet<QString> rest = ids;
    for (const QString& id : m_rows.displayedIds()) {
        // remove() reports whether the id was there, so one call both tests it and takes it out.
        // What is left in rest afterwards are the ids not displayed.
        if (rest.remove(id)) ordered.push_back(LabelId{id});
    }
    // The remaining ids have no displayed position, so they are sorted by code point to keep the
    // order fixed.
    for (const QString& id : sortedByCodePoint(rest)) ordered.push_back(LabelId{id});
    m_links.store->setRatings(ordered, rating);
}

// Builds the menu without showing it. The actions capture ids and names by value, because the rows
// may be replaced while the menu is open and pointers to them would then be stale.
QMenu* LabelsTab::buildRowMenu(const QSet<QString>& ids, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // The displayed rows among the ids, in displayed order.
    std::vector<const LabelRow*> rows;
    // Stops as soon as as many rows as ids have been found, so a small selection near the top does
    // not walk the whole table.
    for (int r = 0; r < m_rows.displayedCount() && static_cast<qsizetype>(rows.size()) < ids.size(); ++r) {
        const LabelRow& row = m_rows.displayedRow(r);
        if (ids.contains(row.id())) rows.push_back(&row);
    }
    const LabelRow* single = rows.size() == 1 ? rows.front() : nullptr;
    // Checks both counts: with two ids of which one is displayed, single is set, yet the item for
    // one label must not appear.
    if (ids.size() == 1 && single) {
        const QString id = single->id();
        connect(menu->addAction(texts::kViewTracksInLibrary), &QAction::triggered, this,
                [this, id] { viewTracks(id); });
        menu->addSeparator();
    }
    if (ids.size() >= 2 && ids.size() <= kMaxComparedLabels && m_links.comparisonSheet) {
        QStringList names;
        for (const LabelRow* row : rows) names.append(row->label.name);
        connect(menu->addAction(texts::kCompareProfiles), &QAction::triggered, this, [this, names] {
            // Closes the previous comparison before opening the next, so two are not left open
            // together.
            if (m_comparisonSheet) m_comparisonSheet->close();
            m_comparisonSheet = m_links.comparisonSheet(names, window());
            if (m_comparisonSheet) {
                m_comparisonSheet->setAttribute(Qt::WA_DeleteOnClose);
                m_comparisonSheet->setWindowModality(Qt::WindowModal);
                m_comparisonSheet->open();
            }
        });
        menu->addSeparator();
    }
    QMenu* ratingMenu = menu->addMenu(texts::kRating);
    for (int n = 0; n <= 5; ++n) {
        // Builds the title from n star characters, so 3 gives three stars; 0 has its own text
        // because an empty title would show nothing.
        QAction* action = ratingMenu->addAction(n == 0 ? texts::kMissing : QString(n, QChar(0x2605)));
        // The check mark shows the current rating of a single displayed row. With several rows no
        // rating is marked, as they may differ.
        if (single && single->label.rating == n) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        connect(action, &QAction::triggered, this, [this, ids, n] { applyRating(ids, n); });
    }
    return menu;
}

void LabelsTab::showRowMenu(const QSet<QString>& ids, const QPoint& globalPos)
{
    QMenu* menu = buildRowMenu(ids, this);
    // popup() returns while the menu is still open, so the menu cannot live on the stack and has
    // to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

}  // namespace quelto::labels
