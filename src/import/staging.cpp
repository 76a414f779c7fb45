#include "import/staging.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include "platform/posix_error.h"
#include "platform/unique_fd.h"
#include "platform/values.h"

namespace quelto::import {

namespace {

// Copies the whole of `in` to `out`; 0 or errno.
int copyContent(int in, int out)
{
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

int copyFile(const QByteArray& source, const QByteArray& target)
{
    UniqueFd in(::open(source.constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        return errno;
    }
    UniqueFd out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        return errno;
    }
    ::fchmod(out.get(), 0600);  // whatever the umask
    int err = copyContent(in.get(), out.get());
    const int closeErr = out.close();
    if (err == 0) {
        err = closeErr;
    }
    if (err != 0) {
        ::unlink(target.constData());
    }
    return err;
}

}  // namespace

StagingCopies::StagingCopies(QString folder) : m_folder(std::move(folder)) {}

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

Result<QString> StagingCopies::makeCopy(const QString& source) const
{
    const QString target = QDir(m_folder).filePath(stagingName(source));
    const QByteArray nativeSource = QFile::encodeName(source);
    const QByteArray nativeTarget = QFile::encodeName(target);
    // A hard link costs nothing on the same file system; anything else (another file system, a
    // file we may not link) falls back to a copy.
    if (::linkat(AT_FDCWD, nativeSource.constData(), AT_FDCWD, nativeTarget.constData(),
                 AT_SYMLINK_FOLLOW) == 0) {
        return target;
    }
    if (const int err = copyFile(nativeSource, nativeTarget)) {
        return fail(posixError(err, QStringLiteral("Could not make a staging copy of ") +
                                        QFileInfo(source).fileName()));
    }
    return target;
}

void StagingCopies::removeLeftovers(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QLatin1String(kPrefix) + QLatin1Char('*')},
                      QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (name.startsWith(QLatin1String(kPrefix))) {
            ::unlink(QFile::encodeName(dir.filePath(name)).constData());
        }
    }
}

}  // namespace quelto::import
