/*
 * Builds the gallery's frequency sheets from made-up data instead of a library. The two comparison
 * builders make their entries with sampleSpectrum() and hand them to comparisonSheet(), which
 * creates the sheet, fills its curve picker and fits it to the page. The section list holds the
 * builder functions themselves, so no sheet exists until one of them is called.
 */
#include "app/views/curve_gallery.h"

#include <cmath>

#include <QLineEdit>

#include "curves/views/comparison_sheet.h"
#include "curves/views/create_curve_sheet.h"
#include "curves/views/curve_picker.h"

namespace quelto::app {

namespace {

using namespace Qt::StringLiterals;

constexpr int kSheetHeight = 560;

// A spectrum leaning by `tilt` from a gently falling one, as shares of one.
std::vector<double> sampleSpectrum(int tilt)
{
    std::vector<double> values(10);
    double total = 0;
    for (int band = 0; band < 10; ++band) {
        // Three factors: a straight fall from 10.5 to 1.5, a lean that is neutral at tilt 5, and a
        // ripple of at most 10 %. For the tilts 0 to 10 used here the lean's base runs from 0.65
        // to 1.35, so each value stays positive.
        values[size_t(band)] = (10.5 - band) * std::pow(1.0 + 0.07 * (tilt - 5), band) * (1.0 + 0.1 * std::sin(tilt + band));
        total += values[size_t(band)];
    }
    // Dividing by the total makes the ten values add up to one; the total cannot be zero because
    // each term is positive.
    for (double& value : values) {
        value /= total;
    }
    return values;
}

// A sheet shown inline on the page: a child widget at the page's width.
QWidget* inlineSheet(QWidget* sheet)
{
    // Plain widget flags replace the dialog's window flags, without which the sheet would open as
    // a window of its own.
    sheet->setWindowFlags(Qt::Widget);
    sheet->setMinimumSize(0, 0);
    sheet->setFixedWidth(ui::gallery::kPageWidth - 32);
    return sheet;
}

curves::ComparisonSheet* comparisonSheet(curves::ComparisonSheetTexts texts, std::vector<curves::ComparisonEntry> entries)
{
    auto* sheet = new curves::ComparisonSheet(std::move(texts), {});
    curves::fillCurvePicker(sheet->curvePicker(), {}, u"electronic"_s);
    sheet->showEntries(std::move(entries));
    inlineSheet(sheet);
    sheet->setFixedHeight(kSheetHeight);
    return sheet;
}

QWidget* trackComparison(const ui::theme::Scheme&)
{
    std::vector<curves::ComparisonEntry> entries;
    for (int i = 0; i < 11; ++i) {
        // The titles are numbered 1 to 11 while the artists repeat after four: i = 3 gives "Artist
        // 4", i = 4 "Artist 1" again.
        entries.push_back({u"Midnight Signal %1"_s.arg(i + 1), u"Artist %1"_s.arg(i % 4 + 1), sampleSpectrum(i)});
    }
    auto* sheet = comparisonSheet(curves::trackComparisonTexts(), std::move(entries));
    sheet->clickRow(3);
    return sheet;
}

QWidget* labelComparison(const ui::theme::Scheme&)
{
    std::vector<curves::ComparisonEntry> entries{{u"Apex Audio"_s, u"42 tracks"_s, sampleSpectrum(4)},
                                                 {u"Basin Records"_s, u"1 track"_s, sampleSpectrum(8)},
                                                 {u"Crate Digital"_s, u"17 tracks"_s, sampleSpectrum(1)}};
    return comparisonSheet(curves::labelComparisonTexts(), std::move(entries));
}

QWidget* createCurve(const ui::theme::Scheme&)
{
    // Skips inlineSheet(), so no width or height is forced on this sheet.
    auto* sheet = new curves::CreateCustomCurveSheet({}, {u"T1"_s, u"T2"_s, u"T3"_s, u"T4"_s}, {});
    sheet->nameField()->setText(u"Custom Curve 3"_s);
    sheet->setWindowFlags(Qt::Widget);
    return sheet;
}

}  // namespace

std::vector<ui::gallery::Section> curveGallerySections()
{
    return {{u"Compare Frequency Profiles"_s, trackComparison},
            {u"Compare Label Profiles"_s, labelComparison},
            {u"Create Reference Curve"_s, createCurve}};
}

}  // namespace quelto::app
