/*
 * Turns a screen size into a platform setting: it writes a JSON file that describes one display at
 * the origin and returns the offscreen plugin's name with the path of that file.
 */
#include "support/offscreen_screen.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quelto::testing_support {

QString offscreenPlatform(const QString& folder, QSize size)
{
    using namespace Qt::StringLiterals;
    // The size is part of the name, so screens of different sizes can share a folder: 1280 by 800
    // gives screen-1280x800.json.
    QFile config(QDir(folder).filePath(u"screen-%1x%2.json"_s.arg(size.width()).arg(size.height())));
    if (!config.open(QIODevice::WriteOnly)) {
        return {};
    }
    const QJsonObject display{{u"name"_s, u"quelto-test"_s},
                              {u"x"_s, 0},
                              {u"y"_s, 0},
                              {u"width"_s, size.width()},
                              {u"height"_s, size.height()},
                              {u"logicalDpi"_s, 96},
                              {u"logicalBaseDpi"_s, 96},
                              {u"dpr"_s, 1.0}};
    const QByteArray json = QJsonDocument(QJsonObject{{u"screens"_s, QJsonArray{display}}}).toJson();
    // A write may only reach the buffer; the flush brings out a disk error before the path is
    // handed on.
    if (config.write(json) != json.size() || !config.flush()) {
        return {};
    }
    return u"offscreen:configfile="_s + config.fileName();
}

}  // namespace quelto::testing_support
