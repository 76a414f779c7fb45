/*
 * Sets up the exports' save dialog, which open() shows without waiting for an answer, and hands
 * failure alerts to the shared notice.
 */
#include "stats/views/export_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include "ui/views/confirmation_alert.h"

namespace quelto::stats {

QFileDialog* openSaveDialog(QWidget* parent, const QString& fileName, const QString& nameFilter,
                            const QString& suffix)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(nameFilter);
    dialog->setDefaultSuffix(suffix);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder steps in when the platform names no Documents folder, or names one that does
    // not exist.
    dialog->setDirectory(!documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath());
    // Selected after the directory is set, so the proposed name belongs to that folder.
    dialog->selectFile(fileName);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

void showExportFailure(QWidget* parent, const QString& title, const QString& advice)
{
    ui::openNotice(parent, {title, advice, QStringLiteral("OK")});
}

}  // namespace quelto::stats
