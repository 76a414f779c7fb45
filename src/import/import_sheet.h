#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "import/import_minimum_duration.h"
#include "import/import_session_store.h"

// What the import progress sheet shows of an import's progress: its title, the figures of a
// running import, and the rows of the summary of a finished one.
namespace quelto::import::sheet {

// "Importing…" without progress, "Import Complete" when done, "Importing 12 files…" once
// files are counted, else "Scanning…".
QString headerTitle(const std::optional<ImportProgress>& progress);
// processed ÷ total; none (an indeterminate bar) while no files are counted.
std::optional<double> fraction(const ImportProgress& progress);
// "3 of 12".
QString processedText(const ImportProgress& progress);
// The last component of a stored path: "/Set/intro.wav" is listed as "intro.wav".
QString fileName(const QString& path);
// Why short files were skipped: 30 seconds for the thirty-second minimum, 60 otherwise.
QString sampleExplanation(ImportMinimumDuration minimum);

enum class RowKind { Imported, Duplicates, RemoteFiles, LikelySamples, NotAudio, Failed };
// The colour a row's count takes when it is at least 1; a count of 0 is secondary.
enum class Tone { Green, Secondary, Orange, Red };

struct SummaryRow {
    RowKind kind;
    QString label;
    qsizetype count = 0;
    Tone tone = Tone::Secondary;
    // The disclosure below the row and its list; empty for the two rows without one.
    QString disclosureTitle;
    std::optional<QString> explanation;
    int listMaxHeight = 0;

    Tone countTone() const { return count >= 1 ? tone : Tone::Secondary; }
};

// Imported and duplicates always; remote files, likely samples, files that are not audio and
// failures only when there are some, in that order.
QList<SummaryRow> summaryRows(const ImportProgress& progress, ImportMinimumDuration minimum);

}  // namespace quelto::import::sheet
