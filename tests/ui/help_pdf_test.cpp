// The help documents' PDF layout. It needs fonts, hence a GUI application: it runs with the
// widget tests.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/help_documents.h"

namespace quelto::app {
namespace {

using namespace Qt::StringLiterals;

// An unreadable file comes back as an empty array, which then fails the caller's check of the
// content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as a failure. The file is closed on return, so the text is on disk before a
// PDF is built from it.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Page objects of a PDF as Qt writes them ("/Type /Page", not the "/Type /Pages" tree).
int pageCount(const QByteArray& pdf)
{
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0;
         at = pdf.indexOf("/Type /Page", at + 1)) {
        // "/Type /Page" is 11 characters long, so this looks at the one after it: an "s" there
        // means the page tree, which is not counted.
        if (pdf.mid(at + 11, 1) != "s") {
            ++pages;
        }
    }
    return pages;
}

class HelpPdfTest : public testing::Test {
protected:
    // The folder is new for each test and goes with it, so no test sees another's files.
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(HelpPdfTest, LaysOutMarkdownAsAPdfTitledByItsFirstHeading)
{
    // The heading is not the first line, and a second one follows, so the title can come neither
    // from the opening text nor from the last heading.
    ASSERT_TRUE(writeText(path(u"guide.md"_s),
                          "Intro line\n\n# Studio Guide\n\nSome *text* and a table:\n\n"
                          "| a | b |\n|---|---|\n| 1 | 2 |\n\n## Later\n\nMore.\n"));
    ASSERT_TRUE(buildHelpPdf(path(u"guide.md"_s), path(u"guide.pdf"_s)));
    const QByteArray pdf = readAll(path(u"guide.pdf"_s));
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    EXPECT_EQ(pageCount(pdf), 1);
    // The document title, as PDF text: UTF-16BE with its byte-order mark.
    QByteArray title("\xfe\xff");
    for (const QChar c : u"Studio Guide"_s) {
        // The high byte goes first: "S", U+0053, becomes 00 53.
        title.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    }
    EXPECT_TRUE(pdf.contains(title));
}

TEST_F(HelpPdfTest, ALongDocumentRunsOverSeveralPages)
{
    QByteArray text("# Long\n\n");
    for (int i = 0; i < 300; ++i) {
        text += "A paragraph of help text that takes up a line or two on the page.\n\n";
    }
    ASSERT_TRUE(writeText(path(u"long.md"_s), text));
    ASSERT_TRUE(buildHelpPdf(path(u"long.md"_s), path(u"long.pdf"_s)));
    // Only a lower bound is checked, because the exact number of pages depends on the fonts at
    // hand.
    EXPECT_GT(pageCount(readAll(path(u"long.pdf"_s))), 3);
}

TEST_F(HelpPdfTest, AFailedRunLeavesTheEarlierDocumentAlone)
{
    struct Case {
        const char* name;
        QString source;
    };
    // This source exists and can be read but holds only white space, which must fail just as a
    // missing one does.
    ASSERT_TRUE(writeText(path(u"blank.md"_s), " \n\n\t\n"));
    const Case cases[] = {
        {"missing source", path(u"absent.md"_s)},
        {"blank source", path(u"blank.md"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so the comparison below shows what this run alone did to the
        // target.
        ASSERT_TRUE(writeText(path(u"out.pdf"_s), "earlier"));
        const Result<void> built = buildHelpPdf(c.source, path(u"out.pdf"_s));
        ASSERT_FALSE(built);
        EXPECT_FALSE(built.error().message.isEmpty());
        EXPECT_EQ(readAll(path(u"out.pdf"_s)), "earlier");
    }
    ASSERT_TRUE(writeText(path(u"fine.md"_s), "# Fine\n"));
    // The source is good here, so the missing folder is the only reason to fail.
    EXPECT_FALSE(buildHelpPdf(path(u"fine.md"_s), path(u"no-such-folder/out.pdf"_s)))
        << "a target that cannot be written";
}

}  // namespace
}  // namespace quelto::app
