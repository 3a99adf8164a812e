/*
 * Holds an exclusive flock on a 0600 file made without following links, and removes the file when
 * it lets go. tryLock repeats attempt until it locks, fails for another reason, or reaches the
 * deadline. attempt opens or creates the file, checks that it is a regular file of the effective
 * user, locks it, and confirms that the path still names the locked file before writing the holder
 * lines. unlock removes the path only while it still names the held file, then closes the
 * descriptor, which ends the flock.
 */
#include "platform/PrivateLock.h"

#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrion {

namespace {

// Pause between tries while someone else holds the lock; tryLock shortens the last pause to
// whatever the deadline has left.
constexpr std::chrono::milliseconds retryPause { 20 };

QString tr(const char* text)
{
    return QCoreApplication::translate("kestrion::PrivateLock", text);
}

// The same device and inode mean the same file, whatever name reached it.
bool isSameEntry(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The lines QLockFile writes: the holder's process, application and host.
QByteArray holderLines()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + QCoreApplication::applicationName().toUtf8()
        + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
}

// Loops over short writes and EINTR; a write that returns 0 is reported as ENOSPC, so errno is set
// on every false.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

PrivateLock::PrivateLock(QString path)
    : m_path(std::move(path))
{
}

PrivateLock::~PrivateLock()
{
    unlock();
}

bool PrivateLock::tryLock(std::chrono::milliseconds wait)
{
    // Already held: returns at once and leaves m_status as it is.
    if (isLocked())
        return true;
    const QDeadlineTimer deadline(wait);
    for (;;) {
        m_status = attempt();
        // Only HeldElsewhere is retried; a lock that cannot be made fails at once. The attempt
        // comes before the deadline check, so even a zero wait tries once.
        if (m_status != Status::HeldElsewhere || deadline.hasExpired())
            return m_status == Status::Locked;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(retryPause.count(), deadline.remainingTime())));
    }
}

PrivateLock::Status PrivateLock::attempt()
{
    const QByteArray path = QFile::encodeName(m_path);
    // A file its last holder removed while this opened it is no lock: tried again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = createPrivateFile(m_path);
        // The file is already there, perhaps held by someone else or left behind by a crash; it is
        // opened without creating, so that a leftover nobody holds can be taken.
        if (fd < 0 && errno == EEXIST)
            fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // The file vanished between the create and the open, so the loop starts over.
            if (errno == ENOENT)
                continue;
            m_error = errno == ELOOP ? tr("it is a link") : qt_error_string(errno);
            return Status::CannotMake;
        }
        struct stat opened { };
        // A non-regular entry or another user's file is reported as held elsewhere without being
        // locked.
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) {
            ::close(fd);
            m_error = tr("it is not a lock of this user's own");
            return Status::HeldElsewhere;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            ::close(fd);
            m_error = qt_error_string(code);
            // EWOULDBLOCK means another open file holds the lock; other flock errors cannot be
            // waited out.
            return code == EWOULDBLOCK ? Status::HeldElsewhere : Status::CannotMake;
        }
        struct stat named { };
        // The last holder may have unlinked the file after this opened it but before it locked. A
        // lock on an unlinked file keeps nobody out, so the descriptor is dropped and the path is
        // tried again.
        if (::lstat(path.constData(), &named) != 0 || !isSameEntry(named, opened)) {
            ::close(fd);
            continue;
        }
        // Truncated first, so that shorter lines do not leave the tail of the old ones behind.
        if (::ftruncate(fd, 0) != 0 || !writeAll(fd, holderLines())) {
            m_error = qt_error_string(errno);
            ::unlink(path.constData());
            ::close(fd);
            return Status::CannotMake;
        }
        // The descriptor stays open for as long as the lock is held; closing it is what lets go.
        m_fd = fd;
        m_error.clear();
        return Status::Locked;
    }
    // Each of the 100 tries found the file removed under it.
    m_error = tr("it keeps being removed");
    return Status::CannotMake;
}

void PrivateLock::unlock()
{
    if (m_fd < 0)
        return;
    const QByteArray path = QFile::encodeName(m_path);
    struct stat held { };
    struct stat named { };
    // Removed first, while still held, so that nobody takes a file on its way out.
    if (::fstat(m_fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && isSameEntry(held, named))
        ::unlink(path.constData());
    ::close(std::exchange(m_fd, -1));
    m_status = Status::Unlocked;
}

} // namespace kestrion
