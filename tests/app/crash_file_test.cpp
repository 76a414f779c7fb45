/*
 * Follows a crash record from preparation through writing to reading it back.
 * prepareCrashFileTarget has to run first, since it stores the folder, release and executable that
 * writeCrashFile later puts in the file beside the signal, time and process id. Most cases call
 * these functions directly with fixed numbers; the last one installs the real handler and lets a
 * child process die.
 */
#include <csignal>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/crash_file.h"

namespace quelto::app {
namespace {

class CrashFileTest : public testing::Test {
protected:
    QTemporaryDir dir;
    CrashFileTarget target;

    void writeFile(const QString& name, const QByteArray& content)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
};

TEST_F(CrashFileTest, WrittenFileReadsBack)
{
    ASSERT_TRUE(prepareCrashFileTarget(target, dir.path(), QStringLiteral("0.1.0 (7)\nx"),
                                       QStringLiteral("/home/ann/bin/quelto")));
    // Time and process id are arguments, so the expected file name and the record's fields are
    // known in advance.
    ASSERT_TRUE(writeCrashFile(target, SIGSEGV, 1767225600, 4242));

    const QStringList files = pendingCrashFiles(dir.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), QStringLiteral("crash-4242.crash"));
    // The record holds a path from the user's home, so other accounts must not be able to read it.
    EXPECT_FALSE(QFileInfo(files[0]).permissions().testAnyFlags(QFileDevice::ReadGroup |
                                                                QFileDevice::ReadOther));
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());

    const auto record = readCrashFile(files[0]);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->signalNumber, SIGSEGV);
    EXPECT_EQ(record->time, QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC));
    EXPECT_EQ(record->pid, 4242);
    EXPECT_EQ(record->release,
              QStringLiteral("0.1.0 (7) x"));  // a line break cannot split the file
    EXPECT_EQ(record->executable, QStringLiteral("/home/ann/bin/quelto"));
    EXPECT_EQ(signalName(record->signalNumber), QStringLiteral("SIGSEGV"));
}

TEST_F(CrashFileTest, MissingFolderFailsQuietly)
{
    // Preparing succeeds although the folder does not exist; the absence shows up as a false
    // result from the write, without a crash of its own.
    ASSERT_TRUE(prepareCrashFileTarget(target, dir.filePath(QStringLiteral("gone")),
                                       QStringLiteral("1"), QString()));
    EXPECT_FALSE(writeCrashFile(target, SIGABRT, 1, 1));
}

TEST_F(CrashFileTest, TooLongFolderIsRefused)
{
    // An overlong path is refused during preparation, before a signal could depend on it.
    EXPECT_FALSE(
        prepareCrashFileTarget(target, QString(2000, QLatin1Char('a')), QString(), QString()));
}

TEST_F(CrashFileTest, IncompleteOrForeignFilesAreNotRecords)
{
    // Each row spoils one thing: the first line, a missing signal, a signal that is not a number,
    // a missing time, and an empty file. The first line alone does not make a record.
    const std::pair<const char*, QByteArray> cases[] = {
        {"crash-1.crash", "something else\nsignal 11\ntime 5\n"},
        {"crash-2.crash", "quelto-crash 1\ntime 5\n"},
        {"crash-3.crash", "quelto-crash 1\nsignal eleven\ntime 5\n"},
        {"crash-4.crash", "quelto-crash 1\nsignal 11\n"},
        {"crash-5.crash", ""},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        writeFile(QString::fromLatin1(name), content);
        EXPECT_FALSE(readCrashFile(dir.filePath(QString::fromLatin1(name))));
    }
    EXPECT_FALSE(readCrashFile(dir.filePath(QStringLiteral("absent.crash"))));
}

TEST_F(CrashFileTest, UnfinishedFilesAreRemovedAndNotPending)
{
    writeFile(QStringLiteral("crash-9.tmp"), "quelto-crash 1\nsig");
    // A half-written file keeps its .tmp ending, and that ending keeps it out of the pending list.
    EXPECT_TRUE(pendingCrashFiles(dir.path()).isEmpty());
    removeUnfinishedCrashFiles(dir.path());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(CrashHandlerDeathTest, FatalSignalLeavesACrashFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test runs this test again in a new process: it finds the folder in the
    // environment the parent set.
    constexpr auto kFolderVariable = "QUELTO_CRASH_HANDLER_TEST_DIR";
    // Filled only in the parent. The child finds the variable set and leaves this empty, so it
    // writes to the parent's folder and does not delete it.
    std::optional<QTemporaryDir> dir;
    if (!qEnvironmentVariableIsSet(kFolderVariable)) {
        dir.emplace();
        qputenv(kFolderVariable, dir->path().toUtf8());
    }
    // Nothing here creates this subfolder, so installing the handler has to do it.
    const QString crashes = qEnvironmentVariable(kFolderVariable) + QStringLiteral("/crashes");
    // The process must still end by the signal itself. A handler that wrote the file and then
    // exited normally would fail here. The empty pattern accepts whatever the child prints.
    EXPECT_EXIT(
        {
            installCrashHandler(crashes, QStringLiteral("0.1.0 (3)"));
            std::raise(SIGABRT);
        },
        testing::KilledBySignal(SIGABRT), "");
    // Without this, a repeated run in the same process would take itself for the child and use a
    // folder that has been deleted.
    qunsetenv(kFolderVariable);
    const QStringList files = pendingCrashFiles(crashes);
    ASSERT_EQ(files.size(), 1);
    const auto record = readCrashFile(files[0]);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->signalNumber, SIGABRT);
    EXPECT_EQ(record->release, QStringLiteral("0.1.0 (3)"));
    EXPECT_FALSE(record->executable.isEmpty());
}

}  // namespace
}  // namespace quelto::app
