#pragma once

#include <optional>

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace SQLite {
class Database;
}

namespace quelto {
class Preferences;
}

namespace quelto::storage {
class DatabasePool;
}

namespace quelto::settings {

// The producer who uses the app: release names and aliases, plus profile fields that only the
// Artist pane reads. Stored as UTF-8 JSON bytes under "quelto.artistProfile".
struct ArtistProfile {
    QStringList artistNames;
    QString primaryGenre;
    QStringList styleTags;
    std::optional<double> typicalBpmMin;
    std::optional<double> typicalBpmMax;
    std::optional<double> masterLufsTarget;

    bool operator==(const ArtistProfile&) const = default;

    // No names, empty genre, no tags, no numbers.
    static ArtistProfile empty() { return {}; }
};

// Strict decoding: a JSON object with the three required members of the right types; the
// numbers may be missing or null. Anything else gives nothing, never a partial profile.
std::optional<ArtistProfile> decodeArtistProfile(const QByteArray& json);
// Compact JSON without the absent numbers; nothing when a number is not finite.
std::optional<QByteArray> encodeArtistProfile(const ArtistProfile& profile);
// What is stored now: nothing when the key is absent, holds another kind of value, or does not
// decode. Own-work detection on import reads it afresh on every call.
std::optional<ArtistProfile> storedArtistProfile(const Preferences& preferences);

// The single artist names in an artist text, in order, duplicates kept. Cuts at ",", " & ",
// " vs. ", " vs ", " feat. ", " feat ", " ft. ", " ft " (in that order, case-sensitive), trims
// each piece and drops empty ones.
QStringList splitArtistNames(const std::optional<QString>& artist);

// The profile's names folded (foldCase; not trimmed or split), duplicates collapsed: "Οδος"
// and "ΟΔΟΣ" are one name.
QSet<QString> foldedProfileNames(const ArtistProfile& profile);
// True when one of the artist text's single names, folded, is among `foldedNames`.
bool artistMatchesProfile(const std::optional<QString>& artist, const QSet<QString>& foldedNames);

// Marks every live track not yet marked whose artist matches as own work, all with one
// `timestamp` as updated_at, and returns how many. Runs in the caller's write transaction;
// throws SQLite::Exception.
int flagMatchingTracks(SQLite::Database& db, const QSet<QString>& foldedNames, const QString& timestamp);

// The one artist profile of the process, loaded once at construction. Assigning does not save.
// Lives on the GUI thread; the composition root owns it.
class ArtistProfileStore : public QObject {
    Q_OBJECT
public:
    explicit ArtistProfileStore(Preferences& preferences, QObject* parent = nullptr);

    const ArtistProfile& profile() const { return m_profile; }
    // Emits profileChanged on every assignment, equal or not.
    void setProfile(ArtistProfile profile);

    // Stores the current profile; when it cannot be encoded the stored value stays as it was.
    void save();

    // Marks the matching tracks as own work in one write transaction of the pool and returns how
    // many it marked. Never fails: a database error rolls everything back, is logged and gives 0.
    // Blocks on the pool's writer: pass a copy of profile() taken on the GUI thread and run the
    // call off it (the pool's writeAsync, say).
    static int applyToLibrary(ArtistProfile profile, storage::DatabasePool& pool);
    // The same, with a failed write (logged, rolled back) given as nothing rather than 0, so
    // that the pane never reports a failure as "no match".
    static std::optional<int> tryApplyToLibrary(ArtistProfile profile, storage::DatabasePool& pool);

Q_SIGNALS:
    void profileChanged();

private:
    Preferences& m_preferences;
    ArtistProfile m_profile;
};

}  // namespace quelto::settings
