/*
 * Checks how CSV text is formed and how it reaches the disk. Cells are guarded and quoted one by
 * one, and a document joins them into lines. The remaining tests cover the suggested file name, a
 * write that either replaces the whole file or leaves it alone, and the order of tag names within
 * a cell.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "stats/csv_document.h"
#include "stats/csv_rows.h"
#include "support/storage_fixture.h"

namespace quelto::stats {
namespace {

using namespace Qt::StringLiterals;

// A raw cell and the exact text expected for it in the file.
struct CellCase {
    QString cell;
    QString written;
};

TEST(CsvCell, GuardsFormulasThenQuotes)
{
    // The apostrophe goes in before the quoting, so it ends up inside the quotes: =a,b becomes
    // '=a,b and then "'=a,b". Only the first character decides the guard, which is why a-b+c stays
    // as it is while the number -0.30 gets one.
    const CellCase cases[] = {
        {u""_s, u""_s},
        {u"plain"_s, u"plain"_s},
        {u"=SUM(A1:A3)"_s, u"'=SUM(A1:A3)"_s},
        {u"+49 30"_s, u"'+49 30"_s},
        {u"@handle"_s, u"'@handle"_s},
        {u"-0.30"_s, u"'-0.30"_s},
        {u"-0.00"_s, u"'-0.00"_s},
        {u"\tindent"_s, u"'\tindent"_s},
        {u"a-b+c"_s, u"a-b+c"_s},
        {u"=a,b"_s, u"\"'=a,b\""_s},
        {u"say \"hi\""_s, u"\"say \"\"hi\"\"\""_s},
        {u"line one\nline two"_s, u"\"line one\nline two\""_s},
        // A carriage return is quoted like a line feed, wherever it stands.
        {u"one\rtwo"_s, u"\"one\rtwo\""_s},
        {u"\rlead"_s, u"\"'\rlead\""_s},
        {u"Crème, brûlée"_s, u"\"Crème, brûlée\""_s},
    };
    for (const CellCase& c : cases) {
        EXPECT_EQ(csvCell(c.cell), c.written) << c.cell.toStdString();
    }
}

TEST(CsvDocumentText, HeaderAloneHasNoLineEndAndNoByteOrderMark)
{
    CsvDocument document({u"id"_s, u"name"_s});
    EXPECT_EQ(document.utf8(), QByteArray("id,name"));
    document.addRow({u"1"_s, u"=x"_s});
    document.addRow({u"2"_s, u"a,b"_s});
    // Line feeds stand between records only, so there is none after the last row.
    EXPECT_EQ(document.utf8(), QByteArray("id,name\n1,'=x\n2,\"a,b\""));
    // The header is not counted.
    EXPECT_EQ(document.recordCount(), 2);
}

TEST(CsvDefaultName, JoinsTagAndDay)
{
    EXPECT_EQ(csvDefaultFileName(u"tracks-filtered"_s, QDate(2026, 3, 5)),
              u"quelto-tracks-filtered-2026-03-05.csv"_s);
    EXPECT_EQ(csvDefaultFileName(u"labels"_s, QDate(2026, 12, 31)), u"quelto-labels-2026-12-31.csv"_s);
}

TEST(CsvFileWrite, ReplacesWholeOrLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"out.csv"_s);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old content is far longer than the four new bytes, so a write over it without
        // truncation would leave a visible tail of x.
        old.write(QByteArray(1000, 'x'));
    }
    ASSERT_TRUE(writeFileAtomically(path, "id\n1"));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("id\n1"));
    // Closed so that the same object can open the path afresh below and read from the start.
    written.close();

    // A folder that cannot be written: the write fails and the file stays as it was.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    {
        storage::WithoutFileOverride asUser;
        const Result<void> failed = writeFileAtomically(path, "other");
        EXPECT_FALSE(failed);
    }
    // Write permission comes back so that the temporary folder can be removed at the end.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("id\n1"));
}

TEST(CsvTagOrder, CodePointOrderOfCanonicalForms)
{
    EXPECT_EQ(sortedTagNames({u"beta"_s, u"Alpha"_s, u"alpha"_s}).join(u';'), u"Alpha;alpha;beta"_s);
    // U+FF61 before U+1F600 by code point, though UTF-16 puts the surrogate pair first.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(sortedTagNames({emoji, u"\uFF61"_s}), (QStringList{u"\uFF61"_s, emoji}));
    // Canonically equal names compare equal and keep their order; each keeps its own form.
    const QString composed = u"\u00E9t\u00E9"_s;
    const QString decomposed = u"e\u0301te\u0301"_s;
    // In raw form the decomposed name starts with e, U+0065, and would come before f, U+0066. It
    // sorts after f because the comparison uses the composed é, U+00E9. The two equal names then
    // stay in input order.
    EXPECT_EQ(sortedTagNames({decomposed, u"f"_s, composed}),
              (QStringList{u"f"_s, decomposed, composed}));
}

}  // namespace
}  // namespace quelto::stats
