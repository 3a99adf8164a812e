/*
 * Tests how DocumentManager opens files through a background reader: a read that stalls or never
 * ends must leave the rest of the program working, must be given up by Escape, Stop, closing its
 * window, a quit or the manager's end, and must open nothing when it answers late. SetUp installs
 * a stalling wrapper around FileRead::of, shows windows with no delay, and writes the file the
 * wrapper holds back. startStalledOpen starts opening that file and waits for its opening window.
 * It records the callback's document in opened and its call count in answers, which the tests then
 * check. TearDown frees any held reads before the base fixture tears down.
 */
#include "DocumentManagerFixture.h"

#include "document/SermonDocument.h"
#include "document/SermonNode.h"
#include "platform/FileRead.h"
#include "platform/OpeningWindow.h"
#include "support/StallingLookup.h"

#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrion::test {
namespace {

// Files are read by a reader that stalls on paths holding "stalled", as a share that stopped
// answering does, until the test releases it.
class DocumentOpeningTest : public DocumentManagerTest {
protected:
    void SetUp() override
    {
        DocumentManagerTest::SetUp();
        m_manager->setShowsWindows(true);
        // With no delay the opening window appears at once, which startStalledOpen waits for as
        // its sign that the read is under way and held.
        m_manager->setOpeningWindowDelay(std::chrono::milliseconds(0));
        // FileRead::of does the real read once the wrapper lets a path through.
        m_manager->setFileReader(reader.with(&FileRead::of));
        stalled = writeFile(QStringLiteral("stalled.md"), sermonText);
    }

    void TearDown() override
    {
        // Eight releases cover every read a test may leave held, including the three left by the
        // give-up loop, so their threads can return before the base fixture ends.
        reader.state->release.release(8);
        DocumentManagerTest::TearDown();
    }

    // Starts opening the stalled file; the result lands in opened, once there is one.
    void startStalledOpen()
    {
        m_manager->startOpening(stalled, [this](OpenDocument* document) {
            opened = document;
            ++answers;
        });
        // Up to five seconds for the window; if it never comes, the test stops here instead of
        // acting on a null window.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_manager->openingWindow(stalled) != nullptr; }, 5000));
        EXPECT_TRUE(m_manager->isOpening());
    }

    Stalling<FileRead> reader;
    QString stalled;
    OpenDocument* opened = nullptr;
    int answers = 0;
};

TEST_F(DocumentOpeningTest, AReadThatAnswersLateOpensTheFileAndTheRestWorksMeanwhile)
{
    startStalledOpen();
    // Another file opens and saves while the read waits.
    OpenDocument* other = m_manager->open(writeFile(QStringLiteral("other.md"), sermonText));
    ASSERT_NE(other, nullptr);
    edit(*other, QStringLiteral("Saved meanwhile"));
    EXPECT_TRUE(m_manager->save(*other));
    // Zero answers shows the held read did not block the other file's synchronous open and save,
    // and did not answer early.
    EXPECT_EQ(answers, 0);

    reader.state->release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 5000));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->filePath(), stalled);
    EXPECT_EQ(m_manager->openingWindow(stalled), nullptr);
    EXPECT_FALSE(m_manager->isOpening());
    // The wrapper's onMainThread count must stay zero.
    EXPECT_EQ(reader.state->onMainThread, 0);
}

TEST_F(DocumentOpeningTest, AReadThatNeverAnswersIsGivenUpByEscapeByStopOrByClosingItsWindow)
{
    // Each way gives up a fresh open of the same held file, so each leaves one read still waiting
    // in the wrapper.
    const std::pair<const char*, std::function<void(OpeningWindow&)>> ways[] {
        { "Escape", [](OpeningWindow& window) { QTest::keyClick(&window, Qt::Key_Escape); } },
        { "Stop", [](OpeningWindow& window) { window.stopButton()->click(); } },
        { "close", [](OpeningWindow& window) { window.close(); } },
    };
    for (const auto& [name, giveUp] : ways) {
        SCOPED_TRACE(name);
        answers = 0;
        startStalledOpen();
        // Made after the open starts, so it counts only the finish that giving up causes.
        QSignalSpy finished(m_manager.get(), &DocumentManager::openingFinished);
        giveUp(*qobject_cast<OpeningWindow*>(m_manager->openingWindow(stalled)));
        // Giving up answers the callback at once, with null, before the read returns.
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(opened, nullptr);
        EXPECT_EQ(finished.size(), 1);
        EXPECT_FALSE(m_manager->isOpening());
    }
    // Answered at last, the reads given up open nothing.
    QSignalSpy documentOpened(m_manager.get(), &DocumentManager::documentOpened);
    // One release for each of the three given-up reads; within 300 ms none of them may emit
    // documentOpened.
    reader.state->release.release(3);
    EXPECT_FALSE(documentOpened.wait(300));
    EXPECT_TRUE(m_manager->documents().empty());
}

// The program quits while a file is read: the answer, coming after, opens no window.
TEST_F(DocumentOpeningTest, AReadThatAnswersAfterAQuitOpensNothing)
{
    startStalledOpen();
    m_manager->quit();
    ASSERT_TRUE(m_manager->isQuitting());
    QSignalSpy documentOpened(m_manager.get(), &DocumentManager::documentOpened);
    reader.state->release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 5000));
    EXPECT_EQ(opened, nullptr);
    EXPECT_TRUE(documentOpened.isEmpty());
    EXPECT_TRUE(m_manager->documents().empty());
}

// A read that would go on for long (a file that never ends, storage that trickles) goes on
// until it is told to stop, and ends once it is: giving the open up ends the read itself.
TEST_F(DocumentOpeningTest, GivingAnOpenUpEndsItsRead)
{
    struct Endless {
        std::atomic_int ended = 0;
        // Lets the reads go should nothing stop them, so that a failure does not spin on.
        std::atomic_bool isOver = false;
    };
    const auto endless = std::make_shared<Endless>();
    // The read loops until the manager sets stop or the test ends it, then reports Stopped, so
    // ended counts the reads that saw their stop.
    m_manager->setFileReader([endless](const QString&, const std::atomic_bool& stop) {
        while (!stop && !endless->isOver)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++endless->ended;
        FileRead read;
        read.status = FileRead::Status::Stopped;
        return read;
    });
    const std::pair<const char*, std::function<void(OpeningWindow&)>> ways[] {
        { "Escape", [](OpeningWindow& window) { QTest::keyClick(&window, Qt::Key_Escape); } },
        { "Stop", [](OpeningWindow& window) { window.stopButton()->click(); } },
        { "close", [](OpeningWindow& window) { window.close(); } },
        // The program ends with the read under way.
        { "end", [this](OpeningWindow&) { m_manager.reset(); } },
    };
    for (const auto& [name, giveUp] : ways) {
        SCOPED_TRACE(name);
        const int ended = endless->ended;
        startStalledOpen();
        // Unchanged here: the read is still looping while its window is up.
        EXPECT_EQ(endless->ended, ended);
        giveUp(*qobject_cast<OpeningWindow*>(m_manager->openingWindow(stalled)));
        // Only the stop flag can end this read, so ended reaching ended + 1 shows the way given up
        // reached it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return endless->ended == ended + 1; }, 5000));
    }
    // Frees any read no way managed to stop.
    endless->isOver = true;
}

TEST_F(DocumentOpeningTest, EachFileThatIsNoSermonIsToldForWhatItIsByItsName)
{
    // Checks that the system call that made the file returned 0, then returns the file's path.
    const auto made = [this](const char* name, int result) {
        EXPECT_EQ(result, 0) << name;
        return path(QString::fromLatin1(name));
    };
    const QString folder = path(QStringLiteral("folder.md"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString large = writeFile(QStringLiteral("large.md"), sermonText);
    // Extends the file to 2 GiB (2 * 1024^3 bytes) without writing it; the expected error text is
    // that size formatted in the current locale.
    ASSERT_EQ(::truncate(QFile::encodeName(large).constData(), qint64(2) * 1024 * 1024 * 1024), 0);
    // A single point one character over SermonNode::longestText.
    const QByteArray point = "# Title\n\n- " + QByteArray(SermonNode::longestText + 1, 'x') + '\n';
    const QLocale locale;
    const std::pair<QString, QString> files[] {
        { folder, QStringLiteral("is a folder") },
        { made("pipe.md", ::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.md"))).constData(), 0600)),
            QStringLiteral("is a pipe") },
        { made("device.md", ::symlink("/dev/zero", QFile::encodeName(path(QStringLiteral("device.md"))).constData())),
            QStringLiteral("is a device") },
        { made("loop.md", ::symlink("loop.md", QFile::encodeName(path(QStringLiteral("loop.md"))).constData())),
            QStringLiteral("loop") },
        // What a name of bytes that are not UTF-8 becomes when it is made text.
        { path(QStringLiteral("Gr\uFFFDce.md")), QStringLiteral("not UTF-8") },
        { large, locale.formattedDataSize(qint64(2) * 1024 * 1024 * 1024) },
        { made("endless.md",
              ::symlink("/proc/self/pagemap", QFile::encodeName(path(QStringLiteral("endless.md"))).constData())),
            QStringLiteral("never ends") },
        { writeFile(QStringLiteral("point.md"), point),
            QStringLiteral("longer than %1 characters").arg(locale.toString(SermonNode::longestText)) },
        { writeFile(QStringLiteral("lines.md"), "# Title\n" + QByteArray(SermonDocument::mostLines, '\n')),
            QStringLiteral("more than %1 lines").arg(locale.toString(SermonDocument::mostLines)) },
    };
    // Each file must end with a null document and exactly one error naming both the native path
    // and the reason.
    for (const auto& [file, said] : files) {
        SCOPED_TRACE(said.toStdString());
        m_dialogs->errors.clear();
        answers = 0;
        m_manager->startOpening(file, [this](OpenDocument* document) {
            opened = document;
            ++answers;
        });
        // Ten seconds, as the large and the endless files may take longer to be turned down.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 10000));
        EXPECT_EQ(opened, nullptr);
        ASSERT_EQ(m_dialogs->errors.size(), 1);
        const QString error = m_dialogs->errors.front();
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(file))) << error.toStdString();
        EXPECT_TRUE(error.contains(said)) << error.toStdString();
    }
    EXPECT_TRUE(m_manager->documents().empty());
}

TEST_F(DocumentOpeningTest, AFileAskedForAgainWhileItIsReadIsReadOnce)
{
    startStalledOpen();
    m_manager->startOpening(stalled);
    reader.state->release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 5000));
    // One stall means the second request joined the read already under way instead of starting
    // another.
    EXPECT_EQ(reader.state->stalled, 1);
    EXPECT_EQ(m_manager->documents().size(), 1u);
}

TEST_F(DocumentOpeningTest, NothingWaitsAtTheEndForAReadThatNeverReturns)
{
    // Threadsafe style runs the death test in a freshly started copy of the test binary, since the
    // fixture has threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto endWhileAReadBlocks = [this] {
        startStalledOpen();
        m_manager.reset();
        // If the end waits on the blocked read, SIGALRM kills the child after 30 seconds, which
        // fails the exit-code check.
        alarm(30);
        // What returning from main() does; the application lives on main()'s stack.
        QCoreApplication::instance()->~QCoreApplication();
        // _Exit skips static destructors and atexit handlers, so code 0 only shows that destroying
        // the application returned.
        std::_Exit(0);
    };
    EXPECT_EXIT(endWhileAReadBlocks(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace kestrion::test
