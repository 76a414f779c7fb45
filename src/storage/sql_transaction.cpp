#include "storage/sql_transaction.h"

namespace quelto::storage {

namespace {

const char* beginStatement(TransactionKind kind)
{
    switch (kind) {
    case TransactionKind::Deferred:
        return "BEGIN DEFERRED";
    case TransactionKind::Immediate:
        return "BEGIN IMMEDIATE";
    case TransactionKind::Exclusive:
        return "BEGIN EXCLUSIVE";
    }
    return "BEGIN DEFERRED";
}

}  // namespace

SqlTransaction::SqlTransaction(SQLite::Database& db, TransactionKind kind)
    : m_db(db)
{
    m_db.exec(beginStatement(kind));
}

SqlTransaction::~SqlTransaction()
{
    if (m_open) {
        // A failed COMMIT may already have ended the transaction; ROLLBACK then fails harmlessly.
        m_db.tryExec("ROLLBACK");
    }
}

void SqlTransaction::commit()
{
    m_db.exec("COMMIT");
    m_open = false;
}

}  // namespace quelto::storage
