// Each subsystem includes only what lies at its level or below: an include that runs upward
// means a piece lives in the wrong folder.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "build_config.h"

namespace quelto {
namespace {

// The project folders that the files of `folder` may include; views/ folders may also use ui/.
struct Layer {
    const char* folder;
    QSet<QString> allowed;
};

QStringList upwardIncludes(const Layer& layer)
{
    const QString root = QStringLiteral(QUELTO_SOURCE_DIR "/src/");
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s+"([a-z_]+)/)"),
                                            QRegularExpression::MultilineOption);
    QStringList found;
    QDirIterator files(root + QLatin1String(layer.folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            found << path + QStringLiteral(": unreadable");
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        const bool view = path.contains(QLatin1String("/views/"));
        for (auto it = include.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            if (!layer.allowed.contains(target) && !(view && target == QLatin1String("ui"))) {
                found << path.mid(root.size()) + QStringLiteral(" includes ") + target + u'/';
            }
        }
    }
    return found;
}

TEST(Layers, AnalysisAndValuesIncludeNothingAboveThem)
{
    const Layer layers[] = {
        {"analysis", {QStringLiteral("analysis"), QStringLiteral("platform"), QStringLiteral("storage"),
                      QStringLiteral("values")}},
        {"values", {QStringLiteral("values"), QStringLiteral("platform")}},
        {"platform", {QStringLiteral("platform")}},
    };
    for (const Layer& layer : layers) {
        SCOPED_TRACE(layer.folder);
        EXPECT_EQ(upwardIncludes(layer).join(u'\n').toStdString(), "");
    }
}

}  // namespace
}  // namespace quelto
