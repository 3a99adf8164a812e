#include "platform/DiskFingerprint.h"

#include "platform/FileRead.h"

#include <QCryptographicHash>
#include <QFile>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrion {

namespace {

constexpr unsigned int entryFields = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_INO | STATX_BTIME;

// In UTC: fingerprints are taken on the threads that read and write, and a time turned into
// local time there would touch the C library's time zone state, which is the main thread's.
QDateTime modifiedTimeOf(const struct statx& status)
{
    const qint64 milliseconds = qint64(status.stx_mtime.tv_sec) * 1000 + status.stx_mtime.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// What is at the path itself; none when nothing is.
std::optional<struct statx> entryAt(const QString& path)
{
    struct statx status { };
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, entryFields, &status) != 0)
        return std::nullopt;
    return status;
}

bool isLinkEntry(const struct statx& status)
{
    return S_ISLNK(status.stx_mode);
}

bool isFileEntry(const struct statx& status)
{
    return S_ISREG(status.stx_mode);
}

QString linkTargetOf(const QString& path)
{
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), target.data(), target.size());
    return size > 0 ? QFile::decodeName(QByteArray(target.data(), size)) : QString();
}

// The regular file at the path, opened only while it is still the entry looked at.
class FileAt {
public:
    FileAt(const QString& path, const struct statx& entry)
    {
        // Not waiting, should a pipe have been put in its place since it was looked at.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        struct statx opened { };
        if (::statx(fd, "", AT_EMPTY_PATH, entryFields, &opened) != 0
            || !(FileIdentity::of(opened) == FileIdentity::of(entry))
            || !m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            ::close(fd);
    }
    bool isOpen() const { return m_file.isOpen(); }
    QFile& file() { return m_file; }

private:
    QFile m_file;
};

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
    fingerprint.contents = contents;
    if (const std::optional<struct statx> entry = entryAt(path)) {
        fingerprint.modified = modifiedTimeOf(*entry);
        fingerprint.identity = FileIdentity::of(*entry);
    }
    return fingerprint;
}

DiskFingerprint DiskFingerprint::ofDisk(const QString& path)
{
    DiskFingerprint fingerprint;
    const std::optional<struct statx> entry = entryAt(path);
    if (!entry)
        return fingerprint;
    if (isLinkEntry(*entry)) {
        fingerprint.linkTarget = linkTargetOf(path);
        if (fingerprint.isLink()) {
            fingerprint.size = 0;
            fingerprint.identity = FileIdentity::of(*entry);
        }
        return fingerprint;
    }
    fingerprint.size = qint64(entry->stx_size);
    fingerprint.modified = modifiedTimeOf(*entry);
    fingerprint.identity = FileIdentity::of(*entry);
    if (FileAt at(path, *entry); at.isOpen()) {
        if (FileRead read = FileRead::ofDescriptor(at.file().handle()); read.status == FileRead::Status::Read) {
            fingerprint.size = read.contents.size();
            fingerprint.hash = hashOf(read.contents);
            fingerprint.contents = std::move(read.contents);
        }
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
    const std::optional<struct statx> entry = entryAt(path);
    if (!entry)
        return Comparison::Removed;
    if (isLink()) {
        if (!isLinkEntry(*entry))
            return isFileEntry(*entry) ? Comparison::Replaced : Comparison::Removed;
        return identity == FileIdentity::of(*entry) && linkTargetOf(path) == linkTarget ? Comparison::Unchanged
                                                                                        : Comparison::Replaced;
    }
    // A link where the file was is never looked through: it may lead anywhere.
    if (isLinkEntry(*entry))
        return Comparison::Replaced;
    if (!isFileEntry(*entry))
        return Comparison::Removed;
    // Another file put in its place (as a program that saves by renaming puts one) is told as
    // such, unless it holds the very same bytes.
    const Comparison changed
        = identity && *identity != FileIdentity::of(*entry) ? Comparison::Replaced : Comparison::Modified;
    // The same size and time do not prove the same bytes: a coarse clock (FAT, exFAT) or a
    // program that keeps the time (touch -r, rsync -t) leaves both as they were.
    if (qint64(entry->stx_size) != size)
        return changed;
    // The bytes when they are kept: comparing them costs less than hashing them.
    const bool keepsContents = contents.size() == size;
    // Taken from a file that could not be read: its size and time are all there is.
    if (!keepsContents && hash.isEmpty())
        return modifiedTimeOf(*entry) == modified && changed == Comparison::Modified ? Comparison::Unchanged : changed;
    FileAt at(path, *entry);
    if (!at.isOpen())
        return changed;
    const FileRead read = FileRead::ofDescriptor(at.file().handle());
    if (read.status != FileRead::Status::Read)
        return changed;
    if (keepsContents)
        return read.contents == contents ? Comparison::Unchanged : changed;
    return hashOf(read.contents) == hash ? Comparison::Unchanged : changed;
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
