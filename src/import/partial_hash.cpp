#include "import/partial_hash.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include "platform/posix_error.h"
#include "platform/unique_fd.h"

namespace quelto::import {

namespace {

// Reads up to `length` bytes at `offset` into the hash; returns errno on failure, 0 otherwise.
int hashWindow(int fd, qint64 offset, QCryptographicHash& hash)
{
    QByteArray buffer(kHashWindow, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < kHashWindow) {
        const ssize_t n =
            ::pread(fd, buffer.data() + filled, static_cast<size_t>(kHashWindow - filled),
                    static_cast<off_t>(offset + filled));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            break;
        }
        filled += n;
    }
    hash.addData(QByteArrayView(buffer.constData(), filled));
    return 0;
}

}  // namespace

Result<FileFingerprint> partialFileHash(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const UniqueFd file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return fail(posixError(errno, QStringLiteral("Could not open ") + name));
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (const int err = hashWindow(file.get(), 0, hash)) {
        return fail(posixError(err, QStringLiteral("Could not read ") + name));
    }
    FileFingerprint fingerprint;
    struct stat st {};
    if (::fstat(file.get(), &st) == 0) {
        fingerprint.size = static_cast<qint64>(st.st_size);
        if (st.st_size > 2 * kHashWindow) {
            if (const int err = hashWindow(file.get(), st.st_size - kHashWindow, hash)) {
                return fail(posixError(err, QStringLiteral("Could not read ") + name));
            }
        }
    }
    fingerprint.hash = hexString(hash.result());
    return fingerprint;
}

QString hexString(QByteArrayView digest)
{
    return QString::fromLatin1(digest.toByteArray().toHex());
}

}  // namespace quelto::import
