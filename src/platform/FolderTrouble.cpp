#include "platform/FolderTrouble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>
#include <unistd.h>

namespace kestrion {

namespace {

// Less room than this on a disk a write failed on is taken for a full one: a copy of a long
// sermon and its note need about that.
constexpr unsigned long long nearlyFull = 1024 * 1024;

} // namespace

FolderTrouble folderTroubleOf(const QString& folder)
{
    QFileInfo existing(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    bool isThere = true;
    while (!existing.exists()) {
        isThere = false;
        const QString above = existing.absolutePath();
        if (above == existing.absoluteFilePath())
            return FolderTrouble::Missing;
        existing = QFileInfo(above);
    }
    if (!existing.isDir())
        return FolderTrouble::Missing;
    const QByteArray path = QFile::encodeName(existing.absoluteFilePath());
    struct statvfs disk { };
    if (::statvfs(path.constData(), &disk) == 0) {
        if (disk.f_flag & ST_RDONLY)
            return FolderTrouble::ReadOnly;
        // Root may use the blocks kept back for it.
        const unsigned long long blocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
        const unsigned long long files = ::geteuid() == 0 ? disk.f_ffree : disk.f_favail;
        // Disks that make files as needed say they have none to spare; those of the kernel have no
        // blocks at all.
        if (disk.f_blocks > 0 && (blocks * disk.f_frsize < nearlyFull || (disk.f_files > 0 && files == 0)))
            return FolderTrouble::Full;
    }
    if (::access(path.constData(), W_OK | X_OK) != 0)
        return FolderTrouble::ReadOnly;
    return isThere ? FolderTrouble::None : FolderTrouble::Missing;
}

} // namespace kestrion
