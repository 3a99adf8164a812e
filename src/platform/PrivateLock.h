#pragma once

#include <QString>

#include <chrono>

namespace kestrion {

// A lock file of the user's alone, held while this holds it: made 0600 at its open, never
// through a link, and held with the system's lock on the open file, which ends with its holder
// however that ends: a lock a crash left is taken at once, with no guess from its age. Never
// synced: a lock needs nothing on the disk, and a sync may wait long. Qt's QLockFile holds the
// same system lock and writes the same lines, so either keeps the other out.
class PrivateLock {
public:
    enum class Status {
        Unlocked,
        Locked,
        // Another process holds it, or it is another user's.
        HeldElsewhere,
        // It cannot be made or written: errorString() says why.
        CannotMake,
    };

    explicit PrivateLock(QString path);
    // Lets go, as unlock() does.
    ~PrivateLock();
    PrivateLock(const PrivateLock&) = delete;
    PrivateLock& operator=(const PrivateLock&) = delete;

    // Takes the lock when nobody holds it, waiting up to the bound for its holder to let go.
    bool tryLock(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // Removes the file, while it is still this one's, and lets go.
    void unlock();

    bool isLocked() const { return m_fd >= 0; }
    Status status() const { return m_status; }
    QString errorString() const { return m_error; }
    const QString& path() const { return m_path; }

private:
    Status attempt();

    QString m_path;
    int m_fd = -1;
    Status m_status = Status::Unlocked;
    QString m_error;
};

} // namespace kestrion
