#pragma once

#include <QStringList>
#include <QTemporaryDir>

namespace quelto::test {

// Points the app's log file at a temporary folder for the lifetime of the object, so a test can
// read back the lines a piece of code wrote. Lines are the message texts, oldest first.
class LogCapture {
public:
    LogCapture();

    // Messages written on `category` since construction that contain `fragment`.
    QStringList messages(const QString& category, const QString& fragment = {}) const;

private:
    QTemporaryDir m_dir;
    QString m_file;
};

}  // namespace quelto::test
