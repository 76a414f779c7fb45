#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The dialogs that the exports (CSV files, the statistics report) share.
namespace quelto::stats {

// A save dialog opened window-modal on `parent`, in the Documents folder (else the home
// folder), proposing `fileName`; the file type's `suffix` is added to a name typed without it.
// It deletes itself when closed; connect to fileSelected before the user can answer.
QFileDialog* openSaveDialog(QWidget* parent, const QString& fileName, const QString& nameFilter,
                            const QString& suffix);

// The window-modal alert of a failed export: `title` as the message, `advice` below it.
void showExportFailure(QWidget* parent, const QString& title, const QString& advice);

}  // namespace quelto::stats
