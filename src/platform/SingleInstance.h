#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace kestrion {

// One running editor per user: a later launch hands its files to the first one and ends.
// The hand-over is acknowledged, so a launch only exits once the running instance has the
// paths; a launch that gave up before that hands nothing over. A launch that reaches a running
// instance waits for it however long it is busy; only a name nobody answers, or one whose
// program is dying (killed, or ended but for a thread stuck on storage), is taken over. A name
// whose queue of waiting launches stays full is tried again, more and more slowly, for a
// bounded time, then left be. Either end talks only to a program of its own user.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary, // this process listens and opens what later launches send
        HandedOver, // a running instance took the paths; this process should end
        Alone, // this process cannot listen, or the program on the name will not take the paths
               // or is another user's; open the files here
        GivenUp, // the start was given up while it waited; this process should end
    };

    explicit SingleInstance(const QString& serverName, QObject* parent = nullptr);
    // Removes the socket only if it is still this instance's own.
    ~SingleInstance() override;

    // The per-user server name of the application, in a folder that only this user owns and
    // can enter: the runtime folder when it is such a folder, else one made in the temporary
    // folder. Empty, with the reason told on standard error and given in problem, when there
    // is none.
    static QString defaultServerName(QString* problem = nullptr);
    // Whether path is a folder (not a link to one) that owner owns and nobody else may enter;
    // if not, why (when problem is given).
    static bool isPrivateFolder(const QString& path, QString* problem, uid_t owner = ::geteuid());
    // Makes the folder when it is missing; true when it then is private. One that is there is
    // only looked at, never changed.
    static bool makePrivateFolder(const QString& path, QString* problem, uid_t owner = ::geteuid());
    // Whether /proc/<pid>/status, as given, tells a process that can never answer again: a
    // zombie, or one with SIGKILL pending that a stalled read or write still holds.
    static bool isDyingProcessStatus(const QByteArray& status);
    // Whether it tells a process that holds nothing any more: every thread of it has ended.
    static bool isEndedProcessStatus(const QByteArray& status);

    // Hands paths (made absolute against the current folder) to a running instance if
    // there is one; otherwise starts listening. Safe against two launches at once. A wait
    // longer than noticeAfter is told on standard error. The lock that guards taking the name
    // is waited on for lockWait at most; past it, or when the program on the name is another
    // user's, or when its queue of waiting launches stays full for fullQueueWait, this process
    // runs alone and says why on standard error and in aloneReason().
    Role start(const QStringList& paths, std::chrono::milliseconds noticeAfter = std::chrono::seconds(3),
        std::chrono::milliseconds lockWait = std::chrono::seconds(3),
        std::chrono::milliseconds fullQueueWait = std::chrono::seconds(10));
    // Ends a start() that is waiting for a running instance to answer: it returns GivenUp.
    void giveUp() { m_isGivenUp = true; }

    bool isListening() const;
    QString serverName() const { return m_serverName; }
    // Why start() left this process to run alone; empty when it did not.
    const QString& aloneReason() const { return m_aloneReason; }

Q_SIGNALS:
    // Paths sent by a later launch, absolute; empty when it was started without files and
    // only asks the running instance to come forward.
    void filesReceived(const QStringList& paths);
    // The dying program this one took the name from has let go of all it held (its locks on
    // safety copies among them): what it kept can be taken now.
    void predecessorEnded();

private:
    enum class Delivery {
        Taken, // the running instance acknowledged the paths
        Unreached, // the connection never came about; worth trying again
        Refused, // the connection was closed before any answer
        Foreign, // the program on the name runs as another user; nothing was sent
        Dying, // the program on the name can never answer again
    };
    enum class Reach {
        Connected,
        Nobody, // no socket, or one nothing is bound to any more
        QueueFull, // its program lives but takes no more waiting launches for now
    };

    struct SocketIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const SocketIdentity&) const = default;
    };

    std::unique_ptr<QLocalSocket> connectToRunningInstance(Reach* reach) const;
    Delivery deliver(QLocalSocket& socket, const QByteArray& message);
    // Runs the loop until done() holds, the socket closes, the start is given up or the peer
    // is found dying.
    template <typename Done> void waitFor(QLocalSocket& socket, pid_t peer, Done done);
    // Runs the loop for a while, so that a signal may give the start up meanwhile.
    void pause(std::chrono::milliseconds duration);
    // Takes the name from a dying program, under the lock; false when it cannot.
    bool takeOverFromDying(pid_t dying);
    void watchPredecessor(pid_t dying);
    Role runAlone(const QString& reason);
    void noticeLongWait();
    bool listen();
    static std::optional<SocketIdentity> socketIdentity(const QString& path);
    void acceptConnection();
    void readMessage(QLocalSocket* socket);
    void answer(QLocalSocket* socket, const QStringList& paths);

    QString m_serverName;
    QLocalServer* m_server = nullptr;
    // The socket file as it was once listening began.
    std::optional<SocketIdentity> m_ownSocket;
    QElapsedTimer m_waitClock;
    std::chrono::milliseconds m_noticeAfter {};
    bool m_isWaitNoticed = false;
    bool m_isGivenUp = false;
    std::chrono::milliseconds m_lockWait {};
    // The program found dying while a delivery waited for it.
    pid_t m_dyingPeer = 0;
    // The dying program the name was taken from, while it holds what it held.
    pid_t m_predecessor = 0;
    QTimer* m_predecessorWatch = nullptr;
    QString m_aloneReason;
};

} // namespace kestrion
