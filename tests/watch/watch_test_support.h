#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <functional>
#include <map>
#include <string>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "import/bookmark_resolver.h"
#include "platform/mount_table.h"
#include "support/storage_fixture.h"
#include "watch/watch_environment.h"
#include "watch/watch_folder_logic.h"

// Helpers of the watched-folder tests: tiny audio files, track rows and an environment that
// uses the real disk but a given mount table, clock and probe.
namespace quelto::watch::test {

inline QString q(const char* text) { return QString::fromUtf8(text); }

inline TrackId tid(const char* id) { return TrackId{q(id)}; }

// A valid 16-bit mono WAV of `frames` samples at 8 kHz; `variant` changes the sample values, so
// files of different variants have different content hashes.
inline QByteArray wavBytes(int variant = 0, int frames = 800)
{
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        const qint16 sample = static_cast<qint16>((i * 37 + variant * 101) % 2000 - 1000);
        data.append(reinterpret_cast<const char*>(&sample), 2);
    }
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    QByteArray wav = "RIFF" + le32(36 + static_cast<quint32>(data.size())) + "WAVEfmt " + le32(16) +
                     le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16) + "data" +
                     le32(static_cast<quint32>(data.size()));
    return wav + data;
}

// Writes a file (making its folders) and returns its path.
inline QString writeFileAt(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "could not write " << path.toStdString();
    }
    return path;
}

// A mount table with the root file system and the given extra mount points, each of type
// `fsType` (mount points must not hold spaces).
inline MountTable mountTable(const QStringList& extraMountPoints = {},
                             const QByteArray& fsType = "ext4")
{
    QByteArray text = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    int id = 2;
    for (const QString& point : extraMountPoints) {
        text += QByteArray::number(id) + " 1 8:" + QByteArray::number(16 + id) + " / " +
                point.toUtf8() + " rw - " + fsType + " /dev/sdx" + QByteArray::number(id) + " rw\n";
        ++id;
    }
    return MountTable::parse(text);
}

inline QString sql(const QString& text)
{
    return QString(text).replace(QLatin1Char('\''), QLatin1String("''"));
}

// Track rows for a test library.
struct TrackRow {
    QString id{};
    QString path{};
    std::optional<qint64> size{};
    QString status = QStringLiteral("completed");
    std::optional<QString> hash{};
    bool deleted = false;
    bool peaks = false;
    qint64 attempts = 0;
};

inline std::string insertTrackSql(const TrackRow& row)
{
    auto text = [](const std::optional<QString>& v) {
        return v ? QStringLiteral("'%1'").arg(sql(*v)) : QStringLiteral("NULL");
    };
    return QStringLiteral(
               "INSERT INTO tracks (id, file_path, file_size, file_hash, analysis_status, "
               "analysis_attempts, "
               "waveform_peaks, analysis_failure_reason, created_at, updated_at, deleted_at) "
               "VALUES "
               "('%1', '%2', %3, %4, '%5', %6, %7, %8, '2026-01-01T00:00:00Z', "
               "'2026-01-01T00:00:00Z', %9)")
        .arg(sql(row.id), sql(row.path),
             row.size ? QString::number(*row.size) : QStringLiteral("NULL"), text(row.hash),
             row.status, QString::number(row.attempts),
             row.peaks ? QStringLiteral("x'0102'") : QStringLiteral("NULL"),
             row.status == QLatin1String("unreachable") ? QStringLiteral("'old reason'")
                                                        : QStringLiteral("NULL"),
             row.deleted ? QStringLiteral("'2026-01-02T00:00:00Z'") : QStringLiteral("NULL"))
        .toStdString();
}

// Counts every insert, update and delete on tracks from any connection.
inline std::string trackWriteCounterSql()
{
    return "CREATE TABLE track_writes (n INTEGER NOT NULL);"
           "INSERT INTO track_writes VALUES (0);"
           "CREATE TRIGGER count_track_insert AFTER INSERT ON tracks BEGIN UPDATE track_writes SET "
           "n = n + 1; END;"
           "CREATE TRIGGER count_track_update AFTER UPDATE ON tracks BEGIN UPDATE track_writes SET "
           "n = n + 1; END;"
           "CREATE TRIGGER count_track_delete AFTER DELETE ON tracks BEGIN UPDATE track_writes SET "
           "n = n + 1; END;";
}

inline const QDateTime kNow = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
inline const QString kNowText = QStringLiteral("2026-03-04T05:06:07Z");

// The real disk and stat(), with a fixed mount table and clock, short deadlines and a probe that
// says every file is audio of `probeSeconds` (per path when listed in `durations`).
inline WatchEnvironment testEnvironment(const MountTable& mounts = mountTable())
{
    WatchEnvironment environment = WatchEnvironment::system();
    environment.mounts = [mounts] { return mounts; };
    environment.now = [] { return kNow; };
    environment.probe = [](const QString&) { return import::ProbeOutcome::audio(120.0); };
    environment.folderDeadline = std::chrono::milliseconds(3000);
    environment.fileDeadline = std::chrono::milliseconds(3000);
    environment.homeTrash = QStringLiteral("/nonexistent-home/.local/share/Trash");
    return environment;
}

// A clock that starts at kNow and moves one second at each reading.
inline std::function<QDateTime()> advancingClock()
{
    auto readings = std::make_shared<std::atomic<int>>(0);
    return [readings] { return kNow.addSecs(readings->fetch_add(1)); };
}

// A bookmark of `path` made against the fixed mount table.
inline QByteArray bookmarkOf(const QString& path, const MountTable& mounts = mountTable())
{
    auto made = testEnvironment(mounts).resolver(mounts).makeBookmark(path);
    if (!made) {
        ADD_FAILURE() << "no bookmark for " << path.toStdString();
        return {};
    }
    return *made;
}

}  // namespace quelto::watch::test

namespace quelto::watch::test {

// Holds blocked calls until opened (or until a safety limit, so an abandoned thread ends).
class Gate {
public:
    void wait() const
    {
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_state->open; });
    }
    void open() const
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->open = true;
        }
        m_state->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace quelto::watch::test
