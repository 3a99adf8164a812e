#include "DocumentManagerFixture.h"

#include <condition_variable>
#include <mutex>
#include <vector>

// Closing and quitting while writes are held on their way to storage that does not answer:
// the windows work on meanwhile, and nothing closes before its words are safe.
namespace kestrion::test {
namespace {

// Holds every write into one folder, as a share that stops answering would, and lets them
// through one at a time. Called on the writer threads.
class WriteGate {
public:
    explicit WriteGate(QString folder)
        : m_folder(std::move(folder))
    {
    }

    FileWriter writer()
    {
        return [this](const QString& path, const QByteArray& contents, QString* error) {
            if (QFileInfo(path).absolutePath() != m_folder)
                return writeFileAtomically(path, contents, error);
            std::unique_lock lock(m_mutex);
            ++m_holding;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_passes > 0; });
            --m_passes;
            --m_holding;
            lock.unlock();
            return writeFileAtomically(path, contents, error);
        };
    }

    void waitUntilHolding()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_holding > 0; });
    }

    void letThrough(int writes)
    {
        const std::lock_guard lock(m_mutex);
        m_passes += writes;
        m_changed.notify_all();
    }

    void open() { letThrough(1000000); }

private:
    const QString m_folder;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_holding = 0;
    int m_passes = 0;
};

class DocumentClosingTest : public DocumentManagerTest {
protected:
    void SetUp() override
    {
        DocumentManagerTest::SetUp();
        ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("share")));
        m_share = QFileInfo(path(QStringLiteral("share"))).canonicalFilePath();
        m_gate = std::make_unique<WriteGate>(m_share);
        m_manager->setWritesOnCallingThread(false);
        m_manager->setFileWriter(m_gate->writer());
        // No question before the test has seen what it looks for.
        m_manager->setCloseWaitBound(std::chrono::minutes(5));
    }

    void TearDown() override
    {
        // The threads finish what they hold before the manager goes.
        m_gate->open();
        if (m_manager)
            m_manager->waitForWrites();
        DocumentManagerTest::TearDown();
    }

    OpenDocument* openOnShare(const QString& name)
    {
        writeFile(QStringLiteral("share/") + name, sermonText);
        return m_manager->open(m_share + QLatin1Char('/') + name);
    }

    // Turns the event loop, as the application does, until that many windows are left.
    bool waitForDocuments(std::size_t count) const
    {
        return QTest::qWaitFor([&] { return m_manager->documents().size() == count; }, 10000);
    }

    QString m_share;
    std::unique_ptr<WriteGate> m_gate;
};

TEST_F(DocumentClosingTest, AQuitAsksOnceForAllTheSermonsStillBeingWrittenAndTheWindowsWorkUntilThen)
{
    m_manager->setCloseWaitBound(std::chrono::milliseconds(200));
    std::vector<QPointer<OpenDocument>> documents;
    for (int i = 0; i < 6; ++i) {
        OpenDocument* document = openOnShare(QStringLiteral("sermon%1.md").arg(i));
        ASSERT_NE(document, nullptr);
        edit(*document, QStringLiteral("Edited %1").arg(i));
        documents.emplace_back(document);
    }

    m_manager->quit();
    // Nothing was waited for before the quit returned: no question yet, every window open.
    EXPECT_TRUE(m_dialogs->stillBeingWritten.isEmpty());
    EXPECT_EQ(m_manager->documents().size(), 6U);
    m_gate->waitUntilHolding();
    // The windows work on meanwhile: what is typed now is kept with the rest.
    edit(*documents[3], QStringLiteral("Typed while quitting"));
    const QByteArray typed = contentsOf(*documents[3]);

    m_dialogs->leaveAnswers.push_back(true);
    ASSERT_TRUE(waitForDocuments(0));
    // One question for the whole quit, not one bound and one question for each sermon.
    EXPECT_EQ(m_dialogs->stillBeingWritten.size(), 1);
    EXPECT_TRUE(m_dialogs->saveQuestions.isEmpty());
    const QByteArray kept = recoveryText();
    EXPECT_EQ(recoveryFiles().size(), 6);
    EXPECT_TRUE(kept.contains(typed));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(kept.contains(QStringLiteral("# Edited %1\n").arg(i).toUtf8()) || i == 3) << i;
}

TEST_F(DocumentClosingTest, AQuitWhoseWritesLandInTimeClosesEverySermonSavedWithoutAQuestion)
{
    std::vector<QString> files;
    for (int i = 0; i < 3; ++i) {
        OpenDocument* document = openOnShare(QStringLiteral("sermon%1.md").arg(i));
        ASSERT_NE(document, nullptr);
        edit(*document, QStringLiteral("Edited %1").arg(i));
        files.push_back(document->filePath());
    }
    m_manager->quit();
    m_gate->waitUntilHolding();
    EXPECT_EQ(m_manager->documents().size(), 3U);
    m_gate->open();
    ASSERT_TRUE(waitForDocuments(0));
    EXPECT_TRUE(m_dialogs->stillBeingWritten.isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(readFile(files[i]).contains(QStringLiteral("# Edited %1\n").arg(i).toUtf8())) << i;
    EXPECT_TRUE(recoveryFiles().isEmpty());
}

// The file must end holding what the window held when it closed: a close with two writes
// under way waits for both, then writes the window's text over theirs.
TEST_F(DocumentClosingTest, ACloseWhileTwoWritesAreHeldWaitsForBothBeforeTheWindowGoes)
{
    OpenDocument* document = openOnShare(QStringLiteral("grace.md"));
    ASSERT_NE(document, nullptr);
    const QPointer<OpenDocument> guard(document);
    const QString file = document->filePath();
    const QByteArray opened = contentsOf(*document);
    edit(*document, QStringLiteral("First"));
    ASSERT_TRUE(m_manager->save(*document));
    m_gate->waitUntilHolding();
    edit(*document, QStringLiteral("Second"));
    ASSERT_TRUE(m_manager->save(*document));
    // Back to what the file held when the window opened: nothing seems unsaved.
    document->undoManager().undo();
    document->undoManager().undo();
    ASSERT_EQ(contentsOf(*document), opened);

    EXPECT_FALSE(m_manager->close(*document));
    m_gate->letThrough(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(file).contains("# First\n"); }, 10000));
    QTest::qWait(50);
    // One has landed, the other is on its way: the window stays.
    ASSERT_TRUE(guard);
    EXPECT_EQ(m_manager->documents().size(), 1U);

    m_gate->open();
    ASSERT_TRUE(waitForDocuments(0));
    EXPECT_EQ(readFile(file), opened);
    EXPECT_TRUE(m_dialogs->stillBeingWritten.isEmpty());
    EXPECT_TRUE(recoveryFiles().isEmpty());
}

TEST_F(DocumentClosingTest, AKeyTypedWhileACloseWaitsKeepsTheWindowEditedAndIsSavedBeforeItGoes)
{
    OpenDocument* document = openOnShare(QStringLiteral("grace.md"));
    ASSERT_NE(document, nullptr);
    const QString file = document->filePath();
    edit(*document, QStringLiteral("Asked"));
    EXPECT_FALSE(m_manager->close(*document));
    m_gate->waitUntilHolding();
    edit(*document, QStringLiteral("Typed while waiting"));
    const QByteArray typed = contentsOf(*document);

    // Landed, and the close not yet gone on: the key is in no file.
    m_gate->letThrough(1);
    ASSERT_TRUE(m_manager->waitForWrites());
    EXPECT_TRUE(readFile(file).contains("# Asked\n"));
    ASSERT_EQ(m_manager->documents().size(), 1U);
    EXPECT_TRUE(document->isModified());
    EXPECT_TRUE(document->hasUnsavedChanges());

    m_gate->open();
    ASSERT_TRUE(waitForDocuments(0));
    EXPECT_EQ(readFile(file), typed);
    EXPECT_TRUE(m_dialogs->saveQuestions.isEmpty());
}

TEST_F(DocumentClosingTest, ACloseWaitsForItsOwnWriteThenAsksWhetherToWaitOrLeave)
{
    m_manager->setCloseWaitBound(std::chrono::milliseconds(100));
    for (const bool leaves : { false, true }) {
        SCOPED_TRACE(leaves ? "leaves" : "waits");
        OpenDocument* document = openOnShare(QStringLiteral("grace.md"));
        ASSERT_NE(document, nullptr);
        const QString file = document->filePath();
        edit(*document, QStringLiteral("Being written"));
        const QByteArray words = contentsOf(*document);
        m_dialogs->stillBeingWritten.clear();
        m_dialogs->leaveAnswers = { leaves };

        EXPECT_FALSE(m_manager->close(*document));
        EXPECT_TRUE(m_dialogs->stillBeingWritten.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dialogs->stillBeingWritten.isEmpty(); }, 10000));
        EXPECT_EQ(m_dialogs->stillBeingWritten, QStringList { QStringLiteral("“%1”").arg(file) });
        if (leaves) {
            // Gone with the words in the recovery folder, the file as it was.
            ASSERT_TRUE(waitForDocuments(0));
            EXPECT_EQ(recoveryText(), words);
            EXPECT_EQ(readFile(file), sermonText);
        } else {
            // Asked once: the window waits for as long as it takes, then goes.
            QTest::qWait(300);
            ASSERT_EQ(m_manager->documents().size(), 1U);
            EXPECT_EQ(m_dialogs->stillBeingWritten.size(), 1);
            m_gate->open();
            ASSERT_TRUE(waitForDocuments(0));
            EXPECT_EQ(readFile(file), words);
        }
        m_gate->open();
        ASSERT_TRUE(m_manager->waitForWrites());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDir(path(QStringLiteral("recovery"))).removeRecursively();
        m_gate = std::make_unique<WriteGate>(m_share);
        m_manager->setFileWriter(m_gate->writer());
    }
}

TEST_F(DocumentClosingTest, TheCloseButtonAndTheSessionsEndStillWorkWhileAQuitWaits)
{
    OpenDocument* held = openOnShare(QStringLiteral("held.md"));
    ASSERT_NE(held, nullptr);
    const QPointer<OpenDocument> heldGuard(held);
    OpenDocument* local = m_manager->open(writeFile(QStringLiteral("local.md"), sermonText));
    ASSERT_NE(local, nullptr);
    const QPointer<OpenDocument> localGuard(local);
    edit(*held, QStringLiteral("Being written"));
    m_manager->quit();
    m_gate->waitUntilHolding();

    // The close button of a window with nothing to write closes it; of one being written, it
    // waits with the quit.
    local->window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(localGuard);
    held->window()->close();
    QTest::qWait(50);
    ASSERT_TRUE(heldGuard);
    EXPECT_EQ(m_manager->documents().size(), 1U);

    // The session ends: the words typed meanwhile are kept, nobody asked.
    edit(*held, QStringLiteral("Typed while quitting"));
    const QByteArray typed = contentsOf(*held);
    m_manager->saveAllWithoutAsking();
    EXPECT_EQ(recoveryText(), typed);
    EXPECT_TRUE(m_dialogs->stillBeingWritten.isEmpty());
    EXPECT_TRUE(m_dialogs->saveQuestions.isEmpty());
}

} // namespace
} // namespace kestrion::test
