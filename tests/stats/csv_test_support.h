#pragma once

#include <vector>

#include <QString>
#include <QStringList>

// Reads back the CSV text the exports write: quoted cells with doubled quotes, rows split at
// line feeds outside quotes.
namespace quelto::stats::testing {

inline std::vector<QStringList> parseCsv(const QString& text)
{
    std::vector<QStringList> rows(1);
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            rows.back().append(cell);
            cell.clear();
        } else if (c == u'\n') {
            rows.back().append(cell);
            cell.clear();
            rows.emplace_back();
        } else {
            cell += c;
        }
    }
    rows.back().append(cell);
    return rows;
}

}  // namespace quelto::stats::testing
