/*
 * Checks how a drop onto the library is split into folders to watch and paths to import, and which
 * dropped paths count as folders. The plan test runs one fixed drop against several library sizes
 * and watch settings, comparing whole plans, so list order matters too.
 */
#include "library/library_drop.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace quelto::library {
namespace {

using namespace Qt::StringLiterals;

TEST(LibraryDrop, PlansFollowTheLibraryAndTheSetting)
{
    const QStringList dropped{u"/in/Folder"_s, u"/in/a.wav"_s, u"/in/listed.wav"_s, u"/in/LISTED.wav"_s,
                              u"/in/gone.wav"_s};
    const QSet<QString> folders{u"/in/Folder"_s};
    // The folder is listed as well, yet it stays in the plans below: being listed removes the file
    // listed.wav but not a folder. LISTED.wav survives because the match is case-sensitive.
    const QSet<QString> listed{u"/in/listed.wav"_s, u"/in/Folder"_s};

    struct Case {
        const char* name;
        int libraryCount;
        bool watchOnImport;
        DropPlan plan;
    };
    const Case cases[] = {
        {"EmptyLibraryWatches", 0, true,
         {true, {u"/in/Folder"_s}, {u"/in/a.wav"_s, u"/in/LISTED.wav"_s, u"/in/gone.wav"_s}}},
        {"EmptyLibraryWithoutWatching", 0, false,
         {false, {}, {u"/in/Folder"_s, u"/in/a.wav"_s, u"/in/LISTED.wav"_s, u"/in/gone.wav"_s}}},
        {"LibraryWithTracksImportsAll", 3, true,
         {false, {}, {u"/in/Folder"_s, u"/in/a.wav"_s, u"/in/LISTED.wav"_s, u"/in/gone.wav"_s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(planLibraryDrop(dropped, folders, listed, c.libraryCount, c.watchOnImport),
                  c.plan);
    }
    EXPECT_EQ(planLibraryDrop({u"/in/listed.wav"_s}, {}, listed, 1, true), DropPlan{})
        << "a listed file alone: nothing at all";
}

TEST(LibraryDrop, OnlyExistingFoldersAreFolders)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    // /dev/null exists but is no directory, so existence alone is not enough.
    EXPECT_EQ(existingFolders({dir.path(), missing, QStringLiteral("/dev/null")}),
              QSet<QString>{dir.path()});
}

}  // namespace
}  // namespace quelto::library
