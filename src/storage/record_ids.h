#pragma once

#include <compare>
#include <cstddef>
#include <functional>

#include <QHash>
#include <QString>

// Distinct identifier types for the stored records, so that a track id cannot be passed where
// a label id is expected. Each wraps the canonical UUID text stored in the row.
namespace quelto::storage {

template <class Kind>
struct RecordId {
    QString value;

    friend bool operator==(const RecordId& a, const RecordId& b) = default;
    friend std::strong_ordering operator<=>(const RecordId& a, const RecordId& b)
    {
        return QString::compare(a.value, b.value) <=> 0;
    }
};

template <class Kind>
size_t qHash(const RecordId<Kind>& id, size_t seed = 0) noexcept
{
    return qHash(id.value, seed);
}

using TrackId = RecordId<struct TrackIdKind>;
using SubmissionId = RecordId<struct SubmissionIdKind>;
using LabelId = RecordId<struct LabelIdKind>;
using TagId = RecordId<struct TagIdKind>;
using PlaylistId = RecordId<struct PlaylistIdKind>;

}  // namespace quelto::storage

template <class Kind>
struct std::hash<quelto::storage::RecordId<Kind>> {
    size_t operator()(const quelto::storage::RecordId<Kind>& id) const noexcept
    {
        return qHash(id.value);
    }
};
