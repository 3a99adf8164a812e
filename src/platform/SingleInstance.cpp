#include "platform/SingleInstance.h"

#include "platform/PrivateFiles.h"
#include "platform/PrivateLock.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrion {

namespace {

constexpr quint32 messageMagic = 0x4b535452; // "KSTR"
constexpr quint32 messageVersion = 1;
constexpr quint32 maximumMessageSize = 16 * 1024 * 1024;
constexpr char acknowledgement = '\x01';
// A program that takes the connection and closes it unanswered this often will not take files.
constexpr int maximumRefusals = 3;
// Private folders tried in the temporary folder, whose names anyone may take first.
constexpr int privateFolderNames = 4;
// A name whose queue of waiting connections is full is tried again after these pauses, each
// twice the last.
constexpr std::chrono::milliseconds firstFullQueuePause { 50 };
constexpr std::chrono::milliseconds longestFullQueuePause { 1600 };

QByteArray encodeMessage(const QStringList& paths)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << messageMagic << messageVersion << paths;

    QByteArray message;
    QDataStream framed(&message, QIODevice::WriteOnly);
    framed << quint32(body.size());
    message.append(body);
    return message;
}

// Where the socket file of a server name lies, as QLocalServer and QLocalSocket resolve it.
QString socketPathFor(const QString& serverName)
{
    if (QDir::isAbsolutePath(serverName))
        return serverName;
    return QDir(QDir::tempPath()).filePath(serverName);
}

// The program at the other end of a connection, as it was when it began to listen.
std::optional<ucred> peerOf(const QLocalSocket& socket)
{
    ucred credentials = {};
    socklen_t size = sizeof(credentials);
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof(credentials))
        return std::nullopt;
    return credentials;
}

// Whether the program at the other end of a connection runs as this process's user.
bool isSameUser(const QLocalSocket& socket)
{
    const std::optional<ucred> peer = peerOf(socket);
    return peer && peer->uid == ::geteuid();
}

// Whether the other end closed its side: all it sent is read, and nothing more will come.
bool hasPeerClosed(const QLocalSocket& socket)
{
    char byte = 0;
    const qintptr descriptor = socket.socketDescriptor();
    return descriptor >= 0 && ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// Reading a process's status asks nothing of its files or memory, so it answers however stuck
// the process is on its storage.
bool isDying(pid_t pid)
{
    if (pid <= 0)
        return false;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    return status.open(QIODevice::ReadOnly) && SingleInstance::isDyingProcessStatus(status.readAll());
}

// A field of /proc/<pid>/status, trimmed; empty when it is not there.
QByteArray statusField(const QByteArray& status, const QByteArray& key)
{
    for (const QByteArray& line : status.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon >= 0 && line.left(colon) == key)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

bool isZombieState(const QByteArray& state)
{
    return state.startsWith('Z') || state.startsWith('X');
}

void tell(const QString& text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
    std::fflush(stderr);
}

} // namespace

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent)
    , m_serverName(serverName)
{
}

SingleInstance::~SingleInstance()
{
    if (!m_server)
        return;
    // Removed while still listening: until then no launch finds the name unanswered and takes it.
    const QString path = socketPathFor(m_serverName);
    if (m_ownSocket && socketIdentity(path) == m_ownSocket)
        ::unlink(QFile::encodeName(path).constData());
    // Qt removes the name it listened under, which is long gone.
    delete m_server;
}

QString SingleInstance::defaultServerName(QString* problem)
{
    const QString socketName = QStringLiteral("app.kestrion.Kestrion.socket");
    QStringList problems;
    QString why;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        if (isPrivateFolder(runtime, &why))
            return QDir(runtime).filePath(socketName);
        problems.append(why);
    }
    const QString base = QDir(QDir::tempPath()).filePath(QStringLiteral("kestrion-%1").arg(::geteuid()));
    for (int i = 0; i < privateFolderNames; ++i) {
        const QString folder = i == 0 ? base : QStringLiteral("%1-%2").arg(base).arg(i);
        if (makePrivateFolder(folder, &why))
            return QDir(folder).filePath(socketName);
        problems.append(why);
    }
    const QString text
        = QStringLiteral("Kestrion found no folder of this user's own for its running program's name (%1); "
                         "it runs on its own, and later starts will not hand their files to it.")
              .arg(problems.join(QStringLiteral("; ")));
    tell(text);
    if (problem)
        *problem = text;
    return {};
}

bool SingleInstance::isPrivateFolder(const QString& path, QString* problem, uid_t owner)
{
    return kestrion::isPrivateFolder(path, problem, 1, owner);
}

bool SingleInstance::makePrivateFolder(const QString& path, QString* problem, uid_t owner)
{
    // Made private from the start; whatever was there first is only looked at, never changed.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
        if (problem)
            *problem
                = QStringLiteral("“%1” cannot be made: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return isPrivateFolder(path, problem, owner);
}

bool SingleInstance::isEndedProcessStatus(const QByteArray& status)
{
    // Gone: nothing to read.
    if (status.isEmpty())
        return true;
    // A zombie whose other threads still wait on storage keeps its files open.
    return isZombieState(statusField(status, "State")) && statusField(status, "Threads").toLongLong() <= 1;
}

bool SingleInstance::isDyingProcessStatus(const QByteArray& status)
{
    // A zombie, or dead: its other threads, if any, only wait to end.
    if (isZombieState(statusField(status, "State")))
        return true;
    constexpr quint64 killBit = quint64(1) << (SIGKILL - 1);
    for (const char* key : { "SigPnd", "ShdPnd" }) {
        bool isNumber = false;
        if ((statusField(status, key).toULongLong(&isNumber, 16) & killBit) != 0 && isNumber)
            return true;
    }
    return false;
}

SingleInstance::Role SingleInstance::start(const QStringList& paths, std::chrono::milliseconds noticeAfter,
    std::chrono::milliseconds lockWait, std::chrono::milliseconds fullQueueWait)
{
    m_aloneReason.clear();
    // No private place for the name: told when it was looked for.
    if (m_serverName.isEmpty())
        return Role::Alone;
    QStringList absolute;
    absolute.reserve(paths.size());
    for (const QString& path : paths)
        absolute.append(QFileInfo(path).absoluteFilePath());
    const QByteArray message = encodeMessage(absolute);

    m_waitClock.start();
    m_noticeAfter = noticeAfter;
    m_isWaitNoticed = false;
    m_lockWait = lockWait;
    int refusals = 0;
    QElapsedTimer fullSince;
    std::chrono::milliseconds fullQueuePause = firstFullQueuePause;
    while (refusals < maximumRefusals) {
        if (m_isGivenUp)
            return Role::GivenUp;
        Reach reach = Reach::Nobody;
        std::unique_ptr<QLocalSocket> socket = connectToRunningInstance(&reach);
        if (reach == Reach::QueueFull) {
            // Its program lives, so the name is never taken; tried again ever more slowly, each
            // pause running the loop, so that a signal may end the wait.
            if (!fullSince.isValid())
                fullSince.start();
            if (std::chrono::milliseconds(fullSince.elapsed()) >= fullQueueWait)
                return runAlone(QStringLiteral("Kestrion: the program at %1 has taken no new launch for %2 seconds "
                                               "(too many wait for it); this one runs on its own, and its files "
                                               "open here.")
                                    .arg(socketPathFor(m_serverName))
                                    .arg(fullQueueWait.count() / 1000.0));
            noticeLongWait();
            pause(fullQueuePause);
            fullQueuePause = std::min(fullQueuePause * 2, longestFullQueuePause);
            continue;
        }
        fullSince.invalidate();
        fullQueuePause = firstFullQueuePause;
        if (!socket) {
            // Nobody answers. Another launch may be taking the name at this very moment, so look
            // again under the lock; it is held only for that look and the take-over, never while
            // waiting for an answer. A lock whose holder ended is free at once; one that cannot
            // be taken in a while (a holder that stopped) is left be.
            const QString lockPath = socketPathFor(m_serverName) + QStringLiteral(".lock");
            PrivateLock lock(lockPath);
            if (!lock.tryLock(lockWait))
                return runAlone(
                    QStringLiteral("Kestrion could not take the lock %1 (%2); it runs on its own, and later "
                                   "starts will not hand their files to it.")
                        .arg(lockPath,
                            lock.status() == PrivateLock::Status::HeldElsewhere
                                ? QStringLiteral("another program holds it")
                                : QStringLiteral("it cannot be made: %1").arg(lock.errorString())));
            socket = connectToRunningInstance(&reach);
            if (reach == Reach::QueueFull)
                continue;
            if (!socket)
                return listen() ? Role::Primary : Role::Alone;
        }
        switch (deliver(*socket, message)) {
        case Delivery::Taken:
            return Role::HandedOver;
        case Delivery::Unreached:
            break;
        case Delivery::Refused:
            // An instance that ends or dies closes the connection; the next try finds the name
            // free or answered by the instance that took it since.
            ++refusals;
            break;
        case Delivery::Foreign:
            return runAlone(QStringLiteral("Kestrion: the program at %1 runs as another user, so the files are not "
                                           "handed to it; they open here, in a program of their own.")
                                .arg(socketPathFor(m_serverName)));
        case Delivery::Dying:
            socket.reset();
            if (takeOverFromDying(m_dyingPeer))
                return Role::Primary;
            break;
        }
    }
    if (m_isGivenUp)
        return Role::GivenUp;
    // Something lives on the name but will not take the paths: leave it be.
    return runAlone(QStringLiteral("Kestrion: the program at %1 closes every connection unanswered; this one runs on "
                                   "its own, and its files open here.")
                        .arg(socketPathFor(m_serverName)));
}

SingleInstance::Role SingleInstance::runAlone(const QString& reason)
{
    tell(reason);
    m_aloneReason = reason;
    return Role::Alone;
}

bool SingleInstance::takeOverFromDying(pid_t dying)
{
    m_dyingPeer = 0;
    PrivateLock lock(socketPathFor(m_serverName) + QStringLiteral(".lock"));
    if (!lock.tryLock(m_lockWait))
        return false;
    // Under the lock, the name is looked at again: another launch may have taken it meanwhile.
    Reach reach = Reach::Nobody;
    const std::unique_ptr<QLocalSocket> socket = connectToRunningInstance(&reach);
    const std::optional<ucred> peer = socket ? peerOf(*socket) : std::nullopt;
    if (reach == Reach::QueueFull || (socket && (!peer || peer->pid != dying || !isDying(dying))))
        return false;
    if (!listen())
        return false;
    tell(QStringLiteral("Kestrion: the program at %1 (process %2) is ending and can never answer; this one takes "
                        "its place.")
             .arg(socketPathFor(m_serverName))
             .arg(dying));
    watchPredecessor(dying);
    return true;
}

void SingleInstance::watchPredecessor(pid_t dying)
{
    m_predecessor = dying;
    if (!m_predecessorWatch) {
        m_predecessorWatch = new QTimer(this);
        connect(m_predecessorWatch, &QTimer::timeout, this, [this] {
            QFile status(QStringLiteral("/proc/%1/status").arg(m_predecessor));
            if (!isEndedProcessStatus(status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray()))
                return;
            m_predecessorWatch->stop();
            m_predecessor = 0;
            Q_EMIT predecessorEnded();
        });
    }
    m_predecessorWatch->start(std::chrono::milliseconds(500));
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

// Null when nobody listens on the name, or its queue of waiting connections is full: connected
// by hand, as Qt's own socket keeps trying a full queue in a loop of its own without end.
std::unique_ptr<QLocalSocket> SingleInstance::connectToRunningInstance(Reach* reach) const
{
    *reach = Reach::Nobody;
    const QByteArray path = QFile::encodeName(socketPathFor(m_serverName));
    sockaddr_un address = {};
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return nullptr;
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EAGAIN || code == EINPROGRESS)
            *reach = Reach::QueueFull;
        return nullptr;
    }
    auto socket = std::make_unique<QLocalSocket>();
    if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        return nullptr;
    }
    *reach = Reach::Connected;
    return socket;
}

SingleInstance::Delivery SingleInstance::deliver(QLocalSocket& socket, const QByteArray& message)
{
    const std::optional<ucred> peer = peerOf(socket);
    const pid_t peerPid = peer ? peer->pid : 0;
    waitFor(socket, peerPid, [&] { return socket.state() == QLocalSocket::ConnectedState; });
    if (socket.state() != QLocalSocket::ConnectedState)
        return Delivery::Unreached;
    if (!isSameUser(socket))
        return Delivery::Foreign;
    if (isDying(peerPid)) {
        m_dyingPeer = peerPid;
        return Delivery::Dying;
    }
    // The system keeps what is written until the instance reads it, however long it is busy.
    if (socket.write(message) != message.size())
        return Delivery::Refused;
    waitFor(socket, peerPid, [&] { return socket.bytesAvailable() > 0; });
    if (m_dyingPeer != 0)
        return Delivery::Dying;
    char answer = 0;
    if (socket.bytesAvailable() == 0 || !socket.getChar(&answer) || answer != acknowledgement)
        return Delivery::Refused;
    return Delivery::Taken;
}

// Runs the event loop until done() holds or the socket closes; the server may live in this very
// thread, so blocking waits would never let it answer. A running program that is found dying
// meanwhile ends the wait: it can never answer.
template <typename Done> void SingleInstance::waitFor(QLocalSocket& socket, pid_t peer, Done done)
{
    while (!done() && !m_isGivenUp && socket.state() != QLocalSocket::UnconnectedState) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QLocalSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QLocalSocket::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QLocalSocket::bytesWritten, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
        timer.start(100);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        noticeLongWait();
        if (!done() && isDying(peer)) {
            m_dyingPeer = peer;
            return;
        }
    }
}

void SingleInstance::pause(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void SingleInstance::noticeLongWait()
{
    if (m_isWaitNoticed || std::chrono::milliseconds(m_waitClock.elapsed()) < m_noticeAfter)
        return;
    m_isWaitNoticed = true;
    std::fputs("Kestrion is already running but busy; waiting for it to answer…\n", stderr);
    std::fflush(stderr);
}

bool SingleInstance::listen()
{
    // Listening starts under a name of this process's own, which then replaces the public name in
    // one step. Qt removes the name it listened under when it closes, so it never removes a socket
    // that another instance put in place of this one.
    static std::atomic<int> serial = 0;
    const QString path = socketPathFor(m_serverName);
    const QString staging = QStringLiteral("%1.%2-%3").arg(path).arg(QCoreApplication::applicationPid()).arg(serial++);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(staging)) {
        delete server;
        return false;
    }
    const std::optional<SocketIdentity> identity = socketIdentity(staging);
    if (!identity || ::rename(QFile::encodeName(staging).constData(), QFile::encodeName(path).constData()) != 0) {
        delete server;
        return false;
    }
    m_server = server;
    m_ownSocket = identity;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

std::optional<SingleInstance::SocketIdentity> SingleInstance::socketIdentity(const QString& path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return std::nullopt;
    return SocketIdentity { quint64(status.st_dev), quint64(status.st_ino) };
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Another user's program gets nothing, not even an answer.
        if (!isSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        // A client that connects and says nothing is dropped after a while.
        QTimer::singleShot(10000, socket, [socket] {
            if (!socket->property("kestrionDone").toBool())
                socket->abort();
        });
        if (socket->bytesAvailable() > 0)
            readMessage(socket);
    }
}

void SingleInstance::readMessage(QLocalSocket* socket)
{
    if (socket->property("kestrionDone").toBool())
        return;
    if (socket->bytesAvailable() < qint64(sizeof(quint32)))
        return;
    QDataStream sizeStream(socket->peek(sizeof(quint32)));
    quint32 size = 0;
    sizeStream >> size;
    if (size > maximumMessageSize) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof(quint32)) + size)
        return;
    socket->skip(sizeof(quint32));
    const QByteArray body = socket->read(size);

    QDataStream in(body);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 version = 0;
    QStringList paths;
    in >> magic >> version >> paths;
    if (in.status() != QDataStream::Ok || magic != messageMagic || version != messageVersion) {
        socket->abort();
        return;
    }
    QStringList absolute;
    for (const QString& path : std::as_const(paths)) {
        if (QDir::isAbsolutePath(path))
            absolute.append(path);
    }
    socket->setProperty("kestrionDone", true);
    // Opening may ask questions, whose loops delete the socket once the sender has gone: it is
    // answered on a later turn, never inside the socket's own signal.
    QMetaObject::invokeMethod(
        this, [this, socket = QPointer(socket), absolute] { answer(socket, absolute); }, Qt::QueuedConnection);
}

void SingleInstance::answer(QLocalSocket* socket, const QStringList& paths)
{
    // Answered only once this instance's loop runs to take the paths: a sender whose connection
    // closes unanswered, as when this instance ends first, tries again, and opens them nowhere twice.
    if (!socket || socket->state() != QLocalSocket::ConnectedState)
        return;
    // A launch that gave up while it waited (it was ended) has closed its end: nobody waits for
    // what it sent any more, and it is not opened.
    if (hasPeerClosed(*socket)) {
        socket->abort();
        return;
    }
    // The sender only waits to know the paths arrived: it has its answer and goes at once.
    socket->putChar(acknowledgement);
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT filesReceived(paths);
}

} // namespace kestrion
