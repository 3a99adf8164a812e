#include "platform/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrion {

namespace {

constexpr mode_t privateFolderMode = 0700;
constexpr mode_t privateFileMode = 0600;

bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Each folder made 0700; those there already are left as they are.
bool makeMissingFolders(const QString& path)
{
    QString folder = QFileInfo(path).absoluteFilePath();
    QStringList missing;
    while (!QFileInfo::exists(folder)) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString& make : missing) {
        // mkdir's mode passes through the umask; the chmod after it does not.
        if (::mkdir(QFile::encodeName(make).constData(), privateFolderMode) != 0 && errno != EEXIST)
            return false;
        setMode(make, privateFolderMode);
    }
    return QFileInfo(path).isDir();
}

} // namespace

bool makePrivateFolder(const QString& path)
{
    if (!makeMissingFolders(path))
        return false;
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    setMode(info.absoluteFilePath(), privateFolderMode);
    return true;
}

bool makePrivateFile(const QString& path)
{
    return setMode(path, privateFileMode);
}

bool preparePrivateFile(const QString& path)
{
    const QFileInfo info(path);
    if (!makeMissingFolders(info.absolutePath()))
        return false;
    const int fd = ::open(QFile::encodeName(info.absoluteFilePath()).constData(),
        O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, privateFileMode);
    if (fd < 0)
        return false;
    const bool isPrivate = ::fchmod(fd, privateFileMode) == 0;
    ::close(fd);
    return isPrivate;
}

} // namespace kestrion
