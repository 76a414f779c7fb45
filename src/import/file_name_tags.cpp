/*
 * Pulls tags out of a file name by peeling it from both ends: store id first, then the artist up
 * to the dash, then key and tempo off the tail of the title. "12345678_Some_Artist_-_Title_128_8A"
 * gives id 12345678, artist "Some Artist", title "Title", tempo 128 and key "8A". A part that does
 * not fit stays in the title.
 */
#include "import/file_name_tags.h"

#include <QRegularExpression>
#include <QStringList>

#include "import/tag_text.h"

namespace quelto::import {

namespace {

QRegularExpression compiled(const QString& pattern)
{
    QRegularExpression re(pattern, QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();
    return re;
}

const QRegularExpression& storeIdPattern()
{
    static const QRegularExpression re = compiled(QStringLiteral("^(\\d{7,8})_(.+)$"));
    return re;
}

std::optional<QString> nonEmpty(QString text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

bool isValidMusicalKey(const QString& text)
{
    static const QRegularExpression noteKey = compiled(QStringLiteral("^[a-g][#b]?(maj|min|m)?$"));
    static const QRegularExpression camelotKey = compiled(QStringLiteral("^\\d{1,2}[ab]$"));
    const QString lower = text.toLower();
    return noteKey.match(lower).hasMatch() || camelotKey.match(lower).hasMatch();
}

TitleBpmKey splitTitleBpmKey(const QString& text)
{
    const QStringList words = text.split(u' ');  // every single blank: "a  b" holds an empty word
    const TitleBpmKey unchanged{text, std::nullopt, std::nullopt};
    // At least one word must be left for the title, so "128 8A" on its own stays a title.
    if (words.size() < 3) {
        return unchanged;
    }
    const QString& bpmWord = words.at(words.size() - 2);
    const QString& keyWord = words.last();
    const auto bpm = parseFloatingPoint(bpmWord);
    if (!bpm || *bpm < 60.0 || *bpm > 250.0) {
        return unchanged;
    }
    if (!isValidMusicalKey(keyWord)) {
        return unchanged;
    }
    const QString title = words.mid(0, words.size() - 2).join(u' ');
    return {trimSpacesAndTabs(title).toString(), bpm, keyWord};
}

FileNameTags parseFileName(const QString& baseName)
{
    FileNameTags tags;
    QString rest = baseName;
    const QRegularExpressionMatch match = storeIdPattern().match(baseName);
    if (match.hasMatch()) {
        tags.storeId = match.captured(1);
        rest = match.captured(2);
    }
    // Must come after the store id match, whose pattern needs the underscore.
    rest.replace(u'_', u' ');

    QString titlePart = rest;
    // The first separator wins: "A - B - C" gives artist "A" and title "B - C".
    const qsizetype dash = rest.indexOf(QStringLiteral(" - "));
    if (dash >= 0) {
        tags.artist = nonEmpty(trimSpacesAndTabs(QStringView(rest).left(dash)).toString());
        titlePart = trimSpacesAndTabs(QStringView(rest).sliced(dash + 3)).toString();
    }
    TitleBpmKey split = splitTitleBpmKey(titlePart);
    // "_128_8A" splits into an empty word, 128 and "8A": the title is then absent, while tempo and
    // key are kept.
    tags.title = nonEmpty(std::move(split.title));
    tags.bpm = split.bpm;
    tags.key = std::move(split.key);
    return tags;
}

}  // namespace quelto::import
