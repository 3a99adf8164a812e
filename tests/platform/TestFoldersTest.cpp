#include "support/TestFolders.h"
#include "support/AnotherUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using kestrion::test::AnotherUser;
using kestrion::test::TestFolders;

namespace {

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
    // A process that has ended, reaped.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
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

} // namespace
