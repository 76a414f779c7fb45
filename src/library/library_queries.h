#pragma once

#include <QStringList>
#include <vector>

#include "storage/record_io.h"

namespace SQLite {
class Database;
}

namespace quelto::library {

// The first column of the first row of `sql` as an integer, `parameters` bound to ?1..?n; NULL
// and no row read as 0. Throws SQLite::Exception; run it inside a pool read or write.
qint64 queryCount(SQLite::Database& db, const char* sql,
                  const std::vector<storage::DbValue>& parameters = {});

// Runs `sql` with `parameters` bound; the number of rows changed. Throws SQLite::Exception.
int execute(SQLite::Database& db, const char* sql,
            const std::vector<storage::DbValue>& parameters = {});

// Runs `sqlPrefix` + "?, ?, ...)" once per chunk of at most 500 ids, binding `leading` first and
// then the chunk's ids; the total number of rows changed. Throws SQLite::Exception.
int executeForIdChunks(SQLite::Database& db, const char* sqlPrefix,
                       const std::vector<storage::DbValue>& leading, const QStringList& ids);

// Deletes for good the auto-created labels that carry no user data, that no submission refers
// to and that no live track names (both texts trimmed and folded, labelKeyTrimmed, which keeps
// every label that namesLabel() finds for a track); the number deleted. Run at launch
// and after the changes that can leave such labels behind. Throws SQLite::Exception.
int deleteOrphanLabels(SQLite::Database& db);

}  // namespace quelto::library
