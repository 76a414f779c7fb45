/*
 * Checks two gates between the app and the desktop: which links may be opened, and how a shipped
 * PDF is found in a list of folders and handed over. Both openers take a callback in place of the
 * desktop, so a test can record the address passed on and choose the answer that comes back. The
 * link tables run through isOpenableLink, and the mail links built by labels::mailtoURL have to
 * agree with it. The document cases use temporary folders, apart from one that reads the PDFs laid
 * out by the build; the two failure cases also read the last line in the captured log.
 */
#include "app/app_links.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/help_documents.h"
#include "labels/label_editing.h"
#include "support/log_capture.h"

namespace quelto::app {
namespace {

using testing_support::LogCapture;

TEST(AppLinksTest, FixedAddressesHaveTheirPaths)
{
    // Paths, the mail scheme and a shared host are compared, so the website can move to another
    // host without a change here.
    EXPECT_EQ(links::releaseNotes().path(), QStringLiteral("/release-notes"));
    EXPECT_EQ(links::feedback().path(), QStringLiteral("/feedback"));
    EXPECT_EQ(links::terms().path(), QStringLiteral("/terms"));
    EXPECT_EQ(links::privacy().path(), QStringLiteral("/privacy"));
    EXPECT_EQ(links::website().host(), links::terms().host());
    EXPECT_EQ(links::contactEmail().scheme(), QStringLiteral("mailto"));
    // In a mail link the mailbox is the path, so this holds both functions to one address.
    EXPECT_EQ(links::contactEmail().path(), links::contactAddress());
    // The fixed addresses get no exemption: each has to pass the rule that openLink applies to
    // links from elsewhere.
    for (const QUrl& url : {links::website(), links::releaseNotes(), links::feedback(),
                            links::terms(), links::privacy(), links::contactEmail()}) {
        EXPECT_TRUE(isOpenableLink(url)) << url.toString().toStdString();
    }
}

TEST(AppLinksTest, OnlyWebAndPlainMailLinksOpen)
{
    // The mail rows differ in how extra content could slip in. A "?" adds a query, "&cc=" sits in
    // the path without any query, and %2540 decodes once to %40, which a second decoding would
    // turn into another "@". The web rows need a host, so a scheme alone or a path alone is
    // refused.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/a?b=c", true},
        {"http://example.com", true},
        {"mailto:someone@example.com", true},
        {"mailto:someone@example.com?subject=hi", false},
        {"mailto:a@b.com&cc=c@d.com", false},
        {"mailto:a%40b@example.com", false},
        {"mailto:a b@example.com", false},
        // Letters beyond ASCII, written or percent-encoded, make a live link; an encoded "?",
        // "&", "%", blank or control character is refused like a written one.
        {"mailto:demo@nachtb\xc3\xbcro.de", true},
        {"mailto:d%C3%A9mo@label.fr", true},
        {"mailto:a%3Fsubject=hi@example.com", false},
        {"mailto:a%26cc=c@example.com", false},
        {"mailto:a%2540b@example.com", false},
        {"mailto:a%20b@example.com", false},
        {"mailto:a%0Ab@example.com", false},
        {"mailto:nobody", false},
        {"mailto:@example.com", false},
        {"mailto:a@", false},
        {"https://", false},
        {"http:///path-only", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"smb://server/share", false},
        {"", false},
    };
    for (const auto& [text, openable] : cases) {
        SCOPED_TRACE(text);
        // Some rows hold raw UTF-8 bytes, such as the two that make up the "ü", so the text must
        // be decoded as UTF-8 before it is parsed.
        EXPECT_EQ(isOpenableLink(QUrl(QString::fromUtf8(text))), openable);
    }
}

// A label's Submission Email builds its link by the rule the opener applies: the envelope is
// live exactly when its press opens the mail program.
TEST(AppLinksTest, MailLinksAreBuiltOnlyWhenTheyOpen)
{
    // Blanks and a line break around the address are tolerated, but a blank inside it or a
    // trailing control character is not. A "#" would start a fragment and leave just "a" as the
    // mailbox. Here a percent sign is refused even where isOpenableLink would accept a correctly
    // encoded letter, since this input is typed text and not a finished link.
    const std::pair<const char*, bool> cases[] = {
        {"demos@apex.example", true},
        {"  demos@apex.example\n", true},
        {"demos?subject=hi@apex.example", false},
        {"demos@apex.example?cc=boss@apex.example", false},
        {"a&cc=b@apex.example", false},
        {"a%40b@apex.example", false},
        {"de mos@apex.example", false},
        {"demos@apex.example\x01", false},
        {"a#b@apex.example", false},
        {"d\xc3\xa9mo@label.fr", true},
        {"demo@nachtb\xc3\xbcro.de", true},
        {"d\xc3\xa9mo?cc=x@label.fr", false},
        {"d\xc3\xa9mo%3F@label.fr", false},
        {"d\xc3\xa9 mo@label.fr", false},
        {"nobody", false},
        {"@apex.example", false},
        {"", false},
    };
    for (const auto& [text, live] : cases) {
        SCOPED_TRACE(text);
        const std::optional<QUrl> link = labels::mailtoURL(QString::fromUtf8(text));
        EXPECT_EQ(link.has_value(), live);
        // No value means the address was refused and there is nothing to open. For a live row both
        // the rule and openLink itself must accept the built link, so the two cannot drift apart.
        if (link) {
            EXPECT_TRUE(isOpenableLink(*link));
            EXPECT_TRUE(openLink(*link, [](const QUrl&) { return true; }));
        }
    }
}

TEST(AppLinksTest, OpenLinkHandsOnlySafeLinksToTheDesktop)
{
    QList<QUrl> opened;
    // Answers true for whatever it is given, so a false result from openLink below can come only
    // from its own check.
    const UrlOpener opener = [&opened](const QUrl& url) {
        opened.append(url);
        return true;
    };
    EXPECT_TRUE(openLink(links::privacy(), opener));
    EXPECT_FALSE(openLink(QUrl(QStringLiteral("file:///home")), opener));
    // One entry proves that the refused file link never reached the opener, not merely that the
    // call returned false.
    EXPECT_EQ(opened, QList<QUrl>{links::privacy()});
}

// A small stand-in for a shipped document, "<name>.pdf" in `folder`; its path.
QString writeStandInPdf(const QTemporaryDir& folder, const char* name)
{
    QFile pdf(folder.filePath(QString::fromLatin1(name) + QStringLiteral(".pdf")));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and would not
    // compile in a function that returns a path.
    EXPECT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    // The file is flushed and closed when the local goes out of scope, so the caller gets the path
    // of a finished file.
    return pdf.fileName();
}

TEST(HelpDocumentsTest, OpensTheFirstFolderThatHasTheDocument)
{
    QTemporaryDir first;
    QTemporaryDir second;
    // The first folder stays empty, so the search has to move on to the second instead of giving
    // up.
    const QString pdf = writeStandInPdf(second, "quelto-faq");

    QList<QUrl> opened;
    EXPECT_EQ(openBundledPDF(QStringLiteral("quelto-faq"), {first.path(), second.path()},
                             [&opened](const QUrl& url) {
                                 opened.append(url);
                                 return true;
                             }),
              HelpDocumentOutcome::Opened);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});
}

// A desktop without an application for documents is not taken for success: the outcome says
// so (the caller tells the user) and the log keeps it.
TEST(HelpDocumentsTest, ADocumentNothingOpensIsLoggedAndReported)
{
    LogCapture log;
    QTemporaryDir folder;
    writeStandInPdf(folder, "quelto-faq");
    // The opener's false stands for a desktop that could not open the file. The document does
    // exist here, which separates NoViewer from Missing.
    EXPECT_EQ(openBundledPDF(QStringLiteral("quelto-faq"), {folder.path()},
                             [](const QUrl&) { return false; }),
              HelpDocumentOutcome::NoViewer);
    const auto lines = log.entries(QStringLiteral("app"));
    // Fatal on an empty list, because last() needs at least one entry. In each entry the first
    // part is the level and the second the text, which begins with the stage name.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last().first, QStringLiteral("error"));
    EXPECT_EQ(lines.last().second,
              QStringLiteral("help_pdf_open: No application opened quelto-faq.pdf"));
}

TEST(HelpDocumentsTest, AMissingDocumentIsLoggedAndNothingOpens)
{
    LogCapture log;
    QTemporaryDir empty;
    bool opened = false;
    const HelpDocumentOutcome outcome = openBundledPDF(
        QStringLiteral("quelto-user-guide"), {empty.path()}, [&opened](const QUrl&) {
            opened = true;
            return true;
        });
    // Missing is decided before the opener is called; the flag below would show a call made with
    // an empty path.
    EXPECT_EQ(outcome, HelpDocumentOutcome::Missing);
    EXPECT_FALSE(opened);
    const auto lines = log.entries(QStringLiteral("app"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last().first, QStringLiteral("error"));
    EXPECT_EQ(lines.last().second,
              QStringLiteral("help_pdf_missing: Bundled PDF missing: quelto-user-guide.pdf"));
}

TEST(HelpDocumentsTest, TheBuildsOwnDocumentsAreFoundBesideItsPrograms)
{
    // The build lays the documents out in <build>/share/quelto/help, which is <bin>/../share/...
    // for the app (<build>/bin) and for this test program alike.
    for (const char* name : {kUserGuide, kFaq}) {
        SCOPED_TRACE(name);
        const QString path = bundledDocumentPath(QString::fromLatin1(name), helpDocumentFolders());
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(path.endsWith(QStringLiteral("/share/quelto/help/") + QString::fromLatin1(name)
                                  + QStringLiteral(".pdf")))
            << qPrintable(path);
        QFile pdf(path);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        // Five bytes are enough to tell a PDF by its signature, and an empty or wrongly copied
        // file fails here.
        EXPECT_TRUE(pdf.read(5) == "%PDF-");

        QList<QUrl> opened;
        openBundledPDF(QString::fromLatin1(name), helpDocumentFolders(), [&opened](const QUrl& url) {
            opened.append(url);
            return true;
        });
        // The opener must receive the very file that bundledDocumentPath found, so the lookup and
        // the opening share one search.
        EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    }
}

TEST(HelpDocumentsTest, AnEarlierFolderWinsAndAnUnreadableCopyIsPassedOver)
{
    QTemporaryDir first;
    QTemporaryDir second;
    const auto writePdf = [](const QString& path) {
        QFile pdf(path);
        // write() gives the number of bytes or -1, so the comparison catches a failed write as
        // well as a failed open.
        return pdf.open(QIODevice::WriteOnly) && pdf.write("%PDF-1.4\n") > 0;
    };
    const QString early = first.filePath(QStringLiteral("quelto-faq.pdf"));
    const QString late = second.filePath(QStringLiteral("quelto-faq.pdf"));
    ASSERT_TRUE(writePdf(early));
    ASSERT_TRUE(writePdf(late));
    const QStringList folders{first.path(), second.path()};
    // Both folders hold the document, so the order of the list decides. A search that took the
    // last match would give the other path.
    EXPECT_EQ(bundledDocumentPath(QStringLiteral("quelto-faq"), folders), early);

    // A folder by the document's name is not the document.
    QTemporaryDir third;
    ASSERT_TRUE(QDir(third.path()).mkdir(QStringLiteral("quelto-faq.pdf")));
    EXPECT_EQ(bundledDocumentPath(QStringLiteral("quelto-faq"), {third.path(), second.path()}),
              late);

    // Leaves the file in place without read permission, so a test for mere existence would still
    // choose it.
    ASSERT_TRUE(QFile::setPermissions(early, QFileDevice::WriteOwner));
    // A privileged user can read the file whatever its permission bits say, and then the case
    // below cannot be produced.
    if (QFileInfo(early).isReadable()) {
        GTEST_SKIP() << "running with rights that read any file";
    }
    // The same list that gave the early copy above now gives the late one; the lost read
    // permission is the only difference.
    EXPECT_EQ(bundledDocumentPath(QStringLiteral("quelto-faq"), folders), late);
}

}  // namespace
}  // namespace quelto::app
