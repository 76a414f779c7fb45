#include "labels/label_keys.h"

#include <algorithm>

#include "platform/values.h"

namespace quelto::labels {

QString labelKeyTrimmed(QStringView text) { return foldCase(text.trimmed()); }

QString labelKeySpacesAndTabs(QStringView text) { return foldCase(trimSpacesAndTabs(text)); }

bool hasLabelKeyTrimmed(QStringView text, const QString& key)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.compare(key, Qt::CaseInsensitive) != 0) {
        // For ASCII text folding and case-insensitive comparison agree: a miss is final. Other
        // text may compare differently from how it folds, so it takes the full rule.
        const bool ascii = std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            return false;
        }
    }
    return foldCase(trimmed) == key;
}

QString labelKeyUntrimmed(QStringView text) { return foldCase(text); }

bool namesLabel(QStringView text, QStringView labelName)
{
    return labelKeyTrimmed(text) == labelKeyUntrimmed(labelName);
}

}  // namespace quelto::labels
