/*
 * Formats release and build as "release (build)"; the overload without arguments feeds in the
 * build configuration's macros, and an empty part becomes "?", so "" and "7" give "? (7)".
 */
#include "platform/version.h"
#include "build_config.h"

namespace quelto {

QString appVersionString(const QString& shortVersion, const QString& buildNumber)
{
    const QString v = shortVersion.isEmpty() ? QStringLiteral("?") : shortVersion;
    const QString b = buildNumber.isEmpty() ? QStringLiteral("?") : buildNumber;
    return v + QStringLiteral(" (") + b + QStringLiteral(")");
}

QString appVersionString()
{
    return appVersionString(QStringLiteral(QUELTO_VERSION), QStringLiteral(QUELTO_BUILD_NUMBER));
}

}  // namespace quelto
