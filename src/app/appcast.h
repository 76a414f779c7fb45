#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "platform/result.h"

// Reading an update feed in the appcast form: an RSS channel whose items each describe one
// release, with its version in the "sparkle" namespace, either as elements
// (<sparkle:shortVersionString>, <sparkle:version>) or as attributes of the item's <enclosure>.
namespace quelto::app {

struct AppcastItem {
    QString title;
    QString shortVersion;  // the version people see, e.g. "1.4.0"
    QString build;         // the build version, compared when the short versions are equal
    QUrl releaseNotes;     // <sparkle:releaseNotesLink>, else the item's <link>

    // The short version, else the build version.
    QString displayVersion() const { return shortVersion.isEmpty() ? build : shortVersion; }
};

// The items that carry a version. Fails (domain "Quelto.Update") on text that is not an RSS
// document.
[[nodiscard]] Result<QList<AppcastItem>> parseAppcast(const QByteArray& xml);

// Whether `item` is a later release than the running one. The display versions are compared
// as dotted numbers; when they are equal, the build versions, when the item has both kinds.
bool isNewerRelease(const AppcastItem& item, const QString& currentShortVersion,
                    const QString& currentBuild);

// The latest release in `items` that is newer than the running one.
std::optional<AppcastItem> newestRelease(const QList<AppcastItem>& items,
                                         const QString& currentShortVersion,
                                         const QString& currentBuild);

}  // namespace quelto::app
