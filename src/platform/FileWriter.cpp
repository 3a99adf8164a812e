#include "platform/FileWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrion {

namespace {

// The temporary file is named "." + the file's name + "." + five random characters.
constexpr qsizetype temporaryNameExtra = 7;
constexpr int randomCharacters = 5;
constexpr long usualLongestName = 255;

std::atomic<FileSync> syncForTesting { nullptr };

int syncDescriptor(int fd, bool isFolder)
{
    const FileSync sync = syncForTesting.load();
    return sync ? sync(fd, isFolder) : ::fsync(fd);
}

QString tr(const char* text)
{
    return QCoreApplication::translate("kestrion::FileWriter", text);
}

// The file that ends up replaced: a link is followed to its target.
QFileInfo finalFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return QFileInfo(info.canonicalFilePath());
    return info.isSymLink() ? QFileInfo(info.symLinkTarget()) : QFileInfo(info.absoluteFilePath());
}

qsizetype longestNameIn(const QString& folder)
{
    const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return (longest > 0 ? longest : usualLongestName) - temporaryNameExtra;
}

QByteArray temporaryPath(const QByteArray& folder, const QByteArray& name)
{
    static constexpr char characters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray path = folder + "/." + name + '.';
    for (int i = 0; i < randomCharacters; ++i)
        path += characters[QRandomGenerator::global()->bounded(int(sizeof(characters) - 1))];
    return path;
}

QString userName(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid)
{
    std::vector<char> buffer(16384);
    group entry {};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

// The new file, removed again unless it was renamed into place.
class TemporaryFile {
public:
    ~TemporaryFile()
    {
        close();
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }

    // A file of its own beside the old one; only the user may read it until its mode is set.
    bool create(const QByteArray& folder, const QByteArray& name, mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray path = temporaryPath(folder, name);
            m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (m_fd >= 0) {
                m_path = path;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    int fd() const { return m_fd; }
    const QByteArray& path() const { return m_path; }

    bool close()
    {
        if (m_fd < 0)
            return true;
        const int result = ::close(std::exchange(m_fd, -1));
        return result == 0 || errno == EINTR;
    }

    void renamed() { m_path.clear(); }

private:
    int m_fd = -1;
    QByteArray m_path;
};

QString whyTemporaryFails(int code, const QString& folder, bool targetExists, const QByteArray& target)
{
    const bool folderRefuses = code == EACCES || code == EPERM || code == EROFS;
    // A read-only disk or a file nobody may write says so plainly; a folder that refuses
    // what the file itself allows is explained.
    if (!folderRefuses || (targetExists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0))
        return qt_error_string(code);
    if (!targetExists)
        return tr("the folder “%1” does not allow new files (%2)").arg(folder, qt_error_string(code));
    return tr("the folder “%1” does not allow saving in it (%2): a save writes a new file there and renames it "
              "over the old one")
        .arg(folder, qt_error_string(code));
}

// Writes until every byte is taken or a write fails outright: a short write comes without its
// reason, which the next try gives.
bool writeAll(int fd, const QByteArray& contents, QString* error)
{
    qsizetype done = 0;
    while (done < contents.size()) {
        const ssize_t written = ::write(fd, contents.constData() + done, size_t(contents.size() - done));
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
    // A file system of fixed modes (FAT) refuses a mode it cannot store: the words are written
    // all the same.
    const mode_t mode = old.st_mode & 07777;
    struct stat after { };
    const bool modeKept = ::fchmod(fd, mode) == 0 || (::fstat(fd, &after) == 0 && (after.st_mode & 07777) == mode);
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
// opened or synced at all here is left as it is; a sync that fails otherwise is a failure.
bool syncFolder(const QByteArray& folder, QString* error)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool synced = syncDescriptor(fd, true) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
    const int code = errno;
    ::close(fd);
    if (!synced)
        *error = tr("its folder could not be written to disk after it was replaced (%1)").arg(qt_error_string(code));
    return synced;
}

} // namespace

void setFileSyncForTesting(FileSync sync)
{
    syncForTesting.store(sync);
}

bool writeFileAtomically(const QString& path, const QByteArray& contents, QString* error)
{
    error->clear();
    const QFileInfo target = finalFile(path);
    const QString folder = target.absolutePath();
    const QByteArray name = QFile::encodeName(target.fileName());
    const qsizetype longest = longestNameIn(folder);
    if (name.size() > longest) {
        *error = tr("its name is too long (%1 bytes; Kestrion saves names of up to %2 bytes)")
                     .arg(name.size())
                     .arg(longest);
        return false;
    }
    const QByteArray folderBytes = QFile::encodeName(folder);
    const QByteArray targetBytes = QFile::encodeName(target.absoluteFilePath());

    struct stat old { };
    const bool exists = ::stat(targetBytes.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        *error = qt_error_string(EISDIR);
        return false;
    }
    if (exists && ::faccessat(AT_FDCWD, targetBytes.constData(), W_OK, AT_EACCESS) != 0) {
        *error = tr("Existing file %1 is not writable").arg(target.absoluteFilePath());
        return false;
    }

    TemporaryFile file;
    // A new file is made as any other, under the umask; one that replaces a file is the user's
    // alone until it has that file's mode.
    if (!file.create(folderBytes, name, exists ? 0600 : 0666)) {
        *error = whyTemporaryFails(errno, folder, exists, targetBytes);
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
    if (::rename(file.path().constData(), targetBytes.constData()) != 0) {
        *error = qt_error_string(errno);
        return false;
    }
    file.renamed();
    if (!syncFolder(folderBytes, error))
        return false;
    *error = notKept;
    return true;
}

} // namespace kestrion
