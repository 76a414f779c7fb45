#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "platform/result.h"

// The text of the CSV exports: cells guarded against spreadsheet formulas and quoted, rows
// joined with line feeds, UTF-8 without a byte-order mark and without a line feed after the
// last row.
namespace quelto::stats {

// Whether a spreadsheet would take a cell starting with this character for a formula: "=",
// "+", "-", "@", a tab or a carriage return.
bool isFormulaLead(QChar c);

// One cell as it is written: an apostrophe in front of a cell that starts like a formula,
// then double quotes around a cell that holds a comma, a double quote, a line feed or a
// carriage return (inner quotes doubled). Any other cell is written unchanged.
QString csvCell(const QString& cell);

// An export being written row after row, so that a large export never holds all its rows as
// separate cells. The header is the first row; every row should have as many cells.
class CsvDocument {
public:
    explicit CsvDocument(const QStringList& header);

    void addRow(const QStringList& cells);
    // The records added so far, the header not counted.
    qsizetype recordCount() const { return m_records; }
    // The whole text, header first.
    const QString& text() const { return m_text; }
    QByteArray utf8() const { return m_text.toUtf8(); }

private:
    void append(const QStringList& cells);

    QString m_text;
    qsizetype m_records = 0;
};

// "quelto-<fileTag>-2026-03-05.csv" for 5 March 2026.
QString csvDefaultFileName(const QString& fileTag, const QDate& day);

// Replaces the file at `path` with `bytes` in one step: the bytes go to a temporary file next
// to it that takes the name only once complete, so a failure leaves an existing file as it was.
[[nodiscard]] Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace quelto::stats
