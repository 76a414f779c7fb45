#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "library/track_list.h"
#include "storage/track_record.h"

namespace quelto::library::test {

// Replaces the list's tracks with `count` analysed tracks "T0"... at "/home/u/<i>.wav", titled
// by `title(i)` ("Song <i>" by default), each then adjusted.
inline void fillTrackList(TrackList& list, int count,
                          const std::function<void(int, storage::Track&)>& adjust = {},
                          const std::function<QString(int)>& title = {})
{
    std::vector<storage::Track> tracks;
    for (int i = 0; i < count; ++i) {
        storage::Track t;
        t.id = storage::TrackId{QStringLiteral("T%1").arg(i)};
        t.filePath = QStringLiteral("/home/u/%1.wav").arg(i);
        t.title = title ? title(i) : QStringLiteral("Song %1").arg(i);
        t.analysisStatus = analysis::AnalysisStatus::Completed;
        if (adjust) {
            adjust(i, t);
        }
        tracks.push_back(t);
    }
    list.replaceAll(std::move(tracks));
}

}  // namespace quelto::library::test
