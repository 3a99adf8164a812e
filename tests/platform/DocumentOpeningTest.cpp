#include "DocumentManagerFixture.h"

#include "platform/FileRead.h"
#include "platform/OpeningWindow.h"
#include "support/StallingLookup.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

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
        m_manager->setOpeningWindowDelay(std::chrono::milliseconds(0));
        m_manager->setFileReader(reader.with(&FileRead::of));
        stalled = writeFile(QStringLiteral("stalled.md"), sermonText);
    }

    void TearDown() override
    {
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
    EXPECT_EQ(answers, 0);

    reader.state->release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 5000));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->filePath(), stalled);
    EXPECT_EQ(m_manager->openingWindow(stalled), nullptr);
    EXPECT_FALSE(m_manager->isOpening());
    EXPECT_EQ(reader.state->onMainThread, 0);
}

TEST_F(DocumentOpeningTest, AReadThatNeverAnswersIsGivenUpByEscapeByStopOrByClosingItsWindow)
{
    const std::pair<const char*, std::function<void(OpeningWindow&)>> ways[] {
        { "Escape", [](OpeningWindow& window) { QTest::keyClick(&window, Qt::Key_Escape); } },
        { "Stop", [](OpeningWindow& window) { window.stopButton()->click(); } },
        { "close", [](OpeningWindow& window) { window.close(); } },
    };
    for (const auto& [name, giveUp] : ways) {
        SCOPED_TRACE(name);
        answers = 0;
        startStalledOpen();
        QSignalSpy finished(m_manager.get(), &DocumentManager::openingFinished);
        giveUp(*qobject_cast<OpeningWindow*>(m_manager->openingWindow(stalled)));
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(opened, nullptr);
        EXPECT_EQ(finished.size(), 1);
        EXPECT_FALSE(m_manager->isOpening());
    }
    // Answered at last, the reads given up open nothing.
    QSignalSpy documentOpened(m_manager.get(), &DocumentManager::documentOpened);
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

TEST_F(DocumentOpeningTest, AFileAskedForAgainWhileItIsReadIsReadOnce)
{
    startStalledOpen();
    m_manager->startOpening(stalled);
    reader.state->release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 5000));
    EXPECT_EQ(reader.state->stalled, 1);
    EXPECT_EQ(m_manager->documents().size(), 1u);
}

TEST_F(DocumentOpeningTest, NothingWaitsAtTheEndForAReadThatNeverReturns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto endWhileAReadBlocks = [this] {
        startStalledOpen();
        m_manager.reset();
        alarm(30);
        // What returning from main() does; the application lives on main()'s stack.
        QCoreApplication::instance()->~QCoreApplication();
        std::_Exit(0);
    };
    EXPECT_EXIT(endWhileAReadBlocks(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace kestrion::test
