#include "import/partial_hash.h"

#include <algorithm>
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

// Each read asks for at most this much, so a cancel is seen between reads of a slow volume.
constexpr qint64 kReadBlock = 65536;
// What hashWindow returns when the cancel fired; never an errno value.
constexpr int kCancelled = -1;

// Reads up to kHashWindow bytes at `offset` into the hash; returns errno on failure, kCancelled
// once `cancel` fires, 0 otherwise.
int hashWindow(int fd, qint64 offset, QCryptographicHash& hash, const CancelToken& cancel)
{
    QByteArray buffer(kHashWindow, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < kHashWindow) {
        if (cancel.isCancelled()) {
            return kCancelled;
        }
        const ssize_t n =
            ::pread(fd, buffer.data() + filled,
                    static_cast<size_t>(std::min(kReadBlock, kHashWindow - filled)),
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

Result<FileFingerprint> partialFileHash(const QString& path, const CancelToken& cancel)
{
    const QString name = QFileInfo(path).fileName();
    const UniqueFd file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return fail(posixError(errno, QStringLiteral("Could not open ") + name));
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto readFailure = [&name](int err) {
        return err == kCancelled ? cancellationError()
                                 : posixError(err, QStringLiteral("Could not read ") + name);
    };
    if (const int err = hashWindow(file.get(), 0, hash, cancel)) {
        return fail(readFailure(err));
    }
    FileFingerprint fingerprint;
    struct stat st {};
    if (::fstat(file.get(), &st) == 0) {
        fingerprint.size = static_cast<qint64>(st.st_size);
        if (st.st_size > 2 * kHashWindow) {
            if (const int err = hashWindow(file.get(), st.st_size - kHashWindow, hash, cancel)) {
                return fail(readFailure(err));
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
