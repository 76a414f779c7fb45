#include "settings/session_log_export.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "platform/logger.h"

namespace quelto::settings {

QString sessionLogLevelWord(const QString& level)
{
    if (level == u"debug") {
        return QStringLiteral("DEBUG");
    }
    if (level == u"info") {
        return QStringLiteral("INFO ");
    }
    if (level == u"default") {
        return QStringLiteral("NOTE ");
    }
    if (level == u"error") {
        return QStringLiteral("ERROR");
    }
    if (level == u"fault") {
        return QStringLiteral("FAULT");
    }
    return QStringLiteral("\u2013    ");
}

Result<QStringList> readSessionLog(const QString& path, const QDateTime& now, double seconds)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("log"), 1,
                    path.isEmpty() ? QStringLiteral("This session keeps no log file.") : file.errorString());
    }
    const QDateTime from = now.addMSecs(-static_cast<qint64>(seconds * 1000.0));
    const QString subsystem = QString::fromLatin1(Logger::kSubsystem);
    QStringList lines;
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine().trimmed();
        if (raw.isEmpty()) {
            continue;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(raw);
        if (!doc.isObject()) {
            continue;
        }
        const QJsonObject entry = doc.object();
        if (entry.value(QStringLiteral("subsystem")).toString() != subsystem) {
            continue;
        }
        const QDateTime time =
            QDateTime::fromString(entry.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
        if (!time.isValid() || time < from || time > now) {
            continue;
        }
        lines.append(time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")) + QStringLiteral(" [")
                     + sessionLogLevelWord(entry.value(QStringLiteral("level")).toString())
                     + QStringLiteral("] ") + entry.value(QStringLiteral("category")).toString()
                     + QStringLiteral(": ") + entry.value(QStringLiteral("message")).toString());
    }
    if (file.error() != QFileDevice::NoError) {
        return fail(QStringLiteral("log"), 2, file.errorString());
    }
    return lines;
}

QString sessionLogText(const QStringList& lines)
{
    return lines.isEmpty() ? kNoSessionLogEntries.toString() : lines.join(QLatin1Char('\n'));
}

QString defaultLogFileName(const QDateTime& now)
{
    return QStringLiteral("quelto-log-%1.txt").arg(now.toSecsSinceEpoch());
}

Result<void> writeTextFileAtomically(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(QStringLiteral("log"), 3, file.errorString());
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        return fail(QStringLiteral("log"), 4, file.errorString());
    }
    return {};
}

}  // namespace quelto::settings
