#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "platform/cancel_token.h"
#include "platform/result.h"
#include "storage/record_ids.h"
#include "storage/track_record.h"

namespace quelto::analysis {

// Where the analysis queue gets its tracks and who analyses them: the library model. Every
// call runs on the GUI thread and completes there.
class AnalysisTrackSource {
public:
    virtual ~AnalysisTrackSource() = default;

    // The oldest live pending track, all columns; none when there is none.
    virtual QCoro::Task<Result<std::optional<storage::Track>>> fetchNextPendingTrack() = 0;
    // The number of live pending tracks.
    virtual QCoro::Task<Result<qint64>> countPendingTracks() = 0;
    // The stored analysis status text of a track; none for no row or NULL.
    virtual QCoro::Task<Result<std::optional<QString>>> fetchAnalysisStatus(
        storage::TrackId id) = 0;
    // Analyses one track to its end and leaves the outcome in its row; never fails. `cancel`
    // is cancelled when the queue stops: the track then goes back to pending.
    virtual QCoro::Task<> analyzeTrack(storage::TrackId id, CancelToken cancel) = 0;
    // Whether some track's outcome could not be stored (another process holds the database):
    // the queue waits before it asks for work again.
    virtual bool hasUnstoredOutcomes() const { return false; }
    // Whether the track's last run was set aside rather than ended: its file changed while it
    // was read, and the track waits, pending, until the file stands still. Such a run is
    // neither done nor failed.
    virtual bool isSetAside(const storage::TrackId& id) const
    {
        (void)id;
        return false;
    }
};

}  // namespace quelto::analysis
