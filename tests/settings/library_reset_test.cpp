/*
 * Runs the library reset on a filled library and checks what is gone and what stays. The reset
 * clears the model and stops playback, deletes the rows in one transaction, and only then touches
 * artwork and settings and calls the remaining services. The fixture records these calls in order,
 * so a test can tell how far a reset came. Failures are produced at three points: no pool, a
 * refused delete, and a process killed in the middle of the delete. For the last one, a test
 * starts this program's own child test on its library.
 */
#include "settings/library_reset.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcessEnvironment>
#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include "platform/preferences.h"
#include "settings/keys.h"
#include "storage/database_manager.h"
#include "support/child_test.h"
#include "support/number_text.h"
#include "support/storage_fixture.h"

namespace quelto::settings {
namespace {

using storage::LogCapture;

// Every table the reset empties, and the label artists that go with their labels.
const std::vector<std::string> kEmptiedTables = {
    "track_tags", "playlist_tracks", "submissions", "tags", "playlists", "tracks",
    "labels", "custom_reference_curves", "watched_folders", "label_common_artists"};

// A file that cannot be opened gives an empty array, which differs from the 32 bytes of a SHA-256
// digest. A file lost during the reset therefore shows in the comparison with the earlier hash.
QByteArray hashOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class LibraryResetTest : public storage::StorageTest {
protected:
    // Declared before prefs, which takes its path from it, and so removed only after prefs is
    // gone.
    QTemporaryDir prefsDir;
    Preferences prefs{prefsDir.filePath(QStringLiteral("settings.json"))};
    QTemporaryDir outside;  // audio and a symlink target outside the library folder
    QObject context;
    // The names of the service callbacks in the order in which they ran.
    std::vector<QString> calls;

    void SetUp() override
    {
        // Puts at least one row into every table of kEmptiedTables, so that a count of 0 after the
        // reset proves a deletion. Tracks, labels, tags and playlists come before the rows that
        // refer to them.
        exec("INSERT INTO tracks (id, file_path, created_at, updated_at) VALUES "
             "('T1', '/m/T1.wav', 'c', 'u'), ('T2', '/m/T2.wav', 'c', 'u');"
             "INSERT INTO labels (id, name, auto_created, created_at, updated_at) VALUES "
             "('L1', 'Dub Lab', 0, 'c', 'u');"
             "INSERT INTO label_common_artists (id, label_id, artist_name) VALUES ('A1', 'L1', 'Kai');"
             "INSERT INTO submissions (id, track_id, label_id, status, created_at, updated_at) "
             "VALUES ('S1', 'T1', 'L1', 'draft', 'c', 'u');"
             "INSERT INTO tags (id, name, created_at) VALUES ('G1', 'dub', 'c');"
             "INSERT INTO track_tags VALUES ('T1', 'G1');"
             "INSERT INTO playlists (id, name, kind, created_at, updated_at) VALUES "
             "('P1', 'crate', 'manual', 'c', 'u');"
             "INSERT INTO playlist_tracks VALUES ('P1', 'T1', 0, 'a');"
             "INSERT INTO custom_reference_curves (id, name, spectrum_json, variance_json, "
             "source_track_count, created_at) VALUES ('C1', 'Masters', '[0.1]', NULL, 3, 'c');"
             "INSERT INTO watched_folders (id, bookmark, display_path, added_at) VALUES "
             "('W1', x'00', '/m', 'c')");
        const QDir artwork(library.manager().artworkFolder());
        writeFile(artwork.filePath(QStringLiteral("T1.jpg")), "jpeg");
        writeFile(outside.filePath(QStringLiteral("song.wav")), "RIFF audio");
        // A link in the artwork folder that points to audio outside it. The reset has to remove
        // the link itself and leave its target alone.
        QFile::link(outside.filePath(QStringLiteral("song.wav")), artwork.filePath(QStringLiteral("T2.jpg")));

        // Every key the reset removes is set first; otherwise its absence afterwards would prove
        // nothing.
        for (QStringView key : kResetRemovedKeys) {
            prefs.setValue(key.toString(), QStringLiteral("x"));
        }
        // The one stored value that the reset replaces, because the number it refers to is removed
        // under another key.
        prefs.setValue(kLoudnessTarget.toString(), QStringLiteral("custom"));
        prefs.setValue(kAnalysisWorkerPaused.toString(), true);
        prefs.setValue(kArtistProfile.toString(), QByteArray("{\"name\":\"Kai\"}"));
        // A labels filter, which the reset keeps, next to the library filters, which it clears.
        prefs.setValue(QStringLiteral("quelto.labels.filter.genre"), QStringLiteral("dub"));
        prefs.setValue(kThemeId.toString(), QStringLiteral("daylight"));
    }

    // Returns void because ASSERT_TRUE leaves the function with a plain return. The bytes are
    // flushed when file goes out of scope and closes.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    LibraryResetServices services()
    {
        LibraryResetServices s;
        // A coroutine, since the reset waits for the model to be cleared before it goes on; the
        // other services are plain calls.
        s.clearModel = [this]() -> QCoro::Task<> {
            calls.push_back(QStringLiteral("clearModel"));
            co_return;
        };
        s.stopPlayback = [this] { calls.push_back(QStringLiteral("stop")); };
        s.libraryEmptied = [this] { calls.push_back(QStringLiteral("emptied")); };
        s.resumeAnalysis = [this] { calls.push_back(QStringLiteral("resume")); };
        s.postClearOnscreenFilters = [this] {
            calls.push_back(QStringLiteral("clearOnscreenFilters"));
            // As the Library does while it remembers its filters: the cleared lists, stored.
            prefs.setValue(QStringLiteral("libraryFilter.genre"), QVariantList());
        };
        s.postResetLibrary = [this] { calls.push_back(QStringLiteral("resetLibrary")); };
        return s;
    }

    // Runs the coroutine to its end, with the event loop turning meanwhile, so that a test can
    // check rows, settings and calls directly afterwards.
    bool reset() { return QCoro::waitFor(resetLibrary(library.sharedPool(), prefs, services(), &context)); }

    qint64 rows(const std::string& table) { return queryInt("SELECT COUNT(*) FROM " + table); }
};

TEST(LibraryResetWord, OnlyTheExactWordMatches)
{
    EXPECT_TRUE(resetWordMatches(QStringLiteral("RESET")));
    // The word is neither trimmed nor folded: a blank at either end or one small letter is enough
    // to refuse it.
    for (const char* typed : {"", "reset", "Reset", "RESET ", " RESET", "RESETT", "RESE"}) {
        EXPECT_FALSE(resetWordMatches(QString::fromUtf8(typed))) << typed;
    }
}

TEST_F(LibraryResetTest, EmptiesTheLibraryAndKeepsSchemaAudioAndOtherSettings)
{
    const QString audio = outside.filePath(QStringLiteral("song.wav"));
    const QByteArray audioHash = hashOf(audio);
    // The text of all schema entries, compared after the reset to show that tables were emptied
    // and not dropped and created again.
    const std::string schemaBefore = queryText("SELECT group_concat(sql, ';') FROM sqlite_master");

    ASSERT_TRUE(reset());

    for (const std::string& table : kEmptiedTables) {
        EXPECT_EQ(rows(table), 0) << table;
    }
    EXPECT_EQ(queryText("SELECT group_concat(sql, ';') FROM sqlite_master"), schemaBefore);
    // This table records which migrations were applied. If its rows went too, the next start would
    // take the existing schema for an unmigrated one.
    EXPECT_GT(queryInt("SELECT COUNT(*) FROM grdb_migrations"), 0);

    const QDir artwork(library.manager().artworkFolder());
    EXPECT_TRUE(artwork.exists());
    // QDir::System makes the listing include links whose target is missing, so a broken link left
    // behind would be found as well.
    EXPECT_TRUE(artwork.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
    // The link is gone from the artwork folder, but the file it pointed to still has the same
    // bytes.
    EXPECT_EQ(hashOf(audio), audioHash);

    for (QStringView key : kResetRemovedKeys) {
        EXPECT_FALSE(prefs.contains(key.toString())) << key.toString().toStdString();
    }
    // "custom" has become "-14", since the custom number itself was removed.
    EXPECT_EQ(prefs.value(kLoudnessTarget.toString()).toString(), QStringLiteral("-14"));
    // The pause is set to false and not removed, so the key still exists.
    EXPECT_EQ(prefs.value(kAnalysisWorkerPaused.toString()), QVariant(false));
    EXPECT_EQ(prefs.value(kArtistProfile.toString()).toByteArray(), QByteArray("{\"name\":\"Kai\"}"));
    EXPECT_EQ(prefs.value(QStringLiteral("quelto.labels.filter.genre")).toString(), QStringLiteral("dub"));
    EXPECT_EQ(prefs.value(kThemeId.toString()).toString(), QStringLiteral("daylight"));

    // The settings are on disk, not only in memory.
    Preferences reread(prefsDir.filePath(QStringLiteral("settings.json")));
    EXPECT_FALSE(reread.contains(kLibraryColumnLayout.toString()));

    // The first two calls come before the delete, the other four after it has succeeded.
    // FailingDeleteKeepsRowsSettingsAndArtworkAndPostsNothing sees only the first two.
    const std::vector<QString> expected = {QStringLiteral("clearModel"), QStringLiteral("stop"),
                                           QStringLiteral("emptied"), QStringLiteral("resume"),
                                           QStringLiteral("clearOnscreenFilters"), QStringLiteral("resetLibrary")};
    EXPECT_EQ(calls, expected);
}

TEST_F(LibraryResetTest, LoudnessTargetOtherThanCustomStays)
{
    struct Case {
        QVariant stored;
        QVariant expected;
    };
    // Only the exact text "custom" is replaced: "Custom" stays as it is, and a missing target
    // stays missing instead of getting the default.
    const Case cases[] = {
        {QStringLiteral("-12"), QStringLiteral("-12")},
        {QStringLiteral("Custom"), QStringLiteral("Custom")},
        {QVariant(), QVariant()},
    };
    for (const Case& c : cases) {
        // An invalid QVariant stands for a missing key. It must be removed explicitly, because
        // SetUp or the previous case has stored a value.
        if (c.stored.isValid()) {
            prefs.setValue(kLoudnessTarget.toString(), c.stored);
        } else {
            prefs.remove(kLoudnessTarget.toString());
        }
        prefs.setValue(kLoudnessTargetCustom.toString(), -9.0);
        clearSettingsForReset(prefs);
        EXPECT_EQ(prefs.value(kLoudnessTarget.toString()), c.expected) << c.stored.toString().toStdString();
        // The custom number goes in every case, whether or not the target pointed to it.
        EXPECT_FALSE(prefs.contains(kLoudnessTargetCustom.toString()));
    }
}

TEST_F(LibraryResetTest, FailingDeleteKeepsRowsSettingsAndArtworkAndPostsNothing)
{
    // A trigger on the writer's connection makes the labels delete fail after the earlier
    // tables were already emptied inside the transaction.
    ASSERT_TRUE(pool().write([](SQLite::Database& db) {
        // A TEMP trigger belongs to the connection that created it, so it has to be made through
        // the pool's writer, which also runs the reset. It leaves the stored schema unchanged.
        db.exec("CREATE TEMP TRIGGER hold_labels BEFORE DELETE ON labels "
                "BEGIN SELECT RAISE(ABORT, 'held'); END");
    }));
    LogCapture log;

    EXPECT_FALSE(reset());

    // Rows deleted before the failure are back as well, because the whole delete is one
    // transaction.
    EXPECT_EQ(rows("tracks"), 2);
    EXPECT_EQ(rows("submissions"), 1);
    EXPECT_EQ(rows("track_tags"), 1);
    EXPECT_EQ(rows("playlist_tracks"), 1);
    EXPECT_EQ(rows("labels"), 1);
    EXPECT_EQ(rows("watched_folders"), 1);
    // Artwork and settings are changed only after the rows are gone, so a failed delete leaves
    // both as SetUp made them.
    EXPECT_TRUE(QFile::exists(QDir(library.manager().artworkFolder()).filePath(QStringLiteral("T1.jpg"))));
    EXPECT_EQ(prefs.value(kLoudnessTarget.toString()).toString(), QStringLiteral("custom"));
    EXPECT_EQ(prefs.value(kAnalysisWorkerPaused.toString()), QVariant(true));
    EXPECT_TRUE(prefs.contains(kLibraryColumnLayout.toString()));
    const std::vector<QString> expected = {QStringLiteral("clearModel"), QStringLiteral("stop")};
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(log.messages(QStringLiteral("database"), QStringLiteral("library_reset")).isEmpty());
}

TEST_F(LibraryResetTest, WithoutPoolLogsAndChangesNothing)
{
    LogCapture log;
    EXPECT_FALSE(QCoro::waitFor(resetLibrary(nullptr, prefs, services(), &context)));
    // The missing pool is noticed before the first service call, so not even the model is cleared.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(prefs.value(kLoudnessTarget.toString()).toString(), QStringLiteral("custom"));
    EXPECT_FALSE(log.messages(QStringLiteral("database"), QStringLiteral("library_reset")).isEmpty());
}

// The parent passes its library folder to the child in this variable.
constexpr auto kChildLibraryVariable = "QUELTO_TEST_RESET_CRASH_LIBRARY";
// The child prints this line once it is inside the delete, and the parent waits for it before
// killing the child.
constexpr auto kHeldMarker = "RESET DELETE HELD";

// Inside the reset's delete: says so and waits to be killed.
void holdForever(sqlite3_context* context, int, sqlite3_value**)
{
    std::fputs(kHeldMarker, stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is buffered in blocks, so without the flush the parent would wait for a
    // line that is never sent.
    std::fflush(stdout);
    // pause() returns after a handled signal; the loop then waits again and keeps the transaction
    // open.
    for (;;) {
        ::pause();
    }
    sqlite3_result_null(context);
}

// Run only as the child of the test below: opens the library it is given and resets it with
// a trigger that stops the delete halfway, after the first tables were emptied.
TEST(LibraryResetCrashChild, ResetsUntilKilled)
{
    const QString folder = qEnvironmentVariable(kChildLibraryVariable);
    // In a normal run the variable is not set, and the test is skipped instead of holding forever.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of LibraryResetTest.KilledMidDeleteLeavesTheLibraryWhole";
    }
    storage::DatabaseManager manager(folder);
    ASSERT_TRUE(manager.setup());
    ASSERT_TRUE(manager.pool()->write([](SQLite::Database& db) {
        // SQL functions belong to one connection, like the TEMP trigger, so both are set up in the
        // same write. The function takes no arguments and is not declared deterministic, as its
        // effect lies in being called.
        db.createFunction("hold_here", 0, false, nullptr, &holdForever);
        db.exec("CREATE TEMP TRIGGER hold_labels BEFORE DELETE ON labels BEGIN SELECT hold_here(); END");
    }));
    // The child has settings of its own, so only the library is shared with the parent.
    QTemporaryDir settings;
    Preferences preferences(settings.filePath(QStringLiteral("settings.json")));
    QObject context;
    (void)QCoro::waitFor(resetLibrary(manager.pool(), preferences, {}, &context));
    // Reached only if the reset returns, which means that the trigger did not hold it.
    ADD_FAILURE() << "the parent did not kill this process";
}

TEST_F(LibraryResetTest, KilledMidDeleteLeavesTheLibraryWhole)
{
    const QString audio = outside.filePath(QStringLiteral("song.wav"));
    const QByteArray audioHash = hashOf(audio);
    std::map<std::string, qint64> before;
    // The counts are taken before the child starts, since it works on this same library.
    for (const std::string& table : kEmptiedTables) {
        before[table] = rows(table);
    }

    // The name must match the child test above exactly, as it selects the test to run.
    testing_support::ChildTest child(QStringLiteral("LibraryResetCrashChild.ResetsUntilKilled"),
                                     {{QString::fromLatin1(kChildLibraryVariable), library.manager().libraryFolder()}});
    ASSERT_TRUE(child.start());
    // Killing earlier could hit the child before its delete began, and the test would then prove
    // nothing.
    ASSERT_TRUE(child.waitForOutput(kHeldMarker)) << child.output().toStdString();
    child.kill();

    // A fresh pool on the file the killed process left.
    auto reopened = storage::DatabasePool::open(library.manager().databasePath());
    ASSERT_TRUE(reopened);
    // Gives an empty optional when the read fails. The fallbacks below, such as "failed" and "?",
    // turn that into a failed check.
    const auto text = [&](const std::string& sql) {
        return (*reopened)->read([&](SQLite::Database& db) { return db.execAndGet(sql).getString(); });
    };
    EXPECT_EQ(text("PRAGMA integrity_check").value_or("failed"), "ok");
    EXPECT_EQ((*reopened)->read([](SQLite::Database& db) {
        SQLite::Statement check(db, "PRAGMA foreign_key_check");
        return check.executeStep();
    }).value_or(true), false);
    for (const std::string& table : kEmptiedTables) {
        // The unfinished transaction was never committed, so even the tables the child had already
        // emptied must show their old counts.
        EXPECT_EQ(text("SELECT COUNT(*) FROM " + table).value_or("?"), quelto::testing_support::num(before[table])) << table;
    }
    EXPECT_TRUE(QFile::exists(QDir(library.manager().artworkFolder()).filePath(QStringLiteral("T1.jpg"))));
    EXPECT_EQ(hashOf(audio), audioHash);
}

}  // namespace
}  // namespace quelto::settings
