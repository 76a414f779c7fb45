#pragma once

#include <QObject>
#include <vector>

#include "analysis/analysis_worker.h"

namespace quelto::library::test {

// Records the analysis queue's pending count at each of its state changes, to tell how much
// an operation added before the queue started taking tracks off it.
class PendingCountProbe {
public:
    explicit PendingCountProbe(analysis::AnalysisWorker& worker) : m_before(worker.pendingCount())
    {
        m_connection =
            QObject::connect(&worker, &analysis::AnalysisWorker::stateChanged,
                             [this, &worker] { m_seen.push_back(worker.pendingCount()); });
    }
    ~PendingCountProbe() { QObject::disconnect(m_connection); }
    PendingCountProbe(const PendingCountProbe&) = delete;
    PendingCountProbe& operator=(const PendingCountProbe&) = delete;

    // The first change of the count; 0 when it never changed.
    qint64 firstChange() const
    {
        for (qint64 value : m_seen) {
            if (value != m_before) {
                return value - m_before;
            }
        }
        return 0;
    }

private:
    qint64 m_before;
    std::vector<qint64> m_seen;
    QMetaObject::Connection m_connection;
};

}  // namespace quelto::library::test
