#pragma once

#include <optional>

#include <QString>
#include <QUrl>

// Links the user types (a demo link, a store link, a label's web address) turned into web
// addresses that can be opened.
namespace quelto {

// The text rule: the text trimmed of white space and line breaks; none when nothing is left.
// A text that starts with "http://" or "https://" in any case is kept as typed, anything else
// (another scheme included) gets "https://" in front. Nothing else of the text changes.
std::optional<QString> normalizedLinkText(const std::optional<QString>& link);

// The web address of normalizedLinkText(link), or none when that text is none or does not
// parse strictly as a URL with a host.
std::optional<QUrl> normalizedLinkURL(const std::optional<QString>& link);

}  // namespace quelto
