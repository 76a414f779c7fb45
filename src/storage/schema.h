#pragma once

#include <array>

// Names in the library database. The tables' columns, constraints and indexes are those the
// migrations in library_migrations.h build; tests/storage/schema_test.cpp holds the full
// description of the schema they end in.
namespace quelto::storage {

// Kept by the migration runner; the name that existing libraries already carry.
inline constexpr const char* kMigrationsTable = "grdb_migrations";

inline constexpr const char* kDatabaseFileName = "library.sqlite";
inline constexpr const char* kArtworkFolderName = "artwork";

namespace table {
inline constexpr const char* kTracks = "tracks";
inline constexpr const char* kLabels = "labels";
inline constexpr const char* kSubmissions = "submissions";
inline constexpr const char* kTags = "tags";
inline constexpr const char* kTrackTags = "track_tags";
inline constexpr const char* kPlaylists = "playlists";
inline constexpr const char* kPlaylistTracks = "playlist_tracks";
inline constexpr const char* kCustomReferenceCurves = "custom_reference_curves";
inline constexpr const char* kWatchedFolders = "watched_folders";
inline constexpr const char* kLabelCommonArtists = "label_common_artists";
inline constexpr const char* kFreshImports = "fresh_imports";
}  // namespace table

// The identifiers of the schema migrations in the order they apply. Databases in use record
// them in kMigrationsTable: never rename, reorder or remove one.
inline constexpr std::array<const char*, 33> kMigrationIdentifiers = {
    "v1_initial",
    "v2_submissions",
    "v3_submissions_released",
    "v4_label_rating",
    "v5_analysis_attempts",
    "v6_own_work",
    "v7_mix_type",
    "v8_waveform_peaks",
    "v9_frequency_bands",
    "v10_freq_deviation",
    "v11_purge_soft_deleted_tracks",
    "v12_analysis_failure_fields",
    "v13_band_spectrum",
    "v14_drop_dead_schema",
    "v15_drop_sub_genres",
    "v16_store_id",
    "v17_composite_indexes",
    "v18_custom_reference_curves",
    "v19_curve_variance",
    "v20_label_curve_fk",
    "v21_composite_indexes_round_2",
    "v22_drop_label_curve_fk",
    "v23_submissions_accepted_released",
    "v24_submissions_foreign_keys",
    "v25_label_type_column",
    "v26_label_contact_fields",
    "v27_submission_link",
    "v28_label_auto_created",
    "v29_remixers",
    "v30_track_links",
    "v31_watched_folders",
    "v32_drop_unused_track_indexes",
    "v33_fresh_imports",
};

}  // namespace quelto::storage
