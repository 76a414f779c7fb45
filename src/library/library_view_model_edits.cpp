// Edits of one track at a time: the inspector's metadata form, rating, own-work flag, notes and
// store links, and Retry Analysis. Each writes one row in one transaction and then patches the
// track's published entry in place; the list is never reloaded for them.
#include <algorithm>
#include <array>

#include <SQLiteCpp/Database.h>

#include "platform/logger.h"
#include "library/library_edit_texts.h"
#include "library/library_queries.h"
#include "library/library_view_model.h"
#include "platform/values.h"

namespace quelto::library {

using storage::DbValue;
using storage::Track;

namespace {

// One field of the inspector's form: its column, its stored value and how to carry it over.
struct FormField {
    const char* column;
    DbValue (*value)(const Track&);
    bool (*same)(const Track&, const Track&);
    void (*take)(Track& to, const Track& from);
};

template <auto Member>
constexpr FormField formField(const char* column)
{
    return {column, [](const Track& t) { return storage::toDbValue(t.*Member); },
            [](const Track& a, const Track& b) { return a.*Member == b.*Member; },
            [](Track& to, const Track& from) { to.*Member = from.*Member; }};
}

// The fields Save may write. Artwork and the own-work flag are not among them: the form shows
// them but they change only through their own operations.
const std::array<FormField, 19> kFormFields = {
    formField<&Track::title>("title"),
    formField<&Track::artist>("artist"),
    formField<&Track::album>("album"),
    formField<&Track::label>("label"),
    formField<&Track::genre>("genre"),
    formField<&Track::year>("year"),
    formField<&Track::bpm>("bpm"),
    formField<&Track::musicalKey>("musical_key"),
    formField<&Track::trackNumber>("track_number"),
    formField<&Track::notes>("notes"),
    formField<&Track::mixType>("mix_type"),
    formField<&Track::remixers>("remixers"),
    formField<&Track::soundcloudURL>("soundcloud_url"),
    formField<&Track::spotifyURL>("spotify_url"),
    formField<&Track::bandcampURL>("bandcamp_url"),
    formField<&Track::beatportURL>("beatport_url"),
    formField<&Track::youtubeURL>("youtube_url"),
    formField<&Track::appleMusicURL>("apple_music_url"),
    formField<&Track::otherURL>("other_url"),
};

// Notes and the seven store links, in the order the notes-and-links write binds them.
constexpr std::array<std::optional<QString> Track::*, 8> kNotesAndLinks = {
    &Track::notes,       &Track::soundcloudURL, &Track::spotifyURL,    &Track::bandcampURL,
    &Track::beatportURL, &Track::youtubeURL,    &Track::appleMusicURL, &Track::otherURL,
};

// Their columns, in the same order.
constexpr std::array<const char*, 8> kNotesAndLinksColumns = {
    "notes",       "soundcloud_url", "spotify_url",     "bandcamp_url",
    "beatport_url", "youtube_url",   "apple_music_url", "other_url",
};

constexpr const char* kNotesAndLinksSql =
    "UPDATE tracks\nSET notes=?, soundcloud_url=?, spotify_url=?, bandcamp_url=?,\n"
    "    beatport_url=?, youtube_url=?, apple_music_url=?, other_url=?,\n    updated_at=?\nWHERE id=?";
constexpr const char* kStarRatingSql = "UPDATE tracks SET star_rating = ?, updated_at = ? WHERE id = ?";
constexpr const char* kStarRatingsPrefix = "UPDATE tracks SET star_rating = ?, updated_at = ? WHERE id IN (";
constexpr const char* kOwnWorkSql = "UPDATE tracks SET is_own_work = ?, updated_at = ? WHERE id = ?";

std::optional<QString> normalised(const std::optional<QString>& text)
{
    return text ? trimmedOrAbsent(*text) : std::nullopt;
}

void normaliseLinks(Track& track)
{
    for (auto member : kNotesAndLinks) {
        if (member != &Track::notes) {
            track.*member = normalised(track.*member);
        }
    }
}

// The changes of one Save: the columns to write and the entry to publish afterwards.
struct FormChanges {
    QStringList assignments;
    std::vector<DbValue> values;
    Track published;
    std::vector<const FormField*> written;  // the fields the UPDATE sets
};

FormChanges formChanges(const Track& baseline, const Track& edited, bool ownWork)
{
    FormChanges changes{{}, {}, baseline, {}};
    for (const FormField& field : kFormFields) {
        if (!field.same(baseline, edited)) {
            changes.assignments << QLatin1String(field.column) + QStringLiteral("=?");
            changes.values.push_back(field.value(edited));
            field.take(changes.published, edited);
            changes.written.push_back(&field);
        }
    }
    if (ownWork != baseline.isOwnWork) {
        changes.assignments << QStringLiteral("is_own_work=?");
        changes.values.emplace_back(qint64{ownWork ? 1 : 0});
        changes.published.isOwnWork = ownWork;
    }
    return changes;
}

}  // namespace

QCoro::Task<> LibraryViewModel::updateTrackMetadata(Track edited, std::optional<Track> formBase)
{
    OperationScope scope(*this);
    normaliseLinks(edited);
    const QString trackId = edited.id.value;
    std::optional<Track> baseline;
    if (formBase && formBase->id == edited.id) {
        normaliseLinks(*formBase);
        baseline = std::move(formBase);
    } else if (const Track* entry = m_tracks->find(trackId)) {
        baseline = *entry;
    }
    const auto judge = m_editHooks.isOwnWorkArtist;
    const QString now = isoNow();
    // Only what differs from the track as the form showed it is written, so a Save never
    // overwrites what changed elsewhere meanwhile (an analysis, another edit). A track that is
    // not listed is compared with its stored row.
    using Written = std::pair<Track, std::vector<const FormField*>>;
    auto write = writeDb([trackId, edited, baseline, judge, now](SQLite::Database& db) -> Result<std::optional<Written>> {
        Track before;
        if (baseline) {
            before = *baseline;
        } else {
            auto stored = fetchTrack(db, trackId);
            if (!stored) {
                return fail(stored.error());
            }
            if (!*stored) {
                return std::optional<Written>();
            }
            before = **stored;
        }
        // The flag follows the artist profile when the artist changes, unless the user set it
        // against what the profile says of the old artist.
        bool ownWork = before.isOwnWork;
        if (judge && edited.artist != before.artist && before.isOwnWork == judge(before.artist)) {
            ownWork = judge(edited.artist);
        }
        FormChanges changes = formChanges(before, edited, ownWork);
        if (changes.assignments.isEmpty()) {
            return std::optional<Written>();
        }
        changes.assignments << QStringLiteral("updated_at=?");
        changes.values.emplace_back(now);
        changes.values.emplace_back(trackId);
        const QByteArray sql =
            QStringLiteral("UPDATE tracks SET %1 WHERE id=?").arg(changes.assignments.join(QStringLiteral(", "))).toUtf8();
        execute(db, sql.constData(), changes.values);
        changes.published.updatedAt = now;
        return std::optional<Written>(Written{std::move(changes.published), std::move(changes.written)});
    });
    const Result<std::optional<Written>> written = co_await write;
    if (!written) {
        Logger::database().logError(texts::kStageTrackUpdate, written.error());
        co_return;
    }
    if (*written && m_tracks->contains(trackId)) {
        // Patch the current entry: fields that this Save did not write keep their latest values.
        Track current = *m_tracks->find(trackId);
        const Track& stored = (*written)->first;
        for (const FormField* field : (*written)->second) {
            field->take(current, stored);
        }
        current.isOwnWork = stored.isOwnWork;
        current.updatedAt = stored.updatedAt;
        m_tracks->replace(current);
    }
}

QCoro::Task<> LibraryViewModel::setStarRating(QString trackId, qint64 rating)
{
    OperationScope scope(*this);
    const qint64 clamped = std::clamp<qint64>(rating, 0, 5);
    const std::vector<DbValue> values{clamped};
    const std::function<void(Track&)> apply = [clamped](Track& track) { track.starRating = clamped; };
    co_await patchTrack(texts::kStageStarRating, trackId, kStarRatingSql, values, apply);
}

QCoro::Task<> LibraryViewModel::setStarRatings(QStringList trackIds, qint64 rating)
{
    OperationScope scope(*this);
    if (trackIds.isEmpty()) {
        co_return;
    }
    const qint64 clamped = std::clamp<qint64>(rating, 0, 5);
    const QString now = isoNow();
    auto write = writeDb([trackIds, clamped, now](SQLite::Database& db) {
        executeForIdChunks(db, kStarRatingsPrefix, {clamped, now}, trackIds);
    });
    const Result<void> written = co_await write;
    if (!written) {
        Logger::database().logError(texts::kStageStarRating, written.error());
        co_return;
    }
    patchListedTracks(trackIds, now, [clamped](Track& track) { track.starRating = clamped; });
}

QCoro::Task<> LibraryViewModel::setOwnWork(QString trackId, bool ownWork)
{
    OperationScope scope(*this);
    const std::vector<DbValue> values{qint64{ownWork ? 1 : 0}};
    const std::function<void(Track&)> apply = [ownWork](Track& track) { track.isOwnWork = ownWork; };
    co_await patchTrack(texts::kStageOwnWorkToggle, trackId, kOwnWorkSql, values, apply);
}

QCoro::Task<> LibraryViewModel::updateNotesAndLinks(Track edited)
{
    OperationScope scope(*this);
    const Track* entry = m_tracks->find(edited.id.value);
    if (!entry) {
        co_return;
    }
    // Only the columns that differ from the listed track are set, so this write never touches a
    // field that another write changed meanwhile.
    QStringList assignments;
    std::vector<DbValue> values;
    std::vector<std::pair<std::optional<QString> Track::*, std::optional<QString>>> written;
    for (size_t i = 0; i < kNotesAndLinks.size(); ++i) {
        const auto member = kNotesAndLinks[i];
        const std::optional<QString> next = normalised(edited.*member);
        if (next != normalised(entry->*member)) {
            assignments << QLatin1String(kNotesAndLinksColumns[i]) + QStringLiteral("=?");
            values.push_back(storage::toDbValue(next));
            written.emplace_back(member, next);
        }
    }
    if (written.empty()) {
        co_return;
    }
    const std::function<void(Track&)> apply = [written](Track& track) {
        for (const auto& [member, value] : written) {
            track.*member = value;
        }
    };
    const QString trackId = edited.id.value;
    if (written.size() == kNotesAndLinks.size()) {
        co_await patchTrack(texts::kStageNotesLinksUpdate, trackId, kNotesAndLinksSql, values, apply);
        co_return;
    }
    const QByteArray sql = QStringLiteral("UPDATE tracks SET %1, updated_at=? WHERE id=?")
                               .arg(assignments.join(QStringLiteral(", ")))
                               .toUtf8();
    co_await patchTrack(texts::kStageNotesLinksUpdate, trackId, sql.constData(), values, apply);
}

QCoro::Task<> LibraryViewModel::retryAnalysis(QString trackId)
{
    OperationScope scope(*this);
    const QString now = isoNow();
    auto write = writeDb([trackId, now](SQLite::Database& db) { return resetTrackForReanalysis(db, trackId, now); });
    const Result<void> written = co_await write;
    Q_UNUSED(written);  // the row comes back with its next analysis result or the next reload
    m_tracks->remove(trackId);
    co_await refreshAnalysisInFlight();
}

QCoro::Task<> LibraryViewModel::patchTrack(QString stage, QString trackId, const char* sql,
                                           std::vector<DbValue> leading, std::function<void(Track&)> patch)
{
    OperationScope scope(*this);
    const QString now = isoNow();
    std::vector<DbValue> values = std::move(leading);
    values.emplace_back(now);
    values.emplace_back(trackId);
    auto write = writeDb([sql, values](SQLite::Database& db) { execute(db, sql, values); });
    const Result<void> written = co_await write;
    if (!written) {
        Logger::database().logError(stage, written.error());
        co_return;
    }
    // Looked up again: the list may have been reloaded while the write ran.
    patchListedTrack(trackId, now, patch);
}

void LibraryViewModel::patchListedTrack(const QString& trackId, const QString& updatedAt,
                                        const std::function<void(Track&)>& patch)
{
    if (const Track* entry = m_tracks->find(trackId)) {
        Track patched = *entry;
        patch(patched);
        patched.updatedAt = updatedAt;
        m_tracks->replace(patched);
    }
}

void LibraryViewModel::patchListedTracks(const QStringList& trackIds, const QString& updatedAt,
                                         const std::function<void(Track&)>& patch)
{
    // One change per list: its listeners follow the whole batch in one pass.
    for (TrackList* list : {m_tracks, m_trashedTracks}) {
        list->patchMany(trackIds, [&](Track& track) {
            patch(track);
            track.updatedAt = updatedAt;
        });
    }
}

}  // namespace quelto::library
