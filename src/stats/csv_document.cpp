#include "stats/csv_document.h"

#include <QSaveFile>

namespace quelto::stats {

using namespace Qt::StringLiterals;

bool isFormulaLead(QChar c)
{
    switch (c.unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

QString csvCell(const QString& cell)
{
    // The first character of a cell is never part of a longer grapheme that starts
    // differently: each lead character is a whole character of its own.
    QString out = (!cell.isEmpty() && isFormulaLead(cell.front())) ? u'\'' + cell : cell;
    // A carriage return is quoted too: left bare, readers take it for the end of the row.
    const bool quote = out.contains(u',') || out.contains(u'"') || out.contains(u'\n')
                       || out.contains(u'\r');
    if (!quote) {
        return out;
    }
    out.replace(u"\""_s, u"\"\""_s);
    return u'"' + out + u'"';
}

CsvDocument::CsvDocument(const QStringList& header)
{
    append(header);
}

void CsvDocument::addRow(const QStringList& cells)
{
    m_text += u'\n';
    append(cells);
    ++m_records;
}

void CsvDocument::append(const QStringList& cells)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            m_text += u',';
        }
        m_text += csvCell(cells.at(i));
    }
}

QString csvDefaultFileName(const QString& fileTag, const QDate& day)
{
    return u"quelto-"_s + fileTag + u'-' + day.toString(u"yyyy-MM-dd"_s) + u".csv"_s;
}

Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(Error{u"file"_s, int(file.error()), file.errorString()});
    }
    if (file.write(bytes) != bytes.size()) {
        const Error error{u"file"_s, int(file.error()), file.errorString()};
        file.cancelWriting();
        return fail(error);
    }
    if (!file.commit()) {
        return fail(Error{u"file"_s, int(file.error()), file.errorString()});
    }
    return {};
}

}  // namespace quelto::stats
