#include "ui/text_elide.h"

#include <gtest/gtest.h>

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

// `marked` with each '|' a break opportunity.
QString opportunities(QString marked)
{
    return marked.replace(u'|', QChar(kBreakOpportunity));
}

// Long words get break opportunities after '/', '_' and '-' and in every stretch of kLongWord
// characters without one, never inside a character or before its mark; short words, and the
// text between words, stay as written. Without the opportunities the text is as it came.
TEST(BreakOpportunities, BreakLongWordsOnlyWhereTheyMay)
{
    const QString w16(16, u'w');
    const QString accented = u"e\u0301"_s;  // e and a combining acute accent
    const struct {
        const char* name;
        QString text;
        QString expected;  // '|' for each break opportunity
    } cases[] = {
        {"short words", u"ffmpeg exit 1: -14.5 LUFS, A&R_Records"_s, u"ffmpeg exit 1: -14.5 LUFS, A&R_Records"_s},
        {"a path", u"file:/home/mara/Music/night_shift-final.wav: Invalid"_s,
         u"file:/|home/|mara/|Music/|night_|shift-|final.wav: Invalid"_s},
        {"a UUID with digits after its hyphens", u"quelto_staging_8F2A1B3C-1234-5678-9012-345678901234.wav"_s,
         u"quelto_|staging_|8F2A1B3C-|1234-|5678-|9012-|345678901234.wav"_s},
        {"a run without any", QString(40, u'w'), w16 + u'|' + w16 + u'|' + QString(8, u'w')},
        {"exactly as long as the limit", w16, w16},
        {"a mark is not cut from its letter", QString(15, u'w') + accented + u"wwww"_s,
         QString(15, u'w') + accented + u'|' + u"wwww"_s},
        {"a character of two units", QString(15, u'w') + u"\U0001F3B5"_s + u"wwww"_s,
         QString(15, u'w') + u"\U0001F3B5"_s + u'|' + u"wwww"_s},
        {"line breaks and spaces around", u"  a\n"_s + QString(20, u'/') + u"\tb "_s,
         u"  a\n"_s + opportunities(u"/|/|/|/|/|/|/|/|/|/|/|/|/|/|/|/|/|/|/|/"_s) + u"\tb "_s},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString broken = withBreakOpportunities(c.text);
        EXPECT_EQ(broken, opportunities(c.expected));
        EXPECT_EQ(withoutBreakOpportunities(broken), c.text);
    }
}

}  // namespace
}  // namespace quelto::ui
