/*
 * Checks the order in which the ffmpeg executable is looked for, the error when there is none, and
 * the form of input arguments. The fixture builds a temporary tree with one script per search
 * place, and a test steers the search by changing one place at a time.
 */
#include "platform/ffmpeg_locator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "support/fake_executable.h"

namespace quelto {
namespace {

class FfmpegLocatorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // "empty" gets no script, so a search pointed there has to move on or fail.
        for (const char* name : {"app", "override", "path", "empty"}) {
            QDir(m_dir.path()).mkdir(QString::fromLatin1(name));
        }
        m_beside = test::writeScript(folder("app"), QStringLiteral("ffmpeg"), {});
        m_override = test::writeScript(folder("override"), QStringLiteral("my-ffmpeg"), {});
        m_onPath = test::writeScript(folder("path"), QStringLiteral("ffmpeg"), {});
    }

    QString folder(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    QString m_beside;
    QString m_override;
    QString m_onPath;
};

TEST_F(FfmpegLocatorTest, SearchesBesideTheAppThenTheOverrideThenPath)
{
    FfmpegSearch search{folder("app"), m_override, {folder("path")}};
    EXPECT_EQ(FfmpegLocator::locate(search).value(), m_beside);

    // The PATH folder still holds a script, so this result shows that the override outranks it.
    search.applicationDir = folder("empty");
    EXPECT_EQ(FfmpegLocator::locate(search).value(), m_override);

    // An override that names no executable file is passed over.
    search.overridePath = folder("override");
    EXPECT_EQ(FfmpegLocator::locate(search).value(), m_onPath);
    // The file still exists but loses its execute permission, so existence alone is not enough for
    // an override.
    QFile(m_override).setPermissions(QFile::ReadOwner);
    search.overridePath = m_override;
    EXPECT_EQ(FfmpegLocator::locate(search).value(), m_onPath);
}

TEST_F(FfmpegLocatorTest, NothingFoundIsAnError)
{
    const FfmpegSearch search{folder("empty"), QString(), {folder("empty")}};
    const auto found = FfmpegLocator::locate(search);
    ASSERT_FALSE(found.has_value());
    EXPECT_TRUE(found.error().message.contains(QStringLiteral("QUELTO_FFMPEG")));
}

TEST(FfmpegLocator, InputsCarryTheFilePrefix)
{
    // Unprefixed, the leading dash would make ffmpeg read the name as an option, and the colon
    // could pass for a protocol separator.
    EXPECT_EQ(FfmpegLocator::inputArgument(QStringLiteral("-weird:name.flac")),
              QStringLiteral("file:-weird:name.flac"));
}

}  // namespace
}  // namespace quelto
