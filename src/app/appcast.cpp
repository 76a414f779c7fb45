/*
 * Reads an update feed and picks the release to offer. parseAppcast streams through the XML and
 * lets readItem consume each item, keeping those with a version. newestRelease then runs
 * isNewerRelease twice per candidate, against the running version and against the best found so
 * far. Versions stay text until they are compared, so an unparsable one is still listed but never
 * counts as newer.
 */
#include "app/appcast.h"

#include <QVersionNumber>
#include <QXmlStreamReader>

namespace quelto::app {

namespace {

using namespace Qt::StringLiterals;

constexpr auto kSparkleNamespace = "http://www.andymatuschak.org/xml-namespaces/sparkle"_L1;

bool isSparkle(QStringView namespaceUri, QStringView qualifiedName)
{
    // Accepts the literal prefix as well, for a feed that binds "sparkle:" to some other namespace
    // address.
    return namespaceUri == kSparkleNamespace || qualifiedName.startsWith(u"sparkle:");
}

QString sparkleAttribute(const QXmlStreamAttributes& attributes, QStringView localName)
{
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.name() == localName &&
            isSparkle(attribute.namespaceUri(), attribute.qualifiedName())) {
            return attribute.value().toString().trimmed();
        }
    }
    return {};
}

QUrl webUrl(const QString& text)
{
    // Any other scheme, or text that strict parsing rejects, becomes an empty QUrl, which readItem
    // treats as no link.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") ? url : QUrl();
}

AppcastItem readItem(QXmlStreamReader& xml)
{
    AppcastItem item;
    QUrl link;
    // Steps through the direct children of the item and stops at its end tag. Each branch must
    // consume its element completely, or the next call would descend into it and end the loop too
    // early.
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        const bool sparkle = isSparkle(xml.namespaceUri(), xml.qualifiedName());
        if (name == u"enclosure") {
            const QXmlStreamAttributes attributes = xml.attributes();
            // Attributes fill only what is still empty, while the version elements below
            // overwrite. A non-empty element therefore wins whether it comes before or after the
            // enclosure.
            if (item.shortVersion.isEmpty()) {
                item.shortVersion = sparkleAttribute(attributes, u"shortVersionString");
            }
            if (item.build.isEmpty()) {
                item.build = sparkleAttribute(attributes, u"version");
            }
            xml.skipCurrentElement();
        } else if (sparkle && name == u"shortVersionString") {
            item.shortVersion = xml.readElementText().trimmed();
        } else if (sparkle && name == u"version") {
            item.build = xml.readElementText().trimmed();
        } else if (sparkle && name == u"releaseNotesLink") {
            item.releaseNotes = webUrl(xml.readElementText());
        } else if (!sparkle && name == u"title") {
            item.title = xml.readElementText().trimmed();
        } else if (!sparkle && name == u"link") {
            link = webUrl(xml.readElementText());
        } else {
            xml.skipCurrentElement();
        }
    }
    // Decided after the loop because the plain link may come before or after the release notes
    // link.
    if (item.releaseNotes.isEmpty()) {
        item.releaseNotes = link;
    }
    return item;
}

std::optional<QVersionNumber> versionNumber(const QString& text)
{
    qsizetype suffix = 0;
    // Parsing stops at the first part that is not a dotted number, so "1.4.0-beta2" counts as
    // 1.4.0.
    const QVersionNumber number = QVersionNumber::fromString(text, &suffix);
    if (number.isNull()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

Result<QList<AppcastItem>> parseAppcast(const QByteArray& text)
{
    QXmlStreamReader xml(text);
    QList<AppcastItem> items;
    bool sawRss = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == u"rss") {
            sawRss = true;
        } else if (sawRss && xml.name() == u"item") {
            AppcastItem item = readItem(xml);
            if (!item.displayVersion().isEmpty()) {
                items.append(std::move(item));
            }
        }
    }
    // A malformed document fails as a whole, even when items were already read. A well-formed feed
    // without items is a success with an empty list.
    if (xml.hasError() || !sawRss) {
        return fail(u"Quelto.Update"_s, 2, u"The update feed could not be read."_s);
    }
    return items;
}

bool isNewerRelease(const AppcastItem& item, const QString& currentShortVersion,
                    const QString& currentBuild)
{
    const std::optional<QVersionNumber> theirs = versionNumber(item.displayVersion());
    const std::optional<QVersionNumber> ours = versionNumber(currentShortVersion);
    if (!theirs || !ours) {
        return false;
    }
    // Compares number by number, not as text: 1.10.0 is later than 1.9.0.
    const int order = QVersionNumber::compare(*theirs, *ours);
    if (order != 0) {
        return order > 0;
    }
    // Without a short version the display version already was the build, so there is nothing left
    // to break the tie.
    if (item.shortVersion.isEmpty() || item.build.isEmpty()) {
        return false;
    }
    const std::optional<QVersionNumber> theirBuild = versionNumber(item.build);
    const std::optional<QVersionNumber> ourBuild = versionNumber(currentBuild);
    return theirBuild && ourBuild && *theirBuild > *ourBuild;
}

std::optional<AppcastItem> newestRelease(const QList<AppcastItem>& items,
                                         const QString& currentShortVersion,
                                         const QString& currentBuild)
{
    std::optional<AppcastItem> newest;
    for (const AppcastItem& item : items) {
        const bool beatsRunning = isNewerRelease(item, currentShortVersion, currentBuild);
        // On a tie the earlier item stays. With 1.3.0 running and items 1.4.0, 1.5.0 and 1.4.2,
        // the first is taken, the second replaces it and the third loses to 1.5.0.
        if (beatsRunning &&
            (!newest || isNewerRelease(item, newest->displayVersion(), newest->build))) {
            newest = item;
        }
    }
    return newest;
}

}  // namespace quelto::app
