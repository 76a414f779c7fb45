#pragma once

#include <QString>

namespace quelto::storage {
class DatabasePool;
}

// The library-wide repair runs that work inside one write: each reads the live tracks it needs
// inside its write transaction and changes nothing when any statement fails. Blocking: call
// off the GUI thread.
namespace quelto::settings {

struct MaintenanceOutcome {
    QString status;           // the block's status text
    bool postsReset = false;  // the library changed: views reload
};

// Sets every live track's mix type from its title (the first matching pattern, or none), all
// rows stamped `now`.
MaintenanceOutcome applyMixTypesFromTitles(storage::DatabasePool& pool, const QString& now);
// Adds each live track's genre to the label it names.
MaintenanceOutcome syncLabelGenresFromTracks(storage::DatabasePool& pool);
// Widens each named label's tempo range to take in its tracks' BPM.
MaintenanceOutcome syncLabelTempoRangesFromTracks(storage::DatabasePool& pool);

}  // namespace quelto::settings
