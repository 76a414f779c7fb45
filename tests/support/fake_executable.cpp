/*
 * Writes a shell script that tests can run in place of a real program, returning a null path when
 * the file cannot be opened.
 */
#include "support/fake_executable.h"

#include <QDir>
#include <QFile>

namespace quelto::test {

QString writeScript(const QString& dir, const QString& name, const QString& body)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return {};
    }
    file.write("#!/bin/sh\n");
    file.write(body.toUtf8());
    file.write("\n");
    // Closing flushes the text, and Linux refuses to execute a file still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return path;
}

}  // namespace quelto::test
