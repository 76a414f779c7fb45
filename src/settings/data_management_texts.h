#pragma once

#include <QString>

// The texts of the Data pane that depend on a count.
namespace quelto::settings {

// "Remove Missing Files (N)…" while there are missing files, else "Remove Missing Files".
QString removeMissingButtonTitle(qint64 count);
// "Empty Trash (N)…" while the trash holds tracks, else "Empty Trash".
QString emptyTrashButtonTitle(qint64 count);

struct ConfirmationTexts {
    QString title;
    QString message;
};
ConfirmationTexts removeMissingConfirmation(qint64 count);
ConfirmationTexts emptyTrashConfirmation(qint64 count);

// A maintenance status is shown in the error colour when it reports an error.
bool isErrorStatus(const QString& status);

}  // namespace quelto::settings
