#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace quelto::import {

// Turns a remixer tag or the last parenthesised part of a title ("Song (Jane Roe Remix)") into
// clean, de-duplicated remixer names joined with ", ". Pure text functions, callable from any
// thread; nothing here touches files, settings or the database.
class RemixerExtractor
{
public:
    RemixerExtractor() = delete;

    // The names from the tag text, else from the title's last parenthesised part; absent when
    // neither yields a name. The title is read only when the tag yields nothing.
    static std::optional<QString> extract(const std::optional<QString>& tagText,
                                          const std::optional<QString>& title);

    // The remixer names a text names, possibly none: mix-type words, a trailing "Remix"/"Edit"/...
    // word, featuring credits and a lone generic word ("Official", "Club") name nobody.
    static QStringList candidateNames(const std::optional<QString>& text);

    // Names whose folded forms (foldCase) differ, first spelling kept, joined with ", "; absent
    // if none.
    static std::optional<QString> joinDistinct(const QStringList& names);

    // The trimmed text inside the title's last pair of parentheses, or absent.
    static std::optional<QString> parenthesisedPart(const QString& title);

    // Splits at "&", ",", " x ", "and" and "vs" and drops empty pieces and mix-type words.
    static QStringList splitArtists(const QString& text);

    // The 14 mix-type names, in the order the mix-type filters offer them.
    static const QStringList& knownMixTypes();
};

}  // namespace quelto::import
