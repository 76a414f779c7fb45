/*
 * Reads the session log back in steps: the raw text is split into JSON objects, these are narrowed
 * to one category's level and message pairs, and the two message queries search those pairs.
 * Nothing is cached, so each query opens the file again and sees what it holds at that moment.
 */
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>

#include "platform/logger.h"

namespace quelto::testing_support {

LogCapture::LogCapture()
{
    m_path = Logger::configure(m_dir.path());
    EXPECT_FALSE(m_path.isEmpty());
}

// The body runs before the members are destroyed, so the log file is closed before its temporary
// folder goes.
LogCapture::~LogCapture() { Logger::closeSessionFile(); }

QByteArray LogCapture::rawText() const
{
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QJsonObject> LogCapture::lines() const
{
    QList<QJsonObject> out;
    // Text that ends in a newline splits into one empty piece more than it has lines; the check
    // below drops it.
    for (const QByteArray& line : rawText().split('\n')) {
        if (!line.isEmpty()) {
            out.append(QJsonDocument::fromJson(line).object());
        }
    }
    return out;
}

QList<std::pair<QString, QString>> LogCapture::entries(const QString& category) const
{
    QList<std::pair<QString, QString>> out;
    for (const QJsonObject& line : lines()) {
        if (line.value(QStringLiteral("category")).toString() == category) {
            out.append({line.value(QStringLiteral("level")).toString(),
                        line.value(QStringLiteral("message")).toString()});
        }
    }
    return out;
}

QStringList LogCapture::messages(const QString& category, const QString& fragment) const
{
    QStringList out;
    for (const auto& [level, message] : entries(category)) {
        if (message.contains(fragment)) {
            out.append(message);
        }
    }
    return out;
}

QString LogCapture::levelOf(const QString& category, const QString& text) const
{
    for (const auto& [level, message] : entries(category)) {
        if (message == text) {
            return level;
        }
    }
    return {};
}

}  // namespace quelto::testing_support
