/*
 * Checks the private-file helpers in a fresh temporary folder. preparePrivateFile,
 * readPrivateFile, createPrivateFile and PrivateLock refuse a path that is a symbolic link and
 * leave its target as it was. readPrivateFile refuses a file larger than FileRead::largestFile
 * with EFBIG. Files and folders come out 0600 and 0700 even under a umask of 0. makePrivateFolder
 * and isPrivateFolder run over a table of what may already stand at the data folder and its copies
 * folder. PrivateLock is checked against a second PrivateLock, against QLockFile and against a
 * lock file left behind.
 */
#include "platform/PrivateFiles.h"
#include "platform/FileRead.h"
#include "platform/PrivateLock.h"

#include "support/AnotherUser.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrion;
using kestrion::test::AnotherUser;

namespace {

// An ASSERT inside a void helper returns only from the helper: the failure is recorded, and the
// calling test goes on.
void putFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(contents), contents.size());
}

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// lstat describes a link itself rather than what it leads to, so a link still shows as a link
// here. If lstat fails, the zeroed struct is returned.
struct stat entryOf(const QString& path)
{
    struct stat status { };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status;
}

class PrivateFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString path(const QString& name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
};

// Someone put a link where a private file goes: nothing is made, read or changed through it.
TEST_F(PrivateFilesTest, APrivateFileOnALinkIsRefusedAndWhatItLeadsToLeftAlone)
{
    const QString theirs = path(QStringLiteral("theirs.md"));
    putFile(theirs, "# Theirs\n");
    // The target is given 0644 so that a change of its mode through the link would show in the
    // check below.
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0644), 0);
    const QString link = path(QStringLiteral("settings.conf"));
    ASSERT_TRUE(QFile::link(theirs, link));

    QString problem;
    EXPECT_FALSE(preparePrivateFile(link, &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("is a link"))) << problem.toStdString();
    QByteArray contents;
    EXPECT_FALSE(readPrivateFile(link, &contents));
    EXPECT_TRUE(contents.isEmpty());
    // The refusal shows as -1.
    EXPECT_EQ(createPrivateFile(link), -1);
    PrivateLock lock(link);
    EXPECT_FALSE(lock.tryLock());
    // CannotMake sets this refusal apart from HeldElsewhere, the status of a lock held by someone
    // else.
    EXPECT_EQ(lock.status(), PrivateLock::Status::CannotMake);

    EXPECT_EQ(entryOf(theirs).st_mode & 07777, 0644u);
    EXPECT_EQ(readFile(theirs), "# Theirs\n");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// A private file is read under the bound of any file read: one larger than any sermon is not.
TEST_F(PrivateFilesTest, APrivateFileLargerThanAnySermonIsNotRead)
{
    const QString copy = path(QStringLiteral("copy.md"));
    putFile(copy, "# Grace\n");
    QByteArray contents;
    ASSERT_TRUE(readPrivateFile(copy, &contents));
    EXPECT_EQ(contents, "# Grace\n");
    // Sparse: it takes no room on the disk.
    ASSERT_EQ(::truncate(QFile::encodeName(copy).constData(), FileRead::largestFile + 1), 0);
    // The buffer is cleared, so the empty check below shows that the failed read put nothing in.
    contents.clear();
    EXPECT_FALSE(readPrivateFile(copy, &contents));
    // One byte over the bound is enough for the refusal, and errno is read straight after the
    // call, before anything else can change it.
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(contents.isEmpty());
}

TEST_F(PrivateFilesTest, APrivateFileIsTheUsersAloneFromItsOpenWhateverTheUmask)
{
    // Under umask 0, new files would come out 0666 and folders 0777 unless the helper sets the
    // mode itself.
    const mode_t saved = ::umask(0);
    // The folder "made" does not exist yet, so preparing the file also makes it.
    const QString made = path(QStringLiteral("made/settings.conf"));
    EXPECT_TRUE(preparePrivateFile(made));
    const QString left = path(QStringLiteral("left.conf"));
    putFile(left, "[General]\n");
    // An existing file at 0644 must be tightened to 0600 with its contents kept.
    ASSERT_EQ(::chmod(QFile::encodeName(left).constData(), 0644), 0);
    EXPECT_TRUE(preparePrivateFile(left));
    ::umask(saved);
    EXPECT_EQ(entryOf(made).st_mode & 07777, 0600u);
    EXPECT_EQ(entryOf(path(QStringLiteral("made"))).st_mode & 07777, 0700u);
    EXPECT_EQ(entryOf(left).st_mode & 07777, 0600u);
    EXPECT_EQ(readFile(left), "[General]\n");
}

struct FolderCase {
    const char* name;
    // Leaves something at the data folder and its copies folder.
    std::function<void(const QString& data, const QString& copies, const QString& elsewhere)> leave;
    // Empty when the folder is taken.
    const char* problem;
    // Cases that hand a folder to another user need root, and are skipped without it.
    bool needsAnotherUser = false;
};

// Lets gtest print a case by its name rather than as the raw bytes of a struct that holds a
// std::function.
void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class PrivateFolderTest : public PrivateFilesTest, public ::testing::WithParamInterface<FolderCase> { };

// mkdir applies the umask. The chmod afterwards sets exactly the mode given, 0777 included.
void makeFolder(const QString& path, mode_t mode)
{
    ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), mode), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// The program's data folder and the copies folder in it are made, or checked, without a link
// followed: what fails is not used, and what it leads to is left as it was.
TEST_P(PrivateFolderTest, IsMadeAndCheckedWithoutFollowingLinks)
{
    const FolderCase& c = GetParam();
    if (c.needsAnotherUser && !AnotherUser::isAvailable())
        GTEST_SKIP() << "only root can make a folder of another user's";
    const QString data = path(QStringLiteral("Kestrion"));
    const QString copies = data + QStringLiteral("/Unsaved Sermons");
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    // A folder open to everyone: the checks below show that nothing was made in it and its mode
    // did not change.
    makeFolder(elsewhere, 0777);
    c.leave(data, copies, elsewhere);

    QString problem;
    // The result is true exactly when the case expects no problem. For such cases the expected
    // text is empty, and every string contains the empty string.
    EXPECT_EQ(makePrivateFolder(copies, &problem, 2), QByteArray(c.problem).isEmpty()) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << problem.toStdString();
    EXPECT_EQ(entryOf(elsewhere).st_mode & 07777, 0777u);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    if (QByteArray(c.problem).isEmpty()) {
        // In ADataFolderOpenToEveryone the data folder was 0777 beforehand, so this also shows
        // that an existing folder is tightened to 0700.
        EXPECT_EQ(entryOf(data).st_mode & 07777, 0700u);
        EXPECT_EQ(entryOf(copies).st_mode & 07777, 0700u);
        EXPECT_TRUE(isPrivateFolder(copies, nullptr, 2));
    } else {
        EXPECT_FALSE(isPrivateFolder(copies, nullptr, 2));
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, PrivateFolderTest,
    ::testing::Values(FolderCase { "Nothing", [](const QString&, const QString&, const QString&) {}, "" },
        FolderCase { "ADataFolderOpenToEveryone",
            [](const QString& data, const QString&, const QString&) { makeFolder(data, 0777); }, "" },
        FolderCase { "ALinkForTheCopies",
            [](const QString& data, const QString& copies, const QString& elsewhere) {
                // The data folder itself is fine; only the copies folder's place holds a link.
                makeFolder(data, 0777);
                ASSERT_TRUE(QFile::link(elsewhere, copies));
            },
            "Unsaved Sermons” is a link" },
        FolderCase { "ALinkForTheDataFolder",
            [](const QString& data, const QString&, const QString& elsewhere) {
                ASSERT_TRUE(QFile::link(elsewhere, data));
            },
            "Kestrion” is a link" },
        FolderCase { "AFileForTheCopies",
            [](const QString& data, const QString& copies, const QString&) {
                makeFolder(data, 0700);
                putFile(copies, "");
            },
            "Unsaved Sermons” is not a folder" },
        FolderCase { "AnotherUsersFolderForTheCopies",
            [](const QString& data, const QString& copies, const QString&) {
                makeFolder(data, 0777);
                makeFolder(copies, 0777);
                // The copies folder belongs to another user, and the problem text names that
                // owner.
                ASSERT_EQ(::chown(QFile::encodeName(copies).constData(), AnotherUser::uid, AnotherUser::gid), 0);
            },
            "Unsaved Sermons” belongs to “nobody”", true }),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// Held while one holds it, by this program or by Qt's own lock; let go, or left by a process
// that ended, it is taken at once.
TEST_F(PrivateFilesTest, ALockIsHeldByOneHolderAtATime)
{
    // The lock file is 0600 while held. A second PrivateLock fails within 50 ms, and so does
    // QLockFile, so the two refuse each other's locks. Unlocking removes the file, and the second
    // lock is then taken.
    const QString file = path(QStringLiteral("copy.md.lock"));
    {
        PrivateLock first(file);
        ASSERT_TRUE(first.tryLock());
        EXPECT_EQ(entryOf(file).st_mode & 07777, 0600u);
        PrivateLock second(file);
        EXPECT_FALSE(second.tryLock(std::chrono::milliseconds(50)));
        EXPECT_EQ(second.status(), PrivateLock::Status::HeldElsewhere);
        QLockFile qt(file);
        EXPECT_FALSE(qt.tryLock(0));
        first.unlock();
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(second.tryLock());
    }
    // The second lock's destructor has removed the file.
    EXPECT_FALSE(QFile::exists(file));
    {
        // A lock held by QLockFile keeps PrivateLock out as well.
        QLockFile qt(file);
        ASSERT_TRUE(qt.tryLock(0));
        PrivateLock ours(file);
        EXPECT_FALSE(ours.tryLock());
    }
    // What a process killed while it held the lock leaves behind.
    putFile(file, "12345\nKestrion\nelsewhere\n");
    // Taken without a wait though the file is there: the file's presence alone does not make the
    // lock held.
    PrivateLock after(file);
    EXPECT_TRUE(after.tryLock());
}

} // namespace
