/*
 * Checks writeFileAtomically and linkTargetForSaving from the outside: each test sets up a file,
 * link or folder, saves, then checks the return value, the error text, the contents, the owner,
 * group and mode, and that nothing else was left in the folder. Test hooks swap the file's sync,
 * mode change and byte write for plain functions that count calls or fail on purpose. Their state
 * lives in globals, so SetUp resets it and installs the sync hook, and every TearDown removes each
 * hook it set. FileSizeLimit caps how far a file may grow, to act as a full disk. AnotherUser runs
 * a save as another user and pipes back the message it got.
 */
#include "platform/FileWriter.h"

#include "support/AnotherUser.h"
#include "support/FileSizeLimit.h"
#include "support/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrion;
using kestrion::test::AnotherUser;
using kestrion::test::FileSizeLimit;
using kestrion::test::SharedFolder;

namespace {

// A file that cannot be opened reads as an empty array, so a comparison with the expected text
// fails instead of stopping the test.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT inside a void helper only returns from the helper, so the test that called it carries on
// after a failure.
void putFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(contents), contents.size());
}

// Grows the text past size, cuts it to size - 1 and adds a newline, so the result is exactly size
// bytes and ends a line: sermonOf(5000) is 5000 bytes.
QByteArray sermonOf(qsizetype size)
{
    QByteArray text = "# Grace\n\n";
    while (text.size() < size)
        text += "- Words typed on Saturday night\n";
    text.truncate(size - 1);
    return text + '\n';
}

// One cut-short save; name names the test case and is what PrintTo prints.
struct CutShortWrite {
    const char* name;
    // Length in bytes of the new text.
    qsizetype size;
    // How far the file may grow, as a share of the new text: a disk that fills part-way.
    double room;
    // Whether an old file is there before the save, or this is its first save.
    bool exists;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const CutShortWrite& c, std::ostream* out)
{
    *out << c.name;
}

class FileWriterCutShortTest : public ::testing::TestWithParam<CutShortWrite> { };

// A small text is buffered and written at the end, where Qt's own commit takes no notice of a
// failure; a long one is written in pieces. Either way the file is whole, old or new.
TEST_P(FileWriterCutShortTest, LeavesTheFileAsItWasAndSaysWhy)
{
    const CutShortWrite& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("sermon.md"));
    const QByteArray old = "# Grace\n\nLast week's words\n";
    if (c.exists)
        putFile(target, old);
    const QByteArray contents = sermonOf(c.size);

    QString error;
    bool written = true;
    {
        // The limit is room times size, truncated: SmallHalf gives 0.5 × 1009 = 504.5, so 504
        // bytes. It holds only inside this block, so the second save further down has room.
        const FileSizeLimit limit(static_cast<rlim_t>(c.room * static_cast<double>(c.size)));
        ASSERT_TRUE(limit.isSet());
        written = writeFileAtomically(target, contents, &error);
    }
    EXPECT_FALSE(written);
    // The error must carry the system's text for EFBIG, the error for a file grown past its size
    // limit.
    EXPECT_TRUE(error.contains(qt_error_string(EFBIG))) << error.toStdString();
    if (c.exists) {
        EXPECT_EQ(readFile(target), old);
    } else {
        EXPECT_FALSE(QFile::exists(target));
    }
    // Nothing half-written is left beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        c.exists ? QStringList { QStringLiteral("sermon.md") } : QStringList());

    // Room again: the whole text goes in.
    error.clear();
    // The limit has gone with its block, so the same save must now succeed.
    EXPECT_TRUE(writeFileAtomically(target, contents, &error)) << error.toStdString();
    EXPECT_EQ(readFile(target), contents);
}

// Both the 1009-byte and the 300000-byte text are tried with no room, half the room, all but a few
// bytes, and as a first save. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Writes, FileWriterCutShortTest,
    ::testing::Values(CutShortWrite { "SmallNoRoom", 1009, 0.0, true }, CutShortWrite { "SmallHalf", 1009, 0.5, true },
        CutShortWrite { "SmallAllButOneByte", 1009, 0.999, true }, CutShortWrite { "SmallFirstSave", 1009, 0.5, false },
        CutShortWrite { "LongNoRoom", 300000, 0.0, true }, CutShortWrite { "LongHalf", 300000, 0.5, true },
        CutShortWrite { "LongAllButOneByte", 300000, 0.99999, true },
        CutShortWrite { "LongFirstSave", 300000, 0.5, false }),
    [](const ::testing::TestParamInfo<CutShortWrite>& info) { return std::string(info.param.name); });

// Builds a name of exactly bytes ASCII characters: 255 gives 252 letters plus ".md".
QString nameOfBytes(qsizetype bytes)
{
    return QString(bytes - 3, u'a') + QStringLiteral(".md");
}

TEST(FileWriterTest, ANameThatCanBeWrittenOverAgainSavesEveryTime)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // At the longest name that FileWriter accepts, two saves in a row must both go through.
    const QString target = folder.filePath(nameOfBytes(longestWritableFileName));
    QString error;
    for (const QByteArray& contents : { QByteArray("# First\n"), QByteArray("# Second\n") }) {
        EXPECT_TRUE(writeFileAtomically(target, contents, &error)) << error.toStdString();
        EXPECT_EQ(readFile(target), contents);
    }
}

// Such a name saves once and never again; refused from the start, it says why.
TEST(FileWriterTest, ANameTooLongToWriteOverAgainIsRefusedAndLeftAlone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray old = "# Theirs\n";
    // One byte past the longest accepted name, and 255 bytes, each with and without an old file
    // there.
    for (const qsizetype bytes : { longestWritableFileName + 1, qsizetype(255) }) {
        for (const bool exists : { true, false }) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes, " << (exists ? "existing" : "new"));
            const QString target = folder.filePath(nameOfBytes(bytes));
            // The same name is used for both the existing and the new case, so what the last pass
            // left is removed first.
            QFile::remove(target);
            if (exists)
                putFile(target, old);
            QString error;
            EXPECT_FALSE(writeFileAtomically(target, "# Ours\n", &error));
            EXPECT_TRUE(error.contains(QStringLiteral("name is too long"))) << error.toStdString();
            EXPECT_EQ(QFile::exists(target), exists);
            if (exists) {
                EXPECT_EQ(readFile(target), old);
            }
        }
    }
}

// Syncs of the file and of its folder fail as a failing disk makes them, root or not; each
// call is counted.
struct SyncCounts {
    // Calls to sync the file since the last reset.
    int file = 0;
    // Calls to sync the folder since the last reset.
    int folder = 0;
};
// The hook is passed as a bare function pointer, so its counters and switches are globals.
SyncCounts syncCounts;
bool fileSyncFails = false;
bool folderSyncFails = false;

// Counts the call by kind, then either fails with EIO without syncing or hands the descriptor to
// the real fsync.
int countingSync(int fd, bool isFolder)
{
    (isFolder ? syncCounts.folder : syncCounts.file) += 1;
    if (isFolder ? folderSyncFails : fileSyncFails) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

class FileWriterSyncTest : public ::testing::Test {
protected:
    // Counters and switches are reset before the hook goes in, so one test's failures never leak
    // into the next.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        syncCounts = {};
        fileSyncFails = false;
        folderSyncFails = false;
        setFileSyncForTesting(&countingSync);
    }
    // Removing the hook sends later tests back to the real fsync.
    void TearDown() override { setFileSyncForTesting(nullptr); }

    // Hidden entries are listed too, so a leftover temporary file beside the target would show.
    QStringList entries() const
    {
        return QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_folder;
};

TEST_F(FileWriterSyncTest, AWriteSyncsTheFileOnceAndItsFolderOnce)
{
    const QString target = m_folder.filePath(QStringLiteral("sermon.md"));
    // A short text and a 300000-byte one, so both ways of writing must sync once each.
    for (const QByteArray& contents : { QByteArray("# First\n"), sermonOf(300000) }) {
        // Reset for each pass, so the counts are per save.
        syncCounts = {};
        QString error;
        EXPECT_TRUE(writeFileAtomically(target, contents, &error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(syncCounts.file, 1);
        EXPECT_EQ(syncCounts.folder, 1);
        EXPECT_EQ(readFile(target), contents);
    }
}

// A file sync that fails leaves the old file as it was. A folder sync that fails comes after
// the rename: the file holds the whole new text, though a power cut may still take it.
TEST_F(FileWriterSyncTest, ASyncThatFailsIsAFailedWrite)
{
    const QString target = m_folder.filePath(QStringLiteral("sermon.md"));
    const QByteArray old = "# Grace\n\nLast week's words\n";
    const QByteArray ours = sermonOf(5000);
    for (const bool folder : { false, true }) {
        SCOPED_TRACE(folder ? "folder" : "file");
        putFile(target, old);
        // The first pass fails the file sync, the second the folder sync. putFile restores the old
        // text before each pass.
        fileSyncFails = !folder;
        folderSyncFails = folder;
        QString error;
        EXPECT_FALSE(writeFileAtomically(target, ours, &error));
        EXPECT_TRUE(error.contains(qt_error_string(EIO))) << error.toStdString();
        EXPECT_EQ(error.contains(QStringLiteral("its folder could not be written to disk")), folder)
            << error.toStdString();
        // A failed file sync comes before the rename, so the old text stays; a failed folder sync
        // comes after it, so the new text is already in place.
        EXPECT_EQ(readFile(target), folder ? ours : old);
        // Neither failure leaves a temporary file behind.
        EXPECT_EQ(entries(), QStringList { QStringLiteral("sermon.md") });
    }
}

// A link put where a file was may lead to anyone's file: the new file takes the link's place.
TEST_F(FileWriterSyncTest, ALinkAtThePathIsReplacedAndWhatItLeadsToLeftAlone)
{
    const QString notes = m_folder.filePath(QStringLiteral("notes.md"));
    putFile(notes, "# Private notes\n");
    // The linked file is made private to its owner, the kind of file the link must not write
    // through.
    ASSERT_EQ(::chmod(QFile::encodeName(notes).constData(), 0600), 0);
    const QString target = m_folder.filePath(QStringLiteral("sermon.md"));
    // sermon.md becomes a link to notes.md.
    ASSERT_TRUE(QFile::link(notes, target));
    QString error;
    EXPECT_TRUE(writeFileAtomically(target, "# Sermon\n", &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(readFile(target), "# Sermon\n");
    EXPECT_EQ(readFile(notes), "# Private notes\n");
    // The two entries are notes.md and the new regular file sermon.md.
    EXPECT_EQ(entries().size(), 2);
}

// Saving to a link the user chose writes what it leads to, however long the link's own name.
TEST_F(FileWriterSyncTest, ALinkChosenToSaveToLeadsToItsTarget)
{
    const QString target = m_folder.filePath(QStringLiteral("sermon.md"));
    putFile(target, "# Old\n");
    // The link's name is five bytes past the longest writable one, yet it must still lead to its
    // target.
    const QString link = m_folder.filePath(nameOfBytes(longestWritableFileName + 5));
    ASSERT_TRUE(QFile::link(target, link));
    const QString dangling = m_folder.filePath(QStringLiteral("dangling.md"));
    // A dangling link to new.md, which does not exist yet.
    ASSERT_TRUE(QFile::link(m_folder.filePath(QStringLiteral("new.md")), dangling));
    // A link to an existing file resolves to its canonical path, a dangling one to the path it
    // names, and a plain file to itself.
    EXPECT_EQ(linkTargetForSaving(link), QFileInfo(target).canonicalFilePath());
    EXPECT_EQ(linkTargetForSaving(dangling), m_folder.filePath(QStringLiteral("new.md")));
    EXPECT_EQ(linkTargetForSaving(target), target);
    QString error;
    EXPECT_TRUE(writeFileAtomically(linkTargetForSaving(link), "# New\n", &error)) << error.toStdString();
    EXPECT_EQ(readFile(target), "# New\n");
    // Saving through the resolved path leaves the link in place.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// A failed stat is recorded as a test failure and gives back a zeroed struct.
struct stat statusOf(const QString& path)
{
    struct stat status { };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return status;
}

// Ids the tests give files to; only root may chown to them.
constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;
constexpr gid_t users = 100;

// Changed by root to another user's file in another group, it stays theirs, with its mode.
TEST_F(FileWriterSyncTest, TheOldFilesOwnerGroupAndModeAreKept)
{
    // Without root the chown below would fail, so the test is skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const QString target = m_folder.filePath(QStringLiteral("sermon.md"));
    for (const mode_t mode : { 0600, 0640, 0664, 0604 }) {
        SCOPED_TRACE(mode);
        putFile(target, "# Theirs\n");
        ASSERT_EQ(::chown(QFile::encodeName(target).constData(), nobody, nogroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode), 0);
        QString error;
        EXPECT_TRUE(writeFileAtomically(target, "# Ours\n", &error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        const struct stat status = statusOf(target);
        EXPECT_EQ(status.st_uid, nobody);
        EXPECT_EQ(status.st_gid, nogroup);
        // Masking with 07777 keeps the permission and special bits and drops the file-type bits.
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(readFile(target), "# Ours\n");
    }
}

TEST_F(FileWriterSyncTest, ANewFileIsMadeUnderTheUmask)
{
    const QString target = m_folder.filePath(QStringLiteral("new.md"));
    for (const mode_t mask : { 022, 027, 077 }) {
        SCOPED_TRACE(mask);
        QFile::remove(target);
        // The umask is process-wide, so it is set only around the save and restored before any
        // check.
        const mode_t saved = ::umask(mask);
        QString error;
        const bool written = writeFileAtomically(target, "# New\n", &error);
        ::umask(saved);
        EXPECT_TRUE(written) << error.toStdString();
        // With mask 027 the new file should be 0666 & ~027, which is 0640.
        EXPECT_EQ(statusOf(target).st_mode & 07777, 0666 & ~mask);
    }
}

// Runs a save, sends its message through out, and returns 0 on success and 1 on failure, which is
// how a child run as another user reports.
int writeAndSay(const QString& target, const QByteArray& contents, int out)
{
    QString error;
    const bool written = writeFileAtomically(target, contents, &error);
    AnotherUser::say(out, error.toUtf8());
    return written ? 0 : 1;
}

struct Ownership {
    const char* name;
    // The group the file has before the save.
    gid_t group;
    // A group the saving user belongs to besides their own.
    gid_t alsoIn;
    // What the saving user may keep.
    bool groupKept;
    // The start expected of the message the saving user gets.
    const char* says;
};

void PrintTo(const Ownership& c, std::ostream* out)
{
    *out << c.name;
}

// The sync fixture with parameters, so the sync hook is set and reset here too.
class FileWriterOwnershipTest : public FileWriterSyncTest, public ::testing::WithParamInterface<Ownership> { };

// A user who may write another's file but not give it away keeps its group when they belong to
// it, and is told once what changed hands.
TEST_P(FileWriterOwnershipTest, WhatCannotBeKeptIsSaid)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const Ownership& c = GetParam();
    // A folder anyone may write in, so the other user can put the replacement file there.
    const SharedFolder folder(0777);
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("shared.md"));
    putFile(target, "# Theirs\n");
    // The file is root's, in the case's group, and anyone may write it.
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 0, c.group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0666), 0);

    QByteArray said;
    // The other user also belongs to alsoIn; exit 0 means the save worked even though ownership
    // changed.
    EXPECT_EQ(AnotherUser::run([&target](int out) { return writeAndSay(target, "# Ours\n", out); }, &said, c.alsoIn), 0)
        << said.toStdString();
    EXPECT_TRUE(QString::fromUtf8(said).startsWith(QString::fromUtf8(c.says))) << said.toStdString();
    const struct stat status = statusOf(target);
    // The replacement belongs to the saving user, whom the test expects to be nobody.
    EXPECT_EQ(status.st_uid, nobody);
    // The group is kept only when the saver is in it; otherwise it falls to nogroup.
    EXPECT_EQ(status.st_gid, c.groupKept ? c.group : nogroup);
    EXPECT_EQ(status.st_mode & 07777, 0666u);
    EXPECT_EQ(readFile(target), "# Ours\n");
}

// A file in the saver's own group or in a group they also belong to keeps its group, so only the
// owner is reported; a file in group 0 loses both.
INSTANTIATE_TEST_SUITE_P(Writes, FileWriterOwnershipTest,
    ::testing::Values(Ownership { "TheirOwnGroup", nogroup, nogroup, true, "its owner “root” could not be kept" },
        Ownership { "AGroupTheyBelongTo", users, users, true, "its owner “root” could not be kept" },
        Ownership { "AnotherGroup", 0, nogroup, false, "its owner “root” and group “root” could not be kept" }),
    [](const ::testing::TestParamInfo<Ownership>& info) { return std::string(info.param.name); });

// The file may be written but its folder takes no new file: the message says that a save needs
// the folder too.
TEST_F(FileWriterSyncTest, AFolderThatRefusesNewFilesIsNamedInTheMessage)
{
    // Only the folder's owner may add files to it.
    const SharedFolder folder(0755);
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("sermon.md"));
    putFile(target, "# Theirs\n");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0666), 0);
    const QString fresh = folder.filePath(QStringLiteral("fresh.md"));
    // An existing writable file and a file not there yet, each with the words its message should
    // hold.
    for (const auto& [path, says] :
        { std::pair { target, "does not allow saving in it" }, std::pair { fresh, "does not allow new files" } }) {
        SCOPED_TRACE(says);
        QByteArray said;
        const auto work = [&path](int out) { return writeAndSay(path, "# Ours\n", out); };
        int result = 0;
        // Root writes anywhere, so it saves as another user. Otherwise the folder is made
        // read-only for this run, and the save runs here with a pipe.
        if (::geteuid() == 0) {
            result = AnotherUser::run(work, &said);
        } else {
            ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);
            int pipe[2];
            ASSERT_EQ(::pipe(pipe), 0);
            result = work(pipe[1]);
            ::close(pipe[1]);
            // One read of up to 4096 bytes is enough for a message; an error from read leaves it
            // empty.
            char buffer[4096];
            const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
            said = QByteArray(buffer, std::max<ssize_t>(got, 0));
            ::close(pipe[0]);
            ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
        }
        // 1 is writeAndSay's code for a failed save.
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(said.contains(says)) << said.toStdString();
        // The message names the folder, not only the file.
        EXPECT_TRUE(said.contains(QFile::encodeName(folder.path()))) << said.toStdString();
        EXPECT_EQ(readFile(target), "# Theirs\n");
        EXPECT_FALSE(QFile::exists(fresh));
    }
}

// The bits beyond the permissions (set-user-ID, set-group-ID, sticky) stay with the file.
TEST_F(FileWriterSyncTest, TheModesSpecialBitsAreKept)
{
    const QString target = m_folder.filePath(QStringLiteral("sermon.md"));
    // Modes with set-group-ID, set-user-ID, the sticky bit, and both ID bits together.
    for (const mode_t mode : { 02664, 04750, 01644, 06755 }) {
        SCOPED_TRACE(mode);
        putFile(target, "# Old\n");
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode), 0);
        // Checks that chmod really set the special bits, so a later mismatch means the save lost
        // them.
        ASSERT_EQ(statusOf(target).st_mode & 07777, mode);
        QString error;
        EXPECT_TRUE(writeFileAtomically(target, "# New\n", &error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(statusOf(target).st_mode & 07777, mode);
    }
}

// Fails every mode change with EPERM and changes nothing.
int refusingModeChange(int, mode_t)
{
    errno = EPERM;
    return -1;
}

// Writes half of what it is given and says it wrote all of it, as a broken driver may.
ssize_t boastingWrite(int fd, const void* data, size_t size)
{
    // Writes (size + 1) / 2 bytes, 2500 of 5000, and claims all of them; an error from write is
    // passed on.
    const ssize_t written = ::write(fd, data, (size + 1) / 2);
    return written < 0 ? written : ssize_t(size);
}

class FileWriterCallsTest : public FileWriterSyncTest {
protected:
    // Both hooks are removed before the base removes the sync hook.
    void TearDown() override
    {
        setFileModeChangeForTesting(nullptr);
        setFileBytesWriteForTesting(nullptr);
        FileWriterSyncTest::TearDown();
    }
};

TEST_F(FileWriterCallsTest, PermissionsThatCouldNotBeKeptAreSaid)
{
    const QString target = m_folder.filePath(QStringLiteral("sermon.md"));
    putFile(target, "# Old\n");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    setFileModeChangeForTesting(&refusingModeChange);
    QString error;
    // A mode that cannot be kept does not fail the save; the error then holds only that note.
    EXPECT_TRUE(writeFileAtomically(target, "# New\n", &error));
    EXPECT_EQ(error.toStdString(), "its permissions could not be kept");
    EXPECT_EQ(readFile(target), "# New\n");
}

TEST_F(FileWriterCallsTest, AFileLeftShortByAWriteThatSaidOtherwiseFailsTheSave)
{
    const QString target = m_folder.filePath(QStringLiteral("sermon.md"));
    putFile(target, "# Old\n");
    setFileBytesWriteForTesting(&boastingWrite);
    const QByteArray ours = sermonOf(5000);
    QString error;
    EXPECT_FALSE(writeFileAtomically(target, ours, &error));
    // 5000 bytes were given and 2500 landed, so the save must read the file's real size rather
    // than trust the write's count.
    EXPECT_TRUE(error.contains(QStringLiteral("only 2500 of its 5000 bytes"))) << error.toStdString();
    EXPECT_EQ(readFile(target), "# Old\n");
    EXPECT_EQ(entries(), QStringList { QStringLiteral("sermon.md") });
}

// The folder would let the file be replaced; the file's own permissions say no. Said once,
// without the path, which the message around it names.
TEST(FileWriterTest, AFileTheUserMayNotWriteIsRefusedAsReadOnly)
{
    // The folder lets anyone replace a file in it, so only the file's own mode can refuse.
    SharedFolder folder(0777);
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("sermon.md"));
    putFile(target, "# Read only\n");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
    const auto work = [&target](int out) { return writeAndSay(target, "# Ours\n", out); };
    QByteArray said;
    // Given to another user, the file is refused by its owner's read-only bits; without that user,
    // the save runs here and the message comes through a pipe.
    if (AnotherUser::isAvailable()) {
        ASSERT_EQ(::chown(QFile::encodeName(target).constData(), AnotherUser::uid, AnotherUser::gid), 0);
        EXPECT_EQ(AnotherUser::run(work, &said), 1);
    } else {
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        EXPECT_EQ(work(pipe[1]), 1);
        ::close(pipe[1]);
        char buffer[4096];
        said = QByteArray(buffer, std::max<ssize_t>(::read(pipe[0], buffer, sizeof buffer), 0));
        ::close(pipe[0]);
    }
    // The message is exactly this, without the path.
    EXPECT_EQ(said.toStdString(), "it is read-only");
    EXPECT_EQ(readFile(target), "# Read only\n");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("sermon.md") });
}

// In a folder with the sticky bit only a file's owner may replace it, however writable the file.
TEST(FileWriterTest, ASaveInAStickyFolderSaysWhoseFileItIsAndWhatToDo)
{
    // Making a file another user's needs root and that user.
    if (!AnotherUser::isAvailable())
        GTEST_SKIP() << "only root can make a file of another user's";
    // Anyone may write in the folder, but the sticky bit lets only a file's owner replace it.
    SharedFolder folder(01777);
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("sermon.md"));
    putFile(target, "# Theirs\n");
    // The file itself is writable, so only the sticky rule refuses.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0666), 0);
    QByteArray said;
    // The save as another user must fail with exit code 1.
    EXPECT_EQ(AnotherUser::run([&target](int out) { return writeAndSay(target, "# Ours\n", out); }, &said), 1);
    const QString text = QString::fromUtf8(said);
    EXPECT_TRUE(text.contains(folder.path())) << said.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("belongs to “root”"))) << said.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Save As"))) << said.toStdString();
    EXPECT_EQ(readFile(target), "# Theirs\n");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("sermon.md") });
}

} // namespace
