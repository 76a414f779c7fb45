/*
 * Turns an ImportProgress into the title, figures and summary rows of the sheet. The functions
 * keep no state: each result follows from the arguments and the fixed texts, so they can be called
 * again on every progress change. A running import is described by its title, fraction and
 * processed text, a finished one by summaryRows.
 */
#include "import/import_sheet.h"

#include "import/import_sheet_texts.h"
#include "import/import_texts.h"

namespace quelto::import::sheet {

namespace {
constexpr int kFileListHeight = 140;
constexpr int kLongListHeight = 160;
}  // namespace

QString headerTitle(const std::optional<ImportProgress>& progress)
{
    if (!progress) {
        return texts::kSheetImporting;
    }
    // Tested before the counts, because a finished run keeps its total: with 12 files done, the
    // title would otherwise still say that they are importing.
    if (progress->isDone) {
        return texts::kSheetComplete;
    }
    if (progress->total == 1) {
        return texts::kSheetImportingOne.toString();
    }
    if (progress->total > 0) {
        return texts::kSheetImportingMany.toString().arg(progress->total);
    }
    return texts::kScanning;
}

std::optional<double> fraction(const ImportProgress& progress)
{
    // Keeps the division below from dividing by zero before files are counted. 3 of 12 files give
    // 0.25.
    if (progress.total <= 0) {
        return std::nullopt;
    }
    return double(progress.processed) / double(progress.total);
}

QString processedText(const ImportProgress& progress)
{
    return texts::kSheetProcessed.toString().arg(progress.processed).arg(progress.total);
}

QString fileName(const QString& path)
{
    QStringView rest(path);
    // Trailing slashes go first, so "/Set/intro/" gives "intro" and not an empty name. The size
    // test stops at one character, which keeps a lone "/".
    while (rest.size() > 1 && rest.endsWith(QLatin1Char('/'))) {
        rest.chop(1);
    }
    const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'));
    // A path without a slash comes back whole, and so does "/", since nothing follows its slash.
    return (slash < 0 || rest.size() == 1 ? rest : rest.mid(slash + 1)).toString();
}

QString sampleExplanation(ImportMinimumDuration minimum)
{
    const int seconds = minimum == ImportMinimumDuration::Thirty ? 30 : 60;
    return texts::kSamplesExplanationStart + QString::number(seconds) +
           texts::kSamplesExplanationEnd;
}

QList<SummaryRow> summaryRows(const ImportProgress& progress, ImportMinimumDuration minimum)
{
    QList<SummaryRow> rows;
    // These two rows are added even at 0, so the list has at least two entries. The empty values
    // mean no disclosure title, no explanation and no list.
    rows.append({RowKind::Imported, texts::kRowImported, progress.imported, Tone::Green, {}, {}, 0});
    rows.append(
        {RowKind::Duplicates, texts::kRowDuplicates, progress.duplicates, Tone::Secondary, {}, {}, 0});
    if (!progress.skippedCloudHosted.isEmpty()) {
        rows.append({RowKind::RemoteFiles, texts::kRowRemote, progress.skippedCloudHosted.size(),
                     Tone::Orange, texts::kViewRemote, texts::kRemoteExplanation, kFileListHeight});
    }
    if (!progress.skippedLikelySamples.isEmpty()) {
        rows.append({RowKind::LikelySamples, texts::kRowSamples,
                     progress.skippedLikelySamples.size(), Tone::Orange, texts::kViewSamples,
                     sampleExplanation(minimum), kFileListHeight});
    }
    if (!progress.skippedNonAudio.isEmpty()) {
        // Without an explanation the disclosure holds the list alone, here and for failures, and
        // the list may be taller.
        rows.append({RowKind::NotAudio, texts::kRowNotAudio, progress.skippedNonAudio.size(),
                     Tone::Orange, texts::kViewSkipped, std::nullopt, kLongListHeight});
    }
    if (!progress.failed.isEmpty()) {
        rows.append({RowKind::Failed, texts::kRowFailed, progress.failed.size(), Tone::Red,
                     texts::kViewFailures, std::nullopt, kLongListHeight});
    }
    return rows;
}

}  // namespace quelto::import::sheet
