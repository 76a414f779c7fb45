/*
 * Builds the wording of the Data pane's buttons and confirmation dialogs from a count, and tells
 * error statuses from others by their text. The functions keep no state, so a changed count needs
 * a new call.
 */
#include "settings/data_management_texts.h"

namespace quelto::settings {

QString removeMissingButtonTitle(qint64 count)
{
    // %1 inserts plain digits without group separators, so 1200 shows as "(1200)".
    return count > 0 ? QStringLiteral("Remove Missing Files (%1)…").arg(count)
                     : QStringLiteral("Remove Missing Files");
}

QString emptyTrashButtonTitle(qint64 count)
{
    return count > 0 ? QStringLiteral("Empty Trash (%1)…").arg(count) : QStringLiteral("Empty Trash");
}

ConfirmationTexts removeMissingConfirmation(qint64 count)
{
    // One file needs its own message as well as its own title, because the pronouns and verbs
    // change.
    if (count == 1) {
        return {QStringLiteral("Remove this missing file?"),
                QStringLiteral("It goes to Recently Deleted. You can restore it from the playlist menu "
                               "in the Library. Your audio file is not deleted.")};
    }
    return {QStringLiteral("Remove %1 missing files?").arg(count),
            QStringLiteral("They go to Recently Deleted. You can restore them from the playlist menu "
                           "in the Library. Your audio files are not deleted.")};
}

ConfirmationTexts emptyTrashConfirmation(qint64 count)
{
    return {count == 1 ? QStringLiteral("Permanently delete this hidden track?")
                       : QStringLiteral("Permanently delete %1 hidden tracks?").arg(count),
            QStringLiteral("This cannot be undone. Submissions and playlist links for those tracks are "
                           "also deleted. Files on disk are not deleted.")};
}

bool isErrorStatus(const QString& status)
{
    // Case-sensitive and tied to the start: "Error: disk full" counts, "error" or "An Error" does
    // not.
    return status.startsWith(QStringLiteral("Error"));
}

}  // namespace quelto::settings
