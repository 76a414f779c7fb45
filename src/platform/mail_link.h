#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The one rule for mailto links: the link a field builds from an address and the links the
// desktop is allowed to open agree, so a link button looks live only when its press will open.
namespace quelto {

// One plain address: a local part, one "@" and a domain, without "?", "&", "%", white space or
// control characters (each of them would let the text add headers or recipients to the mail).
bool isPlainMailAddress(const QString& address);

// A mailto link to one plain address, without query or fragment. The address is checked as it
// reads decoded, so "nachtbüro.de" passes and an encoded "%3F" is a "?" like any other.
bool isPlainMailtoLink(const QUrl& url);

// "mailto:" and the address trimmed of surrounding blanks, when the link is a plain mailto link;
// none otherwise.
std::optional<QUrl> mailtoLink(const QString& address);

}  // namespace quelto
