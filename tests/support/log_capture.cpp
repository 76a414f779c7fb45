#include "support/log_capture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/logger.h"

namespace quelto::test {

LogCapture::LogCapture()
    : m_file(Logger::configure(m_dir.path()))
{
}

QStringList LogCapture::messages(const QString& category, const QString& fragment) const
{
    QStringList found;
    QFile file(m_file);
    if (m_file.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return found;
    }
    while (!file.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        const QString message = line.value(QStringLiteral("message")).toString();
        if (line.value(QStringLiteral("category")).toString() == category
            && message.contains(fragment)) {
            found.append(message);
        }
    }
    return found;
}

}  // namespace quelto::test
