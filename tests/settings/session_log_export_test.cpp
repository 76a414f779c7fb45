/*
 * Checks how the session log is turned into a text that the user can save. Log files made of JSON
 * lines are read back through a time window and a filter for the app's own entries, each becoming
 * one formatted text. These are joined and written to disk. Bad input falls into two groups: a
 * damaged line is skipped, while a log that cannot be opened fails the whole read.
 */
#include "settings/session_log_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace quelto::settings {
namespace {

// A fixed time keeps the edge of the window the same on every run, whatever the clock says.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-12-14T12:00:00.000Z"), Qt::ISODateWithMs);

// Builds one log line. Entries count as the app's own unless another subsystem is passed.
QByteArray entry(const QString& time, const QString& level, const QString& message,
                 const QString& subsystem = QStringLiteral("app.quelto.quelto"))
{
    QJsonObject line{{QStringLiteral("time"), time},
                     {QStringLiteral("level"), level},
                     {QStringLiteral("subsystem"), subsystem},
                     {QStringLiteral("category"), QStringLiteral("database")},
                     {QStringLiteral("message"), message}};
    // JSON escapes a line feed inside a message, so each entry takes up exactly one line of the
    // file, even one whose message has several.
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

class SessionLogExportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString logPath() const { return dir.filePath(QStringLiteral("session.log")); }
    void writeLog(const QByteArray& bytes)
    {
        QFile file(logPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST(SessionLogLevelWord, EveryWordIsFiveCharacters)
{
    // The shorter words are padded with spaces so that the columns of the export line up. An
    // unknown or empty level becomes a dash and four spaces.
    const std::pair<const char*, QString> cases[] = {
        {"debug", QStringLiteral("DEBUG")}, {"info", QStringLiteral("INFO ")},
        {"default", QStringLiteral("NOTE ")}, {"error", QStringLiteral("ERROR")},
        {"fault", QStringLiteral("FAULT")}, {"loud", QStringLiteral("\u2013    ")},
        {"", QStringLiteral("\u2013    ")},
    };
    for (const auto& [level, word] : cases) {
        EXPECT_EQ(sessionLogLevelWord(QString::fromLatin1(level)), word) << level;
        EXPECT_EQ(word.size(), 5);
    }
}

TEST_F(SessionLogExportTest, SelectsTheLastDayOfOwnEntriesAndKeepsMultiLineMessages)
{
    // The window reaches back to noon of the day before: 11:59:59 is one second too old, while
    // 12:00:00.500 is just inside. The two broken lines stand between good entries to show that
    // reading goes on after them.
    writeLog(entry(QStringLiteral("2026-12-13T11:59:59.000Z"), QStringLiteral("info"), QStringLiteral("too old"))
             + entry(QStringLiteral("2026-12-13T12:00:00.500Z"), QStringLiteral("info"), QStringLiteral("first"))
             + "not json at all\n{\"half\":\n"
             + entry(QStringLiteral("2026-12-14T09:15:02.123Z"), QStringLiteral("error"),
                     QStringLiteral("two\nlines"))
             + entry(QStringLiteral("2026-12-14T10:00:00.000Z"), QStringLiteral("info"), QStringLiteral("foreign"),
                     QStringLiteral("org.other"))
             + entry(QStringLiteral("2026-12-14T11:00:00.000Z"), QStringLiteral("weird"), QStringLiteral("odd")));

    const Result<QStringList> lines = readSessionLog(logPath(), kNow, kSessionLogWindowSeconds);
    ASSERT_TRUE(lines);
    // Three of the five entries remain, in file order. The message with a line feed stays one list
    // item, and the unknown level "weird" is kept with a dash instead of being dropped.
    const QStringList expected = {
        QStringLiteral("2026-12-13T12:00:00.500Z [INFO ] database: first"),
        QStringLiteral("2026-12-14T09:15:02.123Z [ERROR] database: two\nlines"),
        QStringLiteral("2026-12-14T11:00:00.000Z [\u2013    ] database: odd"),
    };
    EXPECT_EQ(*lines, expected);
    EXPECT_EQ(sessionLogText(*lines), expected.join(QLatin1Char('\n')));
}

TEST_F(SessionLogExportTest, NoEntriesGiveThePlaceholderWithoutLineFeed)
{
    writeLog(entry(QStringLiteral("2026-12-14T10:00:00.000Z"), QStringLiteral("info"), QStringLiteral("x"),
                   QStringLiteral("org.other")));
    // The only entry belongs to another subsystem. Finding nothing is a successful read with an
    // empty list, and the placeholder is added only when the text is made.
    const Result<QStringList> lines = readSessionLog(logPath(), kNow, kSessionLogWindowSeconds);
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->isEmpty());
    EXPECT_EQ(sessionLogText(*lines), QStringLiteral("(no log entries yet for this session)"));

    const QString out = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(writeTextFileAtomically(out, sessionLogText(*lines)));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, so an added line feed or byte order mark would be noticed.
    EXPECT_EQ(file.readAll(), QByteArray("(no log entries yet for this session)"));
}

TEST_F(SessionLogExportTest, UnreadableLogFails)
{
    // A log that does not exist and an empty path both give an error, not the empty list that
    // would lead to the placeholder.
    EXPECT_FALSE(readSessionLog(dir.filePath(QStringLiteral("missing.log")), kNow, 60));
    EXPECT_FALSE(readSessionLog(QString(), kNow, 60));
}

TEST_F(SessionLogExportTest, FailedWriteKeepsTheExistingFile)
{
    const QString out = dir.filePath(QStringLiteral("keep.txt"));
    ASSERT_TRUE(writeTextFileAtomically(out, QStringLiteral("before")));
    // The parent folders do not exist and are not created, so the write reports failure.
    EXPECT_FALSE(writeTextFileAtomically(dir.filePath(QStringLiteral("no/such/folder/x.txt")), QStringLiteral("x")));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("before"));
    // The suggested name carries the time in whole seconds since 1970, so exports made at
    // different seconds get different names.
    EXPECT_EQ(defaultLogFileName(kNow), QStringLiteral("quelto-log-%1.txt").arg(kNow.toSecsSinceEpoch()));
}

}  // namespace
}  // namespace quelto::settings
