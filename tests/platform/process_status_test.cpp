#include "platform/process_status.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

TEST(ProcessStatus, ReadsAFieldInKiBAndNothingForAnUnknownOne)
{
    const std::optional<qint64> resident = processStatusKiB("VmRSS");
    ASSERT_TRUE(resident);
    EXPECT_GT(*resident, 0);
    // A name that only begins another field's name is not that field.
    EXPECT_FALSE(processStatusKiB("VmRS"));
    EXPECT_FALSE(processStatusKiB("NoSuchField"));
}

}  // namespace
}  // namespace quelto
