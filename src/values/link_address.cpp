/*
 * Completes a typed link to an http or https text first, then lets a strict URL parse decide
 * whether that text can be opened.
 */
#include "values/link_address.h"

namespace quelto {

std::optional<QString> normalizedLinkText(const std::optional<QString>& link)
{
    const QString trimmed = link.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    if (trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        return trimmed;
    }
    return QStringLiteral("https://") + trimmed;
}

std::optional<QUrl> normalizedLinkURL(const std::optional<QString>& link)
{
    const std::optional<QString> text = normalizedLinkText(link);
    if (!text) {
        return std::nullopt;
    }
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

}  // namespace quelto
