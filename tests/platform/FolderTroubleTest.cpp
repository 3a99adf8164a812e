#include "platform/FolderTrouble.h"

#include "support/AnotherUser.h"
#include "support/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kestrion;
using kestrion::test::AnotherUser;
using kestrion::test::SharedFolder;

TEST(FolderTroubleTest, AFolderThatIsNotThereOrIsAFileIsMissing)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QFile file(root.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(folderTroubleOf(root.path()), FolderTrouble::None);
    EXPECT_EQ(folderTroubleOf(root.filePath(QStringLiteral("a-file"))), FolderTrouble::Missing);
    EXPECT_EQ(folderTroubleOf(root.filePath(QStringLiteral("a-file/copies"))), FolderTrouble::Missing);
    EXPECT_EQ(folderTroubleOf(root.filePath(QStringLiteral("gone/copies"))), FolderTrouble::Missing);
}

// A folder the user may not write in, and one that would be made there: as another user when
// running as root (root writes anywhere), else as the user with the folder made read-only.
TEST(FolderTroubleTest, AFolderTheUserMayNotWriteInIsReadOnly)
{
    const SharedFolder folder(0755);
    ASSERT_TRUE(folder.isValid());
    const QString inside = folder.filePath(QStringLiteral("copies"));
    if (AnotherUser::isAvailable()) {
        const int said = AnotherUser::run(
            [&](int) { return int(folderTroubleOf(folder.path())) * 10 + int(folderTroubleOf(inside)); });
        EXPECT_EQ(said, int(FolderTrouble::ReadOnly) * 11);
        return;
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);
    EXPECT_EQ(folderTroubleOf(folder.path()), FolderTrouble::ReadOnly);
    EXPECT_EQ(folderTroubleOf(inside), FolderTrouble::ReadOnly);
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
}
