#include "import/staging.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include "import/partial_hash.h"
#include "platform/posix_error.h"
#include "platform/unique_fd.h"
#include "platform/values.h"

namespace quelto::import {

namespace {

// Copies the whole of `in` to `out`: a reflink where the file system shares blocks between
// files (it costs nothing), else a copy in the kernel, else through a buffer; 0 or errno.
int copyContent(int in, int out)
{
    if (::ioctl(out, FICLONE, in) == 0) {
        return 0;
    }
    bool kernelCopy = true;
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        ssize_t n = -1;
        if (kernelCopy) {
            n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n < 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
        } else {
            n = ::read(in, buffer.data(), buffer.size());
            for (ssize_t written = 0; n > 0 && written < n;) {
                const ssize_t w =
                    ::write(out, buffer.data() + written, static_cast<size_t>(n - written));
                if (w < 0 && errno != EINTR) {
                    return errno;
                }
                written += w > 0 ? w : 0;
            }
        }
        if (n == 0) {
            return 0;
        }
        if (n < 0 && errno != EINTR) {
            return errno;
        }
    }
}

// Takes a shared lock, waiting out a clean-up that holds the file for a moment; 0 or errno.
int lockShared(int fd)
{
    while (::flock(fd, LOCK_SH) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// True when `path` names the file open as `fd`: a clean-up elsewhere may have removed the name
// between its creation and our lock.
bool stillNamed(int fd, const QByteArray& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// A hard link to the open source at `target`, its lock taken on the source before the name
// appears; an invalid descriptor when no link can be made here.
UniqueFd linkedCopy(UniqueFd& in, const QByteArray& target)
{
    if (lockShared(in.get()) != 0) {
        return {};
    }
    // The link goes to the file we opened, even when its path was replaced meanwhile.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(in.get());
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0) {
        return std::move(in);
    }
    ::flock(in.get(), LOCK_UN);
    return {};
}

// A private copy, held by its own descriptor, and the version of the source it holds: none when
// the source changed while it was copied.
struct Copied {
    UniqueFd lock;
    std::optional<FileVersion> staged;
};

// The partial fingerprint of the file at `path`; none when it cannot be read.
std::optional<QString> fingerprintOf(const QString& path)
{
    Result<FileFingerprint> print = partialFileHash(path);
    return print ? std::optional<QString>(std::move(print->hash)) : std::nullopt;
}

// Whether the files at `a` and `b` have the same partial fingerprint; false when either cannot
// be read.
bool sameFingerprint(const QString& a, const QString& b)
{
    const std::optional<QString> first = fingerprintOf(a);
    return first && first == fingerprintOf(b);
}

// A private copy of the open source at `target` (mode 0600); the copy or errno (EAGAIN: the
// name was taken from us before the lock, try another). `whileCopying` runs between the first
// look at the source's version and the copying of its content.
Result<Copied, int> copiedCopy(int in, const QByteArray& target,
                               const std::function<void()>& whileCopying)
{
    UniqueFd out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        return fail(errno);
    }
    ::fchmod(out.get(), 0600);  // whatever the umask
    UniqueFd lock(::open(target.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (lock.get() < 0 && errno == ENOENT) {
        return fail(EAGAIN);
    }
    int err = lock.get() < 0 ? errno : lockShared(lock.get());
    if (err == 0 && !stillNamed(lock.get(), target)) {
        return fail(EAGAIN);  // the name is gone or another file's: nothing of ours to remove
    }
    // The copy holds one version only when the source stood still from before to after.
    const std::optional<FileVersion> before = fileVersionOf(in);
    if (err == 0 && whileCopying) {
        whileCopying();
    }
    if (err == 0) {
        err = copyContent(in, out.get());
    }
    const std::optional<FileVersion> after = fileVersionOf(in);
    const int closeErr = out.close();
    if (err == 0) {
        err = closeErr;
    }
    if (err != 0) {
        ::unlink(target.constData());
        return fail(err);
    }
    // A link made or removed by another reader meanwhile moves only the change time: then the
    // content tells whether the copy holds one version.
    const bool stood =
        before && after &&
        (*before == *after ||
         (before->identity == after->identity &&
          sameFingerprint(QFile::decodeName("/proc/self/fd/" + QByteArray::number(in)),
                          QFile::decodeName(target))));
    return Copied{std::move(lock), stood ? after : std::nullopt};
}

// Opens `path` as a folder this user owns, not through a link: the descriptor, or errno (EPERM
// when a link, another kind of file or another user's folder has the name).
Result<UniqueFd, int> openOwnFolder(const QByteArray& path)
{
    UniqueFd fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        return fail(errno == ELOOP || errno == ENOTDIR ? EPERM : errno);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return fail(errno);
    }
    if (st.st_uid != ::geteuid()) {
        return fail(EPERM);
    }
    return fd;
}

// Makes the private folder when it is missing; leaves it (or the one found) with mode 0700.
// 0 or errno.
int preparePrivateFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        return errno;
    }
    const Result<UniqueFd, int> folder = openOwnFolder(path);
    if (!folder) {
        return folder.error();
    }
    struct stat st {};
    if (::fstat(folder->get(), &st) != 0) {
        return errno;
    }
    if ((st.st_mode & 07777) != 0700 && ::fchmod(folder->get(), 0700) != 0) {
        return errno;
    }
    return 0;
}

// Removes the files of `folder` whose names begin with the staging prefix that no live process
// holds.
void removeUnheldCopies(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QLatin1String(StagingCopies::kPrefix) + QLatin1Char('*')},
                      QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1String(StagingCopies::kPrefix))) {
            continue;
        }
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        UniqueFd fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.get() < 0) {
            if (errno == ELOOP) {
                ::unlink(path.constData());  // a symbolic link is never a copy of ours
            }
            continue;
        }
        // A copy in use carries a shared lock; only a copy nobody holds is taken.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        ::unlink(path.constData());
    }
}

}  // namespace

Error changedWhileStagedError(const QString& source)
{
    return Error{kStagingErrorDomain, kChangedWhileStaged,
                 QFileInfo(source).fileName() + QStringLiteral(" changed while it was read"),
                 false};
}

bool isChangedWhileStaged(const Error& error)
{
    return error.domain == kStagingErrorDomain && error.code == kChangedWhileStaged;
}

bool StagingCopy::isUnchanged() const
{
    if (!m_staged) {
        return false;
    }
    // A link is the source's own data: written since staging, it is no longer what was read.
    if (m_linked) {
        const std::optional<FileVersion> now = fileVersionOf(m_lock.get());
        if (now != m_staged && !(now && holdsStagedContent(*now, m_path))) {
            return false;
        }
    }
    const std::optional<FileVersion> atSource = fileVersionAt(m_source);
    return !atSource || *atSource == *m_staged || holdsStagedContent(*atSource, m_source);
}

bool StagingCopy::holdsStagedContent(const FileVersion& now, const QString& path) const
{
    if (!m_stagedPrint || !m_staged || now.identity != m_staged->identity) {
        return false;
    }
    return fingerprintOf(path) == m_stagedPrint;
}

void StagingCopy::remove()
{
    if (!m_path.isEmpty()) {
        // The name goes while the lock is still held, so no clean-up sees an unheld copy.
        ::unlink(QFile::encodeName(m_path).constData());
        m_path.clear();
    }
    m_lock.reset();
}

StagingCopies::StagingCopies(QString folder, StagingMethod method)
    : m_folder(std::move(folder)), m_method(method)
{
}

QString StagingCopies::privateFolder(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("quelto-staging-") + QString::number(::geteuid()));
}

QString StagingCopies::stagingName(const QString& sourcePath)
{
    const QString fileName = QFileInfo(sourcePath).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? fileName.mid(dot + 1) : QString();
    QString name = QLatin1String(kPrefix) + newUuid();
    if (!extension.isEmpty()) {
        name += QLatin1Char('.') + extension;
    }
    return name;
}

Result<StagingCopy> StagingCopies::makeCopy(const QString& source) const
{
    const auto failure = [&source](int err) {
        return fail(posixError(err, QStringLiteral("Could not make a staging copy of ") +
                                        QFileInfo(source).fileName()));
    };
    UniqueFd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        return failure(errno);
    }
    // The shared folder lets every user in: the copy goes into a folder that lets in no one else.
    const QString folder = privateFolder(m_folder);
    if (const int err = preparePrivateFolder(QFile::encodeName(folder)); err != 0) {
        Error error = posixError(
            err, QStringLiteral("Could not make a staging copy of ") +
                     QFileInfo(source).fileName() + QStringLiteral(" in ") + folder +
                     (err == EPERM ? QStringLiteral(", which is not a folder of this user's own")
                                   : QString()));
        error.domain = kStagingErrorDomain;
        return fail(std::move(error));
    }
    QString target = QDir(folder).filePath(stagingName(source));
    // A hard link costs nothing on the same file system; anything else (another file system, a
    // file we may not link) falls back to a copy.
    if (m_method == StagingMethod::LinkWhereItCan) {
        if (UniqueFd linked = linkedCopy(in, QFile::encodeName(target)); linked.isOpen()) {
            // Taken after the link, which moves the change time.
            const std::optional<FileVersion> staged = fileVersionOf(linked.get());
            std::optional<QString> print = fingerprintOf(target);
            return StagingCopy(std::move(target), std::move(linked), source, staged, true,
                               std::move(print));
        }
    }
    for (int attempt = 0;; ++attempt) {
        Result<Copied, int> copied =
            copiedCopy(in.get(), QFile::encodeName(target), m_whileCopying);
        if (copied) {
            std::optional<QString> print = fingerprintOf(target);
            return StagingCopy(std::move(target), std::move(copied->lock), source, copied->staged,
                               false, std::move(print));
        }
        if (copied.error() != EAGAIN || attempt == 2) {
            return failure(copied.error());
        }
        if (::lseek(in.get(), 0, SEEK_SET) != 0) {
            return failure(errno);
        }
        target = QDir(folder).filePath(stagingName(source));
    }
}

void StagingCopies::removeLeftovers(const QString& folder)
{
    removeUnheldCopies(folder);
    // Only a folder of this user's own is entered: another user's, or a link in its place,
    // holds nothing of ours.
    const QString own = privateFolder(folder);
    if (openOwnFolder(QFile::encodeName(own))) {
        removeUnheldCopies(own);
    }
}

}  // namespace quelto::import
