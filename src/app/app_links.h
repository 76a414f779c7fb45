#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// The product's fixed web links and the one safe way to hand a link to the desktop.
namespace quelto::app {

namespace links {
QUrl website();       // the site's root page
QUrl releaseNotes();  // /release-notes
QUrl feedback();      // /feedback
QUrl terms();         // /terms
QUrl privacy();       // /privacy
QUrl contactEmail();  // mailto: the contact address
QString contactAddress();
}  // namespace links

// True for http and https addresses with a host, and for mailto links to one plain address
// (local part, "@", domain) without "?", "&", "%", white space or control characters.
bool isOpenableLink(const QUrl& url);

// Hands the link to the desktop's default handler. Opens nothing, and logs the refusal, when
// the link is not openable. `opener` replaces the desktop in tests.
using UrlOpener = std::function<bool(const QUrl& url)>;
bool openLink(const QUrl& url, const UrlOpener& opener = {});

}  // namespace quelto::app
