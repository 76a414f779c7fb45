#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>
#include <array>
#include <optional>

namespace quelto::app {

// The main window's four tabs, in the order the header row shows them.
enum class AppTab { Library, MyTracks, Labels, Submissions };

inline constexpr std::array<AppTab, 4> kAllAppTabs{AppTab::Library, AppTab::MyTracks,
                                                   AppTab::Labels, AppTab::Submissions};

// "library", "myTracks", "labels", "submissions".
QString appTabRawValue(AppTab tab);
// The tab of exactly one of those texts; nullopt for any other.
std::optional<AppTab> appTabFromRawValue(QStringView raw);

// A request to show one track in a tab's list. The nonce is fresh per request, so asking twice
// for the same track is still a change the list acts on.
struct PlayingReveal {
    QString trackId;
    AppTab tab = AppTab::Library;
    QUuid nonce;

    bool operator==(const PlayingReveal&) const = default;
};

}  // namespace quelto::app
