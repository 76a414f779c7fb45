#include "labels/label_keys.h"

#include "platform/values.h"

namespace quelto::labels {

QString labelKeyTrimmed(QStringView text) { return text.trimmed().toString().toLower(); }

QString labelKeySpacesAndTabs(QStringView text)
{
    return trimSpacesAndTabs(text).toString().toLower();
}

QString labelKeyUntrimmed(QStringView text) { return text.toString().toLower(); }

}  // namespace quelto::labels
