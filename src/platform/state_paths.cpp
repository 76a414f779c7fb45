#include "platform/state_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace quelto {

QString stateDirectory()
{
    // Qt 6.4 has no state location: follow the XDG rule by hand.
    if (QStandardPaths::isTestModeEnabled()) {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/quelto-state");
    }
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return base + QStringLiteral("/quelto");
}

}  // namespace quelto
