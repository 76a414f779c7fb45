#pragma once

#include <optional>

#include <QDate>
#include <QFontMetricsF>
#include <QImage>
#include <QString>

#include "platform/result.h"
#include "stats/stats_snapshot.h"

class QIODevice;

// The statistics report: a US Letter PDF of a snapshot's figures in six numbered sections and
// a closing block. It is laid out twice by one routine, a counting pass and a drawing pass, so
// that every footer can name its page and the number of pages.
namespace quelto::stats {

// The site the report links to, and the host shown as its link text.
QString reportSiteHost();

// "March 5, 2025", in US English whatever the user's locale.
QString reportDateText(const QDate& day);
// "−9.3 LUFS" (minus sign U+2212) for -9.26 with one decimal; "–" when absent.
QString signedValueText(std::optional<double> value, int decimals, const QString& suffix);
// "+1.2 / −0.4 / –"; "No data" when all three are absent.
QString bandDeviationText(std::optional<double> low, std::optional<double> mid,
                          std::optional<double> high);
// The text, or its longest start (whole graphemes) followed by "…" that fits `width`.
QString truncatedText(const QString& text, const QFontMetricsF& metrics, double width);

// Draws the report into `device` (opened for writing). Fails only when nothing could be drawn.
// `icon` heads every page (none: no icon).
[[nodiscard]] Result<void> writeStatsReport(QIODevice& device, const StatsSnapshot& snapshot,
                                            const QDate& exportedOn, const QImage& icon = {});
// Writes the report to `path`, replacing an existing file only once the report is complete.
[[nodiscard]] Result<void> writeStatsReportFile(const QString& path, const StatsSnapshot& snapshot,
                                                const QDate& exportedOn, const QImage& icon = {});

}  // namespace quelto::stats
