/*
 * Finds and opens the shipped help PDFs at run time, and makes such PDFs from Markdown. On the
 * opening side, openBundledPDF resolves a name to a path through the folder list, then passes the
 * path to the opener it was given or to the desktop, and logs either kind of failure. On the
 * making side, buildHelpPdf reads the source, picks a title and lets writeHelpPdf lay out the
 * pages into a QSaveFile, which replaces the target only when it is committed. Failures there come
 * back as a Result and are not logged here.
 */
#include "app/help_documents.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include "build_config.h"
#include "platform/logger.h"

namespace quelto::app {

using namespace Qt::StringLiterals;

// Both paths are worked out as text, so neither folder has to exist. With the executable in
// /opt/q/bin the first becomes /opt/q/share/quelto/help. The second is fixed when the program is
// compiled.
QStringList helpDocumentFolders()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    return {QDir::cleanPath(bin.filePath(u"../share/quelto/help"_s)),
            QDir::cleanPath(QStringLiteral(QUELTO_SOURCE_DIR) + u"/data/share/help"_s)};
}

// The name comes without its suffix: "quelto-faq" looks for quelto-faq.pdf. A directory of that
// name or an unreadable file does not end the search; the next folder is tried.
QString bundledDocumentPath(const QString& name, const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder).filePath(name + u".pdf"_s));
        if (file.isFile() && file.isReadable()) {
            return file.absoluteFilePath();
        }
    }
    return {};
}

HelpDocumentOutcome openBundledPDF(const QString& name, const QStringList& folders,
                                   const UrlOpener& opener)
{
    const QString path = bundledDocumentPath(name, folders);
    if (path.isEmpty()) {
        Logger::app().logError(
            u"help_pdf_missing"_s,
            Error{u"Quelto.Help"_s, 1, u"Bundled PDF missing: "_s + name + u".pdf"_s});
        return HelpDocumentOutcome::Missing;
    }
    // fromLocalFile keeps characters such as # and ? as part of the path, where parsing the path
    // as a URL would cut it there.
    const QUrl url = QUrl::fromLocalFile(path);
    // False when the desktop has no launcher for documents (no xdg-open, no portal).
    const bool opened = opener ? opener(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        Logger::app().logError(
            u"help_pdf_open"_s,
            Error{u"Quelto.Help"_s, 2, u"No application opened "_s + name + u".pdf"_s});
        return HelpDocumentOutcome::NoViewer;
    }
    return HelpDocumentOutcome::Opened;
}

namespace {

constexpr int kBodyPointSize = 10;
constexpr qreal kMarginMm = 20.0;

// Code 1 is an empty document, 2 a source that cannot be read, and 3 a target that cannot be
// written, whether that shows on opening or on commit.
Error helpPdfError(int code, const QString& message)
{
    return Error{u"Quelto.HelpPdf"_s, code, message};
}

QString titleOf(const QString& markdown, const QString& fallback)
{
    // A blank must follow the first #, so "## Setup" does not match, and trailing blanks and #
    // signs are left out: "# User guide ##" gives "User guide". Multiline mode lets the heading
    // stand on any line.
    static const QRegularExpression heading(u"^#[ \t]+(.+?)[ \t#]*$"_s,
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = heading.match(markdown);
    return match.hasMatch() ? match.captured(1) : fallback;
}

// Markdown brings no spacing of its own: set some air above headings and inside table cells.
void giveRoomToHeadingsAndTables(QTextDocument& document)
{
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        // The first block is skipped so that a title at the top of the document gets no extra gap
        // above it.
        if (level > 0 && block.blockNumber() > 0) {
            // setBlockFormat replaces the whole format, so the change starts from the block's own
            // one; a fresh format would lose the heading level.
            QTextBlockFormat format = block.blockFormat();
            format.setTopMargin(level == 1 ? 18 : 12);
            format.setBottomMargin(4);
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }
    }
    const QList<QTextFrame*> frames = document.rootFrame()->childFrames();
    for (QTextFrame* frame : frames) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setCellPadding(3);
            format.setCellSpacing(0);
            format.setBorder(0.5);
            // Collapsed borders let neighbouring cells share one thin line instead of drawing two
            // side by side.
            format.setBorderCollapse(true);
            format.setBorderBrush(QColor(0x99, 0x99, 0x99));
            table->setFormat(format);
        }
    }
}

}  // namespace

Result<void> writeHelpPdf(const QString& markdown, const QString& title, QIODevice& out)
{
    // Text of nothing but white space counts as empty. The check comes before the writer exists,
    // so nothing has gone to `out` when it fails.
    if (markdown.trimmed().isEmpty()) {
        return fail(helpPdfError(1, u"The help document is empty"_s));
    }
    QPdfWriter writer(&out);
    writer.setTitle(title);
    writer.setCreator(u"QUELTO"_s);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));

    QTextDocument document;
    QFont body(u"Inter"_s);
    body.setPointSize(kBodyPointSize);
    // The hint makes Qt choose a sans-serif face where Inter is not installed.
    body.setStyleHint(QFont::SansSerif);
    document.setDefaultFont(body);
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    // Has to follow setMarkdown, which creates the blocks and tables that this call formats.
    giveRoomToHeadingsAndTables(document);
    document.setMetaInformation(QTextDocument::DocumentTitle, title);
    // The document has no page size of its own, so print() breaks a copy into pages that fit the
    // writer and numbers them. An explicit page height would switch both off.
    document.print(&writer);
    return {};
}

Result<void> buildHelpPdf(const QString& sourcePath, const QString& targetPath)
{
    QFile source(sourcePath);
    // The source is opened first, so an unreadable one leaves the target untouched.
    if (!source.open(QIODevice::ReadOnly)) {
        return fail(helpPdfError(2, u"Cannot read "_s + sourcePath + u": "_s + source.errorString()));
    }
    const QString markdown = QString::fromUtf8(source.readAll());
    QSaveFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly)) {
        return fail(helpPdfError(3, u"Cannot write "_s + targetPath + u": "_s + target.errorString()));
    }
    const Result<void> written =
        writeHelpPdf(markdown, titleOf(markdown, QFileInfo(sourcePath).completeBaseName()), target);
    if (!written) {
        // Drops the temporary file; a PDF already at the target path stays as it was.
        target.cancelWriting();
        return written;
    }
    // QSaveFile remembers a failed write, so a full disk during the layout is reported here too,
    // although print() returns nothing.
    if (!target.commit()) {
        return fail(helpPdfError(3, u"Cannot write "_s + targetPath + u": "_s + target.errorString()));
    }
    return {};
}

}  // namespace quelto::app
