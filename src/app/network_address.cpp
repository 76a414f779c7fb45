/*
 * Judges by the url's text alone whether a request stays on this computer, and uses that answer
 * both for allowing plain http and for bypassing the proxy.
 */
#include "app/network_address.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

namespace quelto::app {

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    // QHostAddress only parses literal addresses and does no name lookup, so any other host name
    // gives a null address and counts as remote.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isSecureOrLoopback(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

QNetworkAccessManager* networkManagerFor(const QUrl& url, QObject* parent)
{
    auto* network = new QNetworkAccessManager(parent);
    if (isLoopbackHost(url.host())) {
        network->setProxy(QNetworkProxy::NoProxy);
    }
    return network;
}

}  // namespace quelto::app
