#include "platform/FileWriter.h"

#include "platform/AccountNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrion {

namespace {

// The temporary file is named "." + the file's name + "." + five random characters.
constexpr qsizetype temporaryNameExtra = 7;
constexpr int randomCharacters = 5;
constexpr long usualLongestName = 255;

std::atomic<FileSync> syncForTesting { nullptr };
std::atomic<FileBytesWrite> bytesWriteForTesting { nullptr };
std::atomic<FileModeChange> modeChangeForTesting { nullptr };

int syncDescriptor(int fd, bool isFolder)
{
    const FileSync sync = syncForTesting.load();
    return sync ? sync(fd, isFolder) : ::fsync(fd);
}

ssize_t writeBytes(int fd, const void* data, size_t size)
{
    const FileBytesWrite write = bytesWriteForTesting.load();
    return write ? write(fd, data, size) : ::write(fd, data, size);
}

int changeMode(int fd, mode_t mode)
{
    const FileModeChange change = modeChangeForTesting.load();
    return change ? change(fd, mode) : ::fchmod(fd, mode);
}

QString tr(const char* text)
{
    return QCoreApplication::translate("kestrion::FileWriter", text);
}

qsizetype longestNameIn(int folder)
{
    const long longest = ::fpathconf(folder, _PC_NAME_MAX);
    return (longest > 0 ? longest : usualLongestName) - temporaryNameExtra;
}

QByteArray temporaryName(const QByteArray& name)
{
    static constexpr char characters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray temporary = '.' + name + '.';
    for (int i = 0; i < randomCharacters; ++i)
        temporary += characters[QRandomGenerator::global()->bounded(int(sizeof(characters) - 1))];
    return temporary;
}

// The folder the file is written in, held open for the whole write, so that every step (the
// look at the old file, the new file, the rename, the sync) happens in one folder.
class Folder {
public:
    explicit Folder(const QByteArray& path)
        : m_fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // A folder the user may enter and write but not list can still be written in; it
        // cannot be synced.
        if (m_fd < 0 && errno == EACCES) {
            m_fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            m_isSyncable = false;
        }
    }
    ~Folder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    int fd() const { return m_fd; }
    bool isSyncable() const { return m_isSyncable; }

private:
    int m_fd = -1;
    bool m_isSyncable = true;
};

// The new file, removed again unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(int folder)
        : m_folder(folder)
    {
    }
    ~TemporaryFile()
    {
        close();
        if (!m_name.isEmpty())
            ::unlinkat(m_folder, m_name.constData(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // A file of its own beside the old one, made with the mode given.
    bool create(const QByteArray& name, mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray temporary = temporaryName(name);
            m_fd = ::openat(m_folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (m_fd >= 0) {
                m_name = temporary;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    int fd() const { return m_fd; }
    const QByteArray& name() const { return m_name; }

    bool close()
    {
        if (m_fd < 0)
            return true;
        const int result = ::close(std::exchange(m_fd, -1));
        return result == 0 || errno == EINTR;
    }

    void renamed() { m_name.clear(); }

private:
    int m_folder;
    int m_fd = -1;
    QByteArray m_name;
};

bool isWritable(int folder, const QByteArray& name)
{
    return ::faccessat(folder, name.constData(), W_OK, AT_EACCESS) == 0;
}

QString whyTemporaryFails(int code, const QString& folder, int folderFd, bool targetExists, const QByteArray& name)
{
    const bool folderRefuses = code == EACCES || code == EPERM || code == EROFS;
    // A read-only disk or a file nobody may write says so plainly; a folder that refuses
    // what the file itself allows is explained.
    if (!folderRefuses || (targetExists && !isWritable(folderFd, name)))
        return qt_error_string(code);
    if (!targetExists)
        return tr("the folder “%1” does not allow new files (%2)").arg(folder, qt_error_string(code));
    return tr("the folder “%1” does not allow saving in it (%2): a save writes a new file there and renames it "
              "over the old one")
        .arg(folder, qt_error_string(code));
}

// A folder with the sticky bit lets only a file's owner (or the folder's) replace the file.
QString whyRenameFails(int code, const QString& folder, int folderFd, const struct stat& old, bool targetFound)
{
    struct stat status { };
    const bool isSticky = ::fstat(folderFd, &status) == 0 && (status.st_mode & S_ISVTX) != 0;
    if (!targetFound || !isSticky || (code != EPERM && code != EACCES) || old.st_uid == ::geteuid())
        return qt_error_string(code);
    const QString owner = userName(old.st_uid);
    return tr("the folder “%1” lets only a file's owner replace it, and this file belongs to “%2”: a save writes a "
              "new file and renames it over the old one. Ask “%2” or the folder's owner “%3” to give you the file, "
              "or save your version elsewhere with Save As")
        .arg(folder, owner, userName(status.st_uid));
}

// Writes until every byte is taken or a write fails outright: a short write comes without its
// reason, which the next try gives.
bool writeAll(int fd, const QByteArray& contents, QString* error)
{
    qsizetype done = 0;
    while (done < contents.size()) {
        const ssize_t written = writeBytes(fd, contents.constData() + done, size_t(contents.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            *error = qt_error_string(errno);
            return false;
        }
        if (written == 0) {
            *error = qt_error_string(ENOSPC);
            return false;
        }
        done += written;
    }
    return true;
}

bool checkSize(int fd, qint64 expectedSize, QString* error)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0) {
        *error = qt_error_string(errno);
        return false;
    }
    if (status.st_size != expectedSize) {
        *error = tr("only %1 of its %2 bytes could be written").arg(status.st_size).arg(expectedSize);
        return false;
    }
    return true;
}

// The old file's owner and group, as far as the user may set them, then its mode (a change of
// owner clears some mode bits). Returns what could not be kept; empty when all was.
QString keepOwnerAndMode(int fd, const struct stat& old, QString* error)
{
    struct stat now { };
    if (::fstat(fd, &now) != 0) {
        *error = qt_error_string(errno);
        return QString();
    }
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        // Not allowed to give the file away: a group the user belongs to is kept all the same.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && now.st_gid != old.st_gid)
            ::fchown(fd, uid_t(-1), old.st_gid);
        if (::fstat(fd, &now) != 0) {
            *error = qt_error_string(errno);
            return QString();
        }
    }
    // Set-group-ID and sticky bits included; a file made with the mode it needs (a private
    // one, 0600) is left as it is. A file system of fixed modes (FAT) refuses a mode it cannot
    // store, and one may drop a bit without a word: what the file has afterwards decides, and
    // the words are written all the same.
    const mode_t mode = old.st_mode & 07777;
    struct stat after { };
    const bool modeKept = ((now.st_mode & 07777) == mode || changeMode(fd, mode) == 0) && ::fstat(fd, &after) == 0
        && (after.st_mode & 07777) == mode;
    const bool ownerKept = now.st_uid == old.st_uid;
    const bool groupKept = now.st_gid == old.st_gid;
    if (!ownerKept && !groupKept)
        return tr("its owner “%1” and group “%2” could not be kept: it now belongs to “%3” in group “%4”")
            .arg(userName(old.st_uid), groupName(old.st_gid), userName(now.st_uid), groupName(now.st_gid));
    if (!ownerKept)
        return tr("its owner “%1” could not be kept: it now belongs to “%2”")
            .arg(userName(old.st_uid), userName(now.st_uid));
    if (!groupKept)
        return tr("its group “%1” could not be kept: its group is now “%2”")
            .arg(groupName(old.st_gid), groupName(now.st_gid));
    if (!modeKept)
        return tr("its permissions could not be kept");
    return QString();
}

// The rename is only durable once the folder itself is on disk. A folder that cannot be
// synced at all here is left as it is; a sync that fails otherwise is a failure.
bool syncFolder(const Folder& folder, QString* error)
{
    if (!folder.isSyncable())
        return true;
    const bool synced = syncDescriptor(folder.fd(), true) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
    if (!synced)
        *error = tr("its folder could not be written to disk after it was replaced (%1)").arg(qt_error_string(errno));
    return synced;
}

} // namespace

void setFileSyncForTesting(FileSync sync)
{
    syncForTesting.store(sync);
}

void setFileBytesWriteForTesting(FileBytesWrite write)
{
    bytesWriteForTesting.store(write);
}

void setFileModeChangeForTesting(FileModeChange change)
{
    modeChangeForTesting.store(change);
}

QString linkTargetForSaving(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    return info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
}

bool writeFileAtomically(const QString& path, const QByteArray& contents, QString* error)
{
    error->clear();
    const QFileInfo target(path);
    const QString folderPath = target.absolutePath();
    const QByteArray name = QFile::encodeName(target.fileName());
    if (name.isEmpty() || name == "." || name == "..") {
        *error = qt_error_string(EISDIR);
        return false;
    }
    const Folder folder(QFile::encodeName(folderPath));
    if (folder.fd() < 0) {
        *error = whyTemporaryFails(errno, folderPath, -1, false, name);
        return false;
    }
    const qsizetype longest = longestNameIn(folder.fd());
    if (name.size() > longest) {
        *error = tr("its name is too long (%1 bytes; Kestrion saves names of up to %2 bytes)")
                     .arg(name.size())
                     .arg(longest);
        return false;
    }

    // What is at the path itself: a link there is replaced, not looked through.
    struct stat old { };
    const bool found = ::fstatat(folder.fd(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    const bool exists = found && !S_ISLNK(old.st_mode);
    if (exists && !S_ISREG(old.st_mode)) {
        *error = qt_error_string(EISDIR);
        return false;
    }
    if (exists && !isWritable(folder.fd(), name)) {
        *error = tr("it is read-only");
        return false;
    }

    TemporaryFile file(folder.fd());
    // A new file is made as any other, under the umask; one that replaces a file is the user's
    // alone until it has that file's mode.
    if (!file.create(name, exists ? 0600 : 0666)) {
        *error = whyTemporaryFails(errno, folderPath, folder.fd(), exists, name);
        return false;
    }
    if (!writeAll(file.fd(), contents, error) || !checkSize(file.fd(), contents.size(), error))
        return false;
    QString notKept;
    if (exists) {
        notKept = keepOwnerAndMode(file.fd(), old, error);
        if (!error->isEmpty())
            return false;
    }
    if (syncDescriptor(file.fd(), false) != 0) {
        *error = qt_error_string(errno);
        return false;
    }
    if (!file.close()) {
        *error = qt_error_string(errno);
        return false;
    }
    if (::renameat(folder.fd(), file.name().constData(), folder.fd(), name.constData()) != 0) {
        *error = whyRenameFails(errno, folderPath, folder.fd(), old, found);
        return false;
    }
    file.renamed();
    if (!syncFolder(folder, error))
        return false;
    *error = notKept;
    return true;
}

} // namespace kestrion
