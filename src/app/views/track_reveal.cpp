#include "app/views/track_reveal.h"

#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <vector>

#include "import/bookmark_resolver.h"
#include "import/bookmark_store.h"
#include "library/track_drag.h"
#include "storage/track_record.h"

namespace quelto::app {

void revealTrackFile(const storage::Track& track, std::shared_ptr<storage::DatabasePool> pool,
                     std::function<void(const QString& trackId, const QString& title)> postUnreachable,
                     std::function<void(const QString& path)> reveal, QObject* context)
{
    if (!reveal) {
        return;
    }
    QFuture<std::vector<library::DragResolution>> found =
        QtConcurrent::run([pool, source = library::DragSource::of(track)] {
            return library::resolveDragSources(pool.get(), import::BookmarkResolver(), {source});
        });
    (void)found.then(context, [pool, postUnreachable = std::move(postUnreachable),
                         reveal = std::move(reveal)](
                            const std::vector<library::DragResolution>& resolutions) {
        library::DragHooks hooks;
        hooks.postUnreachable = postUnreachable;
        if (pool) {
            hooks.persistRefreshed = [pool](const QString& id, const QByteArray& bookmark) {
                (void)QtConcurrent::run([pool, id, bookmark] {
                    import::BookmarkStore::persistRefreshedBookmark(*pool, id, bookmark);
                });
            };
        }
        const QStringList files = library::applyDragResolutions(resolutions, hooks);
        if (!files.isEmpty()) {
            reveal(files.front());
        }
    });
}

}  // namespace quelto::app
