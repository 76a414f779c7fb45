#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

#include "library/library_filter_state.h"
#include "library/track_sort.h"
#include "platform/mount_table.h"
#include "storage/track_record.h"

// The test a track passes to be listed in the Library: search, the facet filters and the scan
// and playlist sets, all combined with AND. The per-track values the filters compare are worked
// out once per track change (TrackFilterKeys), never per keystroke.
namespace quelto::library {

// The pairs of neighbouring characters a text holds, each hashed to one of 256 bits. A text
// holds a query only if it holds each of the query's pairs: one test of the bits rules out
// nearly every text that does not hold the query, without reading the text.
struct TextPairs {
    std::array<quint64, 4> bits{};

    static TextPairs of(QStringView text);
    // Whether every pair of `other` may be here as well.
    bool mayHold(const TextPairs& other) const
    {
        return ((bits[0] & other.bits[0]) == other.bits[0]) &
               ((bits[1] & other.bits[1]) == other.bits[1]) &
               ((bits[2] & other.bits[2]) == other.bits[2]) &
               ((bits[3] & other.bits[3]) == other.bits[3]);
    }

    friend bool operator==(const TextPairs&, const TextPairs&) = default;
};

struct TrackFilterKeys {
    // Title, artist, remixers, album and label, each folded (foldCase), absent ones skipped, joined
    // by U+0000.
    QString searchText;
    TextPairs searchPairs;              // of searchText
    std::optional<QString> labelLower;  // foldCase, untrimmed
    QString genreTrimmed;               // empty when absent
    QStringList artistNames;            // comma-list names of artist, then remixers
    std::optional<QString> keyRoot;
    std::optional<QString> camelot;
    std::optional<qint64> bpmLow;
    QString fileType;

    // `pool`, when given, shares equal texts between the keys of many tracks (labels, genres,
    // names, keys and file types repeat across a library) and works each repeated value out once.
    static TrackFilterKeys of(const storage::Track& track, class TrackKeyPool* pool = nullptr);

    friend bool operator==(const TrackFilterKeys&, const TrackFilterKeys&) = default;
};

// Texts shared by the keys of one list's tracks, and the keys already worked out from each
// distinct label, genre, musical key and file type. Used by one thread at a time.
class TrackKeyPool {
public:
    void clear();
    // Takes in what `other` holds that this pool lacks, so that keys made with either pool
    // are made alike with this one (pools of a list's chunks made on several threads).
    void merge(const TrackKeyPool& other);
    // How many distinct texts the pool shares.
    qsizetype textCount() const { return m_texts.size(); }

private:
    friend struct TrackFilterKeys;
    struct MusicalKeys {
        std::optional<QString> root;
        std::optional<QString> camelot;
    };
    struct FileType {
        QString suffix;  // as in the path
        QString type;    // upper-cased
    };

    void intern(QString& text);
    void intern(std::optional<QString>& text);

    QSet<QString> m_texts;
    QHash<QString, QString> m_labelLower;
    QHash<QString, QString> m_genreTrimmed;
    QHash<QString, MusicalKeys> m_musicalKeys;
    std::vector<FileType> m_fileTypes;  // a handful per library
};

// A search query, folded and prepared once to test many tracks.
class SearchQuery {
public:
    SearchQuery() = default;
    // `query` as typed: it is folded (foldCase) here.
    explicit SearchQuery(const QString& query);

    bool isEmpty() const { return m_folded.isEmpty(); }
    // False when the keys' pairs alone show that the track cannot match; reads no text.
    bool mayMatch(const TrackFilterKeys& keys) const
    {
        return m_hasSeparator || keys.searchPairs.mayHold(m_pairs);
    }
    // Whether one of the track's searched fields contains the query.
    bool matches(const storage::Track& track, const TrackFilterKeys& keys) const;

private:
    QString m_folded;
    TextPairs m_pairs;
    bool m_hasSeparator = false;
};

// The same without precomputed keys; the query is folded here.
bool trackMatchesSearch(const storage::Track& track, const QString& query);

// What the filters read besides the state and the track.
struct TrackFilterContext {
    QHash<QString, QSet<QString>> trackTagMap;  // track id -> tag ids
    QHash<QString, QStringList> playlistTrackMap;
    QSet<QString> submittedTrackIds;  // tracks with a live submission
    MountTable mounts;
};

// The filters of one state, prepared once and applied to many tracks.
class TrackFilter {
public:
    TrackFilter(const LibraryFilterState& state, const TrackFilterContext& context);

    bool matches(const storage::Track& track, const TrackFilterKeys& keys) const;
    // False when the track cannot pass, as seen at a glance from its keys; matches() decides.
    bool mayMatch(const TrackFilterKeys& keys) const
    {
        return m_query.isEmpty() || m_query.mayMatch(keys);
    }
    // True when no track can pass (an empty scan set, a playlist without an entry).
    bool rejectsAll() const { return m_rejectsAll; }
    // True when every track passes.
    bool acceptsAll() const { return m_acceptsAll; }

private:
    const LibraryFilterState& m_state;
    const TrackFilterContext& m_context;
    SearchQuery m_query;
    QSet<QString> m_labelsLower;
    std::optional<QSet<QString>> m_playlistMembers;
    bool m_rejectsAll = false;
    bool m_acceptsAll = false;
};

// The whole pipeline on plain lists, for callers without a browser engine and for checking it:
// the scope's tracks that pass every filter, in the order of `order` (or playlist position
// order, when the state asks for it and the playlist has an entry).
std::vector<storage::Track> displayedTracks(const std::vector<storage::Track>& tracks,
                                            const std::vector<storage::Track>& trashedTracks,
                                            const LibraryFilterState& state,
                                            const TrackFilterContext& context,
                                            const TrackSortOrder& order,
                                            const TextCollation& collation);

}  // namespace quelto::library
