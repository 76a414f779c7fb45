#include "watch/volume_path.h"

#include <gtest/gtest.h>

#include "storage/track_record.h"
#include "watch/watch_test_support.h"

namespace quelto::watch {
namespace {

using test::q;

const QString kUser = q("alice");

TEST(VolumePath, VolumeRoots)
{
    const MountTable mounts = test::mountTable({q("/media/Backup"), q("/media/bob/Stick")});
    const struct {
        const char* path;
        const char* root;  // "" for none
    } cases[] = {
        {"/media/alice/Drive/Music/a.wav", "/media/alice/Drive"},  // the user's automount, away
        {"/media/Backup/a.wav", "/media/Backup"},                  // mounted directly under /media
        {"/media/bob/Stick/a.wav", "/media/bob/Stick"},            // another user's, mounted
        {"/media/Old/Set/a.wav", "/media/Old"},                    // away, not the user's folder
        {"/run/media/alice/USB/a.wav", "/run/media/alice/USB"},
        {"/mnt/nas/a.wav", "/mnt/nas"},
        {"/home/alice/a.wav", ""},
        {"/media/alice", ""},
        {"/media/", ""},
        {"/run/media/alice", ""},
        {"media/x/a.wav", ""},
        {"/Media/x/a.wav", ""},
        {"//mnt//nas/a/b/c/d.wav", "/mnt/nas"},                     // doubled slashes, deep
        {"/run//media/alice/USB", "/run/media/alice/USB"},          // the volume's own folder
        {"/music/mnt/media/a.wav", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto root = VolumePath::volumeRoot(q(c.path), mounts, kUser);
        if (*c.root == '\0') {
            EXPECT_FALSE(root.has_value());
        } else {
            ASSERT_TRUE(root.has_value());
            EXPECT_EQ(root->path, q(c.root));
            EXPECT_EQ(root->name, root->path.section(QLatin1Char('/'), -1));
        }
    }
}

TEST(VolumePath, UnreachableGroupsAreCountedPerVolumeAndSortedByName)
{
    auto track = [](const char* path, analysis::AnalysisStatus status) {
        storage::Track t;
        t.filePath = q(path);
        t.analysisStatus = status;
        return t;
    };
    using analysis::AnalysisStatus;
    const std::vector<storage::Track> tracks{
        track("/media/alice/B/1.wav", AnalysisStatus::Unreachable),
        track("/media/alice/a/1.wav", AnalysisStatus::Unreachable),
        track("/media/alice/B/2.wav", AnalysisStatus::Unreachable),
        track("/media/alice/B/x/3.wav", AnalysisStatus::Unreachable),
        track("/media/alice/b/4.wav", AnalysisStatus::Unreachable),  // another volume: case counts
        track("/media/alice/B/5.wav", AnalysisStatus::Completed),
        track("/home/alice/6.wav", AnalysisStatus::Unreachable),
        // An album's tracks one after another, another drive's between, the album again; a
        // deep folder on no drive.
        track("/media/alice/C/Artist/Album/1.wav", AnalysisStatus::Unreachable),
        track("/media/alice/C/Artist/Album/2.wav", AnalysisStatus::Unreachable),
        track("/media/alice/C/Artist/Album/3.wav", AnalysisStatus::Completed),
        track("/media/alice/a/Artist/Album/1.wav", AnalysisStatus::Unreachable),
        track("/media/alice/C/Artist/Album/4.wav", AnalysisStatus::Unreachable),
        track("/home/alice/Music/Artist/Album/1.wav", AnalysisStatus::Unreachable),
        track("/home/alice/Music/Artist/Album/2.wav", AnalysisStatus::Unreachable),
    };
    const std::vector<UnreachableGroup> expected{
        {q("a"), q("/media/alice/a"), 2},
        {q("B"), q("/media/alice/B"), 3},  // names equal but for case: by root
        {q("b"), q("/media/alice/b"), 1},
        {q("C"), q("/media/alice/C"), 3},
    };
    std::vector<const storage::Track*> picked;
    for (const storage::Track& t : tracks) {
        picked.push_back(&t);
    }
    EXPECT_EQ(VolumePath::unreachableGroups(picked, test::mountTable(), kUser), expected);
}

TEST(VolumePath, MountedAndReachable)
{
    const MountTable mounts = test::mountTable({q("/media/alice/Drive"), q("/mnt/nas")});
    EXPECT_TRUE(VolumePath::isMounted(q("/media/alice/Drive"), mounts));
    EXPECT_FALSE(VolumePath::isMounted(q("/media/alice/drive"), mounts));
    EXPECT_FALSE(VolumePath::isMounted(q("/media/alice"), mounts));

    const struct {
        const char* path;
        bool reachable;
    } cases[] = {
        {"/media/alice/Drive/a.wav", true},  {"/media/alice/drive/a.wav", false},
        {"/media/alice/Other/a.wav", false}, {"/run/media/alice/USB/a.wav", false},
        {"/mnt/nas/x/a.wav", true},          {"/mnt/usb/a.wav", false},
        {"/home/alice/a.wav", true},         {"/a.wav", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(VolumePath::isVolumeReachable(q(c.path), mounts), c.reachable);
    }
}

TEST(VolumePath, Trash)
{
    const QString home = q("/home/alice/.local/share/Trash");
    const struct {
        const char* path;
        bool inTrash;
    } cases[] = {
        {"/home/alice/.local/share/Trash/files/a.wav", true},
        {"/media/alice/D/.Trash-1000/files/a.wav", true},
        {"/media/alice/D/.Trash/1000/files/a.wav", true},
        {"/Volumes/D/.Trashes/501/a.wav", true},
        {"/home/alice/.trash/a.wav", false},
        {"/home/alice/.TrashBin/a.wav", false},
        {"/media/alice/D/.Trash-x/a.wav", false},
        {"/home/alice/.local/share/Trash2/a.wav", false},
        {"/home/alice/Music/a.wav", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(VolumePath::isInTrash(q(c.path), home), c.inTrash);
    }
}

}  // namespace
}  // namespace quelto::watch
