#pragma once

#include <span>

#include <QString>

// Pairs of names that every comparison "without regard to letter case" must judge alike: label
// keys and duplicates, the artist profile, genre and tag tokens. Lower case alone gets the sigma
// rows wrong ("ΟΔΟΣ" lowers to "οδοσ", a Greek user types "οδος").
namespace quelto::testing_support {

struct NamePair {
    const char* why;
    QString a;
    QString b;
    bool same;  // one name, however written
};

inline std::span<const NamePair> namePairs()
{
    static const NamePair pairs[] = {
        {"capital sigma at the end against a final sigma", QStringLiteral("ΑΛΦΑ ΟΔΟΣ"),
         QStringLiteral("αλφα οδος"), true},
        {"final sigma against capitals", QStringLiteral("Αλφα Οδος"), QStringLiteral("ΑΛΦΑ ΟΔΟΣ"),
         true},
        {"final sigma against a plain sigma at the end", QStringLiteral("Οδος"),
         QStringLiteral("οδοσ"), true},
        {"a final sigma at the start against a capital one", QStringLiteral("ςοφια"),
         QStringLiteral("ΣΟΦΙΑ"), true},
        {"a sigma inside a word", QStringLiteral("ΑΣΤΡΟ"), QStringLiteral("αστρο"), true},
        {"umlaut in capitals", QStringLiteral("NACHTBÜRO RECORDS"),
         QStringLiteral("Nachtbüro Records"), true},
        {"composed and decomposed umlaut", QStringLiteral("Nachtbu\u0308ro"),
         QStringLiteral("NACHTBÜRO"), true},
        {"ASCII letters in another case", QStringLiteral("Acme"), QStringLiteral("ACME"), true},
        {"another Greek word", QStringLiteral("Οδος"), QStringLiteral("Οδοι"), false},
        {"umlaut written out", QStringLiteral("Nachtbüro Records"),
         QStringLiteral("Nachtbuero Records"), false},
        {"accent dropped", QStringLiteral("Élan"), QStringLiteral("Elan"), false},
    };
    return pairs;
}

}  // namespace quelto::testing_support
