/*
 * Connects the curve sheet to the application by filling a set of callbacks with the reference
 * curve store, the database, the preferences and the notification bus. Curve calls go to one store
 * shared by the callbacks; track calls ask the database for its pool each time they run. The
 * callbacks hold references into the context, so the context must outlive them.
 */
#include "app/curve_sheet_links.h"

#include <QtConcurrent/QtConcurrentRun>

#include "app/app_context.h"
#include "app/app_notifications.h"
#include "app/library_shell_models.h"
#include "curves/comparison_sources.h"
#include "labels/reference_curve_store.h"
#include "library/library_view_model.h"
#include "platform/preferences.h"
#include "storage/database_manager.h"

namespace quelto::app {

curves::CurveSheetLinks curveSheetLinks(AppContext& context)
{
    // Held by shared pointer and copied into four callbacks, so the store lives as long as any of
    // them does.
    auto store = std::make_shared<labels::ReferenceCurveStore>(context.database(), context.preferences());
    storage::DatabaseManager& database = context.database();
    Preferences& preferences = context.preferences();
    NotificationBus& bus = context.bus();
    labels::SpectrumCache* cache = &context.spectrumCache();

    curves::CurveSheetLinks links;
    // Read at each call, so a changed preference is seen without building the links again; the
    // default applies when nothing is stored.
    links.defaultCurveKey = [&preferences] {
        return preferences.stringValue(QString::fromLatin1(labels::kFrequencyReferenceCurveKey))
            .value_or(QString::fromLatin1(labels::kDefaultReferenceCurve));
    };
    links.fetchCurves = [store] {
        // A failed fetch turns into an empty list, so the sheet sees the same as with no custom
        // curves.
        return store->fetchCustomCurvesAsync().then([](Result<QList<labels::CustomReferenceCurve>> curves) {
            return curves ? *curves : QList<labels::CustomReferenceCurve>{};
        });
    };
    // The notification's own data is dropped: onChange learns only that something changed and has
    // to fetch again.
    links.observeCurveChanged = [&bus](QObject* receiver, std::function<void()> onChange) {
        bus.observe(note::kCustomCurveChanged, receiver,
                    [onChange = std::move(onChange)](const UserInfo&) { onChange(); });
    };
    links.fetchTracks = [&database](const QStringList& trackIds) {
        std::shared_ptr<storage::DatabasePool> pool = database.pool();
        // Without a pool the caller still gets a finished future with an empty list, so it needs
        // no separate path for a closed database.
        if (!pool) {
            return QtFuture::makeReadyFuture(std::vector<storage::Track>{});
        }
        std::vector<storage::TrackId> ids;
        ids.reserve(static_cast<size_t>(trackIds.size()));
        for (const QString& id : trackIds) {
            ids.push_back(storage::TrackId{id});
        }
        return storage::Track::fetchHeavyColumnsBatch(*pool, ids);
    };
    links.loadLabelEntries = [&database, &context, cache](const QStringList& names) {
        std::shared_ptr<storage::DatabasePool> pool = database.pool();
        if (!pool) {
            return QtFuture::makeReadyFuture(std::vector<curves::ComparisonEntry>{});
        }
        // The library's published list answers which tracks belong to the labels from its
        // index; without it the tracks are read from the database.
        if (library::LibraryViewModel* library = context.library().library()) {
            // The track list is computed in the capture, on the calling thread, before the worker
            // starts. The worker gets the result and does not touch the view model.
            return QtConcurrent::run([pool, cache, names, tracks = library->analysedTracksOfLabels(names)] {
                return curves::loadLabelComparisonOfTracks(pool, cache, names, tracks);
            });
        }
        // The copied shared pointer keeps the pool alive until the worker ends. The cache is a
        // plain pointer, so it must outlive the run.
        return QtConcurrent::run(
            [pool, cache, names] { return curves::loadLabelComparisonBlocking(pool, cache, names); });
    };
    links.countCurves = [store] { return store->countCustomCurvesAsync(); };
    links.computeCurve = [store](const QStringList& trackIds) { return store->computeCurveFromTracksAsync(trackIds); };
    links.createCurve = [store](const QString& name, const labels::CurveComputation& curve) {
        return store->createCustomCurveAsync(name, {curve.spectrum.begin(), curve.spectrum.end()},
                                             {curve.variance.begin(), curve.variance.end()}, curve.sourceTrackCount);
    };
    // Posts the same notification that observeCurveChanged listens for, so sheets observing this
    // bus are told.
    links.postCurveChanged = [&bus] { bus.post(note::kCustomCurveChanged); };
    // A borrowed pointer: the bus stays owned elsewhere and must outlive work that uses it.
    links.workContext = &bus;
    return links;
}

}  // namespace quelto::app
