#pragma once

#include <QString>
#include <QStringList>

#include "app/app_links.h"
#include "platform/result.h"

class QIODevice;

namespace quelto::app {

// The help documents shipped with the app. Their text is kept as Markdown in docs/help/ and laid
// out as PDFs at build time (tools/help_pdf), into <build>/share/quelto/help beside <build>/bin,
// and installed under <prefix>/share/quelto/help.
inline constexpr auto kUserGuide = "quelto-user-guide";
inline constexpr auto kFaq = "quelto-faq";

// Where shipped documents are looked for, in order: share/quelto/help beside the executable's
// prefix (<bin>/../share/quelto/help: the installed copies, or in a build tree the ones the build
// laid out), then the source tree's data/share/help for documents placed there by hand.
QStringList helpDocumentFolders();

// The path of "<name>.pdf" in the first folder that has it; empty when none does.
QString bundledDocumentPath(const QString& name, const QStringList& folders);

// What became of a request to open a help document.
enum class HelpDocumentOutcome {
    Opened,    // handed to the desktop's default application for PDF files
    Missing,   // not among the shipped documents: logged and reported, nothing shown
    NoViewer,  // the desktop has nothing that opens it: logged, and the caller tells the user
};

// Opens "<name>.pdf" with the desktop's default application. A missing document is logged
// (stage "help_pdf_missing") and reported; a document the desktop cannot open is logged
// (stage "help_pdf_open").
HelpDocumentOutcome openBundledPDF(const QString& name,
                                   const QStringList& folders = helpDocumentFolders(),
                                   const UrlOpener& opener = {});

// Lays out a help document written in Markdown as an A4 PDF with numbered pages, titled `title`,
// into `out`. Needs a QGuiApplication (fonts).
Result<void> writeHelpPdf(const QString& markdown, const QString& title, QIODevice& out);

// Reads the Markdown file `sourcePath` and writes its PDF to `targetPath` through QSaveFile, so
// a failed run leaves no half-written document behind. The title is the text of the first
// level-one heading, else the file's base name.
Result<void> buildHelpPdf(const QString& sourcePath, const QString& targetPath);

}  // namespace quelto::app
