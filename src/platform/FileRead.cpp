#include "platform/FileRead.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrion {

namespace {

FileRead::Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileRead::Kind::File;
    if (S_ISDIR(mode))
        return FileRead::Kind::Folder;
    if (S_ISFIFO(mode))
        return FileRead::Kind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileRead::Kind::Device;
    if (S_ISSOCK(mode))
        return FileRead::Kind::Socket;
    return FileRead::Kind::Other;
}

// The system's words for an error; safe on any thread, unlike strerror.
QString errorText(int code)
{
    return QString::fromStdString(std::generic_category().message(code));
}

// Why a path could not be looked up or opened.
void setLookupFailure(FileRead& read, const QString& path, int code)
{
    switch (code) {
    case ENOENT:
        // Bytes that are not UTF-8 became replacement characters when the name was made text,
        // so the name no longer spells the file.
        read.status
            = path.contains(QChar::ReplacementCharacter) ? FileRead::Status::NameNotUtf8 : FileRead::Status::Missing;
        return;
    case ELOOP:
        read.status = FileRead::Status::LinkLoop;
        return;
    default:
        read.status = FileRead::Status::Unreadable;
        read.error = errorText(code);
        return;
    }
}

// Whether the looked-up status allows a read; sets why not.
bool isReadable(FileRead& read, const struct stat& status)
{
    read.kind = kindOf(status.st_mode);
    if (read.kind != FileRead::Kind::File) {
        read.status = FileRead::Status::NotAFile;
        return false;
    }
    if (status.st_size > FileRead::largestFile) {
        read.status = FileRead::Status::TooLarge;
        read.size = status.st_size;
        return false;
    }
    return true;
}

// Reads the open file to its end, or until it has gone past the largest file. Whole chunks
// only: some files under /proc take no read of another size.
void readAll(FileRead& read, int fd, qint64 expected, const std::atomic_bool& stop)
{
    QByteArray contents;
    contents.reserve(qsizetype(std::min(expected, FileRead::largestFile) + FileRead::chunkSize));
    for (;;) {
        if (stop.load(std::memory_order_relaxed)) {
            read.status = FileRead::Status::Stopped;
            return;
        }
        if (contents.size() > FileRead::largestFile) {
            read.status = FileRead::Status::TooLarge;
            read.size = -1;
            return;
        }
        const qsizetype before = contents.size();
        contents.resize(before + qsizetype(FileRead::chunkSize));
        const ssize_t got = ::read(fd, contents.data() + before, size_t(FileRead::chunkSize));
        const int code = errno;
        contents.resize(before + qsizetype(std::max<ssize_t>(got, 0)));
        if (got < 0 && code == EINTR)
            continue;
        if (got < 0) {
            read.status = FileRead::Status::Unreadable;
            read.error = errorText(code);
            return;
        }
        if (got == 0)
            break;
    }
    read.status = FileRead::Status::Read;
    read.contents = std::move(contents);
}

// Reads what the descriptor has open when it is a regular file within bounds.
void readOpen(FileRead& read, int fd, const std::atomic_bool& stop, bool isOpening)
{
    // What was opened, which may have been put in the place of what was looked up.
    struct stat status { };
    if (::fstat(fd, &status) != 0) {
        read.status = FileRead::Status::Unreadable;
        read.error = errorText(errno);
        return;
    }
    if (!isReadable(read, status))
        return;
    // A regular file reads the same either way; this only keeps the read as it always was.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    readAll(read, fd, status.st_size, stop);
    if (isOpening)
        read.identity = FileIdentity { status.st_dev, status.st_ino };
}

// Looks the path up and, for a regular file within bounds, reads it. Nothing but a regular
// file is opened: opening a pipe for reading waits for a writer, and a device may do anything.
FileRead readFile(const QString& path, const std::atomic_bool& stop, bool isOpening)
{
    FileRead read;
    const QByteArray name = QFile::encodeName(path);
    struct stat status { };
    if (name.isEmpty() || ::stat(name.constData(), &status) != 0) {
        setLookupFailure(read, path, name.isEmpty() ? ENOENT : errno);
        return read;
    }
    if (S_ISREG(status.st_mode) && isOpening) {
        read.canonicalPath = QFileInfo(path).canonicalFilePath();
        // Gone since it was looked up.
        if (read.canonicalPath.isEmpty()) {
            read.status = FileRead::Status::Missing;
            return read;
        }
    }
    if (!isReadable(read, status))
        return read;
    // Not waiting, should a pipe have been put in its place since.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        setLookupFailure(read, path, code);
        return read;
    }
    readOpen(read, fd, stop, isOpening);
    ::close(fd);
    if (read.status == FileRead::Status::Read && isOpening)
        read.fingerprint = DiskFingerprint::of(read.canonicalPath, read.contents);
    return read;
}

QString translated(const char* text)
{
    return QCoreApplication::translate("kestrion::FileRead", text);
}

} // namespace

constinit const std::atomic_bool FileRead::unstopped { false };

bool FileRead::isFile() const
{
    return !canonicalPath.isEmpty()
        && (status == Status::Read || status == Status::TooLarge || status == Status::Unreadable);
}

QString FileRead::failure() const
{
    const QLocale locale;
    switch (status) {
    case Status::Read:
    case Status::Stopped:
        return {};
    case Status::Missing:
        return translated("it does not exist");
    case Status::NameNotUtf8:
        return translated("its name, or the name of a folder on its way, holds bytes that are not UTF-8 text, so it "
                          "cannot be found by that name; rename it and open it again");
    case Status::LinkLoop:
        return translated("it is a link that leads round in a loop, never to a file");
    case Status::NotAFile:
        switch (kind) {
        case Kind::Folder:
            return translated("it is a folder, not a file");
        case Kind::Pipe:
            return translated("it is a pipe, not a file");
        case Kind::Device:
            return translated("it is a device, not a file");
        case Kind::Socket:
            return translated("it is a socket, not a file");
        case Kind::File:
        case Kind::Other:
            break;
        }
        return translated("it is not a file");
    case Status::TooLarge:
        if (size < 0)
            return translated("it went on past %1 as it was read, more than any sermon: it grows, or never ends")
                .arg(locale.formattedDataSize(largestFile, 0));
        return translated("it is %1 large, more than any sermon (at most %2)")
            .arg(locale.formattedDataSize(size), locale.formattedDataSize(largestFile, 0));
    case Status::Unreadable:
        return error;
    }
    return {};
}

FileRead FileRead::of(const QString& path, const std::atomic_bool& stop)
{
    return readFile(path, stop, true);
}

FileRead FileRead::bytesOf(const QString& path, const std::atomic_bool& stop)
{
    return readFile(path, stop, false);
}

FileRead FileRead::ofDescriptor(int fd, const std::atomic_bool& stop)
{
    FileRead read;
    readOpen(read, fd, stop, false);
    return read;
}

} // namespace kestrion
