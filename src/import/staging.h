#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <functional>
#include <optional>
#include <type_traits>

#include "import/bookmark_resolver.h"
#include "import/file_version.h"
#include "platform/result.h"
#include "platform/unique_fd.h"

namespace quelto::import {

// A staging copy that could not be made because the private staging folder could not be used
// (a link, a file or another user's folder holds its name; no room to make it): no fault of the
// user's file, so it never reads as a file the app may not open. The code is the errno.
inline const QString kStagingErrorDomain = QStringLiteral("staging");
// The code of a read whose file changed between its staging and its end: what was read is not
// one version of the file, or no longer the file at its path. Domain kStagingErrorDomain.
inline constexpr int kChangedWhileStaged = ESTALE;

// The error of a read whose file changed while it was staged ("<name> changed while it was
// read"), and the test for it.
Error changedWhileStagedError(const QString& source);
bool isChangedWhileStaged(const Error& error);

// How a staging copy is made.
enum class StagingMethod {
    LinkWhereItCan,  // a hard link where the private folder is on the source's file system
    Copy,            // always a private copy
};

// One staging copy in use. While the object lives, a shared advisory lock (flock) on the copy
// tells every process's launch clean-up that the file is in use; the copy is removed when the
// object goes (a removal error is ignored: a later clean-up gets it). Move-only.
//
// It knows the version of the source it holds (FileVersion): a hard link shares the source's
// data, so a program that rewrites the source in place (cp over it, an editor's save) changes
// the copy under its reader; a real copy is taken only of a source that stood still meanwhile.
class StagingCopy {
public:
    // `staged`: the version of `source` the copy holds; none when the source changed while it
    // was copied. `linked`: the copy is a hard link to the source (`lock` is its descriptor).
    // `stagedPrint`: the partial fingerprint (partialFileHash) of what the copy held when it was
    // made; none when it could not be read.
    StagingCopy(QString path, UniqueFd lock, QString source, std::optional<FileVersion> staged,
                bool linked, std::optional<QString> stagedPrint = std::nullopt)
        : m_path(std::move(path)),
          m_lock(std::move(lock)),
          m_source(std::move(source)),
          m_staged(staged),
          m_stagedPrint(std::move(stagedPrint)),
          m_linked(linked)
    {
    }
    ~StagingCopy() { remove(); }
    StagingCopy(StagingCopy&&) noexcept = default;
    StagingCopy& operator=(StagingCopy&& other) noexcept
    {
        if (this != &other) {
            remove();
            m_path = std::move(other.m_path);
            m_lock = std::move(other.m_lock);
            m_source = std::move(other.m_source);
            m_staged = other.m_staged;
            m_stagedPrint = std::move(other.m_stagedPrint);
            m_linked = other.m_linked;
            other.m_path.clear();
        }
        return *this;
    }
    StagingCopy(const StagingCopy&) = delete;
    StagingCopy& operator=(const StagingCopy&) = delete;

    const QString& path() const { return m_path; }
    bool isLinked() const { return m_linked; }

    // Whether what the copy holds is still one version of the source, and the source's path
    // still names that version (or names nothing any more: a source deleted or a volume gone
    // leaves a copy as good as it was). False for a copy taken while the source changed, for a
    // link whose file's size or modification time moved since staging (a write), and for a
    // source rewritten or replaced at its path. Where only the change time moved, which a link
    // made or removed does as well as a write whose modification time was set back (a tag
    // editor that keeps file times), the partial fingerprint of the content tells them apart:
    // another reader's staging link, a move or a removal of the source leave it, the edit does
    // not. A few system calls, and two fingerprint windows read where only the change time
    // moved; ask before the copy is removed.
    bool isUnchanged() const;

    // Removes the copy now, then lets go of its lock.
    void remove();

private:
    // `now` differs from the staged version in its change time only, and `path` still holds the
    // staged content as far as its fingerprint tells.
    bool holdsStagedContent(const FileVersion& now, const QString& path) const;

    QString m_path;
    UniqueFd m_lock;
    QString m_source;
    std::optional<FileVersion> m_staged;
    std::optional<QString> m_stagedPrint;
    bool m_linked = false;
};

// Private copies of audio files for slow readers: the copy is made, the reader works on it, and
// the copy is removed, whatever the reader's outcome. Copies lie as
// "quelto_staging_<UUID>[.<extension>]" in a folder of the user's own (mode 0700) inside one
// shared folder (the temporary folder in the app), so that no other local user can open them;
// copies a crash left behind are removed at the next launch, unless a live process (another
// library's, the tests') still holds them. A copy is a hard link when the folder is on the
// source's file system, otherwise a real copy with mode 0600 (a reflink where the file system
// has them); the source's mode is never touched (a link shares it, the private folder keeps
// others out). A link costs a few system calls where a copy of a long WAV costs a second and
// its size in disk writes; what it does not give, a version that a rewrite of the source
// cannot touch, StagingCopy::isUnchanged() checks at the end of the read instead.
//
// Holds no state besides its folder; any number of stagings may run at once, also of one file.
class StagingCopies {
public:
    static constexpr const char* kPrefix = "quelto_staging_";

    explicit StagingCopies(QString folder = QDir::tempPath(),
                           StagingMethod method = StagingMethod::LinkWhereItCan);

    const QString& folder() const { return m_folder; }

    // Called while a real copy is made, between the first look at the source's version and
    // the copying of its content (tests change the source there). Empty by default.
    void setWhileCopying(std::function<void()> hook) { m_whileCopying = std::move(hook); }

    // The user's own folder for copies inside `folder`: "quelto-staging-<uid>". It is made
    // with mode 0700 when missing; one that is there already is used only when it is a real
    // folder (not a link) this user owns, and its mode is narrowed to 0700 when it is wider.
    static QString privateFolder(const QString& folder);

    // "quelto_staging_" + a fresh upper-case UUID, then "." and the source's extension when it
    // has one (its case kept; a leading dot does not start an extension).
    static QString stagingName(const QString& sourcePath);

    // Makes a staging copy of `source` in the private folder, held (see StagingCopy) from before
    // its name appears until the returned object goes. Fails with the system's error (domain
    // "posix"; EPERM when the private folder's name is taken by a link, a file or another
    // user's folder) and leaves nothing behind when the copy cannot be made.
    [[nodiscard]] Result<StagingCopy> makeCopy(const QString& source) const;

    // Runs `operation` on a staging copy of `source`, then removes the copy (a removal error is
    // ignored: a later launch clean-up gets it). Returns the operation's value or error unchanged, or
    // the copy's error without running the operation. A source that changed while it was copied
    // or read (see StagingCopy::isUnchanged) fails with changedWhileStagedError in place of
    // whatever the operation returned. An operation with an error type of its own (E) needs one
    // that an Error converts to, for the copy's failure.
    template <class T, class E = Error>
    Result<T, E> withStagingCopy(
        const QString& source,
        const std::type_identity_t<std::function<Result<T, E>(const QString& stagingPath)>>&
            operation) const
    {
        Result<StagingCopy> copy = makeCopy(source);
        if (!copy) {
            return fail(E(copy.error()));
        }
        if (!copy->isUnchanged()) {
            return fail(E(changedWhileStagedError(source)));
        }
        Result<T, E> result = operation(copy->path());
        const bool unchanged = copy->isUnchanged();
        copy->remove();
        if (!unchanged) {
            return fail(E(changedWhileStagedError(source)));
        }
        return result;
    }

    // The one-shot entries (waveform peaks, band spectrum of a track from its stored bookmark):
    // resolves the bookmark without repairing it, then runs `operation` on a staging copy of the
    // file. A bookmark that cannot be followed fails with BookmarkError::toError() (domain
    // "bookmark", the kind as the code) when E is Error, else with the BookmarkError itself; no
    // copy is made then.
    template <class T, class E = Error>
    Result<T, E> withBookmarkedCopy(
        const QByteArray& bookmark, const BookmarkResolver& resolver,
        const std::type_identity_t<std::function<Result<T, E>(const QString& stagingPath)>>&
            operation) const
    {
        const auto path = resolver.resolveOnce(bookmark);
        if (!path) {
            if constexpr (std::is_same_v<E, Error>) {
                return fail(path.error().toError());
            } else {
                return fail(E(path.error()));
            }
        }
        return withStagingCopy<T, E>(*path, operation);
    }

    // Removes the files whose names begin with "quelto_staging_" that no live process holds,
    // in the private folder (when it is this user's own) and in `folder` itself, where earlier
    // versions made them (no other subfolder is entered; folders are left alone): a copy
    // another running process is reading stays. Says nothing of failures: what cannot be
    // removed now is tried again at the next launch.
    static void removeLeftovers(const QString& folder = QDir::tempPath());

private:
    QString m_folder;
    StagingMethod m_method = StagingMethod::LinkWhereItCan;
    std::function<void()> m_whileCopying;
};

}  // namespace quelto::import
