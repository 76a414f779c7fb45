/*
 * Keeps settings in a JSON file by registering a custom QSettings format. QSettings hands the
 * whole file to readJson() and takes it back through writeJson(), which convert value by value
 * with fromJson() and toJson(); the two must stay mirror images, or a value changes kind between
 * runs. Methods that read or change settings hold m_mutex while they use m_settings, either
 * themselves or through value(). The typed reads add a check of the kind that came back.
 */
#include "platform/preferences.h"

#include <cmath>

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

namespace quelto {

namespace {

// Doubles and bytes are written as tagged objects so that they read back as the same kind.
constexpr auto kTypeKey = "$type";
constexpr auto kValueKey = "value";

// Picks a JSON form from which fromJson() can restore the kind. Booleans, integers, text and lists
// map directly; doubles, bytes and maps need a tagged object. Lists and maps recurse, so nested
// values are tagged as well.
QJsonValue toJson(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        // Integers are widened to 64 bits here, so an Int that was stored comes back from the file
        // as a LongLong.
        return QJsonValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        QJsonObject o;
        o.insert(QLatin1String(kTypeKey), QStringLiteral("double"));
        // JSON has no NaN or infinity, so these are written as null. fromJson() turns that into an
        // invalid QVariant and readJson() drops it, which leaves the key absent after a reload.
        o.insert(QLatin1String(kValueKey), std::isfinite(d) ? QJsonValue(d) : QJsonValue());
        return o;
    }
    case QMetaType::QByteArray: {
        QJsonObject o;
        o.insert(QLatin1String(kTypeKey), QStringLiteral("bytes"));
        o.insert(QLatin1String(kValueKey), QString::fromLatin1(v.toByteArray().toBase64()));
        return o;
    }
    case QMetaType::QStringList: {
        QJsonArray a;
        for (const QString& s : v.toStringList()) {
            a.append(s);
        }
        return a;
    }
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant& item : v.toList()) {
            a.append(toJson(item));
        }
        return a;
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) {
            o.insert(it.key(), toJson(it.value()));
        }
        // A map is wrapped so that its own keys cannot be taken for a tag: an entry named "$type"
        // sits one level down, inside "value".
        QJsonObject wrapped;
        wrapped.insert(QLatin1String(kTypeKey), QStringLiteral("map"));
        wrapped.insert(QLatin1String(kValueKey), o);
        return wrapped;
    }
    default:
        // Kinds without a case above are stored as their text and read back as strings.
        return v.toString();
    }
}

// Reverses toJson(). An invalid QVariant means that nothing usable was stored: null, an object
// without a known tag, or a tagged double whose value is not a number.
QVariant fromJson(const QJsonValue& j)
{
    switch (j.type()) {
    case QJsonValue::Bool:
        return j.toBool();
    case QJsonValue::Double: {
        const QVariant v = j.toVariant();  // qlonglong for integral values
        if (v.typeId() == QMetaType::LongLong) {
            return v;
        }
        // Reached by an untagged fraction such as 0.5, for instance one typed into the file by
        // hand.
        return j.toDouble();
    }
    case QJsonValue::String:
        return j.toString();
    case QJsonValue::Array: {
        const QJsonArray a = j.toArray();
        // Arrays carry no tag, so their content decides: if all items are strings the result is a
        // QStringList, otherwise a QVariantList. An empty array counts as all strings, which lets
        // an empty string list survive a reload.
        bool allText = true;
        for (const QJsonValue& item : a) {
            allText = allText && item.isString();
        }
        if (allText) {
            QStringList list;
            for (const QJsonValue& item : a) {
                list.append(item.toString());
            }
            return list;
        }
        QVariantList list;
        for (const QJsonValue& item : a) {
            list.append(fromJson(item));
        }
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject o = j.toObject();
        const QString type = o.value(QLatin1String(kTypeKey)).toString();
        const QJsonValue value = o.value(QLatin1String(kValueKey));
        if (type == QLatin1String("double")) {
            // The tag matters for whole numbers: 2.0 may be written as 2, which without the tag
            // would read back as an integer.
            return value.isDouble() ? QVariant(value.toDouble()) : QVariant();
        }
        if (type == QLatin1String("bytes")) {
            return QByteArray::fromBase64(value.toString().toLatin1());
        }
        if (type == QLatin1String("map")) {
            QVariantMap m;
            const QJsonObject inner = value.toObject();
            for (auto it = inner.begin(); it != inner.end(); ++it) {
                m.insert(it.key(), fromJson(it.value()));
            }
            return m;
        }
        return QVariant();
    }
    default:
        return QVariant();
    }
}

// Read callback for QSettings. False reports a malformed file, which QSettings turns into an error
// status; entries that fromJson() cannot restore are skipped without failing the rest.
bool readJson(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty()) {
        // An empty or blank file holds no settings and is not an error.
        return true;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        return false;
    }
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QVariant v = fromJson(it.value());
        if (v.isValid()) {
            map.insert(it.key(), v);
        }
    }
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject root;
    for (auto it = map.begin(); it != map.end(); ++it) {
        root.insert(it.key(), toJson(it.value()));
    }
    return device.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format jsonFormat()
{
    // The static registers the format once per process, on first use; each further
    // registerFormat() call would add another format to Qt's limited set.
    static const QSettings::Format format = QSettings::registerFormat(
        QStringLiteral("json"), readJson, writeJson, Qt::CaseSensitive);
    return format;
}

}  // namespace

QString Preferences::defaultFilePath()
{
    // The generic location does not include the organisation or application name, so the path
    // stays the same whatever those are set to.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/quelto/settings.json");
}

Preferences::Preferences(const QString& filePath, QObject* parent)
    : QObject(parent)
{
    // The folder is created first so that QSettings has a place to write the file and its lock.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_settings = std::make_unique<QSettings>(filePath, jsonFormat());
}

Preferences::~Preferences()
{
    QMutexLocker lock(&m_mutex);
    m_settings->sync();
}

QString Preferences::filePath() const
{
    return m_settings->fileName();
}

bool Preferences::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

QVariant Preferences::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->value(key);
}

// The typed reads take no lock of their own because value() does; QMutex is not recursive, so
// locking here as well would deadlock.
std::optional<bool> Preferences::boolValue(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return v.toBool();
}

std::optional<qint64> Preferences::intValue(const QString& key) const
{
    const QVariant v = value(key);
    // Several integer types are accepted because a value set during this run can still have the
    // type given to setValue(), while one loaded from the file is a LongLong.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    default:
        return std::nullopt;
    }
}

// Integers are accepted too, so a plain 3 in the file reads as 3.0.
std::optional<double> Preferences::doubleValue(const QString& key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<QString> Preferences::stringValue(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return v.toString();
}

std::optional<QStringList> Preferences::stringListValue(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QStringList) {
        return std::nullopt;
    }
    return v.toStringList();
}

std::optional<QByteArray> Preferences::bytesValue(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return v.toByteArray();
}

void Preferences::setValue(const QString& key, const QVariant& value)
{
    {
        QMutexLocker lock(&m_mutex);
        m_settings->setValue(key, value);
    }
    // Emitted after the inner scope has released the mutex: a directly connected slot may call
    // value() or setValue() at once, which would deadlock under the lock. The signal is sent even
    // if the value is the same as before.
    Q_EMIT changed(key);
}

void Preferences::remove(const QString& key)
{
    {
        QMutexLocker lock(&m_mutex);
        // QSettings also removes the keys nested under this one, so removing "a" takes "a/b" with
        // it; changed() names only `key`.
        m_settings->remove(key);
    }
    Q_EMIT changed(key);
}

QStringList Preferences::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->allKeys();
}

bool Preferences::sync()
{
    QMutexLocker lock(&m_mutex);
    // Besides writing, this picks up changes that another process has made to the file.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

}  // namespace quelto
