#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "library/track_list.h"
#include "mytracks/views/my_tracks_view.h"
#include "platform/preferences.h"
#include "support/track_list_fill.h"

namespace quelto::mytracks::test {

// A My Tracks tab over a track list of its own, with settings in a temporary folder. The view
// is made on first use, so a test fills the list and the settings first.
class MyTracksViewFixture : public testing::Test {
protected:
    MyTracksView& view()
    {
        if (!m_view) {
            MyTracksView::Links links;
            links.tracks = &live;
            links.preferences = &prefs;
            if (adjustLinks) {
                adjustLinks(links);
            }
            m_view = std::make_unique<MyTracksView>(std::move(links));
            m_view->resize(viewSize);
            m_view->show();
            m_view->flush();
        }
        return *m_view;
    }
    // `count` tracks "T0".., own work unless `adjust` says otherwise, titled "Song <count-1-i>"
    // (four digits), so that the last one leads the title order.
    void fill(int count, const std::function<void(int, storage::Track&)>& adjust = {})
    {
        library::test::fillTrackList(
            live, count,
            [&adjust](int i, storage::Track& t) {
                t.isOwnWork = true;
                if (adjust) {
                    adjust(i, t);
                }
            },
            [count](int i) { return QStringLiteral("Song %1").arg(count - 1 - i, 4, 10, QLatin1Char('0')); });
    }

    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};
    library::TrackList live;
    // Extra links for the view (set before the first view()).
    std::function<void(MyTracksView::Links&)> adjustLinks;
    QSize viewSize{1000, 700};
    std::unique_ptr<MyTracksView> m_view;
};

}  // namespace quelto::mytracks::test
