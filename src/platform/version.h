#pragma once

#include <QString>

namespace quelto {

// "0.1.0 (1)": the release version and the build number; "?" for a value that is missing.
QString appVersionString();
QString appVersionString(const QString& shortVersion, const QString& buildNumber);

}  // namespace quelto
