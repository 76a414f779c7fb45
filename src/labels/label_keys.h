#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The three ways a track's label text is compared with a label name. Each caller names the rule
// it follows; they differ on purpose in what they trim and must not be merged. Every key is
// folded with foldCase (platform/values.h), the one fold of names compared without regard to
// letter case: "ΑΛΦΑ ΟΔΟΣ", "Αλφα Οδος" and "αλφα οδοσ" have one key.
namespace quelto::labels {

// White space and line breaks trimmed from both ends, then folded: the rule of the sound
// profile and of "the tracks on this label".
QString labelKeyTrimmed(QStringView text);
// Only spaces and tabs trimmed from both ends (line breaks stay), then folded: the rule of the
// grouping that a scoring run looks labels up in.
QString labelKeySpacesAndTabs(QStringView text);
// Folded as it is: the rule of a label's artist list and track count, and of the lookup of a
// label's name among the groups.
QString labelKeyUntrimmed(QStringView text);

// Whether `text` names the label stored as `labelName`: the text trimmed of white space and line
// breaks, the stored name as it is, both folded ("NACHTBÜRO RECORDS " names "Nachtbüro Records",
// "Αλφα Οδος" names "ΑΛΦΑ ΟΔΟΣ"). The one rule by which a label is found by its name: the New
// Label sheet refuses a duplicate by it, and the labels that tracks and imports create or update
// are found by it. Two live labels that it cannot tell apart both stay; each counts the tracks
// that name either.
bool namesLabel(QStringView text, QStringView labelName);

// labelKeyTrimmed(text) == key, without building the key for the texts that plainly differ (a
// pass over a whole library asks this of every track).
bool hasLabelKeyTrimmed(QStringView text, const QString& key);

// An absent label counts as empty text.
inline QString labelText(const std::optional<QString>& label) { return label.value_or(QString()); }

}  // namespace quelto::labels
