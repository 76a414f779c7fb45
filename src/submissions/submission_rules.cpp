/*
 * Translates between stored milestone texts and the dates that views show or edit, and derives a
 * status from the milestones. parseInternetDateTime decides what counts as a date; its callers
 * fall back on the stored text or on the current time.
 */
#include "submissions/submission_rules.h"

#include <QRegularExpression>

#include "platform/values.h"

namespace quelto::submissions {

std::optional<QDateTime> parseInternetDateTime(QStringView text)
{
    static const QRegularExpression strict(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
    // The pattern checks the shape alone: month 13 passes here and is left to the parser below.
    if (!strict.match(text.toString()).hasMatch()) {
        return std::nullopt;
    }
    return parseIsoTimestamp(text);
}

QString displayDate(const QString& stored, const QLocale& locale)
{
    const std::optional<QDateTime> when = parseInternetDateTime(stored);
    if (!when) {
        return stored;
    }
    return locale.toString(when->toLocalTime().date(), QLocale::ShortFormat);
}

QDateTime pickerDateTime(const std::optional<QString>& stored)
{
    if (stored) {
        if (const std::optional<QDateTime> when = parseInternetDateTime(*stored)) {
            return when->toLocalTime();
        }
    }
    return QDateTime::currentDateTime();
}

QString milestoneWithDate(const std::optional<QString>& stored, QDate date)
{
    QDateTime local = pickerDateTime(stored);
    // The date changes in local time, before the conversion. At +02:00, 2025-03-14T23:30:00Z is
    // 01:30 on the 15th; picking the 20th gives 2025-03-19T23:30:00Z.
    local.setDate(date);
    QDateTime utc = local.toUTC();
    // Drops the milliseconds that the current time brings along.
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    return isoTimestamp(utc);
}

storage::SubmissionStatus derivedStatus(const storage::Submission& draft, bool isRejected)
{
    using storage::SubmissionStatus;
    // The latest stage is tested first, so acceptedAt outweighs responseAt and `isRejected` then
    // has no effect.
    if (draft.releaseDate) {
        return SubmissionStatus::Released;
    }
    if (draft.acceptedAt) {
        return SubmissionStatus::Accepted;
    }
    if (draft.responseAt) {
        return isRejected ? SubmissionStatus::Rejected : SubmissionStatus::Responded;
    }
    if (draft.submittedAt) {
        return SubmissionStatus::Submitted;
    }
    return SubmissionStatus::Draft;
}

std::optional<QString> optionalFromEdit(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace quelto::submissions
