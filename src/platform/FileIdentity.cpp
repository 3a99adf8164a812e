/*
 * Looks a path up with statx and turns what it finds into a FileIdentity of device, inode and
 * birth time in nanoseconds. of follows links and ofEntry does not; an empty path or a failed
 * lookup gives none. isSameFile compares identities and falls back to comparing cleaned absolute
 * spellings only when neither path resolves.
 */
#include "platform/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/sysmacros.h>

namespace kestrion {

namespace {

std::optional<FileIdentity> identityAt(const QString& path, int flags)
{
    struct statx status { };
    if (path.isEmpty()
        || ::statx(AT_FDCWD, QFile::encodeName(path).constData(), flags, STATX_INO | STATX_BTIME, &status) != 0)
        return std::nullopt;
    return FileIdentity::of(status);
}

} // namespace

FileIdentity FileIdentity::of(const struct statx& status)
{
    FileIdentity identity { makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino, 0 };
    // Without a reported birth time, birth stays 0, so == matches on device and inode alone. For
    // example, 3 s and 5 ns gives 3000000005.
    if (status.stx_mask & STATX_BTIME)
        identity.birth = qint64(status.stx_btime.tv_sec) * 1000000000 + status.stx_btime.tv_nsec;
    return identity;
}

std::optional<FileIdentity> FileIdentity::of(const QString& path)
{
    return identityAt(path, 0);
}

std::optional<FileIdentity> FileIdentity::ofEntry(const QString& path)
{
    return identityAt(path, AT_SYMLINK_NOFOLLOW);
}

bool isSameFile(const QString& first, const QString& second)
{
    const std::optional<FileIdentity> a = FileIdentity::of(first);
    const std::optional<FileIdentity> b = FileIdentity::of(second);
    if (a && b)
        return *a == *b;
    // A path that resolves never matches one that does not, and an empty path never matches
    // anything.
    if (a || b || first.isEmpty() || second.isEmpty())
        return false;
    return QDir::cleanPath(QFileInfo(first).absoluteFilePath())
        == QDir::cleanPath(QFileInfo(second).absoluteFilePath());
}

} // namespace kestrion
