/*
 * Carries named notifications between parts of the program over one Qt signal. post emits the same
 * posted signal for every name, and each observer's connection compares the name before it calls
 * its handler. The readers at the end take entries out of the user info by exact type, so handlers
 * need no error path for malformed data.
 */
#include "app/app_notifications.h"

#include <QMetaType>

namespace quelto::app {

const QList<QStringView>& allNotificationNames()
{
    static const QList<QStringView> names{
        note::kOpenStatistics,       note::kCustomCurveChanged,
        note::kPlaybackBandsChanged, note::kNewPlaylist,
        note::kReExtractAll,         note::kImportFinished,
        note::kAnalyseAllUnanalysed, note::kResetLibrary,
        note::kClearOnscreenFilters, note::kComputeWaveforms,
        note::kApplyActionFilter,    note::kShowAddedTracks,
        note::kShowMissingTracks,    note::kNewLabel,
        note::kViewTracksForLabel,   note::kViewArtistInLibrary,
        note::kSelectTrackInLibrary, note::kOpenSubmissionInTracker,
        note::kTrackUnreachable,     note::kPlayRecorded,
    };
    return names;
}

void NotificationBus::post(QStringView name, const UserInfo& info)
{
    // The order matters: an observer that connects during aboutToPost is in place when posted goes
    // out and still gets this notification.
    const QString named = name.toString();
    Q_EMIT aboutToPost(named);
    Q_EMIT posted(named, info);
}

QMetaObject::Connection NotificationBus::observe(QStringView name, const QObject* context,
                                                 Handler handler)
{
    // The lambda keeps its own QString of the name, so the caller's view may end after this call.
    // Passing context ties the connection to that object: Qt drops it when the context is
    // destroyed.
    return connect(this, &NotificationBus::posted, context,
                   [wanted = name.toString(), handler = std::move(handler)](
                       const QString& posted, const QVariantMap& info) {
                       if (posted == wanted) {
                           handler(info);
                       }
                   });
}

std::optional<QString> textEntry(const UserInfo& info, QStringView key)
{
    const QVariant value = info.value(key.toString());
    // Compares the stored type instead of converting, because QVariant would turn the number 5
    // into the text "5".
    if (value.metaType() != QMetaType::fromType<QString>()) {
        return std::nullopt;
    }
    return value.toString();
}

QStringList textListEntry(const UserInfo& info, QStringView key)
{
    const QVariant value = info.value(key.toString());
    if (value.metaType() == QMetaType::fromType<QStringList>()) {
        return value.toStringList();
    }
    if (value.metaType() != QMetaType::fromType<QVariantList>()) {
        return {};
    }
    QStringList texts;
    for (const QVariant& element : value.toList()) {
        // One element of another type voids the whole list: "a" followed by 3 gives an empty list,
        // not just "a".
        if (element.metaType() != QMetaType::fromType<QString>()) {
            return {};
        }
        texts.append(element.toString());
    }
    return texts;
}

std::optional<bool> boolEntry(const UserInfo& info, QStringView key)
{
    const QVariant value = info.value(key.toString());
    if (value.metaType() != QMetaType::fromType<bool>()) {
        return std::nullopt;
    }
    return value.toBool();
}

}  // namespace quelto::app
