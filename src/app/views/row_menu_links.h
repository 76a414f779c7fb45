#pragma once

#include <QStringList>
#include <functional>
#include <vector>

#include "library/row_actions.h"
#include "storage/track_record.h"

class QWidget;

namespace quelto::app {

class AppContext;

// What the track tables' row menus take from the rest of the window: the player, the
// submission store and the sheets of the curve views (opened over `parent`'s window).
struct RowMenuLinks {
    library::PlayWithQueue play;
    std::function<void()> togglePlayPause;
    std::function<library::SubmissionPairs()> liveSubmissions;
    std::function<void(const QStringList& trackIds, const QString& labelId)> createSubmissions;
    std::function<void(const QString& trackId, const QString& labelId)> createAndOpenSubmission;
    std::function<void(const QStringList& trackIds)> compareProfiles;
    std::function<void(const QStringList& trackIds)> createCustomCurve;
};

RowMenuLinks rowMenuLinks(AppContext& context, QWidget* parent);

}  // namespace quelto::app
