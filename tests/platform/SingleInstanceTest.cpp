/*
 * Checks SingleInstance, which lets one running program own a local socket name so that later
 * launches hand their file paths to it, against live peers: instances on threads of their own
 * whose event loops can be held, raw sockets that listen but never accept, and forked processes of
 * another user or with a dying main thread. A connect defined here counts tries to one path, and a
 * standard error capture reads what a launch tells the terminal. Most tests start a first
 * instance, may stall it or fill its queue, start a launch, then check the role start returns, who
 * listens on the name, whether the socket file's inode changed and what filesReceived delivered.
 * Helpers that start threads or processes end them in their destructors.
 */
#include "platform/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "support/HandOverMessage.h"
#include "support/MainThreadSyncs.h"
#include "support/SharedFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <latch>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrion;
using namespace std::chrono_literals;

namespace {

// Connections tried to this socket's path are counted while it is set.
QByteArray countedSocket;
// Atomic because the connect below may be called from any thread, the instances' own threads
// included; a test resets it just before the start it measures.
std::atomic<int> connects = 0;

} // namespace

// Takes the place of the C library's connect for calls resolved to it in this process, so the test
// can count how often a launch tries the name; a matching Unix address is counted, then the call
// goes on unchanged.
extern "C" int connect(int fd, const sockaddr* address, socklen_t size)
{
    // The empty check comes first so nothing is compared while counting is off; comparing the
    // QByteArray with sun_path stops at the first null byte.
    if (!countedSocket.isEmpty() && address->sa_family == AF_UNIX
        && countedSocket == reinterpret_cast<const sockaddr_un*>(address)->sun_path)
        ++connects;
    // The real connect is looked up once, on the first call, as the next definition after this
    // one; every call, counted or not, is passed on with its result and errno.
    static const auto real = reinterpret_cast<int (*)(int, const sockaddr*, socklen_t)>(::dlsym(RTLD_NEXT, "connect"));
    return real(fd, address, size);
}

namespace {

// A program listening on a name with nothing but the system's queue of waiting connections: it
// never answers, as a stopped or busy program does not.
class SilentListener {
public:
    // Binds a Unix stream socket to the path and listens with a backlog of 8 but never accepts, so
    // connects succeed and then wait in the queue with nobody reading them. The path is copied
    // without its null; the address was zeroed, so the byte after it ends the string.
    explicit SilentListener(const QString& path)
        : m_path(QFile::encodeName(path))
        , m_socket(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, m_path.constData(), m_path.size());
        EXPECT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(m_socket, 8), 0);
    }
    // Dying by default leaves the socket file on disk with no listener, as a crashed program does;
    // a connect to it is then refused.
    ~SilentListener() { end(Ending::Dies); }

    enum class Ending { RemovesItsSocket, Dies };
    // Closing the listening descriptor ends the queue; only RemovesItsSocket also unlinks the
    // path. The descriptor check makes a second call, such as the destructor after an explicit
    // end, do nothing.
    void end(Ending ending)
    {
        if (m_socket < 0)
            return;
        ::close(m_socket);
        m_socket = -1;
        if (ending == Ending::RemovesItsSocket)
            ::unlink(m_path.constData());
    }

private:
    QByteArray m_path;
    int m_socket;
};

sockaddr_un addressOf(const QByteArray& path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Copies at most one byte fewer than sun_path holds, so the zeroed last byte always ends the
    // string; with Linux's 108-byte sun_path, a 200-byte path is cut to 107 bytes.
    std::memcpy(address.sun_path, path.constData(), std::min(path.size(), qsizetype(sizeof(address.sun_path) - 1)));
    return address;
}

// A process of another user (nobody) that runs body once it has that user's identity. What it
// writes to the descriptor body is given is read by the test. Only root can be another user.
class ProgramOfAnotherUser {
public:
    static constexpr uid_t user = 65534;

    // Forks; the child keeps only the pipe's write end and gives up its supplementary groups, then
    // its group, then its user, in that order since after setuid it could no longer change groups,
    // and exits with 3 if any step fails. _exit ends the child without running the test program's
    // exit handlers or destructors.
    explicit ProgramOfAnotherUser(const std::function<void(int report)>& body)
    {
        int report[2] = { -1, -1 };
        EXPECT_EQ(::pipe2(report, O_CLOEXEC), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(report[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
                ::_exit(3);
            body(report[1]);
            ::_exit(0);
        }
        ::close(report[1]);
        // The parent keeps only the read end, so reads see end of file once the child has gone;
        // nonblocking so report returns what has come without waiting for more.
        m_report = report[0];
        ::fcntl(m_report, F_SETFL, O_NONBLOCK);
    }
    ~ProgramOfAnotherUser()
    {
        end();
        ::close(m_report);
    }

    // What it reported so far.
    QByteArray report()
    {
        char buffer[4096];
        ssize_t size = 0;
        // Reads until a read returns 0 at end of file or -1 when nothing more is waiting yet; what
        // was read is kept, so each call returns everything reported so far.
        while ((size = ::read(m_report, buffer, sizeof(buffer))) > 0)
            m_reported.append(buffer, size);
        return m_reported;
    }
    // Everything it reported, once it has gone.
    QByteArray end()
    {
        // The child is killed and reaped before the rest of the pipe is drained, so the report is
        // complete; m_pid becomes -1 so the destructor's call kills nothing again.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        return report();
    }

private:
    pid_t m_pid = -1;
    int m_report = -1;
    QByteArray m_reported;
};

// Connections nobody takes, made until the name's queue of waiting connections is full.
std::vector<int> fillQueueOf(const QString& path)
{
    const sockaddr_un address = addressOf(QFile::encodeName(path));
    std::vector<int> waiting;
    // Nonblocking sockets make a connect to a full queue fail at once with EAGAIN instead of
    // waiting for room; the loop stops there and returns the sockets already queued, which the
    // caller must close. 10000 only bounds the loop if the queue never fills.
    for (int i = 0; i < 10000; ++i) {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            EXPECT_EQ(errno, EAGAIN) << "the queue is full";
            ::close(socket);
            return waiting;
        }
        waiting.push_back(socket);
    }
    ADD_FAILURE() << "the queue never filled";
    return waiting;
}

quint64 inodeOf(const QString& path)
{
    struct stat status = {};
    // Gives 0 when the path cannot be stat'ed, so a missing name differs from any real file; tests
    // compare inodes to tell that the socket file at the name was not replaced.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// A running instance on a thread of its own, whose loop can be held up as a busy or stopped
// program's is. What it receives is collected on the test's thread.
class InstanceOnThread {
public:
    // The SingleInstance is made on the test thread and moved to a started thread, where its
    // events and queued calls then run. m_collector stays on the test thread and is the
    // connection's context, so received is appended only there, as the test thread's event loop
    // runs.
    explicit InstanceOnThread(const QString& serverName)
        : m_instance(new SingleInstance(serverName))
    {
        m_thread.start();
        m_instance->moveToThread(&m_thread);
        QObject::connect(m_instance, &SingleInstance::filesReceived, &m_collector,
            [this](const QStringList& paths) { received.append(paths); });
    }
    // A held loop is resumed first, or the blocking deletion would never run; the instance is
    // deleted on its own thread, as a QObject living there must be, before that thread is stopped
    // and joined.
    ~InstanceOnThread()
    {
        resume();
        QMetaObject::invokeMethod(
            m_instance, [this] { delete m_instance; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    // Starts on the instance's thread once every launch at the gate has come to it.
    void beginStart(const QStringList& paths, std::latch& gate)
    {
        // Queued to the instance's thread; the latch holds each thread there until every launch
        // sharing it has arrived, so their starts begin together. The role is stored before
        // isStarted, both atomic, so a test that sees isStarted true also reads the role.
        QMetaObject::invokeMethod(m_instance, [this, paths, &gate] {
            gate.arrive_and_wait();
            m_role = m_instance->start(paths);
            m_isStarted = true;
        });
    }
    SingleInstance::Role start(const QStringList& paths)
    {
        // A latch counting one opens on this launch's own arrival, so start waits for nobody; the
        // test thread spins its loop until the start is done.
        std::latch gate(1);
        beginStart(paths, gate);
        EXPECT_TRUE(QTest::qWaitFor([&] { return isStarted(); }, 5000));
        return role();
    }
    bool isStarted() const { return m_isStarted; }
    SingleInstance::Role role() const { return m_role; }

    void hold()
    {
        // The flag is set before the blocking call is posted, so a resume that comes in between
        // still releases it.
        m_isHeld = true;
        // Blocks the instance's thread inside its event loop until resume, so it neither accepts
        // nor reads connections, as a stopped program would not.
        QMetaObject::invokeMethod(m_instance, [this] { m_resumed.acquire(); });
    }
    void resume()
    {
        // exchange releases each hold at most once, so the timer and the destructor may both
        // resume without leaving a spare permit that would keep a later hold from blocking.
        if (m_isHeld.exchange(false))
            m_resumed.release();
    }
    void resumeAfter(std::chrono::milliseconds delay)
    {
        // The timer lives on the test thread, so it fires only while that thread runs its event
        // loop.
        QTimer::singleShot(delay, &m_collector, [this] { resume(); });
    }

    // Paths from every filesReceived, in order; written and read only on the test thread.
    QStringList received;

private:
    QThread m_thread;
    SingleInstance* m_instance;
    QObject m_collector;
    // Starts with no permit, so the held call blocks until resume releases one.
    QSemaphore m_resumed;
    std::atomic<bool> m_isHeld = false;
    std::atomic<bool> m_isStarted = false;
    std::atomic<SingleInstance::Role> m_role = SingleInstance::Role::Alone;
};

// What the code under test writes to standard error while this lives.
class StandardErrorCapture {
public:
    // stderr is flushed before its descriptor is redirected, so text buffered earlier goes to the
    // real terminal; the saved duplicate puts that back on destruction.
    StandardErrorCapture()
    {
        EXPECT_TRUE(m_file.open());
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    QString text()
    {
        // Flushing pushes pending stdio text into the file; the file is reopened by name and read
        // from the start, so each call returns everything captured so far.
        std::fflush(stderr);
        QFile file(m_file.fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    // A path in the test's own temporary folder, so each test has a fresh name and never meets a
    // real running program.
    QString serverName() const { return m_folder.filePath(QStringLiteral("instance.socket")); }

    QTemporaryDir m_folder;
};

TEST_F(SingleInstanceTest, SecondLaunchHandsItsAbsolutePathsToTheFirst)
{
    SingleInstance first(serverName());
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    EXPECT_TRUE(first.isListening());
    QSignalSpy received(&first, &SingleInstance::filesReceived);

    SingleInstance second(serverName());
    const QString relative = QStringLiteral("some folder/sermon.md");
    const QString absolute = QStringLiteral("/srv/sermons/Easter.md");
    // The relative path is expected to arrive made absolute against this process's current folder,
    // the absolute one as given.
    EXPECT_EQ(second.start({ relative, absolute }), SingleInstance::Role::HandedOver);
    EXPECT_FALSE(second.isListening());

    // qWaitFor spins the event loop so the first instance can read the message and report it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 2000));
    const QStringList paths = received.at(0).at(0).toStringList();
    EXPECT_EQ(paths, QStringList({ QDir::current().absoluteFilePath(relative), absolute }));
}

TEST_F(SingleInstanceTest, LaunchWithoutFilesStillReachesTheRunningInstance)
{
    SingleInstance first(serverName());
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&first, &SingleInstance::filesReceived);

    SingleInstance second(serverName());
    EXPECT_EQ(second.start({}), SingleInstance::Role::HandedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 2000));
    // A launch with no files still hands over, and filesReceived is emitted with an empty list.
    EXPECT_TRUE(received.at(0).at(0).toStringList().isEmpty());
}

TEST_F(SingleInstanceTest, EveryLaterLaunchIsServedAndTheNextFirstTakesOverAfterAnEnd)
{
    auto first = std::make_unique<SingleInstance>(serverName());
    ASSERT_EQ(first->start({}), SingleInstance::Role::Primary);
    QSignalSpy received(first.get(), &SingleInstance::filesReceived);
    for (int i = 0; i < 3; ++i) {
        SingleInstance later(serverName());
        EXPECT_EQ(later.start({ QStringLiteral("/tmp/%1.md").arg(i) }), SingleInstance::Role::HandedOver);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 3; }, 2000));

    // Destroying the first removes its socket file, so the next launch finds nobody and becomes
    // primary.
    first.reset();
    EXPECT_FALSE(QFile::exists(serverName()));
    SingleInstance next(serverName());
    EXPECT_EQ(next.start({ QStringLiteral("/tmp/a.md") }), SingleInstance::Role::Primary);
}

TEST_F(SingleInstanceTest, WhatADeadInstanceLeftOnTheNameIsTakenOver)
{
    // Two things a dead instance can leave on the name: its socket file with no listener, and a
    // plain file.
    const std::vector<std::pair<const char*, std::function<void()>>> leftovers = {
        { "its socket",
            [&] {
                SilentListener dead(serverName());
                dead.end(SilentListener::Ending::Dies);
            } },
        { "a file",
            [&] {
                QFile file(serverName());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            } },
    };
    for (const auto& [name, leave] : leftovers) {
        // Cleared first so each case starts from only what it leaves.
        QFile::remove(serverName());
        leave();
        ASSERT_TRUE(QFile::exists(serverName())) << name;
        auto instance = std::make_unique<SingleInstance>(serverName());
        EXPECT_EQ(instance->start({ QStringLiteral("/tmp/a.md") }), SingleInstance::Role::Primary) << name;
        QSignalSpy received(instance.get(), &SingleInstance::filesReceived);
        SingleInstance later(serverName());
        EXPECT_EQ(later.start({ QStringLiteral("/tmp/b.md") }), SingleInstance::Role::HandedOver) << name;
        // Checked without waiting: the later launch's start is expected to return only once the
        // instance on this same thread has received its path.
        EXPECT_EQ(received.count(), 1) << name;
    }
}

TEST_F(SingleInstanceTest, ALaunchWaitsOutAStalledInstanceAndOneProgramHoldsEveryFile)
{
    InstanceOnThread first(serverName());
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    // Longer than a launch used to wait before taking the name over.
    first.hold();
    first.resumeAfter(2300ms);

    // The launch must keep waiting through the 2.3 s hold and then hand over, rather than judge
    // the stalled instance gone and take the name.
    SingleInstance second(serverName());
    EXPECT_EQ(second.start({ QStringLiteral("/srv/b.md") }), SingleInstance::Role::HandedOver);
    EXPECT_FALSE(second.isListening());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.received.size() == 1; }, 2000));
    EXPECT_EQ(first.received, QStringList { QStringLiteral("/srv/b.md") });

    // Still the one program on the name.
    SingleInstance third(serverName());
    // A third launch still finds the first on the name, so the second put no socket of its own
    // there.
    EXPECT_EQ(third.start({ QStringLiteral("/srv/c.md") }), SingleInstance::Role::HandedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.received.size() == 2; }, 2000));
}

TEST_F(SingleInstanceTest, AWaitingLaunchSaysOnceOnTheTerminalThatItWaits)
{
    InstanceOnThread first(serverName());
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    first.hold();
    StandardErrorCapture terminal;
    // Held until the launch has said that it waits, or for a while if it never does.
    QTimer poll;
    // Polled from the test thread every 20 ms: the first is resumed as soon as anything reaches
    // the captured stderr, or by the 3 s timer otherwise, so the wait lasts little longer than it
    // takes the launch to say it waits.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!terminal.text().isEmpty())
            first.resume();
    });
    poll.start(20);
    first.resumeAfter(3s);

    SingleInstance second(serverName());
    // 100 ms is passed as the second argument; the test expects exactly one line of text,
    // containing waiting, for the whole wait.
    const SingleInstance::Role role = second.start({ QStringLiteral("/srv/b.md") }, 100ms);
    const QString text = terminal.text();
    EXPECT_EQ(role, SingleInstance::Role::HandedOver);
    EXPECT_EQ(text.count(QLatin1Char('\n')), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("waiting"))) << text.toStdString();
}

TEST_F(SingleInstanceTest, AnInstanceThatEndsWhileALaunchWaitsLeavesItsNameToThatLaunch)
{
    // Each way a silent program can end: removing its socket file, or dying and leaving the file
    // behind.
    for (const SilentListener::Ending ending :
        { SilentListener::Ending::RemovesItsSocket, SilentListener::Ending::Dies }) {
        QFile::remove(serverName());
        SilentListener running(serverName());
        QTimer end;
        end.setSingleShot(true);
        QObject::connect(&end, &QTimer::timeout, [&] { running.end(ending); });
        // The listener ends 200 ms into the launch's start; the timer fires on this thread, so it
        // can only fire while the launch lets the event loop run.
        end.start(200);
        auto launch = std::make_unique<SingleInstance>(serverName());
        // The launch waiting on a program that never answered takes the name once it ends, and
        // then serves the later launch.
        EXPECT_EQ(launch->start({ QStringLiteral("/srv/b.md") }), SingleInstance::Role::Primary) << int(ending);
        EXPECT_TRUE(launch->isListening());
        QSignalSpy received(launch.get(), &SingleInstance::filesReceived);
        SingleInstance later(serverName());
        EXPECT_EQ(later.start({ QStringLiteral("/srv/c.md") }), SingleInstance::Role::HandedOver) << int(ending);
        EXPECT_EQ(received.count(), 1) << int(ending);
    }
}

TEST_F(SingleInstanceTest, AProgramThatClosesEveryConnectionUnansweredKeepsItsName)
{
    QLocalServer other;
    ASSERT_TRUE(other.listen(serverName()));
    // Every incoming connection is dropped at once without a byte, so a launch meets a live
    // program that refuses it.
    QObject::connect(&other, &QLocalServer::newConnection, &other, [&] {
        while (QLocalSocket* socket = other.nextPendingConnection()) {
            socket->abort();
            socket->deleteLater();
        }
    });
    const quint64 inode = inodeOf(serverName());

    SingleInstance launch(serverName());
    // Alone: the launch neither hands over nor takes the name, and the inode check shows the other
    // program's socket file was left in place.
    EXPECT_EQ(launch.start({ QStringLiteral("/srv/b.md") }), SingleInstance::Role::Alone);
    EXPECT_FALSE(launch.isListening());
    EXPECT_TRUE(other.isListening());
    EXPECT_EQ(inodeOf(serverName()), inode);
}

TEST_F(SingleInstanceTest, TwoLaunchesAtOnceWithNoInstanceMakeOneProgram)
{
    constexpr int launches = 4;
    // Every thread waits on the latch, so all four starts race for the name together.
    std::latch gate(launches);
    std::vector<std::unique_ptr<InstanceOnThread>> instances;
    for (int i = 0; i < launches; ++i) {
        instances.push_back(std::make_unique<InstanceOnThread>(serverName()));
        instances.back()->beginStart({ QStringLiteral("/srv/%1.md").arg(i) }, gate);
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(instances.begin(), instances.end(), [](const auto& i) { return i->isStarted(); }); },
        10000));
    std::vector<InstanceOnThread*> primaries;
    for (const auto& instance : instances) {
        if (instance->role() == SingleInstance::Role::Primary)
            primaries.push_back(instance.get());
        else
            EXPECT_EQ(instance->role(), SingleInstance::Role::HandedOver);
    }
    // Exactly one wins; the others each hand one path over, so the winner receives three.
    ASSERT_EQ(primaries.size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return primaries.front()->received.size() == launches - 1; }, 2000));
}

TEST_F(SingleInstanceTest, AnEndingInstanceLeavesASocketThatIsNoLongerItsOwn)
{
    auto first = std::make_unique<SingleInstance>(serverName());
    ASSERT_EQ(first->start({}), SingleInstance::Role::Primary);
    // Another program put its own socket on the name, as a launch that gave up waiting once did.
    ASSERT_TRUE(QFile::remove(serverName()));
    SingleInstance second(serverName());
    ASSERT_EQ(second.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&second, &SingleInstance::filesReceived);

    // The first ends, but the socket file at the path is the second's, so it must stay, and the
    // later launch reaches the second.
    first.reset();
    EXPECT_TRUE(QFile::exists(serverName()));
    SingleInstance later(serverName());
    EXPECT_EQ(later.start({ QStringLiteral("/srv/b.md") }), SingleInstance::Role::HandedOver);
    EXPECT_EQ(received.count(), 1);
}

TEST_F(SingleInstanceTest, AnInstanceThatEndsBeforeItsLoopTakesTheFilesLeavesTheSenderUnanswered)
{
    auto first = std::make_unique<SingleInstance>(serverName());
    ASSERT_EQ(first->start({}), SingleInstance::Role::Primary);
    QSignalSpy received(first.get(), &SingleInstance::filesReceived);
    // The server and the accepted socket are found as children of the instance, so this test
    // depends on SingleInstance parenting them to itself.
    auto* server = first->findChild<QLocalServer*>();
    ASSERT_NE(server, nullptr);
    // Once the message is read, the loop ends before it comes round again.
    bool isRead = false;
    // Connected after the instance's own handlers, so these run after them on each delivery.
    QObject::connect(server, &QLocalServer::newConnection, first.get(), [&] {
        if (auto* accepted = first->findChild<QLocalSocket*>())
            QObject::connect(accepted, &QLocalSocket::readyRead, first.get(), [&] {
                // Drops every queued call posted to the instance, so work it deferred to the next
                // pass of the loop never runs; isRead then lets the test destroy the instance at
                // once.
                QCoreApplication::removePostedEvents(first.get(), QEvent::MetaCall);
                isRead = true;
            });
    });
    QLocalSocket sender;
    sender.connectToServer(serverName());
    ASSERT_TRUE(sender.waitForConnected(1000));
    sender.write(handOverMessage({ QStringLiteral("/srv/b.md") }));
    sender.flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return isRead; }, 2000));

    first.reset();
    // The sender sees the connection closed with no answer byte, and no paths are reported.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sender.state() == QLocalSocket::UnconnectedState; }, 2000));
    EXPECT_EQ(sender.bytesAvailable(), 0);
    EXPECT_EQ(received.count(), 0);
}

TEST_F(SingleInstanceTest, GarbageFromAnotherProgramIsDroppedAndServiceGoesOn)
{
    SingleInstance first(serverName());
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&first, &SingleInstance::filesReceived);

    // Two malformed messages, each on a connection of its own; the second is built with an
    // explicit length of 8 because it holds null bytes that would otherwise end the literal.
    for (const QByteArray& junk : { QByteArray("\xff\xff\xff\xff hello"),
             QByteArray("\0\0\0\4"
                        "abcd",
                 8) }) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(junk);
        socket.flush();
        // The server closes the connection without answering.
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 2000));
        EXPECT_EQ(socket.bytesAvailable(), 0);
    }
    EXPECT_EQ(received.count(), 0);

    // The same instance still serves a well-formed launch afterward.
    SingleInstance second(serverName());
    EXPECT_EQ(second.start({ QStringLiteral("/tmp/b.md") }), SingleInstance::Role::HandedOver);
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 2000));
}

TEST_F(SingleInstanceTest, FilesAreHandedOnOnceTheSocketIsDoneSoAQuestionMayOutliveIt)
{
    SingleInstance first(serverName());
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    auto* server = first.findChild<QLocalServer*>();
    ASSERT_NE(server, nullptr);
    // Told after the instance's own handler of each delivery of the socket has returned.
    QPointer<QLocalSocket> accepted;
    bool isDeliveryOver = false;
    // On each new connection the accepted socket is kept, and a readyRead handler connected after
    // the instance's marks that the instance's handling of a delivery has returned.
    QObject::connect(server, &QLocalServer::newConnection, &first, [&] {
        accepted = first.findChild<QLocalSocket*>();
        if (accepted)
            QObject::connect(accepted, &QLocalSocket::readyRead, &first, [&] { isDeliveryOver = true; });
    });

    // A launch leaves as soon as it has its answer.
    QLocalSocket client;
    // The client disconnects as soon as any answer arrives, as a launch does.
    QObject::connect(&client, &QLocalSocket::readyRead, &client, [&] { client.disconnectFromServer(); });
    client.connectToServer(serverName());
    ASSERT_TRUE(client.waitForConnected(1000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !accepted.isNull(); }, 2000));

    // Opening reports a file it cannot open; the report is answered only after the launch
    // has gone and deferred deletions have run, the socket's among them.
    bool wasDeliveryOver = false;
    bool isLaunchGoneDuringReport = false;
    bool isSocketGoneDuringReport = false;
    QStringList paths;
    // Inside the signal: wasDeliveryOver shows the signal came after the instance's readyRead
    // handler returned; the client's disconnect shows the answer was sent first; sending deferred
    // deletions then must delete the socket, so the instance has already scheduled its deletion
    // and may not use it once the signal returns.
    QObject::connect(&first, &SingleInstance::filesReceived, &first, [&](const QStringList& received) {
        paths = received;
        wasDeliveryOver = isDeliveryOver;
        isLaunchGoneDuringReport
            = QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, 2000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        isSocketGoneDuringReport = accepted.isNull();
    });
    // The slot's waits run nested event loops while the signal is still being delivered.
    client.write(handOverMessage({ QStringLiteral("/srv/empty.md") }));
    client.flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paths.isEmpty(); }, 2000));
    EXPECT_EQ(paths, QStringList { QStringLiteral("/srv/empty.md") });
    EXPECT_TRUE(wasDeliveryOver);
    EXPECT_TRUE(isLaunchGoneDuringReport);
    EXPECT_TRUE(isSocketGoneDuringReport);
}

TEST_F(SingleInstanceTest, ALaunchFindingTheInstanceBusyWithItsQueueFullHandsOverAndNeverTakesTheName)
{
    InstanceOnThread first(serverName());
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    const quint64 inode = inodeOf(serverName());
    first.hold();
    // With the first held, connects fill its queue until one fails; the launch meets a full queue
    // and must wait until the resume at 1.5 s rather than take the name.
    const std::vector<int> waiting = fillQueueOf(serverName());
    ASSERT_FALSE(waiting.empty());
    first.resumeAfter(1500ms);

    SingleInstance second(serverName());
    EXPECT_EQ(second.start({ QStringLiteral("/srv/b.md") }), SingleInstance::Role::HandedOver);
    EXPECT_FALSE(second.isListening());
    // The inode shows the socket file is still the first's.
    EXPECT_EQ(inodeOf(serverName()), inode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.received.size() == 1; }, 2000));
    EXPECT_EQ(first.received, QStringList { QStringLiteral("/srv/b.md") });
    // The queued connections are closed only now, so the queue stays full throughout the launch.
    for (const int socket : waiting)
        ::close(socket);
}

TEST_F(SingleInstanceTest, ALaunchHandsNothingToAProgramOfAnotherUserOnTheName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run a program as another user";
    // Another user's folder, as a shared runtime folder or the shared temporary folder is.
    const test::SharedFolder theirs(0700);
    // A 0700 folder given below to the other user, so only that user can put a socket in it.
    ASSERT_TRUE(theirs.isValid());
    ASSERT_EQ(
        ::chown(QFile::encodeName(theirs.path()).constData(), ProgramOfAnotherUser::user, ProgramOfAnotherUser::user),
        0);
    const QString name = theirs.filePath(QStringLiteral("instance.socket"));
    // It listens, reports what it is sent and says it took the paths.
    const sockaddr_un address = addressOf(QFile::encodeName(name));
    // The child listens on the name, reports each chunk it reads and answers each with one byte,
    // so a launch that sent paths would get an answer; 10 is the length of listening;.
    ProgramOfAnotherUser other([&address](int report) {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
            || ::listen(listener, 8) != 0)
            return;
        [[maybe_unused]] ssize_t written = ::write(report, "listening;", 10);
        // Each accepted connection is read until the peer closes or 2 s pass with nothing to read,
        // then closed at the end of the loop step.
        for (int connection = -1; (connection = ::accept(listener, nullptr, nullptr)) >= 0; ::close(connection)) {
            char buffer[4096];
            pollfd readable = { connection, POLLIN, 0 };
            for (ssize_t size = 0;
                 ::poll(&readable, 1, 2000) > 0 && (size = ::read(connection, buffer, sizeof(buffer))) > 0;) {
                written = ::write(report, buffer, size);
                written = ::write(connection, "\x01", 1);
            }
        }
    });
    // Waits until the child reports it listens, so the launch meets a live program.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !other.report().isEmpty(); }, 5000));
    ASSERT_EQ(other.report().toStdString(), "listening;");

    StandardErrorCapture terminal;
    SingleInstance launch(name);
    EXPECT_EQ(launch.start({ QStringLiteral("/home/me/private.md") }), SingleInstance::Role::Alone);
    EXPECT_FALSE(launch.isListening());
    // Nothing but the first report: the launch sent no bytes to a program of another user, ran
    // alone and said why.
    EXPECT_EQ(other.end().toStdString(), "listening;");
    EXPECT_TRUE(terminal.text().contains(QLatin1String("another user"))) << terminal.text().toStdString();
}

TEST_F(SingleInstanceTest, AnInstanceTakesNothingFromAProgramOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run a program as another user";
    // Within others' reach, as a socket in a shared folder would be.
    const test::SharedFolder shared(0711);
    ASSERT_TRUE(shared.isValid());
    const QString name = shared.filePath(QStringLiteral("instance.socket"));
    SingleInstance first(name);
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&first, &SingleInstance::filesReceived);
    // The folder lets others through and the socket is made writable by all, so the other user can
    // connect; what remains is the instance's own check.
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0777), 0);

    // It sends paths as a launch does and reports "taken", "closed" or "no answer".
    const sockaddr_un address = addressOf(QFile::encodeName(name));
    const QByteArray message = handOverMessage({ QStringLiteral("/home/them/theirs.md") });
    // The child sends a well-formed message, then reports whether one byte came back, the
    // connection closed, or nothing came within 5 s.
    ProgramOfAnotherUser other([&address, &message](int report) {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
            || ::write(socket, message.constData(), message.size()) != message.size())
            return;
        pollfd readable = { socket, POLLIN, 0 };
        char answer = 0;
        const char* outcome = "no answer";
        if (::poll(&readable, 1, 5000) > 0)
            outcome = ::read(socket, &answer, 1) == 1 ? "taken" : "closed";
        [[maybe_unused]] const ssize_t written = ::write(report, outcome, std::strlen(outcome));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !other.report().isEmpty(); }, 8000));
    // closed: the instance dropped the connection unanswered; events are processed once more so a
    // queued filesReceived would show in the count.
    EXPECT_EQ(other.end().toStdString(), "closed");
    QCoreApplication::processEvents();
    EXPECT_EQ(received.count(), 0);

    // A program of this user's own is served as ever.
    SingleInstance later(name);
    EXPECT_EQ(later.start({ QStringLiteral("/srv/b.md") }), SingleInstance::Role::HandedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 2000));
}

TEST_F(SingleInstanceTest, ALockThatCannotBeTakenIsNotWaitedOnForEver)
{
    // Held by a holder that never lets go, as another user's lock or a stopped launch's is.
    QLockFile held(serverName() + QStringLiteral(".lock"));
    // Taken by this process and never released, so the launch can never have it.
    ASSERT_TRUE(held.tryLock(0));

    StandardErrorCapture terminal;
    SingleInstance launch(serverName());
    // With bounds of 3 s and 200 ms the launch must run alone without making the socket, and name
    // the lock file on the terminal.
    EXPECT_EQ(launch.start({ QStringLiteral("/srv/b.md") }, 3s, 200ms), SingleInstance::Role::Alone);
    EXPECT_FALSE(launch.isListening());
    EXPECT_FALSE(QFile::exists(serverName()));
    const QString text = terminal.text();
    EXPECT_TRUE(text.contains(serverName() + QStringLiteral(".lock"))) << text.toStdString();
}

TEST_F(SingleInstanceTest, OnlyAFolderOfThisUsersOwnThatNobodyElseMayEnterIsTaken)
{
    const uid_t me = ::geteuid();
    // chmod follows mkdir because mkdir's mode is cut by the umask: under a umask of 077, 0711
    // would become 0700 and turn the folder others may enter into a private one.
    const auto folder = [](const QString& path, mode_t mode) {
        ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), mode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    const QString elsewhere = m_folder.filePath(QStringLiteral("elsewhere"));
    folder(elsewhere, 0700);
    // Each case leaves something at the path, says whether makePrivateFolder should accept it, and
    // gives the owner it is checked against.
    struct Case {
        const char* name;
        std::function<void(const QString&)> leave;
        bool isTaken;
        uid_t owner;
    };
    // Another user's folder: made so as root; as anyone else, one asked for by another user.
    const bool isRoot = me == 0;
    const std::vector<Case> cases = {
        { "nothing", [](const QString&) {}, true, me },
        { "a private folder", [&](const QString& path) { folder(path, 0700); }, true, me },
        { "a folder others may enter", [&](const QString& path) { folder(path, 0711); }, false, me },
        { "a folder others may read", [&](const QString& path) { folder(path, 0740); }, false, me },
        { "a link to a private folder",
            [&](const QString& path) {
                ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);
            },
            false, me },
        { "a file",
            [](const QString& path) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            },
            false, me },
        { "another user's folder",
            [&](const QString& path) {
                // As root the folder is given to the other user; otherwise it stays this user's
                // and me + 1 is passed as owner, so the check still sees someone else's folder.
                folder(path, 0700);
                if (isRoot) {
                    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), ProgramOfAnotherUser::user,
                                  ProgramOfAnotherUser::user),
                        0);
                }
            },
            false, isRoot ? me : me + 1 },
    };
    int serial = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh path per case, numbered by serial, so no case sees another's leftovers.
        const QString path = m_folder.filePath(QStringLiteral("kestrion-%1").arg(serial++));
        test.leave(path);
        // Zeroed so st_ino stays 0 when lstat finds nothing; lstat describes a link itself, not
        // its target.
        struct stat before = {};
        ::lstat(QFile::encodeName(path).constData(), &before);
        QString problem;
        // Accepted exactly when expected, with an empty problem then, and otherwise a problem
        // naming the path.
        EXPECT_EQ(SingleInstance::makePrivateFolder(path, &problem, test.owner), test.isTaken);
        EXPECT_EQ(problem.isEmpty(), test.isTaken);
        EXPECT_EQ(problem.contains(path), !test.isTaken) << problem.toStdString();
        struct stat after = {};
        // Something must be there afterward. Anything found before keeps its mode and owner; a
        // folder made anew has exactly 0700 among its permission bits, 07777 masking off the file
        // type.
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
        // What was there is left as it was.
        if (before.st_ino != 0) {
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
        } else {
            EXPECT_EQ(after.st_mode & 07777, 0700u);
        }
    }
}

// An environment variable set for the test's length.
class EnvironmentSetting {
public:
    // Remembers whether the variable was set and its value before changing it, so the destructor
    // restores exactly that state, unsetting the variable if it was unset.
    EnvironmentSetting(const char* name, const QByteArray& value)
        : m_name(name)
        , m_isSet(qEnvironmentVariableIsSet(name))
        , m_saved(qgetenv(name))
    {
        set(value);
    }
    ~EnvironmentSetting()
    {
        if (m_isSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    // A null QByteArray unsets the variable; an empty but non-null one would set it to the empty
    // string.
    void set(const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, value);
    }

private:
    const char* m_name;
    bool m_isSet;
    QByteArray m_saved;
};

TEST_F(SingleInstanceTest, TheNameLiesInAFolderOfThisUsersOwnOrNowhere)
{
    const QString temporary = QDir(m_folder.path()).canonicalPath();
    EnvironmentSetting temporaryFolder("TMPDIR", QFile::encodeName(temporary));
    const QString runtime = temporary + QStringLiteral("/runtime");
    ASSERT_TRUE(QDir().mkdir(runtime));
    // 0755 lets others enter the runtime folder, so it must be passed by.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0755), 0);
    EnvironmentSetting runtimeFolder("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const QString socketName = QStringLiteral("/app.kestrion.Kestrion.socket");
    // own is the first name expected under TMPDIR for this user, kestrion- and the user id; later
    // candidates add -1, -2 and -3.
    const QString own = temporary + QStringLiteral("/kestrion-%1").arg(::geteuid());

    // A runtime folder others may enter is passed by; so is a name someone else took first.
    ASSERT_EQ(::symlink(QFile::encodeName(runtime).constData(), QFile::encodeName(own).constData()), 0);
    // own is a link to the runtime folder and is refused too; own-1 is expected next, and must
    // have been made private.
    EXPECT_EQ(
        SingleInstance::defaultServerName().toStdString(), (own + QStringLiteral("-1") + socketName).toStdString());
    EXPECT_TRUE(SingleInstance::isPrivateFolder(own + QStringLiteral("-1"), nullptr));

    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    // Once the runtime folder is 0700 it is chosen over the temporary folder, with the socket
    // straight in it.
    EXPECT_EQ(SingleInstance::defaultServerName().toStdString(), (runtime + socketName).toStdString());

    // Every name taken: none, and the terminal says why.
    runtimeFolder.set(QByteArray());
    // With no runtime folder set, own stays a link and own-1 to own-3 become plain files, the
    // folder made above removed first, so no candidate is left.
    for (const char* taken : { "-1", "-2", "-3" }) {
        QFile file(own + QLatin1String(taken));
        QFile::remove(file.fileName());
        QDir(file.fileName()).removeRecursively();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    StandardErrorCapture terminal;
    EXPECT_EQ(SingleInstance::defaultServerName().toStdString(), "");
    const QString text = terminal.text();
    // The terminal names own-3, the last candidate tried, as not a folder.
    EXPECT_TRUE(text.contains(QStringLiteral("“%1-3” is not a folder").arg(own))) << text.toStdString();
    SingleInstance alone(SingleInstance::defaultServerName());
    // An empty name gives a launch that runs alone.
    EXPECT_EQ(alone.start({ QStringLiteral("/srv/b.md") }), SingleInstance::Role::Alone);

    // A runtime folder that is a link, even to a private folder, is passed by, and the reason
    // is given to be told where the user looks.
    const QString linked = temporary + QStringLiteral("/linked-runtime");
    ASSERT_EQ(::symlink(QFile::encodeName(runtime).constData(), QFile::encodeName(linked).constData()), 0);
    // A link to the now private runtime folder is refused for being a link; the problem given to
    // the caller is also written to the terminal.
    runtimeFolder.set(QFile::encodeName(linked));
    QString problem;
    EXPECT_EQ(SingleInstance::defaultServerName(&problem).toStdString(), "");
    EXPECT_TRUE(problem.contains(QStringLiteral("“%1” is a link").arg(linked))) << problem.toStdString();
    EXPECT_TRUE(terminal.text().contains(problem)) << terminal.text().toStdString();
}

// Ended while it waited for a program that was stopped: when that program wakes, it opens
// nothing the launch sent, and serves the next launch as ever.
TEST_F(SingleInstanceTest, ALaunchThatGaveUpHandsNothingOverWhenTheInstanceWakes)
{
    InstanceOnThread first(serverName());
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    first.hold();
    {
        SingleInstance launch(serverName());
        // giveUp is called 300 ms into start from a timer on this thread while the first is held;
        // start returns GivenUp and the launch is destroyed before the first wakes.
        QTimer::singleShot(300ms, &launch, [&launch] { launch.giveUp(); });
        EXPECT_EQ(launch.start({ QStringLiteral("/srv/gave-up.md") }), SingleInstance::Role::GivenUp);
    }
    first.resume();
    // Served in the order they came: the launch that gave up before this one.
    SingleInstance later(serverName());
    // The connection of the launch that gave up came before this one; the first must drop its
    // paths and serve this launch.
    EXPECT_EQ(later.start({ QStringLiteral("/srv/later.md") }), SingleInstance::Role::HandedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.received.isEmpty(); }, 2000));
    // A further 50 ms lets a late delivery of the abandoned path show up before the list is
    // checked.
    QTest::qWait(50);
    EXPECT_EQ(first.received, QStringList { QStringLiteral("/srv/later.md") });
}

// A program that takes no launch while its queue is full lives: its name is never taken. The
// launch tries again ever more slowly, and after its bound runs alone and says why.
TEST_F(SingleInstanceTest, ALaunchFacingAQueueThatStaysFullRunsAloneAfterABoundAndSaysWhy)
{
    InstanceOnThread first(serverName());
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    const quint64 inode = inodeOf(serverName());
    first.hold();
    const std::vector<int> waiting = fillQueueOf(serverName());
    ASSERT_FALSE(waiting.empty());

    StandardErrorCapture terminal;
    SingleInstance launch(serverName());
    // Without a bound of its own, it would wait until this.
    QTimer::singleShot(10s, &launch, [&launch] { launch.giveUp(); });
    // Only connects made during this start are counted: counting begins after the queue was filled
    // and stops once start returns.
    countedSocket = QFile::encodeName(serverName());
    connects = 0;
    // Bounds of 3 s, 3 s and 1500 ms; the launch must stop within them, well before the 10 s
    // giveUp. The pauses named below add to 1550 ms, just past the 1500 ms bound, so about six
    // tries fit under the limit of 10.
    EXPECT_EQ(launch.start({ QStringLiteral("/srv/b.md") }, 3s, 3s, 1500ms), SingleInstance::Role::Alone);
    countedSocket.clear();
    // Pauses of 50, 100, 200, 400 and 800 ms: a handful of tries, not a busy loop.
    EXPECT_LE(connects, 10);
    EXPECT_FALSE(launch.isListening());
    // The name was not taken: the socket file is still the first's.
    EXPECT_EQ(inodeOf(serverName()), inode);
    // aloneReason is the same text the launch wrote to the terminal.
    EXPECT_TRUE(launch.aloneReason().contains(QStringLiteral("too many wait"))) << launch.aloneReason().toStdString();
    EXPECT_TRUE(terminal.text().contains(launch.aloneReason())) << terminal.text().toStdString();
    for (const int socket : waiting)
        ::close(socket);
}

// Dying: it can never answer again. Ended: it holds nothing any more, its last thread gone too.
TEST(SingleInstanceStatusTest, AProcessThatCanNeverAnswerAgainIsToldFromABusyOneAndFromOneThatHasEnded)
{
    // Each row holds a /proc status text cut down to its State, Threads and pending-signal lines,
    // with the two answers expected. Sleeping, disk sleep and stopped rows with one or four
    // threads are neither; a zombie or dead process alone is both; two threads under a zombie main
    // thread, or in disk sleep with a nonzero pending line, are dying only; empty text is ended
    // only.
    const struct {
        const char* status;
        bool isDying;
        bool isEnded;
    } statuses[] = {
        { "State:\tS (sleeping)\nThreads:\t4\nSigPnd:\t0000000000000000\nShdPnd:\t0000000000000000\n", false, false },
        { "State:\tD (disk sleep)\nThreads:\t1\nSigPnd:\t0000000000000000\nShdPnd:\t0000000000000000\n", false, false },
        { "State:\tT (stopped)\nThreads:\t1\nSigPnd:\t0000000000000000\nShdPnd:\t0000000000004000\n", false, false },
        { "State:\tZ (zombie)\nThreads:\t1\nSigPnd:\t0000000000000000\nShdPnd:\t0000000000000000\n", true, true },
        { "State:\tX (dead)\nThreads:\t1\n", true, true },
        // Its main thread ended, another still stuck on a share.
        { "State:\tZ (zombie)\nThreads:\t2\nSigPnd:\t0000000000000000\nShdPnd:\t0000000000000000\n", true, false },
        { "State:\tD (disk sleep)\nThreads:\t2\nSigPnd:\t0000000000000100\nShdPnd:\t0000000000000000\n", true, false },
        { "State:\tD (disk sleep)\nThreads:\t2\nSigPnd:\t0000000000000000\nShdPnd:\t0000000000000100\n", true, false },
        // Gone: nothing could be read.
        { "", false, true },
    };
    // Both predicates are checked on every row, the status printed on failure.
    for (const auto& [status, isDying, isEnded] : statuses) {
        EXPECT_EQ(SingleInstance::isDyingProcessStatus(status), isDying) << status;
        EXPECT_EQ(SingleInstance::isEndedProcessStatus(status), isEnded) << status;
    }
}

// A program whose main thread has ended while another still holds its files (as one killed
// while a stalled share holds a read does) is a zombie that keeps its socket: a start takes
// the name from it at once, and serves later launches.
TEST_F(SingleInstanceTest, AStartTakesTheNameFromAProgramThatIsDying)
{
    int ready[2] = { -1, -1 };
    // The pipe tells the parent that the child listens and its holding thread runs.
    ASSERT_EQ(::pipe(ready), 0);
    const sockaddr_un address = addressOf(QFile::encodeName(serverName()));
    const pid_t dying = ::fork();
    // In the child: listen on the name without ever accepting, start a thread that sleeps for
    // ever, send the ready byte, then end only the main thread with the raw exit system call,
    // unlike exit or _exit, which end every thread; the socket stays open in the thread left.
    if (dying == 0) {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
            || ::listen(listener, 8) != 0)
            ::_exit(1);
        pthread_t holder;
        if (::pthread_create(
                &holder, nullptr,
                [](void*) -> void* {
                    for (;;)
                        ::pause();
                },
                nullptr)
            != 0)
            ::_exit(2);
        [[maybe_unused]] const ssize_t written = ::write(ready[1], "x", 1);
        // The main thread alone ends; the process stays, holding its socket.
        ::syscall(SYS_exit, 0);
    }
    ::close(ready[1]);
    char byte = 0;
    // Blocks until the child's byte arrives.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // Reads the child's status file, empty once the process is gone.
    const auto status = [dying] {
        QFile file(QStringLiteral("/proc/%1/status").arg(dying));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The main thread's end shows as State Z while the other thread lives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status().contains("State:\tZ"); }, 5000)) << status().toStdString();

    StandardErrorCapture terminal;
    SingleInstance launch(serverName());
    // Without the mend it waits for an answer that never comes.
    QTimer::singleShot(5s, &launch, [&launch] { launch.giveUp(); });
    // The 5 s giveUp only keeps a failing wait from hanging; the launch must take the name at once
    // and say on the terminal that the program is ending.
    EXPECT_EQ(launch.start({ QStringLiteral("/srv/b.md") }), SingleInstance::Role::Primary);
    EXPECT_TRUE(launch.isListening());
    EXPECT_TRUE(terminal.text().contains(QStringLiteral("is ending"))) << terminal.text().toStdString();
    QSignalSpy received(&launch, &SingleInstance::filesReceived);
    SingleInstance later(serverName());
    EXPECT_EQ(later.start({ QStringLiteral("/srv/c.md") }), SingleInstance::Role::HandedOver);
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 2000));

    // What it held comes free only once its last thread has ended too.
    QSignalSpy ended(&launch, &SingleInstance::predecessorEnded);
    // Over 1.2 s with the holding thread alive, predecessorEnded must not fire; once SIGKILL ends
    // the whole process it must, and waitpid then reaps the child.
    QTest::qWait(1200);
    EXPECT_EQ(ended.count(), 0);
    ::kill(dying, SIGKILL);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 5000));
    ::waitpid(dying, nullptr, 0);
}

// The lock that guards taking the name needs no disk: taking it syncs nothing.
TEST_F(SingleInstanceTest, TakingTheNameSyncsNothing)
{
    // Counts syncs made while it lives, listing the synced files for the failure message.
    const test::MainThreadSyncs syncs;
    SingleInstance first(serverName());
    EXPECT_EQ(first.start({}), SingleInstance::Role::Primary);
    EXPECT_EQ(syncs.count(), 0) << syncs.files().join(u' ').toStdString();
}

} // namespace
