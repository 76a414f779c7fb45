#include "app/views/about_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTextDocument>

#include "app/app_links.h"

namespace quelto::app {
namespace {

TEST(AboutDialogTest, CreditsReadInTheirOrderWithLinks)
{
    AboutDialog about({});
    QTextDocument document;
    document.setHtml(about.credits()->text());
    EXPECT_EQ(document.toPlainText().toStdString(),
              QStringLiteral("Your music intelligence layer.\n\nAnalyze, organize, reference and "
                             "make music.\n\nSupport: hello@quelto.app\n\nTerms of Service"
                             "  \u00B7  Privacy Policy")
                  .toStdString());
    const QString html = about.credits()->text();
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"mailto:hello@quelto.app\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://quelto.app/terms\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://quelto.app/privacy\"")));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About QUELTO"));
}

TEST(AboutDialogTest, ActivatedLinksGoThroughTheOpener)
{
    QList<QUrl> opened;
    AboutDialog about([&opened](const QUrl& url) { opened.append(url); });
    Q_EMIT about.credits()->linkActivated(QStringLiteral("mailto:hello@quelto.app"));
    EXPECT_EQ(opened, QList<QUrl>{links::contactEmail()});
}

}  // namespace
}  // namespace quelto::app
