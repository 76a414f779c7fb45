/*
 * Opens the three frequency sheets as window-modal dialogs without blocking the caller. Each
 * opener creates its sheet, shows it and only then starts the sheet's first work: loading entries
 * for a comparison, proposing a name for a new curve. The returned pointer is good only until the
 * sheet closes, because closing deletes it.
 */
#include "curves/views/curve_sheets.h"

#include "curves/comparison_sources.h"
#include "curves/views/comparison_sheet.h"
#include "curves/views/create_curve_sheet.h"

namespace quelto::curves {

namespace {

void present(QDialog* sheet)
{
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
}

}  // namespace

QDialog* openTrackComparison(const CurveSheetLinks& links, const QStringList& trackIds, QWidget* parent)
{
    auto* sheet = new ComparisonSheet(trackComparisonTexts(), links, parent);
    present(sheet);
    if (links.fetchTracks) {
        // Until tracks arrive the sheet keeps loading: an empty read (ids gone, a failed read)
        // leaves it there.
        sheet->startLoading(links.fetchTracks(trackIds).then([](std::vector<storage::Track> tracks) {
            return tracks.empty() ? std::nullopt : std::optional(trackComparisonEntries(tracks));
        }));
    }
    return sheet;
}

QDialog* openLabelComparison(const CurveSheetLinks& links, const QStringList& labelNames, QWidget* parent)
{
    auto* sheet = new ComparisonSheet(labelComparisonTexts(), links, parent);
    present(sheet);
    // Without a loader, a future that is already finished with an empty list takes the same path
    // below.
    QFuture<std::vector<ComparisonEntry>> entries =
        links.loadLabelEntries ? links.loadLabelEntries(labelNames)
                               : QtFuture::makeReadyFuture(std::vector<ComparisonEntry>{});
    // Unlike in the track opener, an empty list is handed over as a loaded result, not as nullopt.
    sheet->startLoading(entries.then([](std::vector<ComparisonEntry> loaded) { return std::optional(std::move(loaded)); }));
    return sheet;
}

QDialog* openCreateCustomCurve(const CurveSheetLinks& links, const QStringList& trackIds, QWidget* parent,
                               std::function<void(const QString& name)> onSaved)
{
    auto* sheet = new CreateCustomCurveSheet(links, trackIds, std::move(onSaved), parent);
    present(sheet);
    sheet->suggestDefaultName();
    return sheet;
}

}  // namespace quelto::curves
