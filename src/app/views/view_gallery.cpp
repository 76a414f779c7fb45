#include "app/views/view_gallery.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/views/curve_gallery.h"
#include "labels/views/score_ring.h"
#include "ui/bulk_action_button.h"

namespace quelto::app {

namespace {

using namespace Qt::StringLiterals;

// Fit-score rings at each size: a high, a clamped (130 draws full and reads 100), a middling and
// a low score, and rings of labels without a reference curve (dashed, half opacity).
QWidget* scoreRings(const ui::theme::Scheme& scheme)
{
    using Size = labels::ScoreRing::Size;
    struct Sample {
        int score;
        Size size;
        QColor color;
        bool hasCurve;
    };
    const Sample samples[] = {
        {85, Size::Large, scheme.scoreHigh, true},  {130, Size::Large, scheme.scoreHigh, true},
        {57, Size::Medium, scheme.scoreMid, true},  {39, Size::Medium, scheme.scoreLow, false},
        {72, Size::Small, scheme.scoreHigh, true},  {12, Size::Small, scheme.scoreLow, false},
    };
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const Sample& sample : samples) {
        layout->addWidget(
            new labels::ScoreRing(sample.score, sample.size, sample.color, sample.hasCurve));
    }
    layout->addStretch();
    return row;
}

// The data settings' bulk buttons, on and off (half opacity, clicks ignored, hand cursor kept).
QWidget* bulkActionButtons(const ui::theme::Scheme&)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ui::BulkActionButton(u"Export Tracks\u2026"_s, true, {}));
    layout->addWidget(new ui::BulkActionButton(u"Compute Missing Waveforms"_s, false, {}));
    return column;
}

}  // namespace

std::vector<ui::gallery::Section> viewGallerySections()
{
    std::vector<ui::gallery::Section> sections{{u"Label fit"_s, scoreRings},
                                               {u"Bulk action button"_s, bulkActionButtons}};
    for (ui::gallery::Section& section : curveGallerySections()) {
        sections.push_back(std::move(section));
    }
    return sections;
}

}  // namespace quelto::app
