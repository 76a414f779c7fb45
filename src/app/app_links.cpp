/*
 * Builds the product's fixed web and mail addresses and passes links to the desktop. openLink asks
 * isOpenableLink first, so a link that fails the scheme and host checks reaches neither the
 * desktop nor a replacement opener. The address builders skip that check themselves.
 */
#include "app/app_links.h"

#include <QDesktopServices>

#include "platform/logger.h"
#include "platform/mail_link.h"

namespace quelto::app {

namespace {

using namespace Qt::StringLiterals;

constexpr auto kSite = "https://quelto.app"_L1;
constexpr auto kContactAddress = "hello@quelto.app"_L1;

QUrl sitePage(QLatin1StringView path) { return QUrl(kSite + path); }

}  // namespace

namespace links {
QUrl website() { return sitePage("/"_L1); }
QUrl releaseNotes() { return sitePage("/release-notes"_L1); }
QUrl feedback() { return sitePage("/feedback"_L1); }
QUrl terms() { return sitePage("/terms"_L1); }
QUrl privacy() { return sitePage("/privacy"_L1); }
QUrl contactEmail() { return QUrl("mailto:"_L1 + kContactAddress); }
QString contactAddress() { return kContactAddress; }
}  // namespace links

bool isOpenableLink(const QUrl& url)
{
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme();
    if (scheme == u"http" || scheme == u"https") {
        return !url.host().isEmpty();
    }
    if (scheme == u"mailto") {
        return isPlainMailtoLink(url);
    }
    return false;
}

bool openLink(const QUrl& url, const UrlOpener& opener)
{
    if (!isOpenableLink(url)) {
        // Logs just the scheme, cut to 32 characters, and not the address.
        Logger::app().notice(
            u"Refused to open a link with the scheme \"%1\""_s.arg(url.scheme().left(32)));
        return false;
    }
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

}  // namespace quelto::app
