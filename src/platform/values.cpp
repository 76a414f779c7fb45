#include "platform/values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <QUuid>

namespace quelto {

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString isoTimestamp(const QDateTime& when)
{
    return when.toUTC().toString(Qt::ISODate);
}

QString isoNow()
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return isoTimestamp(now);
}

std::optional<QDateTime> parseIsoTimestamp(QStringView text)
{
    const QString s = text.trimmed().toString();
    if (s.isEmpty()) {
        return std::nullopt;
    }
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        dt = QDateTime::fromString(s, Qt::ISODate);
    }
    if (!dt.isValid()) {
        return std::nullopt;
    }
    return dt.toUTC();
}

std::optional<QString> formatDouble(double value)
{
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    if (res.ec != std::errc()) {
        return std::nullopt;
    }
    return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}

QString formatFixed(double value, int decimals)
{
    if (!std::isfinite(value)) {
        return {};
    }
    char buf[400];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::max(decimals, 0));
    if (res.ec != std::errc()) {
        return {};
    }
    return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}

namespace {

QByteArray trimmedLatin1(QStringView text, bool& ok)
{
    const QStringView t = text.trimmed();
    ok = !t.isEmpty();
    for (QChar c : t) {
        if (c.unicode() > 0x7f) {
            ok = false;
        }
    }
    return t.toLatin1();
}

}  // namespace

std::optional<double> parseDouble(QStringView text)
{
    bool ok = false;
    QByteArray bytes = trimmedLatin1(text, ok);
    if (!ok) {
        return std::nullopt;
    }
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (*first == '+') {
        ++first;
    }
    double value = 0;
    const auto res = std::from_chars(first, last, value);
    if (res.ec != std::errc() || res.ptr != last) {
        return std::nullopt;
    }
    return value;
}

std::optional<qint64> parseInt(QStringView text)
{
    bool ok = false;
    QByteArray bytes = trimmedLatin1(text, ok);
    if (!ok) {
        return std::nullopt;
    }
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (*first == '+') {
        ++first;
    }
    long long value = 0;
    const auto res = std::from_chars(first, last, value);
    if (res.ec != std::errc() || res.ptr != last) {
        return std::nullopt;
    }
    return static_cast<qint64>(value);
}

QString asciiLower(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') {
            c = QChar(c.unicode() + ('a' - 'A'));
        }
    }
    return out;
}

std::optional<QString> trimmedOrAbsent(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    return t;
}

}  // namespace quelto
