/*
 * Shows the displayed track against the active curve on one of three stacked pages. The
 * constructor builds the pages once; after that follow() reads everything afresh from the model
 * and chooses the page, whichever signal called it. Picking a curve in the menu changes nothing
 * here directly: it calls the model, and the display catches up through curveChanged. The picker's
 * title has a second trigger, the title bar's resize, because its cut depends on the width.
 */
#include "inspector/views/frequency_profile_section.h"

#include <algorithm>

#include "inspector/views/curve_picker_button.h"
#include "inspector/views/dim_fade.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "curves/views/frequency_curve_view.h"
#include "inspector/frequency_profile.h"
#include "inspector/inspector_texts.h"
#include "inspector/track_inspector_model.h"
#include "inspector/views/inspector_parts.h"
#include "ui/menu_names.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/painting.h"
#include "ui/text_elide.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/tool_tip_text.h"

namespace quelto::inspector {

namespace {

QFont monoFont()
{
    return ui::theme::monospacedFont(12);
}

}  // namespace

// Defined here, where dim_fade.h is included: the header only declares DimFade, and unique_ptr
// needs the complete type to delete it.
FrequencyProfileSection::~FrequencyProfileSection() = default;

// The order of the addWidget() calls on m_pages sets the page numbers that showPage() and page()
// use: blank 0, chart 1, hint 2. A page inserted between them would shift those numbers. The
// closing follow() fills the section without waiting for a first signal.
FrequencyProfileSection::FrequencyProfileSection(TrackInspectorModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(8);

    m_picker = new CurvePickerButton;
    ui::addPointingHandCursor(m_picker);
    auto* menu = new QMenu(m_picker);
    menu->setToolTipsVisible(true);  // a long curve name, cut, is whole in its tooltip
    // Filled each time it opens, so the custom curves and the check marks are those of that moment
    // and no signal has to keep the menu up to date.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { buildMenu(menu); });
    m_picker->setMenu(menu);
    m_bar = new SectionTitleBar(texts::kFrequencyProfile.toString(),
                                texts::kFrequencyProfileHelp.toString(), m_picker, this);
    column->addWidget(m_bar);
    m_bar->installEventFilter(this);

    m_pages = new QStackedWidget(this);
    auto* blank = new QWidget(m_pages);
    // A fixed height sets the minimum height too, which is what showPage() reads for this page.
    blank->setFixedHeight(curves::FrequencyCurveView::kChartHeight + 8);
    m_pages->addWidget(blank);

    m_chartPage = new QWidget(m_pages);
    // As a member, the DimFade is destroyed before the base class deletes the child widgets, so
    // the chart page outlives it.
    m_dim = std::make_unique<DimFade>(m_chartPage);
    auto* chartColumn = new QVBoxLayout(m_chartPage);
    chartColumn->setContentsMargins(12, 0, 12, 0);
    chartColumn->setSpacing(0);
    m_chart = new curves::FrequencyCurveView(m_chartPage);
    chartColumn->addWidget(m_chart);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(16);
    const QStringView names[] = {texts::kLow, texts::kMid, texts::kHigh};
    for (size_t i = 0; i < 3; ++i) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        auto* name = new QLabel(names[i].toString(), m_chartPage);
        name->setFont(ui::theme::font11());
        name->setAlignment(Qt::AlignCenter);
        name->setForegroundRole(QPalette::PlaceholderText);
        m_values[i] = new QLabel(m_chartPage);
        m_values[i]->setAlignment(Qt::AlignCenter);
        cell->addWidget(name);
        cell->addWidget(m_values[i]);
        // The same stretch for each cell, so the three figures share the row's width evenly
        // however long their texts are.
        row->addLayout(cell, 1);
    }
    chartColumn->addLayout(row);
    m_pages->addWidget(m_chartPage);

    m_hint = new QLabel(texts::kReanalyzeForCurve.toString(), m_pages);
    m_hint->setFont(ui::theme::font11());
    m_hint->setWordWrap(true);
    m_hint->setContentsMargins(12, 12, 12, 12);
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    m_pages->addWidget(m_hint);
    column->addWidget(m_pages);

    // All of these lead to the same full refresh, so it doesn't matter in which order they arrive
    // or whether several come for one change.
    connect(&m_model, &TrackInspectorModel::curveChanged, this, &FrequencyProfileSection::follow);
    connect(&m_model, &TrackInspectorModel::heavyTrackChanged, this, &FrequencyProfileSection::follow);
    connect(&m_model, &TrackInspectorModel::trackRepublished, this, &FrequencyProfileSection::follow);
    connect(&m_model, &TrackInspectorModel::trackSwitched, this, &FrequencyProfileSection::follow);
    ui::followApplicationScheme(this, [this] { follow(); });  // the band figures' colours
    follow();
}

int FrequencyProfileSection::page() const { return m_pages->currentIndex(); }

// QStackedWidget's own hint allows for its largest page, hence the fixed height. It is measured at
// the moment of the call, so follow() fills the labels before it shows the chart page.
void FrequencyProfileSection::showPage(int index)
{
    m_pages->setCurrentIndex(index);
    // As tall as the page shown: the hint needs one line, not the chart's height.
    // A page without a layout has no hint (-1); its minimum stands in.
    QWidget* shown = m_pages->currentWidget();
    m_pages->setFixedHeight(std::max(shown->sizeHint().height(), shown->minimumHeight()));
}

// clear() also deletes the actions the menu owns, and their connections with them, so opening it
// repeatedly does not pile up handlers.
void FrequencyProfileSection::buildMenu(QMenu* menu)
{
    menu->clear();
    const curves::ActiveCurve active = m_model.activeCurve();
    for (labels::ReferenceCurve curve : labels::reference_curve::allCases()) {
        QAction* item = menu->addAction(labels::reference_curve::title(curve));
        item->setCheckable(true);
        // Checked for a value before it is dereferenced. When the active curve is neither built in
        // nor custom, no entry is checked.
        item->setChecked(active.asBuiltIn() && *active.asBuiltIn() == curve);
        connect(item, &QAction::triggered, this,
                [this, curve] { m_model.pickCurve(curves::ActiveCurve::builtIn(curve)); });
    }
    if (!m_model.customCurves().isEmpty()) {
        menu->addSeparator();
        for (const labels::CustomReferenceCurve& custom : m_model.customCurves()) {
            QAction* item = menu->addAction(QString());
            ui::setMenuEntryName(item, menu->font(), custom.name);
            item->setCheckable(true);
            // Matched by id, so two custom curves with the same name are not both checked.
            item->setChecked(active.asCustom() && active.asCustom()->id == custom.id);
            // The handler keeps its own copy of the curve: the loop's reference into the model's
            // list may no longer hold when the entry is clicked.
            connect(item, &QAction::triggered, this,
                    [this, custom] { m_model.pickCurve(curves::ActiveCurve::custom(custom)); });
        }
    }
}

bool FrequencyProfileSection::eventFilter(QObject* watched, QEvent* event)
{
    // The bar's width is known once laid out, and changes with the inspector's.
    if (watched == m_bar && event->type() == QEvent::Resize) {
        // The resize is only observed. The event goes on to the base class, so the bar still
        // handles it itself.
        updatePickerTitle();
    }
    return QWidget::eventFilter(watched, event);
}

void FrequencyProfileSection::updatePickerTitle()
{
    const QString title = curveTitle(m_model.activeCurve());
    const QFont font = ui::theme::font12();
    // A bar without a width counts as 360 pixels wide, so the title is still fitted to something
    // sensible. The tooltip and the accessible name below carry the whole title, however much of
    // it is cut.
    const int width = pickerTitleWidth(m_bar->width() > 0 ? m_bar->width() : 360,
                                       ui::painting::textWidth(font, title));
    m_picker->setTitle(ui::elidedText(font, title, width));
    m_picker->setToolTip(ui::plainToolTip(title));
    m_picker->setAccessibleName(title);
}

// The title is updated before the early returns, so the picker names the active curve on every
// page. Those returns leave the chart's previous curves and figures in place, unseen behind the
// page shown.
void FrequencyProfileSection::follow()
{
    const auto scheme = ui::schemeFor(this);
    const curves::ActiveCurve curve = m_model.activeCurve();
    updatePickerTitle();

    if (!m_model.heavyTrack()) {
        showPage(0);  // keeps the chart's height while the row loads
        return;
    }
    const storage::Track& shownTrack = m_model.displayedTrack();
    const std::optional<std::array<double, 10>> spectrum = shownTrack.bandSpectrumValues();
    if (!spectrum) {
        showPage(2);
        return;
    }
    m_chart->setCurves(std::vector<double>(spectrum->begin(), spectrum->end()), curve.bands(),
                       curve.variance(), std::nullopt);
    // In the order of m_values: low, mid, high. A band without a deviation gets a dash in the loop
    // below, while the other two still show their figures.
    const std::optional<double> deviations[] = {
        bandDeviation(shownTrack.bandLow, curve.lowShare()),
        bandDeviation(shownTrack.bandMid, curve.midShare()),
        bandDeviation(shownTrack.bandHigh, curve.highShare()),
    };
    for (size_t i = 0; i < 3; ++i) {
        // Changes one role in a copy of the label's palette and sets it back, so the other roles
        // stay. Both branches set font and colour, since the same label may have shown the other
        // case before.
        QPalette palette = m_values[i]->palette();
        if (deviations[i]) {
            m_values[i]->setText(deviationText(*deviations[i]));
            m_values[i]->setFont(monoFont());
            palette.setColor(QPalette::WindowText, scheme->textPrimary);
        } else {
            m_values[i]->setText(QStringLiteral("\u2013"));
            m_values[i]->setFont(ui::theme::font12());
            palette.setColor(QPalette::WindowText, scheme->textTertiary);
        }
        m_values[i]->setPalette(palette);
    }
    // Dimmed while the analysis has not completed (pending, running, failed, unreachable).
    const bool completed = m_model.track().analysisStatus == analysis::AnalysisStatus::Completed;
    // The id and the status come from track(), whereas the figures above come from
    // displayedTrack().
    m_dim->follow(m_model.track().id.value, completed);
    showPage(1);
}

}  // namespace quelto::inspector
