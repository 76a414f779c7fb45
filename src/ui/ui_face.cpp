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
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [&folders] {
        const QString family = QString::fromUtf16(kUiFaceFamily);
        for (const QString& folder : folders) {
            const QDir dir(folder);
            for (const QString& file : dir.entryList({u"QueltoUI-*.otf"_s}, QDir::Files)) {
                const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
                loaded = QFontDatabase::applicationFontFamilies(id).contains(family) || loaded;
            }
            if (loaded) {
                return;
            }
        }
        Logger::app().error(
            u"The UI face %1 was not found in %2; text is drawn in Inter, which shows an \"x\" "
            "between digits as \"\u00D7\""_s.arg(family, folders.join(u", "_s)));
    });
    return loaded;
}

}  // namespace quelto::ui
