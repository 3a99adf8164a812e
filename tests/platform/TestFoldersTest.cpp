#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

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

} // namespace
