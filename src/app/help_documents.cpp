#include "app/help_documents.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/logger.h"

namespace quelto::app {

using namespace Qt::StringLiterals;

QStringList helpDocumentFolders()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    return {QDir::cleanPath(bin.filePath(u"../share/quelto/help"_s)),
            QDir::cleanPath(QStringLiteral(QUELTO_SOURCE_DIR) + u"/data/share/help"_s)};
}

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

void openBundledPDF(const QString& name, const QStringList& folders, const UrlOpener& opener)
{
    const QString path = bundledDocumentPath(name, folders);
    if (path.isEmpty()) {
        Logger::app().logError(
            u"help_pdf_missing"_s,
            Error{u"Quelto.Help"_s, 1, u"Bundled PDF missing: "_s + name + u".pdf"_s});
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    if (opener) {
        opener(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

}  // namespace quelto::app
