#pragma once

#include <array>
#include <limits>
#include <map>
#include <optional>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "stats/stats_snapshot.h"

namespace quelto::stats {

// What one track adds to the statistics, under the same rules as the functions of
// library_stats.h. The model keeps one for every track of the library while its figures follow
// the library, so it is kept small: a null text and a NaN number stand for none.
struct TrackFacts {
    QString id;
    QStringList artists;
    // Trimmed and not empty, or null.
    QString label;
    QString genre;
    QString key;
    QString mixType;
    QString fileType;
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

    qint64 year = 0;    // when hasYear
    qint64 bpmLow = 0;  // when hasBpmLow
    double lufsLow = kNone;
    double seconds = 0;
    qint64 bytes = 0;
    // lufsIntegrated, crestFactor, bpm, devLow, devMid, devHigh: finite values, or NaN.
    std::array<double, 6> averaged{kNone, kNone, kNone, kNone, kNone, kNone};
    // The six filters that look at the track alone, in the order of allActionFilters().
    std::array<bool, 6> needs{};
    bool hasYear : 1 = false;
    bool hasBpmLow : 1 = false;
    bool completed : 1 = false;
    bool ownWork : 1 = false;
};

TrackFacts trackFacts(const storage::Track& track);

// Running totals of the statistics: tracks are added and taken away one at a time, and a
// snapshot is made from the totals without walking the tracks again. Taking a track away needs
// the facts it was added with.
class StatsAccumulator {
public:
    void add(const TrackFacts& facts) { apply(facts, +1); }
    void remove(const TrackFacts& facts) { apply(facts, -1); }
    void clear() { *this = StatsAccumulator(); }

    StatsSnapshot snapshot(const std::vector<labels::Label>& labels,
                           const std::vector<storage::Submission>& submissions) const;
    // The same with the submissions' figures worked out already: `submitted` from
    // library::liveSubmissionTrackIds, `summary` from submissionsByStatus.
    StatsSnapshot snapshot(const QSet<QString>& submitted, const SubmissionSummary& summary) const;

private:
    void apply(const TrackFacts& facts, int sign);

    qint64 m_tracks = 0;
    qint64 m_completed = 0;
    long double m_seconds = 0;
    qint64 m_bytes = 0;
    QHash<QString, qint64> m_artists, m_labels, m_genres, m_keys, m_mixTypes, m_fileTypes;
    std::map<double, qint64> m_lufs;
    std::map<qint64, qint64> m_bpm;
    std::map<qint64, qint64> m_years;
    std::array<long double, 6> m_sums{};
    std::array<qint64, 6> m_counts{};
    std::array<qint64, 6> m_needs{};
    QSet<QString> m_ownWork;
};

}  // namespace quelto::stats
