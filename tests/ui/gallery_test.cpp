// Lays every shared control out once per scheme. Set QUELTO_GALLERY_DIR to a folder to get
// one PNG per scheme there, to look at the controls (quelto-gallery writes the same pages).
#include <QDir>

#include "app/views/view_gallery.h"
#include "ui/views/gallery.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

using Gallery = test::UiTest;

TEST_F(Gallery, EverySchemeDrawsItsCanvas)
{
    const QString outDir = qEnvironmentVariable("QUELTO_GALLERY_DIR");
    std::vector<gallery::Page> pages = gallery::buildPages(app::viewGallerySections());
    ASSERT_EQ(pages.size(), size_t(theme::all().size()));
    for (size_t i = 0; i < pages.size(); ++i) {
        const theme::Scheme& scheme = theme::all()[qsizetype(i)];
        QWidget* page = pages[i].widget.get();
        EXPECT_EQ(pages[i].schemeId, scheme.id);
        ASSERT_TRUE(test::showActive(page));
        gallery::fitHeight(page);
        const QImage shot = page->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(test::near(shot.pixelColor(shot.width() - 2, shot.height() - 2),
                               scheme.bgCanvas))
            << scheme.id.toStdString();
        if (!outDir.isEmpty()) {
            QDir().mkpath(outDir);
            shot.save(QDir(outDir).filePath(u"gallery-%1.png"_s.arg(scheme.id)));
        }
        page->hide();
    }
}

// Every control fits the page: none is cut off at the bottom or squeezed below its minimum.
TEST_F(Gallery, PageHoldsEveryControlWhole)
{
    std::unique_ptr<QWidget> page = gallery::buildPage(theme::nocturne(), app::viewGallerySections());
    ASSERT_TRUE(test::showActive(page.get()));
    gallery::fitHeight(page.get());
    QApplication::processEvents();
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible()) continue;
        const QRect area = child->geometry();
        EXPECT_LE(area.bottom(), page->height()) << child->metaObject()->className();
        // A control that wraps needs its height at the width it was given.
        const int needed = child->hasHeightForWidth() ? child->heightForWidth(area.width())
                                                      : child->minimumSizeHint().height();
        EXPECT_GE(area.height(), needed) << child->metaObject()->className();
    }
}

}  // namespace
}  // namespace quelto::ui
