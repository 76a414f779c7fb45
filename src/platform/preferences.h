#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSettings;

namespace quelto {

// The settings store: one JSON file read and written through QSettings. Values keep their
// kind (bool, integer, double, text, list, bytes), so a key holding a value of another kind
// can be told apart from an absent one. Every read and write of a setting goes through here.
// Safe to use from any thread; changed() is emitted on the thread that wrote.
class Preferences : public QObject {
    Q_OBJECT
public:
    // ~/.config/quelto/settings.json (test mode of QStandardPaths moves it away).
    static QString defaultFilePath();

    explicit Preferences(const QString& filePath, QObject* parent = nullptr);
    ~Preferences() override;

    QString filePath() const;

    bool contains(const QString& key) const;
    // The stored value, or an invalid QVariant when the key is absent.
    QVariant value(const QString& key) const;

    // Typed reads: nullopt when absent or when the stored value is of another kind.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> intValue(const QString& key) const;     // integers only
    std::optional<double> doubleValue(const QString& key) const;  // doubles and integers
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QStringList> stringListValue(const QString& key) const;
    std::optional<QByteArray> bytesValue(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    QStringList keys() const;
    // Writes pending changes to disk now; returns false when the file could not be written.
    bool sync();

Q_SIGNALS:
    void changed(const QString& key);

private:
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};

}  // namespace quelto
