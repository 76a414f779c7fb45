#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The figures and dates of the inspector's analysis section.
namespace quelto::inspector {

// "-9.0 LUFS", "6.0 LU", "-1.0 dBFS", "-11.5 dB", "4.50"; "–" for a missing or non-finite value.
QString lufsText(std::optional<double> value);
QString loudnessRangeText(std::optional<double> value);
QString truePeakText(std::optional<double> value);
QString rmsText(std::optional<double> value);
QString crestFactorText(std::optional<double> value);

// `then` relative to `now` in words: "now", "2 minutes ago", "3 hours ago", "yesterday",
// "5 days ago", "last week", "3 weeks ago", "last month", "2 months ago", "last year",
// "4 years ago"; a future moment "in 2 hours", "tomorrow", ...
QString relativeTimeText(const QDateTime& then, const QDateTime& now);
// The stored failure time in the strict internet form (date, "T", time with seconds, optional
// fraction, "Z" or an offset); none for anything else.
std::optional<QDateTime> parseStrictIsoTimestamp(const QString& text);
// "Last attempted: yesterday"; none when the text is missing or not strict ISO-8601.
std::optional<QString> lastAttemptedText(const std::optional<QString>& failedAt, const QDateTime& now);

}  // namespace quelto::inspector
