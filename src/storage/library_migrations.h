#pragma once

namespace quelto::storage {

class MigrationRunner;

// Registers the library's 33 schema migrations on runner, in order, under the identifiers of
// kMigrationIdentifiers (schema.h). Applied to an empty database or to one stopped at any of
// them, they end in the same schema.
void registerLibraryMigrations(MigrationRunner& runner);

}  // namespace quelto::storage
