#include "platform/FileRead.h"

#include <QFile>
#include <QFileInfo>

namespace kestrion {

FileRead FileRead::of(const QString& path)
{
    FileRead read;
    const QFileInfo info(path);
    if (!info.exists())
        return read;
    if (!info.isFile()) {
        read.status = Status::NotAFile;
        return read;
    }
    read.canonicalPath = info.canonicalFilePath();
    // Gone since it was looked up.
    if (read.canonicalPath.isEmpty())
        return read;
    QFile file(read.canonicalPath);
    if (file.open(QIODevice::ReadOnly))
        read.contents = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        read.status = Status::Unreadable;
        read.error = file.errorString();
        read.contents.clear();
        return read;
    }
    read.status = Status::Read;
    read.identity = FileIdentity::of(read.canonicalPath);
    read.fingerprint = DiskFingerprint::of(read.canonicalPath, read.contents);
    return read;
}

} // namespace kestrion
