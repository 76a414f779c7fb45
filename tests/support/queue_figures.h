#pragma once

#include "analysis/analysis_panel_model.h"

namespace quelto::test {

// The analysis queue's figures during an active run with these counts.
inline analysis::panel::QueueFigures activeRun(qint64 completed, qint64 failed, qint64 pending)
{
    analysis::panel::QueueFigures f;
    f.isActive = true;
    f.sessionCompletedCount = completed;
    f.sessionFailedCount = failed;
    f.pendingCount = pending;
    return f;
}

}  // namespace quelto::test
