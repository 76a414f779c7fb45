// quelto-gallery: writes the gallery page (every shared control) once per colour scheme, as
// gallery-<scheme>.png in the folder given with --out. Runs on any Qt platform: a display,
// xvfb-run or QT_QPA_PLATFORM=offscreen.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <cstdio>

#include "ui/application_look.h"
#include "app/views/view_gallery.h"
#include "ui/views/gallery.h"

namespace {

// Shows the page and lets it settle: laid out, its deferred loads answered, painted.
void settle(QWidget* page)
{
    page->show();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 200) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    quelto::ui::gallery::fitHeight(page);
    QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelto-gallery"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws every shared control in every colour scheme to PNG files."));
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("Folder for the PNG files (made if missing)."),
                                 QStringLiteral("DIR"));
    parser.addOption(out);
    parser.process(app);
    if (!parser.isSet(out) || parser.value(out).isEmpty()) {
        std::fprintf(stderr, "quelto-gallery: --out DIR is required\n");
        return 2;
    }
    const QDir folder(parser.value(out));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "quelto-gallery: cannot make %s\n", qPrintable(folder.path()));
        return 1;
    }

    quelto::ui::setUpApplicationLook();
    int failures = 0;
    for (quelto::ui::gallery::Page& page : quelto::ui::gallery::buildPages(quelto::app::viewGallerySections())) {
        settle(page.widget.get());
        const QImage shot = page.widget->grab().toImage();
        const QString path = folder.filePath(QStringLiteral("gallery-%1.png").arg(page.schemeId));
        if (shot.isNull() || !shot.save(path)) {
            std::fprintf(stderr, "quelto-gallery: cannot write %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        std::printf("%s\n", qPrintable(path));
        page.widget->hide();
    }
    return failures == 0 ? 0 : 1;
}
