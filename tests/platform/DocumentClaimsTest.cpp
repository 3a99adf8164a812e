#include "DocumentManagerFixture.h"

#include "platform/FileRead.h"
#include "support/HeldWriter.h"
#include "support/StallingLookup.h"

#include <QTest>

#include <gtest/gtest.h>

// One file, one window, at every moment: a Save As on its way to a slow folder has its file
// from when it is asked, for opens, launches and other Save As alike.
namespace kestrion::test {
namespace {

class DocumentClaimsTest : public DocumentManagerTest {
protected:
    void SetUp() override
    {
        DocumentManagerTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("stalled"))));
        m_target = path(QStringLiteral("stalled/Easter.md"));
        m_held = std::make_unique<HeldWriter>(m_target);
        m_manager->setWritesOnCallingThread(false);
        m_manager->setFileWriter(m_held->writer());
        m_manager->setFileReader(m_reader.with(&FileRead::of));
        m_document = m_manager->open(writeFile(QStringLiteral("grace.md"), sermonText));
        ASSERT_NE(m_document, nullptr);
        edit(*m_document, QStringLiteral("Saved elsewhere"));
    }

    void TearDown() override
    {
        m_reader.state->release.release(8);
        m_held->release();
        if (m_manager)
            m_manager->waitForWrites();
        DocumentManagerTest::TearDown();
    }

    // Save As onto the target, held on its way there.
    void startSaveAs()
    {
        m_dialogs->savePaths = { m_target };
        ASSERT_TRUE(m_manager->saveAs(*m_document));
        m_held->waitUntilHolding();
    }

    // What a launch naming the path gets.
    OpenDocument* handOver(const QString& path)
    {
        OpenDocument* opened = nullptr;
        bool isAnswered = false;
        m_manager->startOpening(
            path,
            [&](OpenDocument* document) {
                opened = document;
                isAnswered = true;
            },
            DocumentManager::OpenRequest::FromLaterLaunch);
        EXPECT_TRUE(QTest::qWaitFor([&] { return isAnswered; }, 5000));
        return opened;
    }

    QString m_target;
    std::unique_ptr<HeldWriter> m_held;
    Stalling<FileRead> m_reader;
    OpenDocument* m_document = nullptr;
};

TEST_F(DocumentClaimsTest, ASaveAsUnderWayHasItsFileForOpensAndOtherSaves)
{
    // There with older text, or not there yet: either way the file is the saving window's.
    for (const bool isThere : { false, true }) {
        SCOPED_TRACE(isThere ? "replacing a file" : "a new file");
        if (isThere)
            writeFile(QStringLiteral("stalled/Easter.md"), "# Older Easter\n");
        m_held = std::make_unique<HeldWriter>(m_target);
        m_manager->setFileWriter(m_held->writer());
        startSaveAs();
        const QByteArray saved = contentsOf(*m_document);

        // Its path however spelled, from a launch or the Open dialog.
        EXPECT_EQ(handOver(m_target), m_document);
        EXPECT_EQ(handOver(path(QStringLiteral("stalled/../stalled/./Easter.md"))), m_document);
        EXPECT_EQ(m_manager->documents().size(), 1U);
        EXPECT_TRUE(m_dialogs->errors.isEmpty());
        // Another window cannot take it.
        OpenDocument* other = m_manager->newDocument();
        edit(*other, QStringLiteral("Another"));
        m_dialogs->savePaths = { m_target };
        EXPECT_FALSE(m_manager->saveAs(*other));
        ASSERT_EQ(m_dialogs->errors.size(), 1);
        EXPECT_TRUE(m_dialogs->errors.takeFirst().contains(QStringLiteral("is open in another window")));

        m_held->release();
        ASSERT_TRUE(m_manager->waitForWrites());
        EXPECT_EQ(m_document->filePath(), QFileInfo(m_target).canonicalFilePath());
        EXPECT_EQ(readFile(m_target), saved);
        EXPECT_EQ(handOver(m_target), m_document);
        m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::DontSave };
        ASSERT_TRUE(m_manager->close(*other));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(m_manager->documents().size(), 1U);
    }
}

// A read asked before the Save As lands while it is under way: it brings the saving window
// forward rather than opening the older text beside it.
TEST_F(DocumentClaimsTest, AReadThatLandsDuringASaveAsOfItsFileOpensNoSecondWindow)
{
    writeFile(QStringLiteral("stalled/Easter.md"), "# Older Easter\n");
    OpenDocument* opened = nullptr;
    bool isAnswered = false;
    m_manager->startOpening(m_target, [&](OpenDocument* document) {
        opened = document;
        isAnswered = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_reader.state->stalled == 1; }, 5000));
    startSaveAs();
    m_reader.state->release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return isAnswered; }, 5000));
    EXPECT_EQ(opened, m_document);
    EXPECT_EQ(m_manager->documents().size(), 1U);

    m_held->release();
    ASSERT_TRUE(m_manager->waitForWrites());
    EXPECT_EQ(m_document->filePath(), QFileInfo(m_target).canonicalFilePath());
    EXPECT_TRUE(m_dialogs->errors.isEmpty());
}

// A window opened on the file by another of its names while the write was under way keeps
// it: the Save As takes the path only if no window has it by then.
TEST_F(DocumentClaimsTest, ALandingTakesThePathOnlyIfNoWindowHasItByThen)
{
    writeFile(QStringLiteral("stalled/Easter.md"), "# Older Easter\n");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("stalled")), path(QStringLiteral("linked"))));
    m_target = path(QStringLiteral("linked/Easter.md"));
    m_held = std::make_unique<HeldWriter>(m_target);
    m_manager->setFileWriter(m_held->writer());
    const QString before = m_document->filePath();
    startSaveAs();
    m_manager->setFileReader(&FileRead::of);
    OpenDocument* other = m_manager->open(path(QStringLiteral("stalled/Easter.md")));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, m_document);

    m_held->release();
    ASSERT_TRUE(m_manager->waitForWrites());
    EXPECT_EQ(m_document->filePath(), before);
    EXPECT_TRUE(m_document->isModified());
    ASSERT_EQ(m_dialogs->errors.size(), 1);
    EXPECT_TRUE(m_dialogs->errors.front().contains(QStringLiteral("is open in another window")));
    EXPECT_EQ(m_manager->documentForPath(m_target), other);
}

// Another program renamed a window's file away: its path is still that window's, and a Save
// As of another window does not take it.
TEST_F(DocumentClaimsTest, APathAWindowHasIsNotTakenWhenItsFileWasRenamedAway)
{
    OpenDocument* first = m_manager->open(writeFile(QStringLiteral("stalled/Easter.md"), sermonText));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(QFile::rename(m_target, path(QStringLiteral("stalled/Easter-old.md"))));
    m_dialogs->savePaths = { m_target };
    EXPECT_FALSE(m_manager->saveAs(*m_document));
    ASSERT_EQ(m_dialogs->errors.size(), 1);
    EXPECT_TRUE(m_dialogs->errors.front().contains(QStringLiteral("is open in another window")));
    ASSERT_TRUE(m_manager->waitForWrites());
    EXPECT_FALSE(QFileInfo::exists(m_target));
    EXPECT_EQ(handOver(m_target), first);
}

} // namespace
} // namespace kestrion::test
