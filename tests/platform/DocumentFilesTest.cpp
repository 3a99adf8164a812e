#include "platform/DocumentManagerFixture.h"

#include "support/AnotherUser.h"
#include "support/PathLookups.h"
#include "support/SharedFolder.h"

#include <QDirIterator>
#include <QSignalSpy>

#include <QMutex>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrion;
using namespace kestrion::test;

// What a save does around the words: the file's sync, owner and identity, and the copies kept
// in the program's own folders.

namespace {

bool folderSyncFails = false;
bool fileSyncFails = false;
// Where syncs fail: the sermons' folder, not the recovery folder inside it.
QByteArray failingFolder;

QByteArray pathOf(int fd)
{
    char target[4096];
    const ssize_t size
        = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), target, sizeof target);
    return size > 0 ? QByteArray(target, size) : QByteArray();
}

int failingSync(int fd, bool isFolder)
{
    const QByteArray path = pathOf(fd);
    const QByteArray folder = isFolder ? path : path.left(path.lastIndexOf('/'));
    if ((isFolder ? folderSyncFails : fileSyncFails) && folder == failingFolder) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

class DocumentFilesTest : public DocumentManagerTest {
protected:
    void SetUp() override
    {
        DocumentManagerTest::SetUp();
        folderSyncFails = false;
        fileSyncFails = false;
        failingFolder = QFile::encodeName(QFileInfo(m_folder.path()).canonicalFilePath());
        setFileSyncForTesting(&failingSync);
    }
    void TearDown() override
    {
        setFileSyncForTesting(nullptr);
        DocumentManagerTest::TearDown();
    }
};

// Files made, and modes changed, under this folder, as "mode path" lines.
QByteArray watchedFolder;
QMutex madeMutex;
QList<QByteArray> madeFiles;
QList<QByteArray> changedModes;
// A folder whose mode cannot be changed, as on a file system of fixed modes.
QByteArray fixedModeFolder;

QByteArray underFolder(int folder, const char* path)
{
    if (path[0] == '/')
        return QByteArray(path);
    char cwd[4096];
    if (folder == AT_FDCWD)
        return QByteArray(::getcwd(cwd, sizeof cwd) ? cwd : "") + '/' + path;
    return pathOf(folder) + '/' + path;
}

void recordMade(int folder, const char* path, int flags, mode_t mode)
{
    if (watchedFolder.isEmpty() || !(flags & O_CREAT))
        return;
    const QByteArray where = underFolder(folder, path);
    if (where.startsWith(watchedFolder)) {
        const QMutexLocker lock(&madeMutex);
        madeFiles.append(QByteArray::number(mode, 8) + ' ' + where);
    }
}

void recordChanged(const QByteArray& where, mode_t mode)
{
    if (!watchedFolder.isEmpty() && where.startsWith(watchedFolder)) {
        const QMutexLocker lock(&madeMutex);
        changedModes.append(QByteArray::number(mode, 8) + ' ' + where);
    }
}

mode_t modeArgument(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
}

template <typename Function> Function realFunction(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    recordMade(AT_FDCWD, path, flags, mode);
    static const auto real = realFunction<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    recordMade(AT_FDCWD, path, flags, mode);
    static const auto real = realFunction<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    recordMade(folder, path, flags, mode);
    static const auto real = realFunction<int (*)(int, const char*, int, ...)>("openat");
    return real(folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    recordMade(folder, path, flags, mode);
    static const auto real = realFunction<int (*)(int, const char*, int, ...)>("openat64");
    return real(folder, path, flags, mode);
}

extern "C" int chmod(const char* path, mode_t mode) noexcept
{
    recordChanged(underFolder(AT_FDCWD, path), mode);
    static const auto real = realFunction<int (*)(const char*, mode_t)>("chmod");
    return real(path, mode);
}

extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    recordChanged(pathOf(fd), mode);
    if (!fixedModeFolder.isEmpty() && pathOf(fd) == fixedModeFolder) {
        errno = EPERM;
        return -1;
    }
    static const auto real = realFunction<int (*)(int, mode_t)>("fchmod");
    return real(fd, mode);
}

extern "C" int fchmodat(int folder, const char* path, mode_t mode, int flags) noexcept
{
    recordChanged(underFolder(folder, path), mode);
    static const auto real = realFunction<int (*)(int, const char*, mode_t, int)>("fchmodat");
    return real(folder, path, mode, flags);
}

namespace {

mode_t modeOf(const QString& path)
{
    struct stat status { };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

} // namespace

// The file's sync fails before the rename: the old file is whole. The folder's fails after it:
// the file holds our text, is taken for ours, and the next save asks nothing.
TEST_F(DocumentFilesTest, ASaveWhoseSyncFailsIsReportedAndTheNextOneAsksNothing)
{
    for (const bool folder : { false, true }) {
        SCOPED_TRACE(folder ? "folder" : "file");
        const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
        OpenDocument* document = m_manager->open(file);
        ASSERT_NE(document, nullptr);
        edit(*document, QStringLiteral("Ours"));
        const QByteArray ours = contentsOf(*document);
        folderSyncFails = folder;
        fileSyncFails = !folder;
        m_dialogs->errors.clear();
        m_dialogs->saveAsOffers = 0;
        m_dialogs->saveAsAnswers = { false };
        // On its way: the failure is told when it lands.
        EXPECT_TRUE(m_manager->save(*document));
        landWrites();
        ASSERT_EQ(m_dialogs->errors.size(), 1);
        EXPECT_TRUE(m_dialogs->errors.front().contains(qt_error_string(EIO)))
            << m_dialogs->errors.front().toStdString();
        EXPECT_EQ(m_dialogs->saveAsOffers, 1);
        EXPECT_TRUE(document->isModified());
        EXPECT_EQ(readFile(file), folder ? ours : sermonText);
        EXPECT_TRUE(recoveryText().contains("# Ours\n"));

        folderSyncFails = false;
        fileSyncFails = false;
        EXPECT_TRUE(m_manager->save(*document));
        landWrites();
        EXPECT_TRUE(m_dialogs->conflicts.empty());
        EXPECT_FALSE(document->isModified());
        EXPECT_EQ(readFile(file), ours);
        EXPECT_TRUE(recoveryFiles().isEmpty());
        EXPECT_TRUE(closeSettled(*document));
    }
}

// Saved, but the file changed hands: the window says so once, not on every autosave.
TEST_F(DocumentFilesTest, AnOwnerThatCouldNotBeKeptIsToldOnce)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    const QString warning = QStringLiteral("its owner “ann” could not be kept: it now belongs to “bob”");
    m_manager->setFileWriter([&warning](const QString& target, const QByteArray& contents, QString* error) {
        const bool written = writeFileAtomically(target, contents, error);
        *error = warning;
        return written;
    });
    edit(*document, QStringLiteral("First"));
    ASSERT_TRUE(m_manager->save(*document));
    landWrites();
    const NoticeBar* notice = document->window()->notice(DocumentManager::ownershipNotice);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(m_dialogs->errors.isEmpty());
    document->window()->hideNotice(DocumentManager::ownershipNotice);

    edit(*document, QStringLiteral("Second"));
    timerOf(*document).fire();
    landWrites();
    EXPECT_FALSE(document->isModified());
    EXPECT_EQ(document->window()->notice(DocumentManager::ownershipNotice), nullptr);
    EXPECT_TRUE(m_dialogs->errors.isEmpty());
}

// Under a umask that lets everyone read: the copies, their notes and locks, and their folders
// are the user's alone; the sermon keeps its own mode.
TEST_F(DocumentFilesTest, EverythingWrittenUnderTheProgramsFoldersIsTheUsersAlone)
{
    // Every file there is 0600 from its open, never set so after.
    watchedFolder = QFile::encodeName(m_folder.path());
    madeFiles.clear();
    changedModes.clear();
    const mode_t savedMask = ::umask(022);
    m_manager->setWindowFactory([](OpenDocument& document) { return new TypingWindow(document); });
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    OpenDocument* titled = m_manager->open(file);
    ASSERT_NE(titled, nullptr);
    edit(*titled, QStringLiteral("Saved over"));
    // The opened version goes to its copy before the file is written over.
    timerOf(*titled).fire();
    landWrites();
    static_cast<TypingWindow*>(titled->window())->type("# Typed\n");
    recoveryTimerOf(*titled).fire();
    OpenDocument* untitled = m_manager->newDocument();
    edit(*untitled, QStringLiteral("Never saved"));
    recoveryTimerOf(*untitled).fire();
    landWrites();
    ::umask(savedMask);

    const QString versions = m_manager->openedVersionsFolder();
    ASSERT_EQ(QDir(versions).entryList({ QStringLiteral("*.md") }, QDir::Files).size(), 1);
    ASSERT_EQ(recoveryFiles().size(), 2);
    int files = 0;
    for (const QString& folder : { m_manager->recoveryFolder(), versions }) {
        EXPECT_EQ(modeOf(folder), 0700u);
        QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString entry = entries.next();
            EXPECT_EQ(modeOf(entry), entries.fileInfo().isDir() ? 0700u : 0600u) << entry.toStdString();
            ++files;
        }
    }
    // Three copies, two notes, three locks.
    EXPECT_EQ(files, 8);
    EXPECT_EQ(modeOf(file), 0644u);
    watchedFolder.clear();
    // The folders themselves too: made 0700, never set so after.
    const auto isUnderThem = [&](const QByteArray& line) {
        const QByteArray where = line.mid(line.indexOf(' ') + 1);
        for (const QString& folder : { m_manager->recoveryFolder(), versions }) {
            const QByteArray native = QFile::encodeName(folder);
            if (where == native || where.startsWith(native + '/'))
                return true;
        }
        return false;
    };
    int made = 0;
    for (const QByteArray& line : std::as_const(madeFiles)) {
        if (isUnderThem(line)) {
            EXPECT_TRUE(line.startsWith("600 ")) << line.toStdString();
            ++made;
        }
    }
    // Each copy, note and lock, and the writer's new file each time one is written.
    EXPECT_GE(made, 8);
    for (const QByteArray& line : std::as_const(changedModes))
        EXPECT_FALSE(isUnderThem(line)) << line.toStdString();
}

// A crash leaves the opened versions of its windows; the next start keeps only those that the
// restored text's windows take.
TEST_F(DocumentFilesTest, OpenedVersionsACrashLeftAreClearedAtTheNextStart)
{
    const QString unsaved = writeFile(QStringLiteral("unsaved.md"), sermonText);
    const QString saved = writeFile(QStringLiteral("saved.md"), sermonText);
    m_manager->setWindowFactory([](OpenDocument& document) { return new TypingWindow(document); });
    for (const QString& file : { saved, unsaved }) {
        OpenDocument* document = m_manager->open(file);
        ASSERT_NE(document, nullptr);
        edit(*document, QStringLiteral("Saved over"));
        timerOf(*document).fire();
    }
    landWrites();
    static_cast<TypingWindow*>(m_manager->documentForPath(unsaved)->window())->type(restoredText);
    recoveryTimerOf(*m_manager->documentForPath(unsaved)).fire();
    landWrites();
    const QDir versions(m_manager->openedVersionsFolder());
    ASSERT_EQ(versions.entryList({ QStringLiteral("*.md") }, QDir::Files).size(), 2);

    crashManager();
    EXPECT_EQ(recoverUnsaved(*m_manager), 1);
    QSignalSpy cleared(m_manager.get(), &DocumentManager::leftoverOpenedVersionsCleared);
    m_manager->clearLeftoverOpenedVersions();
    ASSERT_TRUE(cleared.wait(10000));
    ASSERT_EQ(versions.entryList({ QStringLiteral("*.md") }, QDir::Files).size(), 1);
    OpenDocument* restored = m_manager->documentForPath(unsaved);
    ASSERT_NE(restored, nullptr);
    m_dialogs->revertChoice = true;
    ASSERT_TRUE(m_manager->revertToOpenedVersion(*restored));
    EXPECT_EQ(contentsOf(*restored), written(sermonText));

    // Once that window closes, nothing is left. The clearing above runs on a thread of its own
    // and lets go of the locks it took only as it ends, which a loaded machine may delay.
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::DontSave };
    EXPECT_TRUE(closeSettled(*restored));
    landWrites();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return versions.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
    })) << versions.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' ').toStdString();
}

// Two names for one file: a hard link, and a path through a linked folder.
TEST_F(DocumentFilesTest, TheSameFileIsKnownByItsIdentityNotItsSpelling)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    const QString hardLink = path(QStringLiteral("grace-link.md"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(hardLink).constData()), 0);
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("real")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("real")), path(QStringLiteral("linked"))));
    const QString inFolder = writeFile(QStringLiteral("real/other.md"), "# Other\n");
    const QString throughLink = path(QStringLiteral("linked/other.md"));

    OpenDocument* first = m_manager->open(file);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_manager->open(hardLink), first);
    EXPECT_EQ(m_manager->documentForPath(hardLink), first);
    OpenDocument* other = m_manager->open(inFolder);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(m_manager->open(throughLink), other);
    EXPECT_EQ(m_manager->documents().size(), 2u);

    for (const QString& target : { hardLink, throughLink }) {
        SCOPED_TRACE(target.toStdString());
        OpenDocument* untitled = m_manager->newDocument();
        m_dialogs->errors.clear();
        m_dialogs->savePaths = { target };
        // Told once the write's job has looked the file up, off the main thread.
        m_manager->saveAs(*untitled);
        landWrites();
        EXPECT_TRUE(untitled->isUntitled());
        ASSERT_EQ(m_dialogs->errors.size(), 1);
        EXPECT_TRUE(m_dialogs->errors.front().contains(QStringLiteral("is open in another window")))
            << m_dialogs->errors.front().toStdString();
        m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::DontSave };
        EXPECT_TRUE(closeSettled(*untitled));
        landWrites();
    }
    EXPECT_EQ(readFile(file), sermonText);
    EXPECT_EQ(readFile(inFolder), "# Other\n");
}

// A window's file is known by what it is now: a deleted file's inode may pass to another file,
// and a save makes a new one.
TEST_F(DocumentFilesTest, AWindowsFileIsKnownByWhatItIsNowNotByWhatItWasWhenRead)
{
    const QString gone = writeFile(QStringLiteral("gone.md"), sermonText);
    // Holds the deleted file's inode, as a new file given it would.
    const QString heir = path(QStringLiteral("heir.md"));
    ASSERT_EQ(::link(QFile::encodeName(gone).constData(), QFile::encodeName(heir).constData()), 0);
    OpenDocument* deleted = m_manager->open(gone);
    ASSERT_NE(deleted, nullptr);
    ASSERT_TRUE(QFile::remove(gone));
    OpenDocument* other = m_manager->open(heir);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, deleted);

    const QString file = writeFile(QStringLiteral("saved.md"), sermonText);
    OpenDocument* saved = m_manager->open(file);
    ASSERT_NE(saved, nullptr);
    edit(*saved, QStringLiteral("Saved Anew"));
    ASSERT_TRUE(m_manager->save(*saved));
    ASSERT_TRUE(m_manager->waitForWrites());
    const QString link = path(QStringLiteral("saved-link.md"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(m_manager->open(link), saved);
    EXPECT_EQ(m_manager->documents().size(), 3u);
}

// A copy a window holds, or one waiting for its file to answer, may name a file on storage
// that stopped answering: opening another file never looks that file up.
TEST_F(DocumentFilesTest, OpeningAFileLooksUpNoFileThatAHeldCopyNames)
{
    const QString elsewhere = writeFile(QStringLiteral("elsewhere.md"), sermonText);
    OpenDocument* holding = m_manager->open(elsewhere);
    ASSERT_NE(holding, nullptr);
    edit(*holding, QStringLiteral("Kept"));
    m_manager->keepUnsavedText(*holding);
    ASSERT_TRUE(m_manager->waitForWrites());
    ASSERT_EQ(recoveryFiles().size(), 1);

    const PathLookups lookups(elsewhere);
    EXPECT_NE(m_manager->open(writeFile(QStringLiteral("grace.md"), sermonText)), nullptr);
    EXPECT_EQ(lookups.count(), 0);
}

// The report is once while the trouble lasts: a save in between ends it, and the next failed
// copy is reported again.
TEST_F(DocumentFilesTest, AFailedSafetyCopyIsReportedAgainAfterASaveSucceeded)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    const QString recovery = QFileInfo(m_manager->recoveryFolder()).absoluteFilePath();
    m_manager->setFileWriter([&recovery](const QString& target, const QByteArray& contents, QString* error) {
        if (QFileInfo(target).absolutePath() == recovery) {
            *error = QStringLiteral("disk full");
            return false;
        }
        return writeFileAtomically(target, contents, error);
    });
    const auto copyFailureShown = [document] {
        return noticeText(*document, DocumentManager::copyFailedNotice).startsWith(QStringLiteral("A safety copy"));
    };
    edit(*document, QStringLiteral("First"));
    recoveryTimerOf(*document).fire();
    landWrites();
    EXPECT_TRUE(copyFailureShown());

    ASSERT_TRUE(m_manager->save(*document));
    landWrites();
    EXPECT_FALSE(copyFailureShown());
    edit(*document, QStringLiteral("After the save"));
    recoveryTimerOf(*document).fire();
    landWrites();
    EXPECT_TRUE(copyFailureShown());
}

// In a folder shared with others, someone puts a link to the user's private notes, or a file of
// their own, where the sermon was. The question says what is there now, and Replace puts the
// sermon in a new file at its path: the notes are left as they were.
TEST_F(DocumentFilesTest, WhatWasPutInPlaceOfTheSermonIsToldAndReplaceWritesNothingThroughIt)
{
    SharedFolder shared(02777);
    ASSERT_TRUE(shared.isValid());
    const QString sermon = shared.filePath(QStringLiteral("sermon.md"));
    const QString notes = writeFile(QStringLiteral("notes.md"), "# Private notes\n");
    ASSERT_EQ(::chmod(QFile::encodeName(notes).constData(), 0600), 0);
    const QByteArray sermonPath = QFile::encodeName(sermon);
    const QByteArray notesPath = QFile::encodeName(notes);
    struct Case {
        const char* name;
        std::function<int(int)> swap;
        DocumentDialogs::DiskChange told;
    };
    const std::vector<Case> cases = {
        { "a link to the notes",
            [&](int) {
                return ::unlink(sermonPath.constData()) == 0
                        && ::symlink(notesPath.constData(), sermonPath.constData()) == 0
                    ? 0
                    : 1;
            },
            DocumentDialogs::DiskChange::replaced(notes) },
        { "a file of theirs",
            [&](int) {
                QFile theirs(sermon);
                return ::unlink(sermonPath.constData()) == 0 && theirs.open(QIODevice::WriteOnly)
                        && theirs.write("# Theirs\n") == 9
                    ? 0
                    : 1;
            },
            DocumentDialogs::DiskChange::replaced() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(sermon);
        QFile file(sermon);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(sermonText);
        file.close();
        OpenDocument* document = m_manager->open(sermon);
        ASSERT_NE(document, nullptr);
        edit(*document, QStringLiteral("Ours"));
        ASSERT_EQ(AnotherUser::isAvailable() ? AnotherUser::run(c.swap) : c.swap(-1), 0);

        m_dialogs->conflicts.clear();
        m_dialogs->conflictChoices = { DocumentDialogs::ConflictChoice::Overwrite };
        EXPECT_TRUE(m_manager->save(*document));
        landWrites();
        ASSERT_EQ(m_dialogs->conflicts.size(), 1u);
        EXPECT_TRUE(m_dialogs->conflicts.front().change == c.told)
            << m_dialogs->conflicts.front().change.linkTarget.toStdString();
        EXPECT_FALSE(QFileInfo(sermon).isSymLink());
        EXPECT_EQ(readFile(sermon), contentsOf(*document));
        EXPECT_FALSE(document->isModified());
        EXPECT_EQ(readFile(notes), "# Private notes\n");
        EXPECT_TRUE(closeSettled(*document));
    }
}

// A link the user opened the sermon through stays, and the file it leads to takes the words.
TEST_F(DocumentFilesTest, ASermonOpenedThroughALinkIsSavedThroughIt)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    const QString link = path(QStringLiteral("link.md"));
    ASSERT_TRUE(QFile::link(file, link));
    OpenDocument* document = m_manager->open(link);
    ASSERT_NE(document, nullptr);
    for (const QString& title : { QStringLiteral("First"), QStringLiteral("Second") }) {
        edit(*document, title);
        EXPECT_TRUE(m_manager->save(*document));
        landWrites();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(readFile(file), contentsOf(*document));
    }
    EXPECT_TRUE(m_dialogs->conflicts.empty());
    EXPECT_TRUE(m_dialogs->errors.isEmpty());
}

// The program's data folder was left open to everyone, and someone put links to a folder of
// theirs, or folders of their own, where its copies go: nothing is written there, and the
// window says why. The data folder itself, the user's own, is closed to others, and one that
// cannot be closed is not used either.
TEST_F(DocumentFilesTest, FoldersSomeoneElsePutInTheProgramsFolderAreNotUsedAndTheWindowSaysSo)
{
    SharedFolder shared(0777);
    ASSERT_TRUE(shared.isValid());
    const QString data = shared.filePath(QStringLiteral("Kestrion"));
    const QString theirs = shared.filePath(QStringLiteral("theirs"));
    const QByteArray copies = QFile::encodeName(data + QStringLiteral("/Unsaved Sermons"));
    const QByteArray versions = QFile::encodeName(data + QStringLiteral("/Opened Versions"));
    const QByteArray theirsPath = QFile::encodeName(theirs);
    struct Case {
        const char* name;
        std::function<int(int)> plant;
        QString says;
        bool needsAnotherUser;
        bool closes;
    };
    const std::vector<Case> cases = {
        { "links to a folder of theirs",
            [&](int) {
                return ::symlink(theirsPath.constData(), copies.constData()) == 0
                        && ::symlink(theirsPath.constData(), versions.constData()) == 0
                    ? 0
                    : 1;
            },
            QStringLiteral("” is a link"), false, true },
        { "folders of theirs",
            [&](int) {
                return ::mkdir(copies.constData(), 0777) == 0 && ::mkdir(versions.constData(), 0777) == 0 ? 0 : 1;
            },
            QStringLiteral("” belongs to “nobody”"), true, true },
        { "a data folder that cannot be closed", [](int) { return 0; },
            QStringLiteral("Kestrion” is open to other users"), false, false },
    };
    m_manager->setWindowFactory([](OpenDocument& document) { return new TypingWindow(document); });
    m_manager->setRecoveryFolder(QFile::decodeName(copies));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsAnotherUser && !AnotherUser::isAvailable())
            continue;
        QDir(data).removeRecursively();
        QDir(theirs).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(theirs));
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_EQ(::chmod(theirsPath.constData(), 0777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0777), 0);
        ASSERT_EQ(AnotherUser::isAvailable() ? AnotherUser::run(c.plant) : c.plant(-1), 0);
        fixedModeFolder = c.closes ? QByteArray() : QFile::encodeName(data);

        OpenDocument* document = m_manager->open(writeFile(QStringLiteral("grace.md"), sermonText));
        ASSERT_NE(document, nullptr);
        edit(*document, QStringLiteral("Ours"));
        recoveryTimerOf(*document).fire();
        landWrites();
        const QString copyNotice = noticeText(*document, DocumentManager::copyFailedNotice);
        // The version it opened goes to its copy before the file is written over.
        timerOf(*document).fire();
        landWrites();
        fixedModeFolder.clear();
        const QString versionNotice = noticeText(*document, DocumentManager::versionFailedNotice);
        EXPECT_TRUE(copyNotice.contains(c.says)) << copyNotice.toStdString();
        // Named once.
        EXPECT_EQ(copyNotice.count(QFile::decodeName(copies)), 1) << copyNotice.toStdString();
        EXPECT_TRUE(versionNotice.contains(c.says)) << versionNotice.toStdString();
        EXPECT_TRUE(QDir(theirs).isEmpty()) << QDir(theirs).entryList().join(u' ').toStdString();
        EXPECT_EQ(modeOf(data), c.closes ? 0700u : 0777u);
        m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::DontSave };
        EXPECT_TRUE(closeSettled(*document));
        landWrites();
    }
}

// What looks like a safety copy is offered back only from the user's own folder, as a file of
// the user's own: never through a link, never one someone else put there.
TEST_F(DocumentFilesTest, CopiesLeftWhereSomeoneElseCouldPutThemAreNeverOffered)
{
    const QString copyName = QStringLiteral("3c4d5e6f-7a8b-4c9d-8e0f-1a2b3c4d5e6f.md");
    const QString theirs = path(QStringLiteral("theirs"));
    ASSERT_TRUE(QDir().mkpath(theirs));
    const QString theirCopy = writeFile(QStringLiteral("theirs/") + copyName, sermonText);
    const QString recovery = path(QStringLiteral("recovery"));
    ASSERT_TRUE(QDir(recovery).removeRecursively());

    // The copies' folder is a link to theirs.
    ASSERT_TRUE(QFile::link(theirs, recovery));
    EXPECT_EQ(recoverUnsaved(*m_manager), 0);
    EXPECT_EQ(readFile(theirCopy), sermonText);

    // In the user's own folder: a copy that is a link to theirs, and one of another user's.
    ASSERT_TRUE(QFile::remove(recovery));
    ASSERT_TRUE(QDir().mkpath(recovery));
    ASSERT_TRUE(QFile::link(theirCopy, recovery + QStringLiteral("/7e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b.md")));
    if (AnotherUser::isAvailable()) {
        const QString foreign = writeFile(QStringLiteral("recovery/") + copyName, sermonText);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), AnotherUser::uid, AnotherUser::gid), 0);
    }
    EXPECT_EQ(recoverUnsaved(*m_manager), 0);
    EXPECT_EQ(readFile(theirCopy), sermonText);
    EXPECT_TRUE(m_manager->documents().empty());
}
