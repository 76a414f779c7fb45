/*
 * Checks the texts for removing missing files and emptying the trash, which depend on how many
 * tracks are concerned, and the rule that tells an error status from others by its beginning.
 */
#include "settings/data_management_texts.h"

#include <gtest/gtest.h>

namespace quelto::settings {
namespace {

TEST(DataManagementTexts, ButtonTitlesFollowTheCount)
{
    // With nothing to remove, the title has neither a number nor the ellipsis; from 1 on it has
    // both.
    EXPECT_EQ(removeMissingButtonTitle(0), QStringLiteral("Remove Missing Files"));
    EXPECT_EQ(removeMissingButtonTitle(1), QStringLiteral("Remove Missing Files (1)…"));
    EXPECT_EQ(removeMissingButtonTitle(12), QStringLiteral("Remove Missing Files (12)…"));
    EXPECT_EQ(emptyTrashButtonTitle(0), QStringLiteral("Empty Trash"));
    EXPECT_EQ(emptyTrashButtonTitle(2), QStringLiteral("Empty Trash (2)…"));
}

TEST(DataManagementTexts, ConfirmationsSingularAndPlural)
{
    EXPECT_EQ(removeMissingConfirmation(1).title, QStringLiteral("Remove this missing file?"));
    // The message has to agree with the title in number, so its first words are checked as well.
    EXPECT_TRUE(removeMissingConfirmation(1).message.startsWith(QStringLiteral("It goes to")));
    EXPECT_EQ(removeMissingConfirmation(3).title, QStringLiteral("Remove 3 missing files?"));
    EXPECT_TRUE(removeMissingConfirmation(3).message.startsWith(QStringLiteral("They go to")));
    EXPECT_EQ(emptyTrashConfirmation(1).title, QStringLiteral("Permanently delete this hidden track?"));
    EXPECT_EQ(emptyTrashConfirmation(2).title, QStringLiteral("Permanently delete 2 hidden tracks?"));
}

TEST(DataManagementTexts, ErrorStatusIsTheOneBeginningWithError)
{
    EXPECT_TRUE(isErrorStatus(QStringLiteral("Error – see the log for details.")));
    EXPECT_TRUE(isErrorStatus(QStringLiteral("Error (3 tracks)")));
    EXPECT_FALSE(isErrorStatus(QStringLiteral("Done – label genres synced.")));
    // The comparison is case-sensitive: only a capital "Error" counts, and an empty status is no
    // error.
    EXPECT_FALSE(isErrorStatus(QStringLiteral("error")));
    EXPECT_FALSE(isErrorStatus(QString()));
}

}  // namespace
}  // namespace quelto::settings
