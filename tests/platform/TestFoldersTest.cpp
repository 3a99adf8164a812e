#include "support/TestFolders.h"
#include "support/AnotherUser.h"
#include "support/SharedFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using kestrion::test::AnotherUser;
using kestrion::test::SharedFolder;
using kestrion::test::TestFolders;

namespace {

// The number of a process that has ended, reaped.
pid_t endedProcess()
{
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    EXPECT_EQ(::waitpid(ended, nullptr, 0), ended);
    return ended;
}

// Settings, recovery copies, sockets and temporary files of the code under test stay out of
// the user's home and session, and go with the run.
TEST(TestFoldersTest, WhatIsWrittenForTheUserLandsInTheRunsOwnFolders)
{
    const QString root = TestFolders::root();
    ASSERT_TRUE(QFileInfo(root).isDir()) << root.toStdString();
    for (const auto location :
        { QStandardPaths::HomeLocation, QStandardPaths::GenericConfigLocation, QStandardPaths::AppDataLocation,
            QStandardPaths::GenericCacheLocation, QStandardPaths::RuntimeLocation, QStandardPaths::TempLocation }) {
        const QString path = QStandardPaths::writableLocation(location);
        EXPECT_TRUE(path.startsWith(root + u'/')) << path.toStdString();
    }
}

TEST(TestFoldersTest, WhatATestLeavesFailsItAndIsRemoved)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString locked = folder.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    QFile file(locked + QStringLiteral("/stalled.md"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // As a test of a refused write leaves a folder: its owner may not change it.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0500), 0);

    EXPECT_NONFATAL_FAILURE(TestFolders::failIfAnythingIsIn(folder.path()), "locked/stalled.md");
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    // Nothing left, nothing said.
    TestFolders::failIfAnythingIsIn(folder.path());
}

TEST(TestFoldersTest, OnlyThisUsersFoldersOfRunsThatEndedAreRemoved)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const pid_t ended = endedProcess();
    const auto make = [&folder](const QString& name) {
        EXPECT_TRUE(QDir().mkpath(folder.filePath(name + QStringLiteral("/tmp/KestrionTests-a"))));
        return name;
    };
    const auto ofRun = [](pid_t process, const char* end) {
        return QStringLiteral("kestrion-tests-%1-%2").arg(process).arg(QLatin1StringView(end));
    };
    const QString crashed = make(ofRun(ended, "abcdef"));
    // Of a run still going (another user's where not root), of no run, not of a run at all.
    QStringList kept = { make(ofRun(::getpid(), "abcdef")), make(ofRun(1, "abcdef")),
        make(QStringLiteral("kestrion-tests-abcdef")), make(QStringLiteral("kestrion-trees-%1-abcdef").arg(ended)) };
    if (AnotherUser::isAvailable()) {
        const QString theirs = make(ofRun(ended, "theirs"));
        ASSERT_EQ(
            ::chown(QFile::encodeName(folder.filePath(theirs)).constData(), AnotherUser::uid, AnotherUser::gid), 0);
        kept.append(theirs);
    }
    // A link by the name of a run's folder leads elsewhere: neither goes.
    const QString elsewhere = make(QStringLiteral("elsewhere"));
    const QString link = ofRun(ended, "link");
    ASSERT_TRUE(QFile::link(folder.filePath(elsewhere), folder.filePath(link)));
    kept.append(elsewhere + QStringLiteral("/tmp/KestrionTests-a"));

    TestFolders::removeFoldersOfEndedRuns(folder.path());
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(crashed)));
    EXPECT_TRUE(QFileInfo(folder.filePath(link)).isSymLink());
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo(folder.filePath(name)).isDir()) << name.toStdString();
}

TEST(TestFoldersTest, ASharedFolderThatACrashedTestLeftGoesAtTheNextRunsStart)
{
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t crashed = ::fork();
    if (crashed == 0) {
        // Never removed: the process ends as a crash ends it.
        const auto* folder = new SharedFolder;
        const QByteArray path = QFile::encodeName(folder->path());
        ::_exit(::write(pipe[1], path.constData(), size_t(path.size())) == path.size() ? 0 : 1);
    }
    ::close(pipe[1]);
    QFile said;
    ASSERT_TRUE(said.open(pipe[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const QString path = QFile::decodeName(said.readAll());
    int status = 0;
    ASSERT_EQ(::waitpid(crashed, &status, 0), crashed);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo(path).isDir()) << path.toStdString();

    TestFolders::removeFoldersOfEndedRuns(TestFolders::shared());
    EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
}

// As the tests of handing files over make theirs, in a folder of their own.
TEST(TestFoldersTest, ALocalSocketFitsInTheRunsTemporaryFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QLocalServer server;
    EXPECT_TRUE(server.listen(folder.filePath(QStringLiteral("instance-4194304.socket"))))
        << server.errorString().toStdString();
}

// A run of this program, as ctest starts it in the user's temporary folder, here one with a
// long name, as a deep TMPDIR has.
TEST(TestFoldersTest, ARunRemovesWhatRunsThatEndedLeftAndLeavesTheTemporaryFolderAsItFoundIt)
{
    QTemporaryDir temporary(QDir::temp().filePath(QStringLiteral("a-temporary-folder-as-deep-as-some-are-XXXXXX")));
    ASSERT_TRUE(temporary.isValid());
    const QString name = QStringLiteral("kestrion-tests-%1-abcdef").arg(endedProcess());
    const QStringList left = { temporary.filePath(name), TestFolders::shared() + u'/' + name };
    for (const QString& folder : left)
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/tmp/KestrionTests-a")));

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("KESTRION_TEST_FOLDERS"));
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    run.setProcessEnvironment(environment);
    run.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=TestFoldersTest.ALocalSocketFitsInTheRunsTemporaryFolder") });
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    for (const QString& folder : left) {
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
        QDir(folder).removeRecursively();
    }
    EXPECT_TRUE(QDir(temporary.path()).isEmpty());
}

} // namespace
