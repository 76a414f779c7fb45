#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace SQLite {
class Database;
}

namespace quelto {
class Preferences;
}
namespace quelto::storage {
class DatabasePool;
}

// Emptying the library: every row of the library tables, the artwork files and the settings
// that describe the old library. The database file, its schema and the audio files stay.
namespace quelto::settings {

// The word the typed confirmation asks for.
inline constexpr QStringView kResetConfirmWord = u"RESET";

// Whether the typed text is exactly the confirmation word: case-sensitive, nothing trimmed.
bool resetWordMatches(const QString& typed);

// The tables emptied, children before their parents (submissions before the labels they
// restrict). Label artists go with their labels.
inline constexpr std::array<const char*, 9> kResetTables = {
    "track_tags", "playlist_tracks", "submissions", "tags", "playlists",
    "tracks", "labels", "custom_reference_curves", "watched_folders"};

// Inside the caller's write transaction: deletes every row of kResetTables in order; the first
// failure is thrown and nothing after it runs.
void deleteAllLibraryRows(SQLite::Database& db);

// Puts the library's settings back: removes kResetRemovedKeys, stores the analysis as not
// paused, and turns a "custom" loudness target into "-14". Every other key keeps its value.
void clearSettingsForReset(Preferences& preferences);

// What the reset asks of the rest of the program. Each may be empty (that step is skipped).
struct LibraryResetServices {
    // Cancels imports, scans and prompts of the library model; awaited before the delete.
    std::function<QCoro::Task<>()> clearModel;
    std::function<void()> stopPlayback;
    // Once the rows are deleted: what describes the old library (a repair run's last line) goes.
    std::function<void()> libraryEmptied;
    std::function<void()> resumeAnalysis;
    // Posted in this order after a successful delete.
    std::function<void()> postClearOnscreenFilters;
    std::function<void()> postResetLibrary;
};

// The reset on `context`'s thread (the GUI thread): clears the model, stops playback, deletes
// the rows in one write off this thread, says the library was emptied, replaces the artwork
// folder beside the database off this thread, resumes analysis, posts the clear-filters notice (views store their cleared
// filters as they clear them), clears the settings, syncs them and posts the reset notice.
// When the delete fails, it is logged ("library_reset") and nothing after it happens: rows,
// artwork and settings stay. Without a pool the reset logs and changes nothing. True when the
// library was emptied.
QCoro::Task<bool> resetLibrary(std::shared_ptr<storage::DatabasePool> pool,
                               Preferences& preferences, LibraryResetServices services,
                               QObject* context);

}  // namespace quelto::settings
