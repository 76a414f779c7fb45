/*
 * Checks the fingerprint of a file: a SHA-256 over its first window, plus its last window when the
 * file is longer than two windows, together with the file size. The expected digests are computed
 * here from the same bytes in memory. The remaining tests cover what the fingerprint cannot tell
 * apart and which error each failed or cancelled read reports.
 */
#include "import/partial_hash.h"

#include <cerrno>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "support/generated_audio.h"
#include "support/storage_fixture.h"

namespace quelto::import {
namespace {

// The fixed seed gives the same bytes on each run, so a failure can be repeated.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes) {
        b = static_cast<char>(generator.bounded(256));
    }
    return bytes;
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Which bytes feed the digest, by file size: the first window, and the last one only above twice
// the window.
struct WindowCase {
    const char* name;
    qsizetype size;
    bool hashesTail;
};

// The sizes sit on both sides of the limit. At exactly two windows the tail is still left out; one
// byte more and it starts at offset kHashWindow + 1, so the two windows do not overlap.
const WindowCase kWindowCases[] = {
    {"Empty", 0, false},
    {"Short", 1000, false},
    {"OneWindow", kHashWindow, false},
    {"ExactlyTwoWindows", 2 * kHashWindow, false},
    {"OneByteMore", 2 * kHashWindow + 1, true},
    {"Large", 3 * kHashWindow + 12345, true},
};

class PartialHashWindows : public testing::TestWithParam<WindowCase> {};

TEST_P(PartialHashWindows, HashesTheHeadAndTheTail)
{
    const WindowCase& c = GetParam();
    QTemporaryDir dir;
    const QByteArray content = randomBytes(c.size, 7);
    const auto fingerprint =
        partialFileHash(test::writeFile(dir.path(), QStringLiteral("a.wav"), content));
    ASSERT_TRUE(fingerprint.has_value());
    // left() returns the whole array when it is shorter than the window, which covers the empty
    // and short cases.
    QByteArray hashed = content.left(kHashWindow);
    if (c.hashesTail) {
        hashed += content.right(kHashWindow);
    }
    EXPECT_EQ(fingerprint->hash, sha256Hex(hashed));
    EXPECT_EQ(fingerprint->size, c.size);
}

std::string windowName(const testing::TestParamInfo<WindowCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Sizes, PartialHashWindows, testing::ValuesIn(kWindowCases), windowName);

TEST(PartialHash, EmptyFileIsTheDigestOfNothing)
{
    QTemporaryDir dir;
    EXPECT_EQ(partialFileHash(test::writeFile(dir.path(), QStringLiteral("e.wav"), {}))->hash,
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TEST(PartialHash, BytesBetweenTheWindowsPlayNoPartButTheSizeTells)
{
    QTemporaryDir dir;
    // At 400 KiB this file must still be within two windows, or its tail would be hashed and the
    // 300 KiB file below could not share its digest. The changed byte lies past the first window.
    // Together these need a window of 200 to 300 KiB.
    QByteArray a = randomBytes(400 * 1024, 1);
    QByteArray b = a;
    b[300 * 1024] = static_cast<char>(b[300 * 1024] ^ 0x55);
    const auto fa = partialFileHash(test::writeFile(dir.path(), QStringLiteral("a.wav"), a));
    const auto fb = partialFileHash(test::writeFile(dir.path(), QStringLiteral("b.wav"), b));
    EXPECT_EQ(fa->hash, fb->hash);

    // Files with different content compare equal here: the fingerprint is a quick match, not proof
    // of identity.
    EXPECT_EQ(*fa, *fb);

    // The same first window and a different length: only the size keeps them apart.
    const auto fc =
        partialFileHash(test::writeFile(dir.path(), QStringLiteral("c.wav"), a.left(300 * 1024)));
    EXPECT_EQ(fc->hash, fa->hash);
    EXPECT_NE(fc->size, fa->size);
}

// The file exists and is readable, so the error can come only from the token.
TEST(PartialHash, CancelledHashReadsNothingMore)
{
    QTemporaryDir dir;
    const QString path =
        test::writeFile(dir.path(), QStringLiteral("a.wav"), randomBytes(600 * 1024, 3));
    const CancelToken cancel;
    cancel.cancel();
    const auto fingerprint = partialFileHash(path, cancel);
    ASSERT_FALSE(fingerprint.has_value());
    EXPECT_TRUE(fingerprint.error().cancellation);
}

TEST(PartialHash, MissingFileIsTheSystemError)
{
    QTemporaryDir dir;
    const auto fingerprint = partialFileHash(dir.filePath(QStringLiteral("gone.wav")));
    ASSERT_FALSE(fingerprint.has_value());
    // The errno value is passed through, and the message names the file without its folder.
    EXPECT_EQ(fingerprint.error().code, ENOENT);
    EXPECT_TRUE(
        fingerprint.error().message.startsWith(QStringLiteral("Could not open gone.wav: ")));
}

TEST(PartialHash, UnreadableFileIsAPermissionError)
{
    QTemporaryDir dir;
    const QString path = test::writeFile(dir.path(), QStringLiteral("locked.wav"), "data");
    QFile::setPermissions(path, {});
    // Root may open a file whatever its mode bits, so the test sheds that right before hashing;
    // otherwise EACCES would not occur.
    const storage::WithoutFileOverride asAnyUser;
    const auto fingerprint = partialFileHash(path);
    ASSERT_FALSE(fingerprint.has_value());
    EXPECT_EQ(fingerprint.error().code, EACCES);
}

// On Linux a folder can be opened for reading and it is read(2) that fails with EISDIR, so an
// error after the open must be reported too.
TEST(PartialHash, FolderCannotBeRead)
{
    QTemporaryDir dir;
    const auto fingerprint = partialFileHash(dir.path());
    ASSERT_FALSE(fingerprint.has_value());
    EXPECT_EQ(fingerprint.error().code, EISDIR);
}

}  // namespace
}  // namespace quelto::import
