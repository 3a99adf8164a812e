#include "support/TestFolders.h"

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

TEST(TestFoldersTest, OnlyTheFoldersOfRunsThatEndedAreRemoved)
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
    const QString crashed = make(QStringLiteral("kestrion-tests-%1-abcdef").arg(ended));
    const QStringList kept = { make(QStringLiteral("kestrion-tests-%1-abcdef").arg(::getpid())),
        make(QStringLiteral("kestrion-tests-abcdef")), make(QStringLiteral("kestrion-trees-%1-abcdef").arg(ended)) };

    TestFolders::removeFoldersOfEndedRuns(folder.path());
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(crashed)));
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo(folder.filePath(name)).isDir()) << name.toStdString();
}

} // namespace
