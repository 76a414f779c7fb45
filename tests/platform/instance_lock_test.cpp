/*
 * Checks that InstanceLock admits one holder per folder, even within one process, and frees the
 * folder when the holder is destroyed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/instance_lock.h"

namespace quelto {
namespace {

TEST(InstanceLock, OnlyOneHolderPerFolder)
{
    QTemporaryDir dir;
    InstanceLock first(dir.path());
    ASSERT_TRUE(first.tryLock());
    InstanceLock second(dir.path());
    EXPECT_FALSE(second.tryLock());
    // Both locks live in this process, so the holder reported is the test itself.
    EXPECT_EQ(second.holderPid(), QCoreApplication::applicationPid());
}

TEST(InstanceLock, ReleasedWhenTheHolderGoes)
{
    QTemporaryDir dir;
    {
        InstanceLock first(dir.path());
        ASSERT_TRUE(first.tryLock());
    }
    InstanceLock second(dir.path());
    EXPECT_TRUE(second.tryLock());
}

}  // namespace
}  // namespace quelto
