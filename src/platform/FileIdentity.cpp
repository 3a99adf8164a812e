#include "platform/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace kestrion {

std::optional<FileIdentity> FileIdentity::of(const QString& path)
{
    struct stat status { };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity { status.st_dev, status.st_ino };
}

bool isSameFile(const QString& first, const QString& second)
{
    const std::optional<FileIdentity> a = FileIdentity::of(first);
    const std::optional<FileIdentity> b = FileIdentity::of(second);
    if (a && b)
        return *a == *b;
    if (a || b || first.isEmpty() || second.isEmpty())
        return false;
    return QDir::cleanPath(QFileInfo(first).absoluteFilePath())
        == QDir::cleanPath(QFileInfo(second).absoluteFilePath());
}

} // namespace kestrion
