/*
 * Lists the model's label matches as clickable rows and marks those whose label is the active
 * curve. A change of the matches rebuilds all rows, while a change of the curve only moves the
 * mark. A click never marks a row itself: it asks the model to show the label's profile, and the
 * mark comes back through curveChanged and followSelection(). Since a rebuild deletes the widgets,
 * follow() notes the keyboard focus before and hands it on after.
 */
#include "inspector/views/label_matches_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "inspector/inspector_texts.h"
#include "inspector/label_matches.h"
#include "inspector/track_inspector_model.h"
#include "inspector/views/inspector_parts.h"
#include "labels/views/score_ring.h"
#include "platform/values.h"
#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/views/paragraph_label.h"

namespace quelto::inspector {

namespace {

// A total without a tier leaves the switch and gets the neutral text colour. With no default case,
// a compiler can warn when a new tier is not handled here.
QColor tierColor(const ui::theme::Scheme& scheme, double total)
{
    switch (scoreTier(total)) {
    case ScoreTier::High:
        return scheme.scoreHigh;
    case ScoreTier::Mid:
        return scheme.scoreMid;
    case ScoreTier::Low:
        return scheme.scoreLow;
    case ScoreTier::None:
        break;
    }
    return scheme.textSecondary;
}

// One match: a button over its whole area, tinted while its label is the compared curve.
class MatchRow final : public QWidget {
public:
    // The score is taken by value and moved into m_score, so the row keeps its own copy when the
    // model replaces its list, and the body must read m_score, not the emptied parameter. Without
    // a frequency score there is no profile to show: the row and its chart button are disabled,
    // and a disabled widget gets no clicks.
    MatchRow(TrackInspectorModel& model, labels::FitScore score, QWidget* parent)
        : QWidget(parent), m_model(model), m_score(std::move(score))
    {
        const auto scheme = ui::schemeFor(parent);
        const bool usable = m_score.frequencyScore.has_value();
        setToolTip(usable ? texts::kShowLabelProfileHelp.toString() : texts::kNoLabelFrequencyHelp.toString());
        setEnabled(usable);
        if (usable) {
            ui::addPointingHandCursor(this);
        }
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(6);
        auto* main = new QHBoxLayout;
        main->setSpacing(8);
        main->addWidget(new labels::ScoreRing(roundedScore(m_score.totalScore), labels::ScoreRing::Size::Small,
                                              tierColor(*scheme, m_score.totalScore), usable, this));
        // A long name is cut, whole on hover: it must not widen the inspector past its pane.
        auto* name = new ui::ElidedLabel(this, Qt::ElideRight);
        name->setFont(ui::theme::font12());
        name->setText(m_score.labelName);
        name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // its width, or less
        main->addWidget(name);
        const QString count = trackCountText(m_score.profileTrackCount);
        auto* capsule = new CountCapsule(count, this);
        capsule->setToolTip(QStringLiteral("QUELTO has analyzed %1 from this label.").arg(count));
        main->addWidget(capsule);
        // Takes up the spare width, which keeps the capsule next to the name and the chart button
        // at the right edge.
        main->addStretch(1);
        m_chart = new ChartButton(this);
        m_chart->setEnabled(usable);
        main->addWidget(m_chart);
        // Does the same as a click on the row, but can also be reached by keyboard. The button
        // accepts its own left clicks, so one click does not reach the row as well and call the
        // model twice.
        QObject::connect(m_chart, &QAbstractButton::clicked, this, [this] { m_model.showLabelProfile(m_score); });
        column->addLayout(main);
        auto* parts = new QLabel(partsLine(m_score), this);
        parts->setFont(ui::theme::monospacedFont(11));
        parts->setForegroundRole(QPalette::PlaceholderText);
        parts->setContentsMargins(2, 0, 0, 0);
        column->addWidget(parts);
        column->addWidget(new DottedSeparator(ui::theme::withOpacity(scheme->borderDefault, 0.55), this));
    }

    // The row and its chart button each hold the state and paint it for themselves, so both must
    // be told.
    void setSelected(bool selected)
    {
        m_selected = selected;
        m_chart->setSelected(selected);
        update();
    }
    bool isSelected() const { return m_selected; }
    const labels::FitScore& score() const { return m_score; }
    QAbstractButton* chartButton() const { return m_chart; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_selected) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::painting::roundedBox(painter, QRectF(rect()), 6,
                                 ui::theme::withOpacity(ui::schemeFor(this)->accent, 0.08), std::nullopt);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release, and only inside the row: a press that is dragged off before letting go
        // does nothing, as with an ordinary button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_model.showLabelProfile(m_score);
        }
    }

private:
    TrackInspectorModel& m_model;
    labels::FitScore m_score;
    ChartButton* m_chart = nullptr;
    bool m_selected = false;
};

}  // namespace

CountCapsule::CountCapsule(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    QFont small = ui::theme::font11();
    small.setPixelSize(10);
    small.setWeight(QFont::Medium);
    setFont(small);
    setContentsMargins(8, 1, 8, 1);
    setAlignment(Qt::AlignCenter);
    // The colour sits in the palette, so it is set once now and again at each change of scheme. It
    // is looked up for the parent, so a capsule is meant to have one.
    const auto tint = [this] {
        QPalette tinted = palette();
        tinted.setColor(QPalette::WindowText, ui::schemeFor(parentWidget())->textTertiary);
        setPalette(tinted);
    };
    tint();
    ui::followApplicationScheme(this, tint);
}

// The fill goes first so that the label's text lies on top. The inner block ends the painter
// before QLabel paints, because Qt allows only one active painter on a widget at a time.
void CountCapsule::paintEvent(QPaintEvent* event)
{
    const auto scheme = ui::schemeFor(this);
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        ui::painting::roundedBox(painter, box, ui::painting::capsuleRadius(box),
                                 ui::theme::withOpacity(scheme->textTertiary, 0.12), std::nullopt);
    }
    QLabel::paintEvent(event);
}

ChartButton::ChartButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(26, 24);
    setFocusPolicy(Qt::TabFocus);
    ui::addPointingHandCursor(this);
}

void ChartButton::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void ChartButton::paintEvent(QPaintEvent*)
{
    const auto scheme = ui::schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to all that is painted after it, on top of each colour's own opacity: an unselected
    // disabled button's fill comes to 0.35 × 0.18, about 0.06 for an opaque theme colour.
    painter.setOpacity(isEnabled() ? 1.0 : 0.35);
    ui::painting::roundedBox(painter, QRectF(rect()), 6,
                             m_selected ? ui::theme::withOpacity(scheme->accent, 0.22)
                                        : ui::theme::withOpacity(scheme->textTertiary, 0.18),
                             std::nullopt);
    QFont symbol = ui::symbols::font(13);
    symbol.setWeight(QFont::Medium);
    painter.setFont(symbol);
    painter.setPen(m_selected ? scheme->accent : scheme->textSecondary);
    painter.drawText(rect(), Qt::AlignCenter, ui::symbols::glyph(u"chart.xyaxis.line"));
}

// The rows get a layout of their own below the empty text, so follow() can replace them without
// touching that label. The first follow() shows the matches the model already has.
LabelMatchesSection::LabelMatchesSection(TrackInspectorModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    m_empty = new QLabel(this);
    m_empty->setWordWrap(true);
    m_empty->setFont(ui::theme::font11());
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_empty);
    m_list = new QVBoxLayout;
    m_list->setSpacing(0);
    column->addLayout(m_list);
    connect(&m_model, &TrackInspectorModel::labelMatchesChanged, this, &LabelMatchesSection::follow);
    connect(&m_model, &TrackInspectorModel::curveChanged, this, &LabelMatchesSection::followSelection);
    follow();
}

// One entry per row, in the order shown. The label's id is what ties an old row to its new one, as
// the widgets differ after a rebuild. follow() calls this twice, for the old rows and for the new.
QList<ui::RowEntry> LabelMatchesSection::entries() const
{
    QList<ui::RowEntry> shown;
    for (QWidget* widget : m_rows) {
        // The cast is unchecked. It holds because follow() puts nothing but MatchRow objects into
        // m_rows.
        const auto* row = static_cast<const MatchRow*>(widget);
        shown.append({row->score().labelID.value, nullptr, row->chartButton()});
    }
    return shown;
}

void LabelMatchesSection::follow()
{
    // The matches are ranked anew as the library changes (each analysis result): a chart button
    // the keyboard is on hands the focus to its label's new one, else to its neighbour's, else
    // on past the section, rather than to nothing when it is deleted.
    const ui::RowFocus focus(this, entries());
    // Deleting a row also takes it out of the layout, at once. The pointers left in m_rows are
    // invalid until clear(), so nothing may read the list in between.
    for (QWidget* row : m_rows) {
        delete row;
    }
    m_rows.clear();
    const std::vector<labels::FitScore>& matches = m_model.labelMatches();
    m_empty->setVisible(matches.empty());
    // Tells two empty cases apart: there are labels but none matches well enough, or there are no
    // labels yet. The text is set even while hidden, which does no harm.
    m_empty->setText(m_model.hasLabels() ? texts::kNoLabelsAboveThreshold.toString()
                                         : texts::kNoLabelsYet.toString());
    for (const labels::FitScore& score : matches) {
        auto* row = new MatchRow(m_model, score, this);
        m_list->addWidget(row);
        row->show();  // at once, not a turn later: the focus may go on to it
        m_rows.push_back(row);
    }
    // New rows start unmarked, so the mark has to be set again after each rebuild, even though the
    // curve did not change. The focus goes last, when all the new buttons exist to receive it.
    followSelection();
    focus.handOn(entries(), ui::nextFocusableAfter(this));
}

// Visits every row, so the old mark is cleared in the same pass that sets the new one. When the
// active curve is not a label profile the pointer is null and all rows end up unmarked.
void LabelMatchesSection::followSelection()
{
    const curves::ActiveCurve curve = m_model.activeCurve();
    const curves::LabelProfileSnapshot* profile = curve.asLabelProfile();
    for (QWidget* widget : m_rows) {
        auto* row = static_cast<MatchRow*>(widget);
        // Compared by the names put through foldCase(), not by id, so rows whose names fold alike
        // are marked together.
        row->setSelected(profile &&
                         foldCase(profile->labelName) == foldCase(row->score().labelName));
    }
}

}  // namespace quelto::inspector
