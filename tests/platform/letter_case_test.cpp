#include "platform/letter_case.h"

#include <gtest/gtest.h>

#include "platform/values.h"

namespace quelto {
namespace {

using namespace Qt::StringLiterals;

// Unicode's default lower case: a capital sigma is the final sigma where a word ends (a cased
// letter before it, none after it, past apostrophes, points and marks), the plain one
// elsewhere; every other character takes its own full mapping. What the text folds to is
// unchanged, so a name lower-cased either way is still the same name.
TEST(LetterCase, LowerCaseWritesTheFinalSigmaWhereAWordEnds)
{
    const struct {
        const char* name;
        QString text;
        QString lower;
    } cases[] = {
        {"a word", u"ΟΔΟΣ"_s, u"οδος"_s},
        {"words joined by a hyphen", u"ΟΔΟΣ-ΝΥΞ"_s, u"οδος-νυξ"_s},
        {"a word ending and beginning in sigma", u"ΣΑΣ"_s, u"σας"_s},
        {"words", u"ΤΕΧΝΟ ΟΔΟΣ"_s, u"τεχνο οδος"_s},
        {"two sigmas at the end", u"ΟΔΟΣΣ"_s, u"οδοσς"_s},
        {"a sigma alone", u"Σ"_s, u"σ"_s},
        {"after a digit", u"1Σ"_s, u"1σ"_s},
        {"before a digit", u"ΟΔΟΣ1"_s, u"οδος1"_s},
        {"before a point at the end", u"ΟΔΟΣ."_s, u"οδος."_s},
        {"inside an abbreviation", u"Α.Σ.Α"_s, u"α.σ.α"_s},
        {"before an apostrophe and a letter", u"ΟΔΟΣ'Α"_s, u"οδοσ'α"_s},
        {"before a combining accent", u"ΟΔΟΣ\u0301"_s, u"οδος\u0301"_s},
        {"after a letter beyond the first plane", u"\U00010400Σ"_s, u"\U00010428ς"_s},
        {"a dotted capital I, mapped in full", u"\u0130STANBUL"_s, u"i\u0307stanbul"_s},
        {"German", u"NACHTBÜRO STRASSE ß"_s, u"nachtbüro strasse ß"_s},
        {"no capitals", u"οδος και οδοσ"_s, u"οδος και οδοσ"_s},
        {"nothing", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lowerCased(c.text), c.lower);
        EXPECT_EQ(foldCase(lowerCased(c.text)), foldCase(c.text));
        EXPECT_EQ(lowerCasedWithCapitals(c.text, {}), c.lower);
    }
}

// The characters picked as capitals take their full upper case; the rest are lower-cased as
// lowerCased writes them, in the context of the whole text.
TEST(LetterCase, CapitalsWhereTheCallerPicks)
{
    QList<qsizetype> asked;
    const QString mixed = lowerCasedWithCapitals(u"ßΟΔΟΣ \U00010428x"_s, [&](qsizetype at, char32_t c) {
        asked << at;
        return c == U'ß' || c == U'x' || at == 1;
    });
    EXPECT_EQ(mixed, u"SSΟδος \U00010428X"_s);
    EXPECT_EQ(asked, (QList<qsizetype>{0, 1, 2, 3, 4, 5, 6, 8}))
        << "once per character, by its place in UTF-16 units";
}

}  // namespace
}  // namespace quelto
