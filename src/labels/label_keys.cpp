#include "labels/label_keys.h"

namespace quelto::labels {

QString labelKeyTrimmed(QStringView text) { return text.trimmed().toString().toLower(); }

QString labelKeySpacesAndTabs(QStringView text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin).toString().toLower();
}

QString labelKeyUntrimmed(QStringView text) { return text.toString().toLower(); }

}  // namespace quelto::labels
