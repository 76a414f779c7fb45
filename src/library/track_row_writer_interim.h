#pragma once

#include "platform/result.h"

namespace SQLite {
class Database;
}

namespace quelto::storage {
struct Track;
}

namespace quelto::library {

// Saves a whole track into its existing row, writing only the columns the tracks table has; a
// row that no longer exists fails with RecordErrorCode::NotFound. Runs inside the caller's
// write. Stands in for the column-tolerant row writers of the import work until they land,
// and then forwards to them.
[[nodiscard]] Result<void> saveTrackRow(SQLite::Database& db, const storage::Track& track);

}  // namespace quelto::library
