#pragma once

#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QObject;

namespace quelto::app {

// Whether `host` names this computer: "localhost" in any case, or a loopback address
// (127.0.0.0/8, ::1).
bool isLoopbackHost(const QString& host);

// Whether data may go to `url`: https to any host, plain http only to this computer (a local
// test server). The url's other parts are the caller's to check.
bool isSecureOrLoopback(const QUrl& url);

// A network manager for requests to `url`, owned by `parent`. Requests to this computer skip
// any configured proxy.
QNetworkAccessManager* networkManagerFor(const QUrl& url, QObject* parent);

}  // namespace quelto::app
