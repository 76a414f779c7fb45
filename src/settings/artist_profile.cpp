/*
 * Converts the artist profile to and from JSON bytes in the preferences, and uses its names to
 * mark library tracks as own work. The store decodes the saved profile once at construction; after
 * that setProfile changes only the copy in memory, and save writes it back. For the library, the
 * profile's names are folded into a set, each track's artist text is split into single names, and
 * these are folded the same way and looked up in the set. The database work runs inside one write
 * of the pool, independent of the store's own copy.
 */
#include "settings/artist_profile.h"

#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <SQLiteCpp/SQLiteCpp.h>

#include "platform/logger.h"
#include "platform/preferences.h"
#include "platform/values.h"
#include "settings/keys.h"
#include "storage/database_pool.h"
#include "storage/sql_helpers.h"

namespace quelto::settings {

namespace {

// These member names are the stored format, shared by decoding and encoding. Renaming one of the
// first three makes profiles already saved fail to decode; renaming a number's key makes that
// number read as absent.
const QString kNames = QStringLiteral("artistNames");
const QString kGenre = QStringLiteral("primaryGenre");
const QString kStyles = QStringLiteral("styleTags");
const QString kBpmMin = QStringLiteral("typicalBpmMin");
const QString kBpmMax = QStringLiteral("typicalBpmMax");
const QString kLufs = QStringLiteral("masterLufsTarget");

// A single element that is not a string refuses the whole list. A missing member arrives as an
// undefined value, which is not an array, so it is refused too, while an empty array gives an
// empty list.
std::optional<QStringList> stringList(const QJsonValue& value)
{
    if (!value.isArray()) {
        return std::nullopt;
    }
    QStringList list;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString()) {
            return std::nullopt;
        }
        list.append(element.toString());
    }
    return list;
}

// Missing and null give absent (true); a value of another type fails (false).
bool optionalNumber(const QJsonObject& object, const QString& key, std::optional<double>& out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isDouble()) {
        return false;
    }
    out = value.toDouble();
    return true;
}

// JSON has no form for NaN or infinity, so such a value fails the encoding. An absent number
// succeeds without adding a key, which optionalNumber reads back as absent.
bool putOptionalNumber(QJsonObject& object, const QString& key, const std::optional<double>& value)
{
    if (!value) {
        return true;
    }
    if (!std::isfinite(*value)) {
        return false;
    }
    object.insert(key, *value);
    return true;
}

}  // namespace

std::optional<ArtistProfile> decodeArtistProfile(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const auto names = stringList(object.value(kNames));
    const QJsonValue genre = object.value(kGenre);
    const auto styles = stringList(object.value(kStyles));
    if (!names || !genre.isString() || !styles) {
        return std::nullopt;
    }
    // The fields fill a local profile, so a number of the wrong type further down discards it
    // whole and the caller never sees half of it.
    ArtistProfile profile;
    profile.artistNames = *names;
    profile.primaryGenre = genre.toString();
    profile.styleTags = *styles;
    if (!optionalNumber(object, kBpmMin, profile.typicalBpmMin)
        || !optionalNumber(object, kBpmMax, profile.typicalBpmMax)
        || !optionalNumber(object, kLufs, profile.masterLufsTarget)) {
        return std::nullopt;
    }
    return profile;
}

std::optional<QByteArray> encodeArtistProfile(const ArtistProfile& profile)
{
    QJsonObject object;
    object.insert(kNames, QJsonArray::fromStringList(profile.artistNames));
    object.insert(kGenre, profile.primaryGenre);
    object.insert(kStyles, QJsonArray::fromStringList(profile.styleTags));
    if (!putOptionalNumber(object, kBpmMin, profile.typicalBpmMin)
        || !putOptionalNumber(object, kBpmMax, profile.typicalBpmMax)
        || !putOptionalNumber(object, kLufs, profile.masterLufsTarget)) {
        return std::nullopt;
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ArtistProfile> storedArtistProfile(const Preferences& preferences)
{
    const auto bytes = preferences.bytesValue(kArtistProfile.toString());
    return bytes ? decodeArtistProfile(*bytes) : std::nullopt;
}

QStringList splitArtistNames(const std::optional<QString>& artist)
{
    if (!artist || artist->isEmpty()) {
        return {};
    }
    // The spaces around the words keep names that merely contain those letters in one piece, and
    // "A&B" without spaces stays one name as well.
    static const QString separators[] = {
        QStringLiteral(","), QStringLiteral(" & "), QStringLiteral(" vs. "), QStringLiteral(" vs "),
        QStringLiteral(" feat. "), QStringLiteral(" feat "), QStringLiteral(" ft. "), QStringLiteral(" ft "),
    };
    QStringList pieces{*artist};
    for (const QString& separator : separators) {
        // Each pass cuts the pieces left by the passes before it. "A & B feat. C, D" becomes "A &
        // B feat. C" and " D" at the comma, then "A", "B feat. C" and " D", and finally "A", "B",
        // "C" and " D"; the loop below trims the last one.
        QStringList cut;
        for (const QString& piece : std::as_const(pieces)) {
            cut.append(piece.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive));
        }
        pieces = std::move(cut);
    }
    QStringList names;
    for (const QString& piece : std::as_const(pieces)) {
        const QString name = piece.trimmed();
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    return names;
}

QSet<QString> foldedProfileNames(const ArtistProfile& profile)
{
    QSet<QString> names;
    for (const QString& name : profile.artistNames) {
        names.insert(foldCase(name));
    }
    return names;
}

bool artistMatchesProfile(const std::optional<QString>& artist, const QSet<QString>& foldedNames)
{
    // With no names nothing can match, so the artist text need not be split.
    if (foldedNames.isEmpty()) {
        return false;
    }
    for (const QString& name : splitArtistNames(artist)) {
        if (foldedNames.contains(foldCase(name))) {
            return true;
        }
    }
    return false;
}

int flagMatchingTracks(SQLite::Database& db, const QSet<QString>& foldedNames, const QString& timestamp)
{
    // Tracks already marked are left out, so the result counts newly marked ones and a second run
    // with the same names finds none of them again. Nothing here clears the mark: taking a name
    // out of the profile leaves its tracks marked.
    SQLite::Statement select(db, "SELECT id, artist FROM tracks WHERE deleted_at IS NULL AND is_own_work = 0");
    // The ids are collected before the first update because the updates change is_own_work, which
    // the select filters on; SQLite does not define what a running select sees of such changes.
    QStringList matching;
    while (select.executeStep()) {
        if (artistMatchesProfile(storage::optionalText(select.getColumn(1)), foldedNames)) {
            matching.append(storage::text(select.getColumn(0)));
        }
    }
    SQLite::Statement update(db, "UPDATE tracks SET is_own_work = 1, updated_at = ? WHERE id = ?");
    const std::string stamp = timestamp.toStdString();
    for (const QString& id : std::as_const(matching)) {
        update.bind(1, stamp);
        update.bind(2, id.toStdString());
        update.exec();
        // SQLite refuses new bindings on a statement that was stepped and not reset, so the next
        // round depends on this call.
        update.reset();
    }
    return static_cast<int>(matching.size());
}

// Holds a reference to the preferences, which must therefore outlive the store. A missing or
// undecodable value starts the store with the empty profile and leaves the stored bytes alone
// until save is called.
ArtistProfileStore::ArtistProfileStore(Preferences& preferences, QObject* parent)
    : QObject(parent),
      m_preferences(preferences),
      m_profile(storedArtistProfile(preferences).value_or(ArtistProfile::empty()))
{
}

void ArtistProfileStore::setProfile(ArtistProfile profile)
{
    // Assigned before the signal, so that slots reading profile() see the new value.
    m_profile = std::move(profile);
    Q_EMIT profileChanged();
}

void ArtistProfileStore::save()
{
    if (const auto bytes = encodeArtistProfile(m_profile)) {
        m_preferences.setValue(kArtistProfile.toString(), *bytes);
    }
}

int ArtistProfileStore::applyToLibrary(ArtistProfile profile, storage::DatabasePool& pool)
{
    return tryApplyToLibrary(std::move(profile), pool).value_or(0);
}

std::optional<int> ArtistProfileStore::tryApplyToLibrary(ArtistProfile profile, storage::DatabasePool& pool)
{
    // Without names the call returns before it asks for the pool's writer.
    const QSet<QString> names = foldedProfileNames(profile);
    if (names.isEmpty()) {
        return 0;
    }
    // Taken once, outside the write, so that all the marked rows carry the same time.
    const QString timestamp = isoNow();
    const Result<int> count =
        pool.write([&names, &timestamp](SQLite::Database& db) { return flagMatchingTracks(db, names, timestamp); });
    if (!count) {
        Logger::imports().error(
            QStringLiteral("ArtistProfile: apply to library failed: %1").arg(count.error().description()));
        return std::nullopt;
    }
    Logger::imports().info(QStringLiteral("ArtistProfile: apply to library flagged %1 tracks as own work").arg(*count));
    return *count;
}

}  // namespace quelto::settings
