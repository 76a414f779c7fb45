#include "app/updater_controller.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/appcast.h"
#include "app/loopback_http_server.h"

namespace quelto::app {
namespace {

using testing_support::LoopbackHttpServer;
using Outcome = UpdateCheckResult::Outcome;

QByteArray feedWith(const QByteArray& items)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>QUELTO</title>)" +
           items + "</channel></rss>";
}

const QByteArray kTwoReleases = feedWith(R"(
<item><title>Version 1.2.0</title>
  <sparkle:version>120</sparkle:version>
  <sparkle:shortVersionString>1.2.0</sparkle:shortVersionString>
  <sparkle:releaseNotesLink>https://quelto.app/release-notes/1.2.0</sparkle:releaseNotesLink>
  <enclosure url="https://quelto.app/QUELTO-1.2.0.tar.gz" length="1" type="application/octet-stream"/>
</item>
<item><title>Version 1.1.0</title>
  <link>https://quelto.app/release-notes/1.1.0</link>
  <enclosure url="https://quelto.app/QUELTO-1.1.0.tar.gz" sparkle:version="110"
             sparkle:shortVersionString="1.1.0" length="1" type="application/octet-stream"/>
</item>)");

TEST(AppcastTest, ReadsVersionsFromElementsAndEnclosures)
{
    const Result<QList<AppcastItem>> items = parseAppcast(kTwoReleases);
    ASSERT_TRUE(items) << items.error().message.toStdString();
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ(items->at(0).shortVersion, QStringLiteral("1.2.0"));
    EXPECT_EQ(items->at(0).build, QStringLiteral("120"));
    EXPECT_EQ(items->at(0).releaseNotes,
              QUrl(QStringLiteral("https://quelto.app/release-notes/1.2.0")));
    EXPECT_EQ(items->at(1).shortVersion, QStringLiteral("1.1.0"));
    EXPECT_EQ(items->at(1).build, QStringLiteral("110"));
    EXPECT_EQ(items->at(1).releaseNotes,
              QUrl(QStringLiteral("https://quelto.app/release-notes/1.1.0")));
}

TEST(AppcastTest, SkipsItemsWithoutAVersionAndRefusesWhatIsNotAFeed)
{
    const auto items = parseAppcast(feedWith("<item><title>News</title></item>"));
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->isEmpty());
    EXPECT_FALSE(parseAppcast("<html><body>Not found</body></html>"));
    EXPECT_FALSE(parseAppcast("<rss><channel><item>"));
    EXPECT_FALSE(parseAppcast(""));
}

TEST(AppcastTest, ComparesDisplayVersionsThenBuilds)
{
    struct Case {
        const char* shortVersion;
        const char* build;
        bool newer;
    };
    const Case cases[] = {
        {"0.2.0", "", true},  {"0.1.1", "", true},    {"0.1.0", "", false}, {"0.0.9", "99", false},
        {"0.1.0", "2", true}, {"0.1.0", "1", false},  {"0.10.0", "", true}, {"", "0.3", true},
        {"", "1", true},      {"garbage", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shortVersion) + "/" + c.build);
        AppcastItem item;
        item.shortVersion = QString::fromLatin1(c.shortVersion);
        item.build = QString::fromLatin1(c.build);
        EXPECT_EQ(isNewerRelease(item, QStringLiteral("0.1.0"), QStringLiteral("1")), c.newer);
    }
    const auto newest =
        newestRelease(*parseAppcast(kTwoReleases), QStringLiteral("1.0.0"), QStringLiteral("100"));
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->shortVersion, QStringLiteral("1.2.0"));
    EXPECT_FALSE(
        newestRelease(*parseAppcast(kTwoReleases), QStringLiteral("1.2.0"), QStringLiteral("120")));
}

TEST(UpdaterControllerTest, FeedAddressMustBeSecure)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://updates.example.com/appcast.xml", true},
        {"http://127.0.0.1:8080/appcast.xml", true},
        {"http://localhost/appcast.xml", true},
        {"http://updates.example.com/appcast.xml", false},
        {"https://user:secret@updates.example.com/appcast.xml", false},
        {"ftp://updates.example.com/appcast.xml", false},
        {"file:///tmp/appcast.xml", false},
        {"appcast.xml", false},
    };
    for (const auto& [feed, secure] : cases) {
        SCOPED_TRACE(feed);
        EXPECT_EQ(UpdaterController::feedUrl(QString::fromLatin1(feed)).has_value(), secure);
    }
}

class UpdaterCheckTest : public testing::Test {
protected:
    UpdaterController::Options options(const QString& feed)
    {
        return {feed, QStringLiteral("1.0.0"), QStringLiteral("100"),
                std::chrono::milliseconds(5000)};
    }
    QString feedAddress() const { return server.url(QStringLiteral("/appcast.xml")).toString(); }

    // Runs a check the user asked for and returns its outcome.
    UpdateCheckResult userCheck(UpdaterController& updater)
    {
        QSignalSpy finished(&updater, &UpdaterController::checkFinished);
        updater.checkForUpdates();
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(10000));
        }
        return finished.isEmpty() ? UpdateCheckResult{}
                                  : finished.first().at(0).value<UpdateCheckResult>();
    }

    LoopbackHttpServer server;
};

TEST_F(UpdaterCheckTest, WithoutAFeedUpdatesComeFromThePackageManager)
{
    UpdaterController updater(options({}));
    updater.start();
    EXPECT_FALSE(updater.hasFeed());
    EXPECT_EQ(userCheck(updater).outcome, Outcome::PackageManager);
    EXPECT_FALSE(updater.updateAvailable());
    EXPECT_TRUE(server.requests().isEmpty()) << "nothing is fetched";
}

TEST_F(UpdaterCheckTest, AFoundUpdateRaisesTheFlagAndANewCheckLowersItAtOnce)
{
    ASSERT_TRUE(server.isListening());
    server.setBody(kTwoReleases);
    UpdaterController updater(options(feedAddress()));
    const UpdateCheckResult found = userCheck(updater);
    EXPECT_EQ(found.outcome, Outcome::UpdateFound);
    EXPECT_EQ(found.update.displayVersion(), QStringLiteral("1.2.0"));
    EXPECT_TRUE(updater.updateAvailable());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, QByteArray("GET"));
    EXPECT_EQ(server.requests().first().target, QByteArray("/appcast.xml"));

    server.setStatus(500);
    updater.checkForUpdates();
    EXPECT_FALSE(updater.updateAvailable()) << "the button goes before the check runs";
    QSignalSpy finished(&updater, &UpdaterController::checkFinished);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.first().at(0).value<UpdateCheckResult>().outcome, Outcome::Failed);
    EXPECT_FALSE(updater.updateAvailable()) << "a failed check brings no update back";
}

TEST_F(UpdaterCheckTest, AFeedWithNothingNewerIsUpToDate)
{
    server.setBody(kTwoReleases);
    UpdaterController::Options current = options(feedAddress());
    current.shortVersion = QStringLiteral("1.2.0");
    current.build = QStringLiteral("120");
    UpdaterController updater(current);
    EXPECT_EQ(userCheck(updater).outcome, Outcome::UpToDate);
    EXPECT_FALSE(updater.updateAvailable());
}

TEST_F(UpdaterCheckTest, ServerAndFeedErrorsAreReportedAsFailures)
{
    struct Case {
        const char* why;
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {"not found", 404, {}},
        {"not a feed", 200, "<html>maintenance</html>"},
        {"too large", 200, feedWith(QByteArray(UpdaterController::kMaxFeedBytes + 10, ' '))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        server.setStatus(c.status);
        server.setBody(c.body);
        UpdaterController updater(options(feedAddress()));
        const UpdateCheckResult result = userCheck(updater);
        EXPECT_EQ(result.outcome, Outcome::Failed);
        EXPECT_FALSE(result.errorMessage.isEmpty());
        EXPECT_FALSE(updater.updateAvailable());
    }
}

TEST_F(UpdaterCheckTest, AnInsecureFeedIsNeverFetched)
{
    UpdaterController updater(options(QStringLiteral("http://updates.example.com/appcast.xml")));
    const UpdateCheckResult result = userCheck(updater);
    EXPECT_EQ(result.outcome, Outcome::Failed);
}

TEST_F(UpdaterCheckTest, TheQuietCheckAtStartOnlyMovesTheFlag)
{
    server.setBody(kTwoReleases);
    UpdaterController updater(options(feedAddress()));
    QSignalSpy finished(&updater, &UpdaterController::checkFinished);
    QSignalSpy flag(&updater, &UpdaterController::updateAvailableChanged);
    updater.start();
    ASSERT_TRUE(flag.wait(10000));
    EXPECT_TRUE(updater.updateAvailable());
    EXPECT_TRUE(finished.isEmpty()) << "no dialog for a check the user did not ask for";
}

TEST_F(UpdaterCheckTest, AUserCheckDuringTheQuietOneTakesItOver)
{
    server.setBody(kTwoReleases);
    UpdaterController updater(options(feedAddress()));
    updater.start();
    const UpdateCheckResult result = userCheck(updater);
    EXPECT_EQ(result.outcome, Outcome::UpdateFound);
    EXPECT_EQ(server.requests().size(), 1) << "one fetch served both";
}

}  // namespace
}  // namespace quelto::app
