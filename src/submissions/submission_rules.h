#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

#include "storage/submission_record.h"

// The rules the tracker's views follow: which stored texts are dates, how they are shown, what
// status a draft's milestones stand for.
namespace quelto::submissions {

// An internet date-time exactly: "YYYY-MM-DDTHH:MM:SS" then "Z" or "+HH:MM"/"-HH:MM" (no
// fraction, no blanks), a real calendar date and time. Other texts (a bare "2025-03-14", no
// zone, no seconds) are not dates here, however lenient Qt's ISO parser is.
std::optional<QDateTime> parseInternetDateTime(QStringView text);

// The stored milestone as the tables show it: the date alone in the locale's short format and
// the local time zone when it is an internet date-time, else the stored text unchanged.
QString displayDate(const QString& stored, const QLocale& locale = QLocale());

// What a date picker shows for a milestone: its instant, or now when it is absent or does
// not parse.
QDateTime pickerDateTime(const std::optional<QString>& stored);
// The milestone after the user picked `date` in a date-only picker: that local date with the
// time of day the picker held (so the stored time survives), as UTC ISO text with "Z".
QString milestoneWithDate(const std::optional<QString>& stored, QDate date);

// The status that a draft's milestones stand for: released, else accepted, else (with a
// response date) rejected or responded by the Rejected mark, else submitted, else draft.
// Only presence counts; the texts are not parsed.
storage::SubmissionStatus derivedStatus(const storage::Submission& draft, bool isRejected);

// An optional text edited in a field: the empty text stores none; anything else is kept as
// typed (spaces alone included).
std::optional<QString> optionalFromEdit(const QString& text);

}  // namespace quelto::submissions
