/*
 * Picks one track's submissions and turns them into a sorted text of one line each. The text is
 * built in two steps: each line is composed with its label name and status, then sorted by a
 * separate key.
 */
#include "submissions/submission_summaries.h"

#include <algorithm>

#include "submissions/submission_texts.h"

namespace quelto::submissions {

std::vector<storage::Submission> submissionsForTrack(const QString& trackId,
                                                     const std::vector<storage::Submission>& all)
{
    std::vector<storage::Submission> kept;
    for (const storage::Submission& s : all) {
        if (s.trackId.value == trackId && !s.deletedAt) {
            kept.push_back(s);
        }
    }
    return kept;
}

QString submissionSummaryLine(const storage::Submission& submission,
                              const std::vector<labels::Label>& labels)
{
    const auto label = std::find_if(labels.begin(), labels.end(), [&](const labels::Label& l) {
        return l.id.value == submission.labelId.value;
    });
    const QString name = label == labels.end() ? texts::kUnknownLabelSummary : label->name;
    return name + QStringLiteral(" (") + storage::submissionStatusRawValue(submission.status) +
           QLatin1Char(')');
}

QString submissionSummaryText(const std::vector<storage::Submission>& submissions,
                              const std::vector<labels::Label>& labels)
{
    // Code points of the composed form: QString::compare would order UTF-16 units, which
    // differs from code-point order above U+FFFF.
    std::vector<std::pair<QList<uint>, QString>> lines;
    lines.reserve(submissions.size());
    for (const storage::Submission& s : submissions) {
        QString line = submissionSummaryLine(s, labels);
        // The key is computed before emplace_back moves the line, so both can come from the same
        // string. The key is composed, the shown line is not: "e" with a combining acute sorts as
        // U+00E9, after "z", and not next to plain "e".
        lines.emplace_back(line.normalized(QString::NormalizationForm_C).toUcs4(), std::move(line));
    }
    // Compares the keys alone; lines with equal keys keep the order in which they were given.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList joined;
    joined.reserve(static_cast<qsizetype>(lines.size()));
    for (auto& line : lines) {
        joined << std::move(line.second);
    }
    return joined.join(QLatin1Char('\n'));
}

}  // namespace quelto::submissions
