#pragma once

#include <vector>

#include <QSet>
#include <QStringList>

#include "library/filter_vocabulary.h"
#include "storage/track_record.h"

namespace quelto::library {

// The values the Library's filter menus offer: what occurs among the live tracks, whatever the
// current filters and scope. Texts are de-duplicated exactly and ordered by the code points of
// their canonical forms; mix types follow the known list's order.
struct LibraryFilterOptions {
    QStringList labels;     // trimmed, empty dropped
    QStringList genres;     // trimmed, empty dropped
    QStringList artists;    // every comma-list name of artist and remixers
    std::vector<qint64> years;
    std::vector<BpmBucket> bpmBuckets;
    QStringList fileTypes;  // upper-case extensions, empty dropped
    QStringList mixTypes;   // only known mix types, exact

    friend bool operator==(const LibraryFilterOptions&, const LibraryFilterOptions&) = default;
};

LibraryFilterOptions computeFilterOptions(const std::vector<storage::Track>& liveTracks);

// The distinct values found, before ordering: labels and genres trimmed and not empty, every
// comma-list name of artist and remixers, years, BPM bucket lows, file types and mix types.
struct FilterOptionSets {
    QSet<QString> labels;
    QSet<QString> genres;
    QSet<QString> artists;
    QSet<qint64> years;
    QSet<qint64> bpmLows;
    QSet<QString> fileTypes;
    QSet<QString> mixTypes;
};
// The options of collected values: ordered, mix types limited to the known ones.
LibraryFilterOptions orderedFilterOptions(const FilterOptionSets& sets);

}  // namespace quelto::library
