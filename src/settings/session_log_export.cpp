/*
 * Turns the session log, a file with one JSON object per line, into plain text lines and writes
 * such text to disk. readSessionLog loads the whole file, cuts it at line ends and lets entriesIn
 * filter and format the pieces on pool threads, then joins the results in file order. The pieces
 * are views into one buffer and share one Window, both locals of readSessionLog, which therefore
 * waits for every piece before it returns. sessionLogText and writeTextFileAtomically are the
 * separate steps from those lines to a file.
 */
#include "settings/session_log_export.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/logger.h"

namespace quelto::settings {

// The padding keeps the text after the level in one column. The match is exact and case-sensitive;
// an entry without a level is read as an empty string and gets the dash.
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

namespace {

// The T and the Z are literal text, not a conversion: a time must be made UTC before it is
// formatted with this.
const QString kUtcFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ");

// Whether `time` is written exactly as the logger writes it (UTC, milliseconds, "Z"), so that
// comparing the texts compares the times and the text is already the line's timestamp.
bool isLoggerUtcTime(const QString& time)
{
    static const QString shape = QStringLiteral("0000-00-00T00:00:00.000Z");  // 0: a digit
    // A time without milliseconds or with an offset such as +02:00 has another length and is left
    // to the parser.
    if (time.size() != shape.size()) {
        return false;
    }
    for (qsizetype i = 0; i < shape.size(); ++i) {
        if (shape[i] == u'0' ? !time[i].isDigit() : time[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// What selects an entry: this program's subsystem and the window of time.
struct Window {
    QString subsystem;
    QDateTime from;
    QDateTime now;
    QString fromText;  // the two bounds as the logger writes times
    QString nowText;
};

// The lines of the entries the window selects among the log lines in `text`, in order.
QStringList entriesIn(QByteArrayView text, const Window& window)
{
    QStringList lines;
    while (!text.isEmpty()) {
        const qsizetype end = text.indexOf('\n');
        // Trimming also takes off the carriage return of a CRLF line end. The last line may lack a
        // line feed; the view is then emptied, which ends the loop.
        const QByteArrayView raw = (end < 0 ? text : text.first(end)).trimmed();
        text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
        if (raw.isEmpty()) {
            continue;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(raw.toByteArray());
        // A line cut short does not parse and is dropped without failing the export.
        if (!doc.isObject()) {
            continue;
        }
        const QJsonObject entry = doc.object();
        if (entry.value(QStringLiteral("subsystem")).toString() != window.subsystem) {
            continue;
        }
        // The logger's own form is compared and copied as text; any other is parsed.
        QString stamp = entry.value(QStringLiteral("time")).toString();
        if (isLoggerUtcTime(stamp)) {
            if (stamp < window.fromText || stamp > window.nowText) {
                continue;
            }
        } else {
            // For example, T12:00:00+02:00 is compared as a moment and comes out as
            // T10:00:00.000Z. An entry without a time gives an invalid date and is skipped. Both
            // bounds belong to the window, as in the text comparison.
            const QDateTime time = QDateTime::fromString(stamp, Qt::ISODateWithMs);
            if (!time.isValid() || time < window.from || time > window.now) {
                continue;
            }
            stamp = time.toUTC().toString(kUtcFormat);
        }
        lines.append(stamp + QStringLiteral(" [")
                     + sessionLogLevelWord(entry.value(QStringLiteral("level")).toString())
                     + QStringLiteral("] ") + entry.value(QStringLiteral("category")).toString()
                     + QStringLiteral(": ") + entry.value(QStringLiteral("message")).toString());
    }
    return lines;
}

// A long log is read in parts of whole lines side by side.
constexpr qsizetype kPartBytes = 1 << 20;

}  // namespace

Result<QStringList> readSessionLog(const QString& path, const QDateTime& now, double seconds)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("log"), 1,
                    path.isEmpty() ? QStringLiteral("This session keeps no log file.") : file.errorString());
    }
    const QByteArray all = file.readAll();
    // readAll returns what it got even after an error, so only this check tells a partial read
    // from a whole one.
    if (file.error() != QFileDevice::NoError) {
        return fail(QStringLiteral("log"), 2, file.errorString());
    }
    Window window;
    window.subsystem = QString::fromLatin1(Logger::kSubsystem);
    window.now = now;
    window.from = now.addMSecs(-static_cast<qint64>(seconds * 1000.0));
    window.fromText = window.from.toUTC().toString(kUtcFormat);
    window.nowText = now.toUTC().toString(kUtcFormat);

    const QByteArrayView text(all);
    // One part per full MiB, at least one and at most one per ideal thread: with four threads a
    // 3.5 MiB log gives 3 parts, a 1.9 MiB log gives 1.
    const qsizetype parts = std::clamp<qsizetype>(text.size() / kPartBytes, 1, QThread::idealThreadCount());
    std::vector<QFuture<QStringList>> reading;
    qsizetype start = 0;
    for (qsizetype part = 1; part <= parts && start < text.size(); ++part) {
        qsizetype end = text.size();
        if (part < parts) {
            // Each cut moves on to just past the next line feed, so no entry is split. Searching
            // from `start` matters when a long line ran beyond this cut: the part then still takes
            // at least one line, and the loop stops early once the text is used up.
            const qsizetype cut = text.indexOf('\n', std::max(start, text.size() * part / parts));
            end = cut < 0 ? text.size() : cut + 1;
        }
        // run() copies its arguments; std::cref hands the workers the one Window instead, which
        // they only read.
        reading.push_back(QtConcurrent::run(entriesIn, text.sliced(start, end - start), std::cref(window)));
        start = end;
    }
    QStringList lines;
    for (QFuture<QStringList>& part : reading) {
        // Blocks until this part is done; parts that finish sooner wait their turn.
        lines += part.result();
    }
    return lines;
}

QString sessionLogText(const QStringList& lines)
{
    return lines.isEmpty() ? kNoSessionLogEntries.toString() : lines.join(QLatin1Char('\n'));
}

QString defaultLogFileName(const QDateTime& now)
{
    // Seconds since 1970 do not depend on the time zone. Two exports within the same second get
    // the same name.
    return QStringLiteral("quelto-log-%1.txt").arg(now.toSecsSinceEpoch());
}

Result<void> writeTextFileAtomically(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(QStringLiteral("log"), 3, file.errorString());
    }
    const QByteArray bytes = text.toUtf8();
    // commit() runs only after a full write. When either fails, the QSaveFile discards its
    // temporary file.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        return fail(QStringLiteral("log"), 4, file.errorString());
    }
    return {};
}

}  // namespace quelto::settings
