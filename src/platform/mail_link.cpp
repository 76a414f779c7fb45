#include "platform/mail_link.h"

namespace quelto {

bool isPlainMailAddress(const QString& address)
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

bool isPlainMailtoLink(const QUrl& url)
{
    // Letters beyond ASCII stand percent-encoded in the written link, so the address is read
    // decoded: an encoded "?", "&", "%", blank or control character decodes to itself and is
    // refused like a written one.
    return url.isValid() && url.scheme() == u"mailto" && !url.hasQuery() && !url.hasFragment() &&
           isPlainMailAddress(url.path(QUrl::FullyDecoded));
}

std::optional<QUrl> mailtoLink(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (!isPlainMailAddress(trimmed)) {
        return std::nullopt;
    }
    const QUrl url(QStringLiteral("mailto:") + trimmed, QUrl::StrictMode);
    return isPlainMailtoLink(url) ? std::optional<QUrl>(url) : std::nullopt;
}

}  // namespace quelto
