/*
 * Keeps the program's folders and files open to their owner alone, using POSIX calls so that modes
 * are set when things are made and links are refused instead of followed. walkPrivateFolders opens
 * a base folder by path and then goes down one level at a time with openat and O_NOFOLLOW. It
 * checks each opened descriptor with checkFolder, so each check applies to the folder actually
 * reached, not to whatever the path names later. makePrivateFolder and isPrivateFolder differ only
 * in whether that walk makes and tightens folders. The file functions create with O_EXCL;
 * otherwise they check type, owner and mode on an open descriptor before using the file.
 */
#include "platform/PrivateFiles.h"

#include "platform/AccountNames.h"
#include "platform/FileRead.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kestrion {

namespace {

// Owner read, write and search only; checkFolder treats any bit in 077 as the folder being open to
// others.
constexpr mode_t privateFolderMode = 0700;
constexpr mode_t privateFileMode = 0600;

// Looks the text up under the kestrion::PrivateFiles context, so that each reason given to the
// user can be translated.
QString tr(const char* text)
{
    return QCoreApplication::translate("kestrion::PrivateFiles", text);
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Closes a descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    // Hands the descriptor to the caller, who closes it from then on; this object then holds -1
    // and closes nothing.
    int release() { return std::exchange(m_fd, -1); }
    // Closes the old descriptor before taking fd, so walkPrivateFolders can step from folder to
    // folder with a single owner.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Makes every missing folder of the path, each 0700; those there already are followed as they are.
bool makeMissingFolders(const QString& path)
{
    QString folder = path;
    QStringList missing;
    // Climbs from the path to its first existing ancestor, listing the missing folders top first.
    // For /a/b/c with only /a present, missing becomes [/a/b, /a/b/c].
    while (!QFileInfo::exists(folder)) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).absolutePath();
        // At the root, absolutePath returns the path itself, so stopping here ends the climb even
        // when nothing on the path exists.
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString& make : missing) {
        // EEXIST counts as made, so a folder that another process made in between is no failure;
        // whose folder it is gets judged only by the walk.
        if (::mkdir(QFile::encodeName(make).constData(), privateFolderMode) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Why the entry that opening gave errno for is not a private folder.
QString whyNotAFolder(int parent, const QByteArray& name, const QString& path, int code)
{
    struct stat status { };
    // Looks at the entry itself, not through a link. When it cannot be looked at, or turns out to
    // be a folder after all, the errno from the open is reported instead.
    if (::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(status.st_mode))
            return tr("“%1” is a link, which Kestrion does not follow there").arg(nativePath(path));
        if (!S_ISDIR(status.st_mode))
            return tr("“%1” is not a folder").arg(nativePath(path));
    }
    return tr("“%1” cannot be opened: %2").arg(nativePath(path), qt_error_string(code));
}

// Checks the open folder; closes it to others when it is the owner's and closing is allowed.
bool checkFolder(int fd, const QString& path, uid_t owner, bool closes, QString* problem)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0) {
        *problem = tr("“%1” cannot be looked at: %2").arg(nativePath(path), qt_error_string(errno));
        return false;
    }
    // The owner is compared before the mode, so another user's folder is refused before any
    // attempt to change it.
    if (status.st_uid != owner) {
        *problem = tr("“%1” belongs to “%2”").arg(nativePath(path), userName(status.st_uid));
        return false;
    }
    // Looked at again once closed: a failed change, or one the file system does not keep, is
    // no private folder.
    if ((status.st_mode & 077) != 0 && closes && (::fchmod(fd, privateFolderMode) != 0 || ::fstat(fd, &status) != 0))
        status.st_mode |= 077;
    if ((status.st_mode & 077) != 0) {
        *problem = tr("“%1” is open to other users and could not be closed to them").arg(nativePath(path));
        return false;
    }
    return true;
}

// Walks down the last levels folders of the path from the folder above them, each opened
// without following a link and checked; makes those that are missing when asked.
bool walkPrivateFolders(const QString& path, QString* problem, int levels, uid_t owner, bool makes, bool* isRefused)
{
    bool refused = false;
    // Either out-parameter may be null; each is then bound to a local, so the body always writes
    // through a reference.
    bool& isThereRefused = isRefused ? *isRefused : refused;
    isThereRefused = false;
    QString why;
    QString& reason = problem ? *problem : why;
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // With /home/ann/.local/share/app/copies and levels 2, own is [app, copies] and base is
    // /home/ann/.local/share, which is opened by path and taken as the user has it.
    QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    // A levels below 1 still checks the last folder; a levels above the number of parts makes the
    // root the base.
    levels = std::clamp(levels, 1, int(parts.size()));
    const QStringList own = parts.mid(parts.size() - levels);
    const QString base = u'/' + parts.mid(0, parts.size() - levels).join(u'/');
    // Only the base and the folders above it are made by path; the checked levels are made below
    // one at a time with mkdirat.
    if (makes && !makeMissingFolders(base)) {
        reason = tr("“%1” cannot be made: %2").arg(nativePath(base), qt_error_string(errno));
        return false;
    }
    Descriptor folder(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        reason = tr("“%1” cannot be opened: %2").arg(nativePath(base), qt_error_string(errno));
        return false;
    }
    // At the root the base is left empty, so that messages do not start with a double slash.
    QString walked = base == u'/' ? QString() : base;
    for (const QString& part : own) {
        const QByteArray name = QFile::encodeName(part);
        walked += u'/' + part;
        // Made private from its first moment; the umask only takes bits away.
        if (makes && ::mkdirat(folder.get(), name.constData(), privateFolderMode) != 0 && errno != EEXIST) {
            reason = tr("“%1” cannot be made: %2").arg(nativePath(walked), qt_error_string(errno));
            return false;
        }
        const int next = ::openat(folder.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int code = errno;
            // Only a link (ELOOP) or a non-folder (ENOTDIR) counts as refused; other errors, such
            // as ENOENT or EACCES, are failures to open.
            isThereRefused = code == ELOOP || code == ENOTDIR;
            reason = whyNotAFolder(folder.get(), name, walked, code);
            return false;
        }
        folder.reset(next);
        // When making, checkFolder may also close the folder to others; when only checking, any
        // bit open to others fails the walk.
        if (!checkFolder(folder.get(), walked, owner, makes, &reason)) {
            isThereRefused = true;
            return false;
        }
    }
    return true;
}

} // namespace

bool makePrivateFolder(const QString& path, QString* problem, int levels, bool* isRefused)
{
    // Checks against the effective user, the one whose calls make the folders.
    return walkPrivateFolders(path, problem, levels, ::geteuid(), true, isRefused);
}

bool isPrivateFolder(const QString& path, QString* problem, int levels, uid_t owner)
{
    return walkPrivateFolders(path, problem, levels, owner, false, nullptr);
}

int createPrivateFile(const QString& path)
{
    // O_EXCL with O_NOFOLLOW fails with EEXIST on anything already at the path, a link included. A
    // descriptor returned here is therefore always a newly made file, at 0600 or less after the
    // umask.
    return ::open(
        QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode);
}

bool preparePrivateFile(const QString& path, QString* problem)
{
    QString why;
    QString& reason = problem ? *problem : why;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The folders above are only made at 0700 by path; they are not walked and checked as
    // makePrivateFolder would check them.
    if (!makeMissingFolders(QFileInfo(absolute).absolutePath())) {
        reason = tr("“%1” cannot be made: %2").arg(nativePath(absolute), qt_error_string(errno));
        return false;
    }
    // The descriptor closes when file goes out of scope; on this path, only the creation matters.
    Descriptor file(createPrivateFile(absolute));
    if (file.get() >= 0)
        return true;
    // Any failure other than EEXIST means there is nothing at the path to check.
    if (errno != EEXIST) {
        reason = tr("“%1” cannot be made: %2").arg(nativePath(absolute), qt_error_string(errno));
        return false;
    }
    // O_NONBLOCK keeps a FIFO placed at the path from blocking the open while it waits for a
    // writer; such an entry then fails S_ISREG.
    file.reset(::open(QFile::encodeName(absolute).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status { };
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
        // ELOOP here is O_NOFOLLOW meeting a link.
        reason = errno == ELOOP ? tr("“%1” is a link, which Kestrion does not follow there").arg(nativePath(absolute))
                                : tr("“%1” cannot be opened: %2").arg(nativePath(absolute), qt_error_string(errno));
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        reason = tr("“%1” is not a file").arg(nativePath(absolute));
        return false;
    }
    if (status.st_uid != ::geteuid()) {
        reason = tr("“%1” belongs to “%2”").arg(nativePath(absolute), userName(status.st_uid));
        return false;
    }
    // Made by an earlier version perhaps, under the umask.
    if ((status.st_mode & 077) != 0 && ::fchmod(file.get(), status.st_mode & 07700) != 0) {
        reason = tr("“%1” is open to other users").arg(nativePath(absolute));
        return false;
    }
    return true;
}

bool readPrivateFile(const QString& path, QByteArray* contents)
{
    // The path is opened once; every later check uses fd, so the file read is the file that was
    // checked.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile file;
    struct stat status { };
    // Every refusal here, including QFile not taking the descriptor, is reported as EPERM in place
    // of whatever errno the failed step left.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        errno = EPERM;
        return false;
    }
    // Tightened as in preparePrivateFile, except that the result is not checked, so the read goes
    // ahead either way.
    if ((status.st_mode & 077) != 0)
        ::fchmod(fd, status.st_mode & 07700);
    // Under the bound of any file read: a copy is no larger than the sermon it keeps.
    FileRead read = FileRead::ofDescriptor(fd);
    if (read.status != FileRead::Status::Read) {
        // TooLarge becomes EFBIG and any other failure becomes EIO.
        errno = read.status == FileRead::Status::TooLarge ? EFBIG : EIO;
        return false;
    }
    *contents = std::move(read.contents);
    return true;
}

} // namespace kestrion
