/*
 * Derives a mix type from a title by trying an ordered list of regular expressions and taking the
 * label of the first one that matches. The constant table is turned into compiled expressions on
 * the first call, and later calls share that list unchanged. Row order therefore acts as priority
 * for titles that fit several rows.
 */
#include "import/mix_type.h"

namespace quelto::import {

namespace {

struct Row {
    const char16_t* pattern;
    const char16_t* mixType;
};

// Order matters: "(Extended Remix)" is a Remix, "(Club Mix) (Radio Edit)" a Radio Edit.
constexpr Row kRows[] = {
    {u"\\((?:extended\\s+)?[^()]*remix\\)", u"Remix"},
    {u"\\(remix\\)", u"Remix"},
    {u"\\([^()]*rework\\)", u"Rework"},
    {u"\\([^()]*refix\\)", u"Refix"},
    {u"\\([^()]*bootleg\\)", u"Bootleg"},
    {u"\\([^()]*mashup\\)", u"Mashup"},
    {u"\\([^()]*extended\\s+mix\\)", u"Extended Mix"},
    {u"\\(extended\\)", u"Extended Mix"},
    {u"\\(original\\s+mix\\)", u"Original Mix"},
    {u"\\(radio\\s+(edit|mix)\\)", u"Radio Edit"},
    {u"\\(club\\s+(mix|edit)\\)", u"Club Mix"},
    {u"\\(dub(\\s+mix|\\s+edit)?\\)", u"Dub"},
    {u"\\(instrumental(\\s+mix)?\\)", u"Instrumental"},
    {u"\\(acapella\\)", u"Acapella"},
    {u"\\(vip(\\s+mix)?\\)", u"VIP"},
    {u"\\(edit\\)", u"Edit"},
};

std::vector<MixTypePattern> buildPatterns()
{
    std::vector<MixTypePattern> patterns;
    for (const Row& row : kRows) {
        QRegularExpression re(QString::fromUtf16(row.pattern),
                              QRegularExpression::CaseInsensitiveOption
                                  | QRegularExpression::UseUnicodePropertiesOption);
        if (!re.isValid()) {
            continue;
        }
        re.optimize();  // compile now, so that later matches from any thread only read it
        patterns.push_back({std::move(re), QString::fromUtf16(row.mixType)});
    }
    return patterns;
}

}  // namespace

const std::vector<MixTypePattern>& mixTypePatterns()
{
    // A local static is initialised once even when several threads arrive together; the others
    // wait until the list is complete.
    static const std::vector<MixTypePattern> patterns = buildPatterns();
    return patterns;
}

std::optional<QString> mixTypeForTitle(const QString& title)
{
    // "Song (Original Mix) (Bootleg)" gives "Bootleg": that row stands earlier in the table,
    // though its match comes later in the title. "Song Remix" gives nothing, since each pattern
    // needs the parentheses.
    for (const MixTypePattern& row : mixTypePatterns()) {
        if (row.expression.match(title).hasMatch()) {
            return row.mixType;
        }
    }
    return std::nullopt;
}

}  // namespace quelto::import
