#pragma once

#include <utility>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quelto::testing_support {

// Sends the process's log session to a file in a temporary folder for one test and reads the
// JSON lines back. The session file is closed again when the capture goes.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QString& path() const { return m_path; }
    QString directory() const { return m_dir.path(); }
    QByteArray rawText() const;

    // Every line as a JSON object; a line that is not one shows up as an empty object.
    QList<QJsonObject> lines() const;
    // The lines of one category ("database"...) as (level, message) pairs, in order.
    QList<std::pair<QString, QString>> entries(const QString& category) const;
    // The messages of one category, keeping only those that contain `fragment` when one is given.
    QStringList messages(const QString& category, const QString& fragment = {}) const;
    // The level of the first message of the category equal to `text`; empty when there is none.
    QString levelOf(const QString& category, const QString& text) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

}  // namespace quelto::testing_support
