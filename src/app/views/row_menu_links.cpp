/*
 * Fills the set of closures through which row menus reach the submission store, the curve sheets
 * and the player. The services are captured by reference and asked when a menu entry runs, so they
 * must outlive the returned links; the parent widget is held weakly.
 */
#include "app/views/row_menu_links.h"

#include <QPointer>
#include <QWidget>

#include "app/app_context.h"
#include "app/curve_sheet_links.h"
#include "curves/views/curve_sheets.h"
#include "playback/playback_service.h"
#include "submissions/submissions_view_model.h"

namespace quelto::app {

RowMenuLinks rowMenuLinks(AppContext& context, QWidget* parent)
{
    RowMenuLinks links;
    submissions::SubmissionsViewModel& submissionStore = context.submissions();
    links.liveSubmissions = [&submissionStore] {
        library::SubmissionPairs pairs;
        // The pairs are collected again at each call, so a menu sees the submissions that are live
        // when it asks.
        for (const auto& pair : submissionStore.livePairs()) {
            pairs.insert({pair.first, pair.second});
        }
        return pairs;
    };
    // The store outlives every view: its writes run on after the menu has closed.
    links.createSubmissions = [&submissionStore](const QStringList& trackIds,
                                                 const QString& labelId) {
        // The returned handle is dropped at the end of the call: nothing here waits for the writes
        // or reports their outcome.
        auto running = submissionStore.createMany(trackIds, labelId);
        Q_UNUSED(running);
    };
    links.createAndOpenSubmission = [&submissionStore](const QString& trackId,
                                                       const QString& labelId) {
        auto running = submissionStore.createAndOpen(trackId, labelId);
        Q_UNUSED(running);
    };
    const curves::CurveSheetLinks sheetLinks = curveSheetLinks(context);
    // The QPointer turns null when the widget is destroyed, and the sheet then opens without a
    // parent window. The window is looked up at the call, so a widget moved to another window
    // still gives the right one.
    links.compareProfiles = [sheetLinks, window = QPointer<QWidget>(parent)](
                                const QStringList& trackIds) {
        curves::openTrackComparison(sheetLinks, trackIds, window ? window->window() : nullptr);
    };
    links.createCustomCurve = [sheetLinks, window = QPointer<QWidget>(parent)](
                                  const QStringList& trackIds) {
        curves::openCreateCustomCurve(sheetLinks, trackIds, window ? window->window() : nullptr);
    };
    playback::PlaybackService& player = context.playback();
    links.play = [&player](const storage::Track& track, const std::vector<const storage::Track*>& queue) {
        player.play(playback::PlaybackTrack::from(track), playback::makeQueue(queue));
    };
    links.togglePlayPause = [&player] { player.togglePlayPause(); };
    return links;
}

}  // namespace quelto::app
