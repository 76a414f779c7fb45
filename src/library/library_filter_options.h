#pragma once

#include <optional>
#include <vector>

#include <QHash>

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

struct TrackFilterKeys;

// The filter menus' values as counts of the live tracks that carry each. A changed track takes
// its old values out and puts its new ones in; the ordered lists are made again only for the
// menus whose set of values changed, so a republished row costs no pass over the library.
class FilterOptionCounts {
public:
    // What one track adds to the menus. Most of it comes from the track's filter keys, whose
    // texts are shared with them.
    struct Values {
        QString label;  // trimmed; empty: none
        QString genre;  // trimmed; empty: none
        QStringList artists;
        std::optional<qint64> year;
        std::optional<qint64> bpmLow;
        QString fileType;
        std::optional<QString> mixType;

        friend bool operator==(const Values&, const Values&) = default;
    };
    static Values valuesOf(const storage::Track& track, const TrackFilterKeys& keys);

    void clear();
    void add(const Values& values);
    void remove(const Values& values);
    // Brings `options` up to the counts; true when any list changed.
    bool update(LibraryFilterOptions& options);

    // The same menu by menu, for a whole list counted on several threads: calls for different
    // menus may run at the same time (each touches only its menu's counts and list).
    static constexpr int kMenuCount = 7;
    // Adds what each of `values` gives menu `menu` (0 to kMenuCount - 1).
    void addToMenu(int menu, const std::vector<Values>& values);
    // update() for menu `menu` alone.
    bool updateMenu(int menu, LibraryFilterOptions& options);

private:
    template <class Key>
    struct Counter {
        QHash<Key, int> counts;
        bool changed = true;  // a value came or went since the last update
        void add(const Key& key)
        {
            if (++counts[key] == 1) {
                changed = true;
            }
        }
        void remove(const Key& key)
        {
            auto found = counts.find(key);
            if (found != counts.end() && --*found <= 0) {
                counts.erase(found);
                changed = true;
            }
        }
        // The same values with the same counts.
        friend bool operator==(const Counter& a, const Counter& b) { return a.counts == b.counts; }
    };

    // Calls `step(counter, value)` for each value of `values` that a menu lists.
    template <class Step>
    void eachCounted(const Values& values, Step step);

    Counter<QString> m_labels;
    Counter<QString> m_genres;
    Counter<QString> m_artists;
    Counter<qint64> m_years;
    Counter<qint64> m_bpmLows;
    Counter<QString> m_fileTypes;
    Counter<QString> m_mixTypes;

public:
    friend bool operator==(const FilterOptionCounts&, const FilterOptionCounts&) = default;
};

}  // namespace quelto::library
