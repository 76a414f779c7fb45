#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

#include "app/appcast.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace quelto::app {

// How a check for updates the user asked for ended.
struct UpdateCheckResult {
    enum class Outcome {
        PackageManager,  // this build has no update feed: updates come with the system's packages
        UpToDate,
        UpdateFound,
        Failed,
    };
    Outcome outcome = Outcome::PackageManager;
    AppcastItem update;    // UpdateFound
    QString errorMessage;  // Failed
};

// Looks for a newer release in the build's update feed and publishes whether one was found.
// Nothing is ever downloaded or run: a found update is only announced, and the user installs it
// the way they installed QUELTO. Without a feed (the default build), a check says that updates
// come from the package manager and the flag stays false.
//
// The feed is fetched over HTTPS (plain HTTP only from this computer, for tests), at most
// kMaxFeedBytes, within the transfer timeout. One check runs at a time; a check the user asks
// for while a background one runs takes that one over. Lives on the GUI thread.
class UpdaterController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxFeedBytes = 1024 * 1024;

    struct Options {
        QString feed;          // the build's QUELTO_UPDATE_FEED
        QString shortVersion;  // the running release
        QString build;         // and its build number
        std::chrono::milliseconds timeout{15000};
    };
    // The build's feed, version and build number.
    static Options defaultOptions();

    // The feed's address, or nullopt when `feed` is not an https address (or an http one to
    // this computer).
    static std::optional<QUrl> feedUrl(const QString& feed);

    explicit UpdaterController(Options options, QObject* parent = nullptr);
    ~UpdaterController() override;

    bool hasFeed() const { return !m_options.feed.isEmpty(); }
    bool updateAvailable() const { return m_updateAvailable; }

    // At start: one quiet check when the build has a feed; only the flag follows its outcome.
    void start();
    // "Check for Updates…" and the update button: hides the update button at once, then checks
    // and reports the outcome through checkFinished().
    void checkForUpdates();

Q_SIGNALS:
    void updateAvailableChanged(bool available);
    // The outcome of a check the user asked for.
    void checkFinished(const quelto::app::UpdateCheckResult& result);

private:
    void setUpdateAvailable(bool available);
    void fetch();
    void onReplyFinished(QNetworkReply* reply);
    void finishCheck(const UpdateCheckResult& result);

    Options m_options;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    bool m_userInitiated = false;
    bool m_feedTooLarge = false;
    bool m_updateAvailable = false;
};

}  // namespace quelto::app
