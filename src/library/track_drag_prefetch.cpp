/*
 * Looks up the files of selected tracks on a one-thread pool and holds the answers for the next
 * drag. prefetch() narrows the kept entries to the selection, marks the remaining tracks pending
 * and starts one batch; when that finishes, keep() runs on this object's thread, clears the marks,
 * stores the usable answers and signals. resolutionsFor() serves a drag from the kept entries and
 * passes the others to its callback. The worker gets copies of the sources and the resolver and
 * does not touch the kept, pending or wanted tables, so these have no lock.
 */
#include "library/track_drag_prefetch.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

namespace quelto::library {

using Kind = DragResolution::Kind;

DragPrefetch::DragPrefetch(Resolve resolve, QObject* parent)
    : QObject(parent), m_resolve(std::move(resolve))
{
    m_worker.setMaxThreadCount(1);
}

DragPrefetch::~DragPrefetch()
{
    // A batch still running resolves into nothing; the pool's destructor waits for it.
    m_worker.clear();
}

void DragPrefetch::prefetch(const std::vector<DragSource>& sources)
{
    // Replaced before the early return below, even for an oversized selection, because keep()
    // consults it when an older batch finishes.
    m_wanted.clear();
    for (const DragSource& source : sources) {
        m_wanted.insert(source.trackId);
    }
    m_kept.removeIf([this](const QHash<QString, Kept>::iterator& it) {
        return !m_wanted.contains(it.key());
    });
    if (sources.size() > kMaxPrefetched || !m_resolve) {
        return;
    }
    std::vector<DragSource> toResolve;
    for (const DragSource& source : sources) {
        const auto pending = m_pending.constFind(source.trackId);
        // Both tests compare the version, so a track pending at an older version is asked for
        // again and its mark overwritten. A track listed twice is resolved once: the second time
        // it is already pending.
        if (isKept(source.trackId, source.updatedAt) ||
            (pending != m_pending.constEnd() && *pending == source.updatedAt)) {
            continue;
        }
        m_pending.insert(source.trackId, source.updatedAt);
        toResolve.push_back(source);
    }
    if (toResolve.empty()) {
        return;
    }
    auto* watcher = new QFutureWatcher<std::vector<DragResolution>>(this);
    // Connected before setFuture so that a batch that ends quickly is not missed. The captured
    // list lets keep() pair each answer with the version it was asked for.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, toResolve] {
        watcher->deleteLater();
        // result() needs a result to exist; without one, the empty list still lets keep() clear
        // the pending marks.
        keep(toResolve, watcher->future().resultCount() > 0 ? watcher->result()
                                                            : std::vector<DragResolution>{});
    });
    watcher->setFuture(QtConcurrent::run(&m_worker, [resolve = m_resolve, toResolve] {
        return resolve(toResolve);
    }));
}

void DragPrefetch::keep(const std::vector<DragSource>& asked,
                        std::vector<DragResolution> resolutions)
{
    // Clears only marks of the version this batch asked for, so a newer request for the same track
    // stays pending. This happens even when no resolutions came, or those tracks would be skipped
    // by later prefetches.
    for (const DragSource& source : asked) {
        const auto pending = m_pending.constFind(source.trackId);
        if (pending != m_pending.constEnd() && *pending == source.updatedAt) {
            m_pending.erase(pending);
        }
    }
    for (size_t i = 0; i < resolutions.size() && i < asked.size(); ++i) {
        DragResolution& resolution = resolutions[i];
        // A database failure is passing: the drag reads again. Tracks no longer selected are
        // not kept.
        if (resolution.kind == Kind::ReadFailed || resolution.trackId != asked[i].trackId ||
            !m_wanted.contains(resolution.trackId)) {
            continue;
        }
        const QString id = resolution.trackId;  // the resolution moves into the entry
        m_kept.insert(id, Kept{asked[i].updatedAt, std::move(resolution)});
    }
    Q_EMIT prefetched();
}

bool DragPrefetch::isKept(const QString& trackId, const QString& updatedAt) const
{
    const auto it = m_kept.constFind(trackId);
    return it != m_kept.constEnd() && it->updatedAt == updatedAt;
}

std::vector<DragResolution> DragPrefetch::resolutionsFor(const std::vector<DragSource>& sources,
                                                         const Resolve& now)
{
    // Slots are laid out in the order of the sources and gaps filled later: for tracks a, b, c
    // with only b not kept, missingAt is {1} and found[0] goes to resolutions[1].
    std::vector<DragResolution> resolutions(sources.size());
    std::vector<DragSource> missing;
    std::vector<size_t> missingAt;
    for (size_t i = 0; i < sources.size(); ++i) {
        const auto it = m_kept.find(sources[i].trackId);
        if (it != m_kept.end() && it->updatedAt == sources[i].updatedAt) {
            resolutions[i] = it->resolution;
            it->resolution.refreshedBookmark.reset();  // stored once is enough
        } else {
            missing.push_back(sources[i]);
            missingAt.push_back(i);
        }
    }
    if (!missing.empty()) {
        std::vector<DragResolution> found = now ? now(missing) : std::vector<DragResolution>{};
        if (found.size() != missing.size()) {
            // Nothing came back in time: the uncached tracks are left out, unreported.
            std::vector<DragResolution> kept;
            for (size_t i = 0; i < sources.size(); ++i) {
                if (std::find(missingAt.begin(), missingAt.end(), i) == missingAt.end()) {
                    kept.push_back(std::move(resolutions[i]));
                }
            }
            return kept;
        }
        for (size_t j = 0; j < missing.size(); ++j) {
            resolutions[missingAt[j]] = std::move(found[j]);
        }
    }
    return resolutions;
}

void DragPrefetch::waitForDone() { m_worker.waitForDone(); }

}  // namespace quelto::library
