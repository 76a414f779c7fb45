#pragma once

#include <functional>

#include <QString>
#include <QStringView>

// Letter case as a text that is stored or shown is written: a tag's name, a genre typed in
// capitals, a status as a title. Names are compared with foldCase (platform/values.h), never in
// these forms.
namespace quelto {

// Unicode's default lower case of `text`: each character's full lower-case mapping, and a
// capital sigma that ends a word written as the final sigma ("ΟΔΟΣ" -> "οδος", "ΟΔΟΣ-ΝΥΞ" ->
// "οδος-νυξ", "ΣΑΣ" -> "σας"). QString::toLower maps each character alone and writes "οδοσ",
// which no Greek writer types. No locale: the same text gives the same name on every desktop.
QString lowerCased(QStringView text);

// `text` lower-cased as lowerCased writes it, except each character for which
// `capital(index, character)` answers true, which is upper-cased (its full mapping: "ß" gives
// "SS"). `capital` is asked once per character, in the text's order; `index` counts UTF-16 units.
QString lowerCasedWithCapitals(QStringView text,
                               const std::function<bool(qsizetype, char32_t)>& capital);

}  // namespace quelto
