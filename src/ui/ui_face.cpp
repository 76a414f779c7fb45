/*
 * Finds the interface's font files, registers them with Qt's font database and reports whether
 * both families became available. The folder list is derived from the executable's location, so it
 * is empty until the application object exists. The registering runs once and its outcome is kept
 * for later calls.
 */
#include "ui/ui_face.h"

#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

#include "platform/logger.h"

namespace quelto::ui {

using namespace Qt::StringLiterals;

QStringList uiFaceFolders()
{
    if (QCoreApplication::instance() == nullptr) {
        return {};
    }
    const QDir bin(QCoreApplication::applicationDirPath());
    return {QDir::cleanPath(bin.filePath(u"../share/quelto/fonts"_s))};
}

bool loadUiFace(const QStringList& folders)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;  // no font database yet; the first font made with the application loads it
    }
    // Only the first call that gets this far searches; later ones return its result, whatever
    // folders they pass. The early return above leaves that one run unspent.
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [&folders] {
        const QStringList families{QString::fromUtf16(kUiFaceFamily),
                                   QString::fromUtf16(kUiMonoFamily)};
        QStringList missing = families;
        for (const QString& folder : folders) {
            const QDir dir(folder);
            const QStringList files =
                dir.entryList({u"QueltoUI-*.otf"_s, u"QueltoMono-*.ttf"_s}, QDir::Files);
            for (const QString& file : files) {
                const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
                // A file that fails to load has id -1 and yields no families, so it removes
                // nothing from the missing list.
                for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
                    missing.removeAll(family);
                }
            }
            // The first folder with a matching file ends the search, even when a family is still
            // missing.
            if (!files.isEmpty()) {
                break;
            }
        }
        loaded = missing.isEmpty();
        if (!loaded) {
            Logger::app().error(
                u"The UI faces %1 were not found in %2; their text is drawn in the system's "
                "faces, whose alternates change some characters (\"5000x5000\" as "
                "\"5000\u00D75000\")"_s.arg(missing.join(u", "_s), folders.join(u", "_s)));
        }
    });
    return loaded;
}

}  // namespace quelto::ui
