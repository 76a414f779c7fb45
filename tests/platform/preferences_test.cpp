/*
 * Stores settings through Preferences in a JSON file below a temporary folder and checks what a
 * second object on the same path reads back. The getters are typed and return optionals, so a
 * value of another kind looks like a missing one; contains tells the two apart. Each change is
 * also announced by a signal.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/preferences.h"

namespace quelto {
namespace {

class PreferencesTest : public testing::Test {
protected:
    QTemporaryDir dir;
    // The cfg folder does not exist at first, so saving has to create it.
    QString path() const { return dir.filePath(QStringLiteral("cfg/settings.json")); }
};

TEST_F(PreferencesTest, ValuesKeepTheirKindAcrossAReload)
{
    {
        Preferences prefs(path());
        prefs.setValue(QStringLiteral("flag"), true);
        prefs.setValue(QStringLiteral("count"), 7);
        // A whole number on purpose: without its kind, 3.0 could come back from JSON as the
        // integer 3.
        prefs.setValue(QStringLiteral("ratio"), 3.0);
        prefs.setValue(QStringLiteral("name"), QStringLiteral("nocturne"));
        prefs.setValue(QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
        // The explicit length keeps the zero byte, where a plain C string would end: 18 bytes of
        // text plus the zero, without the x.
        prefs.setValue(QStringLiteral("blob"), QByteArray("{\"artistNames\":[]}\0x", 19));
        ASSERT_TRUE(prefs.sync());
    }
    Preferences prefs(path());
    EXPECT_EQ(prefs.boolValue(QStringLiteral("flag")), true);
    EXPECT_EQ(prefs.intValue(QStringLiteral("count")), 7);
    EXPECT_EQ(prefs.doubleValue(QStringLiteral("ratio")), 3.0);
    EXPECT_FALSE(prefs.intValue(QStringLiteral("ratio")));  // a double stays a double
    EXPECT_EQ(prefs.stringValue(QStringLiteral("name")), QStringLiteral("nocturne"));
    EXPECT_EQ(prefs.stringListValue(QStringLiteral("list")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(prefs.bytesValue(QStringLiteral("blob")), QByteArray("{\"artistNames\":[]}\0x", 19));
}

TEST_F(PreferencesTest, AValueOfAnotherKindReadsAsAbsent)
{
    Preferences prefs(path());
    prefs.setValue(QStringLiteral("autoExtractMixType"), QStringLiteral("yes"));
    EXPECT_FALSE(prefs.boolValue(QStringLiteral("autoExtractMixType")));
    EXPECT_FALSE(prefs.boolValue(QStringLiteral("missing")));
    EXPECT_TRUE(prefs.contains(QStringLiteral("autoExtractMixType")));
}

TEST_F(PreferencesTest, ChangesAreSignalledPerKey)
{
    Preferences prefs(path());
    QSignalSpy spy(&prefs, &Preferences::changed);
    prefs.setValue(QStringLiteral("quelto.themeId"), QStringLiteral("paper"));
    prefs.remove(QStringLiteral("quelto.themeId"));
    // One signal for setting and one for removing, each with the key as first argument.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("quelto.themeId"));
    EXPECT_FALSE(prefs.contains(QStringLiteral("quelto.themeId")));
}

TEST_F(PreferencesTest, ACorruptFileStartsEmptyWithoutCrashing)
{
    // QFile::open does not create missing folders.
    QDir().mkpath(dir.filePath(QStringLiteral("cfg")));
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{not json");
    // Flushes the broken text to disk before Preferences reads it.
    f.close();
    Preferences prefs(path());
    EXPECT_FALSE(prefs.contains(QStringLiteral("anything")));
}

}  // namespace
}  // namespace quelto
