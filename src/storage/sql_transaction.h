#pragma once

#include <SQLiteCpp/Database.h>

namespace quelto::storage {

enum class TransactionKind { Deferred, Immediate, Exclusive };

// An SQL transaction that rolls back unless commit() was called. The constructor runs BEGIN
// and throws SQLite::Exception when it fails; commit() throws likewise and leaves the
// transaction to the destructor's rollback. The destructor never throws.
class SqlTransaction {
public:
    explicit SqlTransaction(SQLite::Database& db, TransactionKind kind = TransactionKind::Deferred);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    void commit();

private:
    SQLite::Database& m_db;
    bool m_open = true;
};

}  // namespace quelto::storage
