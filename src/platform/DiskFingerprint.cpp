#include "platform/DiskFingerprint.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace kestrion {

namespace {

// In UTC: fingerprints are taken on the threads that read and write, and a time turned into
// local time there would touch the C library's time zone state, which is the main thread's.
QDateTime modifiedTimeOf(const QString& path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    const qint64 milliseconds = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

} // namespace

QByteArray DiskFingerprint::hashOf(const QByteArray& contents)
{
    return QCryptographicHash::hash(contents, QCryptographicHash::Sha256);
}

QByteArray DiskFingerprint::contentsHash() const
{
    return hash.isEmpty() && isValid() ? hashOf(contents) : hash;
}

DiskFingerprint DiskFingerprint::of(const QString& path, const QByteArray& contents)
{
    DiskFingerprint fingerprint = ofWritten(path, contents);
    fingerprint.hash = hashOf(contents);
    return fingerprint;
}

DiskFingerprint DiskFingerprint::ofWritten(const QString& path, const QByteArray& contents)
{
    DiskFingerprint fingerprint;
    fingerprint.size = contents.size();
    fingerprint.modified = modifiedTimeOf(path);
    fingerprint.contents = contents;
    return fingerprint;
}

DiskFingerprint DiskFingerprint::ofDisk(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray contents = file.readAll();
        if (file.error() == QFileDevice::NoError)
            return of(path, contents);
    }
    DiskFingerprint fingerprint;
    const QFileInfo info(path);
    if (info.exists()) {
        fingerprint.size = info.size();
        fingerprint.modified = modifiedTimeOf(path);
    }
    return fingerprint;
}

bool DiskFingerprint::matchesDisk(const QString& path) const
{
    const Comparison now = compareWithDisk(path);
    return isValid() ? now == Comparison::Unchanged : now == Comparison::Removed;
}

DiskFingerprint::Comparison DiskFingerprint::compareWithDisk(const QString& path) const
{
    QFileInfo info(path);
    info.setCaching(false);
    if (!info.exists() || !info.isFile())
        return Comparison::Removed;
    // The same size and time do not prove the same bytes: a coarse clock (FAT, exFAT) or a
    // program that keeps the time (touch -r, rsync -t) leaves both as they were.
    if (info.size() != size)
        return Comparison::Modified;
    // The bytes when they are kept: comparing them costs less than hashing them.
    const bool keepsContents = contents.size() == size;
    // Taken from a file that could not be read: its size and time are all there is.
    if (!keepsContents && hash.isEmpty())
        return modifiedTimeOf(path) == modified ? Comparison::Unchanged : Comparison::Modified;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Comparison::Modified;
    if (keepsContents) {
        const QByteArray onDisk = file.readAll();
        return file.error() == QFileDevice::NoError && onDisk == contents ? Comparison::Unchanged
                                                                          : Comparison::Modified;
    }
    QCryptographicHash hasher(QCryptographicHash::Sha256);
    if (!hasher.addData(&file))
        return Comparison::Modified;
    return hasher.result() == hash ? Comparison::Unchanged : Comparison::Modified;
}

bool DiskFingerprint::matchesRead(const DiskFingerprint& read) const
{
    if (!read.isValid() || read.size != size)
        return false;
    if (contents.size() == size)
        return read.contents == contents;
    if (hash.isEmpty())
        return read.modified == modified;
    return read.contentsHash() == hash;
}

} // namespace kestrion
