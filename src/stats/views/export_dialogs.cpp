#include "stats/views/export_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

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
    dialog->setDirectory(!documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath());
    dialog->selectFile(fileName);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

void showExportFailure(QWidget* parent, const QString& title, const QString& advice)
{
    // The title is also the message: window managers often leave titles out.
    auto* alert = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    alert->setInformativeText(advice);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTextFormat(Qt::PlainText);
    alert->setWindowModality(Qt::WindowModal);
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->open();
}

}  // namespace quelto::stats
