#include "support/TestFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kestrion::test {

namespace {

// Names the folders to the processes the tests start.
constexpr char rootVariable[] = "KESTRION_TEST_FOLDERS";

// Followed by the number of the process that made them.
constexpr char prefix[] = "/kestrion-tests-";

constexpr auto everyEntry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// What the folder holds, folders and what they hold, the first few.
QStringList listing(const QString& folder)
{
    QStringList named;
    QDirIterator entries(folder, everyEntry, QDirIterator::Subdirectories);
    while (entries.hasNext() && named.size() < 20)
        named.append(QDir(folder).relativeFilePath(entries.next()));
    return named;
}

class LeftFilesCheck final : public ::testing::EmptyTestEventListener {
public:
    explicit LeftFilesCheck(QString folder)
        : m_folder(std::move(folder))
    {
    }

    // Runs after the test's fixture is gone, with the test still the current one.
    void OnTestEnd(const ::testing::TestInfo&) override { TestFolders::failIfAnythingIsIn(m_folder); }

private:
    const QString m_folder;
};

} // namespace

TestFolders::TestFolders()
{
    const QByteArray named = qgetenv(rootVariable);
    if (!named.isEmpty() && QFileInfo(QFile::decodeName(named)).isDir()) {
        // A death test's process ends on purpose, before its test removes what it made, and
        // may leave a thread blocked in it: a temporary folder of its own, which goes with the
        // folders of the process that started it.
        QByteArray temporary = named + "/ended-XXXXXX";
        if (!::mkdtemp(temporary.data())) {
            std::perror(("Cannot make a folder in " + named).constData());
            return;
        }
        m_root = QFile::decodeName(named);
        m_temporary = QFile::decodeName(temporary);
        qputenv("TMPDIR", temporary);
        return;
    }
    removeFoldersOfEndedRuns(QDir::tempPath());
    if (QDir(QDir::tempPath()) != QDir(shared()))
        removeFoldersOfEndedRuns(shared());
    // A local socket's name holds 107 bytes at most: where TMPDIR's own name leaves too little
    // room for the sockets the tests make below it, the run's folders, as private, go in /tmp.
    constexpr qsizetype longestParent = 20;
    const QByteArray parent = QFile::encodeName(QDir::tempPath().size() <= longestParent ? QDir::tempPath() : shared());
    QByteArray root = parent + prefix + QByteArray::number(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(root.data())) {
        std::perror(("Cannot make the tests' folder in " + parent).constData());
        return;
    }
    const QByteArray temporary = root + "/tmp";
    const QByteArray home = root + "/home";
    const QByteArray runtime = root + "/run";
    for (const QByteArray& folder : { temporary, home, runtime }) {
        if (::mkdir(folder.constData(), 0700) != 0) {
            std::perror(("Cannot make " + folder).constData());
            removeAll(root);
            return;
        }
    }
    m_root = QFile::decodeName(root);
    m_temporary = QFile::decodeName(temporary);
    m_isOwn = true;
    qputenv("TMPDIR", temporary);
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_STATE_HOME", home + "/.local/state");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    // Also where the session has one: a test's instance must not find the user's running program.
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv(rootVariable, root);
}

TestFolders::~TestFolders()
{
    if (m_isOwn)
        removeAll(QFile::encodeName(m_root));
}

QString TestFolders::temporary() const
{
    return m_temporary;
}

void TestFolders::failTestsThatLeaveFiles() const
{
    // The end of a test reaches the listeners last appended first: the failure is recorded
    // before the result is printed.
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftFilesCheck(temporary()));
}

void TestFolders::failIfAnythingIsIn(const QString& folder)
{
    const QStringList left = QDir(folder).entryList(everyEntry);
    if (left.isEmpty())
        return;
    ADD_FAILURE() << "The test left these in its temporary folder " << folder.toStdString() << ":\n  "
                  << listing(folder).join(QStringLiteral("\n  ")).toStdString();
    for (const QString& name : left)
        removeAll(QFile::encodeName(QDir(folder).filePath(name)));
}

int TestFolders::endResult(int testsResult) const
{
    const QStringList left = listing(m_temporary);
    if (left.isEmpty())
        return testsResult;
    std::fprintf(stderr, "Left in the temporary folder %s after the last test:\n  %s\n", qPrintable(m_temporary),
        qPrintable(left.join(QStringLiteral("\n  "))));
    return 1;
}

QString TestFolders::root()
{
    return qEnvironmentVariable(rootVariable);
}

QString TestFolders::shared()
{
    return QStringLiteral("/tmp");
}

void TestFolders::removeFoldersOfEndedRuns(const QString& in)
{
    const QByteArray temporary = QFile::encodeName(in);
    DIR* folder = ::opendir(temporary.constData());
    if (!folder)
        return;
    const QByteArray start = QByteArray(prefix).mid(1);
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(start))
            continue;
        bool isNumber = false;
        const pid_t process = name.mid(start.size()).split('-').value(0).toInt(&isNumber);
        struct stat status { };
        const QByteArray path = temporary + '/' + name;
        // Only this user's own, of a process that is no more.
        if (isNumber && process > 0 && ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode)
            && status.st_uid == ::geteuid() && ::kill(process, 0) != 0 && errno == ESRCH)
            removeAll(path);
    }
    ::closedir(folder);
}

void TestFolders::removeAll(const QByteArray& path)
{
    struct stat status { };
    if (::lstat(path.constData(), &status) != 0)
        return;
    if (!S_ISDIR(status.st_mode)) {
        ::unlink(path.constData());
        return;
    }
    // A test may have taken away the right to list or change the folder.
    ::chmod(path.constData(), 0700);
    if (DIR* folder = ::opendir(path.constData())) {
        while (const dirent* entry = ::readdir(folder)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                removeAll(path + '/' + name);
        }
        ::closedir(folder);
    }
    ::rmdir(path.constData());
}

} // namespace kestrion::test
