#pragma once

// Statements that more than one operation of the library model runs.
namespace quelto::library::sql {

// Live auto-created labels that carry no user data and that no submission refers to: the
// labels deleteOrphanLabels() removes unless a live track names them.
inline constexpr const char* kOrphanLabelCandidates =
    "SELECT id, name FROM labels\n"
    "WHERE deleted_at IS NULL\n"
    "  AND auto_created = 1\n"
    "  AND (submission_email IS NULL OR TRIM(submission_email) = '')\n"
    "  AND (submission_url   IS NULL OR TRIM(submission_url)   = '')\n"
    "  AND (label_owner      IS NULL OR TRIM(label_owner)      = '')\n"
    "  AND (ar_name          IS NULL OR TRIM(ar_name)          = '')\n"
    "  AND (location         IS NULL OR TRIM(location)         = '')\n"
    "  AND (website_url      IS NULL OR TRIM(website_url)      = '')\n"
    "  AND (notes            IS NULL OR TRIM(notes)            = '')\n"
    "  AND rating = 0\n"
    "  AND contacted_at IS NULL\n"
    "  AND replied_at   IS NULL\n"
    "  AND signed_at    IS NULL\n"
    "  AND label_type   IS NULL\n"
    "  AND NOT EXISTS (\n"
    "      SELECT 1 FROM submissions WHERE submissions.label_id = labels.id\n"
    "  )";

// The label texts of the live tracks, each once.
inline constexpr const char* kLiveTrackLabels =
    "SELECT DISTINCT label FROM tracks WHERE deleted_at IS NULL AND label IS NOT NULL";

// Tags that no track carries any more.
inline constexpr const char* kDeleteUnusedTags =
    "DELETE FROM tags\nWHERE NOT EXISTS (\n    SELECT 1 FROM track_tags WHERE track_tags.tag_id = tags.id\n)";

// Links a track to a tag; a link that exists already stays as it is.
inline constexpr const char* kLinkTrackToTag =
    "INSERT OR IGNORE INTO track_tags (track_id, tag_id) VALUES (?, ?)";

// Live tracks whose analysis is pending or running.
inline constexpr const char* kCountInFlight =
    "SELECT COUNT(*) FROM tracks WHERE analysis_status IN ('pending', 'running') AND deleted_at IS "
    "NULL";

}  // namespace quelto::library::sql
