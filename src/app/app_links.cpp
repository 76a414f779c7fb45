#include "app/app_links.h"

#include <QDesktopServices>

#include "platform/logger.h"

namespace quelto::app {

namespace {

using namespace Qt::StringLiterals;

constexpr auto kSite = "https://quelto.app"_L1;
constexpr auto kContactAddress = "hello@quelto.app"_L1;

QUrl sitePage(QLatin1StringView path) { return QUrl(kSite + path); }

bool isPlainAddress(const QString& address)
{
    const qsizetype at = address.indexOf(u'@');
    if (at <= 0 || at != address.lastIndexOf(u'@') || at == address.size() - 1) {
        return false;
    }
    for (const QChar c : address) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == u'?' || c == u'&' ||
            c == u'%') {
            return false;
        }
    }
    return true;
}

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
        // The address as written, before any decoding could bring back a "?" or "&".
        return !url.hasQuery() && !url.hasFragment() &&
               isPlainAddress(url.path(QUrl::FullyEncoded));
    }
    return false;
}

bool openLink(const QUrl& url, const UrlOpener& opener)
{
    if (!isOpenableLink(url)) {
        Logger::app().notice(
            u"Refused to open a link with the scheme \"%1\""_s.arg(url.scheme().left(32)));
        return false;
    }
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

}  // namespace quelto::app
