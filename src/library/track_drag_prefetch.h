#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <vector>

#include "library/track_drag.h"

namespace quelto::library {

// Finds the files of the selected tracks before a drag asks for them: reading a bookmark and
// following it touch the database and the file system, which a drag started on the GUI thread
// should not wait for. Resolutions are kept by track id and record version (updatedAt), only
// for the tracks of the latest selection; a failed database read is never kept, so the drag
// tries again.
//
// Lives on the GUI thread; the resolving runs on a thread of its own (one at a time, so a hung
// mount holds up later prefetches, never the program).
class DragPrefetch final : public QObject {
    Q_OBJECT
public:
    // Resolves sources; blocks, so it is called off the GUI thread by prefetch().
    using Resolve = std::function<std::vector<DragResolution>(const std::vector<DragSource>&)>;

    explicit DragPrefetch(Resolve resolve, QObject* parent = nullptr);
    ~DragPrefetch() override;

    // Selections larger than this are not looked up ahead: a drag of so many waits anyway.
    static constexpr size_t kMaxPrefetched = 1000;

    // The selection changed to these tracks: what is kept for other tracks is dropped, and the
    // ones neither kept nor under way for their version are resolved in the background (none
    // for a selection of more than kMaxPrefetched tracks).
    void prefetch(const std::vector<DragSource>& sources);

    // The resolutions of a drag of these tracks, in their order: the kept ones for the same
    // version, the others through `now` (called here, on the calling thread). A kept repaired
    // bookmark is handed out once.
    std::vector<DragResolution> resolutionsFor(const std::vector<DragSource>& sources,
                                               const Resolve& now);

    // Whether a resolution is kept for the track at this version.
    bool isKept(const QString& trackId, const QString& updatedAt) const;
    // Blocks until the background work is done (tests, shutdown).
    void waitForDone();

Q_SIGNALS:
    // A background batch was kept.
    void prefetched();

private:
    struct Kept {
        QString updatedAt;
        DragResolution resolution;
    };
    void keep(const std::vector<DragSource>& asked, std::vector<DragResolution> resolutions);

    Resolve m_resolve;
    QThreadPool m_worker;
    QHash<QString, Kept> m_kept;
    QHash<QString, QString> m_pending;  // id -> version under way
    QSet<QString> m_wanted;             // the latest selection
};

}  // namespace quelto::library
