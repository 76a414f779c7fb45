/*
 * Runs one update check at a time: start() and checkForUpdates() lead to fetch(), whose reply ends
 * in onReplyFinished(), and the outcome goes through finishCheck(). There the flag behind
 * updateAvailable() may move, and the result is emitted only if m_userInitiated is set, so a
 * background check that fails emits nothing. m_reply is set while a request runs and keeps a
 * second one from starting.
 */
#include "app/updater_controller.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "build_config.h"
#include "platform/logger.h"
#include "app/network_address.h"

namespace quelto::app {

using namespace Qt::StringLiterals;

namespace {

UpdateCheckResult failed(const QString& message)
{
    return {UpdateCheckResult::Outcome::Failed, {}, message};
}

}  // namespace

UpdaterController::Options UpdaterController::defaultOptions()
{
    return {QStringLiteral(QUELTO_UPDATE_FEED), QStringLiteral(QUELTO_VERSION),
            QStringLiteral(QUELTO_BUILD_NUMBER)};
}

std::optional<QUrl> UpdaterController::feedUrl(const QString& feed)
{
    const QUrl url(feed.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    if (!isSecureOrLoopback(url)) {
        return std::nullopt;
    }
    return url;
}

UpdaterController::UpdaterController(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
}

UpdaterController::~UpdaterController()
{
    if (m_reply) {
        // abort() emits finished() at once, so the connection is cut first; otherwise
        // onReplyFinished() would run on an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void UpdaterController::setUpdateAvailable(bool available)
{
    if (m_updateAvailable == available) {
        return;
    }
    m_updateAvailable = available;
    Q_EMIT updateAvailableChanged(available);
}

void UpdaterController::start()
{
    // With a request under way nothing is touched, so a check the user asked for keeps its
    // m_userInitiated mark.
    if (hasFeed() && !m_reply) {
        m_userInitiated = false;
        fetch();
    }
}

void UpdaterController::checkForUpdates()
{
    setUpdateAvailable(false);
    // Set before m_reply is looked at: if a background request is running, its reply then ends as
    // the user's check and emits checkFinished().
    m_userInitiated = true;
    if (!hasFeed()) {
        finishCheck({UpdateCheckResult::Outcome::PackageManager, {}, {}});
        return;
    }
    if (!m_reply) {
        fetch();
    }
}

void UpdaterController::fetch()
{
    const std::optional<QUrl> url = feedUrl(m_options.feed);
    if (!url) {
        Logger::app().error(u"Update feed is not a secure address; no check made"_s);
        finishCheck(failed(u"The update feed is not a secure (https) address."_s));
        return;
    }
    if (!m_network) {
        m_network = networkManagerFor(*url, this);
    }
    QNetworkRequest request(*url);
    request.setTransferTimeout(static_cast<int>(m_options.timeout.count()));
    // Redirects are followed, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, u"QUELTO/%1"_s.arg(m_options.shortVersion));
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    m_feedTooLarge = false;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > kMaxFeedBytes) {
            // abort() runs onReplyFinished() before it returns, so the flag has to be set first
            // for that method to see it.
            m_feedTooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReplyFinished(reply); });
}

void UpdaterController::onReplyFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    // Cleared before finishCheck(), so a slot on checkFinished() can start another check.
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_feedTooLarge) {
        finishCheck(failed(u"The update feed was larger than expected."_s));
        return;
    }
    // An answer such as 404 sets error() as well, but has a status and goes on to the next test;
    // status 0 means that no HTTP answer came.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        Logger::app().notice(u"Update check failed: %1"_s.arg(reply->errorString()));
        finishCheck(failed(u"The update server could not be reached."_s));
        return;
    }
    if (status < 200 || status >= 300) {
        Logger::app().notice(u"Update check failed: HTTP status %1"_s.arg(status));
        finishCheck(failed(u"The update server answered with status %1."_s.arg(status)));
        return;
    }
    // Asks for one byte more than the limit: a body of 1048576 bytes passes, while 1048577 bytes
    // read prove it too long without loading the rest.
    const QByteArray body = reply->read(kMaxFeedBytes + 1);
    if (body.size() > kMaxFeedBytes) {
        finishCheck(failed(u"The update feed was larger than expected."_s));
        return;
    }
    const Result<QList<AppcastItem>> items = parseAppcast(body);
    if (!items) {
        Logger::app().notice(u"Update check failed: %1"_s.arg(items.error().message));
        finishCheck(failed(items.error().message));
        return;
    }
    const std::optional<AppcastItem> newest =
        newestRelease(*items, m_options.shortVersion, m_options.build);
    if (newest) {
        Logger::app().info(u"Update available: %1"_s.arg(newest->displayVersion()));
        finishCheck({UpdateCheckResult::Outcome::UpdateFound, *newest, {}});
    } else {
        finishCheck({UpdateCheckResult::Outcome::UpToDate, {}, {}});
    }
}

// The flag moves before checkFinished() is emitted, so a slot reading updateAvailable() sees the
// new state. After a failed check by the user it is false, because checkForUpdates() cleared it.
void UpdaterController::finishCheck(const UpdateCheckResult& result)
{
    // Only a finished check moves the flag; a failed one leaves it where it was.
    if (result.outcome == UpdateCheckResult::Outcome::UpdateFound) {
        setUpdateAvailable(true);
    } else if (result.outcome == UpdateCheckResult::Outcome::UpToDate) {
        setUpdateAvailable(false);
    }
    if (m_userInitiated) {
        // Cleared before the signal: a slot may call checkForUpdates(), whose new mark must
        // survive.
        m_userInitiated = false;
        Q_EMIT checkFinished(result);
    }
}

}  // namespace quelto::app
