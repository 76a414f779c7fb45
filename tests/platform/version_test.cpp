/*
 * Checks the version text, a version followed by the build in parentheses, both for given strings
 * and for the values the build defines; an empty part becomes a question mark.
 */
#include <gtest/gtest.h>

#include "build_config.h"
#include "platform/version.h"

namespace quelto {
namespace {

TEST(AppVersionTest, ShortVersionBlankAndBuildInParentheses)
{
    struct Case {
        const char* shortVersion;
        const char* build;
        const char* expected;
    };
    const Case cases[] = {
        {"2.1", "40", "2.1 (40)"},
        {"2.1", "", "2.1 (?)"},
        {"", "40", "? (40)"},
        {"", "", "? (?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(appVersionString(QString::fromUtf8(c.shortVersion), QString::fromUtf8(c.build)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(AppVersionTest, BuildValuesComeFromTheBuild)
{
    // Adjacent literals are joined at compile time, so both macros must expand to quoted text.
    EXPECT_EQ(appVersionString(), QStringLiteral(QUELTO_VERSION " (" QUELTO_BUILD_NUMBER ")"));
}

}  // namespace
}  // namespace quelto
