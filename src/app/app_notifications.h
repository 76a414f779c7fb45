#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>
#include <functional>
#include <optional>

// The app-wide notifications: named requests and facts that menus, windows, views and models
// post to each other when they cannot reach each other directly. One NotificationBus per
// process, owned by the composition root and handed to every poster and observer. A post
// reaches every observer of its name synchronously, within the posting call; a post that no one
// observes is lost.
namespace quelto::app {

// Data a notification carries, under the text keys below. A missing entry, or one of another
// kind than its key promises, is never an error: the observer ignores it (see the readers at
// the end of this header).
using UserInfo = QVariantMap;

// Notification names. The texts are a contract between posters and observers: never rename.
namespace note {

// From the application: no user info.
inline constexpr QStringView kOpenStatistics = u"app.quelto.openStatistics";
inline constexpr QStringView kCustomCurveChanged = u"app.quelto.customCurveChanged";
inline constexpr QStringView kPlaybackBandsChanged = u"app.quelto.playbackBandsChanged";

// From the library browser.
inline constexpr QStringView kNewPlaylist = u"app.quelto.newPlaylist";                    // none
inline constexpr QStringView kReExtractAll = u"app.quelto.reExtractAll";                  // none
inline constexpr QStringView kImportFinished = u"app.quelto.importFinished";              // none
inline constexpr QStringView kAnalyseAllUnanalysed = u"app.quelto.analyseAllUnanalysed";  // none
inline constexpr QStringView kResetLibrary = u"app.quelto.resetLibrary";                  // none
inline constexpr QStringView kClearOnscreenFilters = u"app.quelto.clearOnscreenFilters";  // none
inline constexpr QStringView kComputeWaveforms = u"app.quelto.computeWaveforms";          // none
// "filter": text, one action-filter raw value ("noBpm", "noKey", "noGenre", "noLabel",
// "notAnalysed", "analysisFailed", "ownWorkNotSubmitted").
inline constexpr QStringView kApplyActionFilter = u"app.quelto.applyActionFilter";
// "trackIDs": list of track id texts.
inline constexpr QStringView kShowAddedTracks = u"app.quelto.showAddedTracks";
inline constexpr QStringView kShowMissingTracks = u"app.quelto.showMissingTracks";

// From the labels browser, used across the program.
inline constexpr QStringView kNewLabel = u"queltoNewLabel";                          // none
inline constexpr QStringView kViewTracksForLabel = u"queltoViewTracksForLabel";      // "labelName"
inline constexpr QStringView kViewArtistInLibrary = u"queltoViewArtistInLibrary";    // "artistName"
inline constexpr QStringView kSelectTrackInLibrary = u"queltoSelectTrackInLibrary";  // "trackID"
// "submissionID"
inline constexpr QStringView kOpenSubmissionInTracker = u"queltoOpenSubmissionInTracker";
// "trackID", "title" (the title, else the file path) and "alert" (Boolean: tell the user).
inline constexpr QStringView kTrackUnreachable = u"queltoTrackUnreachable";
// "trackID" and "lastPlayedAt" (ISO-8601 text the player stored).
inline constexpr QStringView kPlayRecorded = u"queltoPlayRecorded";

}  // namespace note

// User-info keys.
namespace info {
inline constexpr QStringView kTrackId = u"trackID";
inline constexpr QStringView kTrackIds = u"trackIDs";
inline constexpr QStringView kFilter = u"filter";
inline constexpr QStringView kLabelName = u"labelName";
inline constexpr QStringView kArtistName = u"artistName";
inline constexpr QStringView kSubmissionId = u"submissionID";
inline constexpr QStringView kTitle = u"title";
inline constexpr QStringView kAlert = u"alert";
inline constexpr QStringView kLastPlayedAt = u"lastPlayedAt";
}  // namespace info

// Every name above, each once.
const QList<QStringView>& allNotificationNames();

class NotificationBus : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const UserInfo& info)>;

    using QObject::QObject;

    // Delivers the notification to every observer of `name` before it returns. Post from the
    // GUI thread: an observer whose context lives on another thread gets it queued.
    void post(QStringView name, const UserInfo& info = {});

    // Calls `handler` for each post of `name` while `context` lives.
    QMetaObject::Connection observe(QStringView name, const QObject* context, Handler handler);

Q_SIGNALS:
    // Before a post goes out: what connects observers now still receives it.
    void aboutToPost(const QString& name);
    void posted(const QString& name, const QVariantMap& info);
};

// Readers of user-info entries, with the one rule every observer follows: an entry of the
// wrong kind counts as missing.
// The text under `key`; nullopt when absent or not a text.
std::optional<QString> textEntry(const UserInfo& info, QStringView key);
// The list of texts under `key` (a string list, or a list whose every element is a text);
// empty when absent or of any other kind, a single text included.
QStringList textListEntry(const UserInfo& info, QStringView key);
// The Boolean under `key`; nullopt when absent or not a Boolean.
std::optional<bool> boolEntry(const UserInfo& info, QStringView key);

}  // namespace quelto::app
