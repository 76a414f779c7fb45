#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>

#include "app/logger.h"

namespace quelto::testing_support {

// Sends the process's log session to a file in a temporary folder for one test and reads the
// JSON lines back.
class LogCapture {
public:
    LogCapture() { m_path = Logger::configure(m_dir.path()); }
    ~LogCapture() { Logger::closeSessionFile(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QString& path() const { return m_path; }
    QString directory() const { return m_dir.path(); }

    QByteArray rawText() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every line as a JSON object; a line that is not one shows up as an empty object.
    QList<QJsonObject> lines() const
    {
        QList<QJsonObject> out;
        for (const QByteArray& line : rawText().split('\n')) {
            if (!line.isEmpty()) {
                out.append(QJsonDocument::fromJson(line).object());
            }
        }
        return out;
    }

    // The lines of one category as (level, message) pairs.
    QList<std::pair<QString, QString>> entries(const QString& category) const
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

private:
    QTemporaryDir m_dir;
    QString m_path;
};

}  // namespace quelto::testing_support
