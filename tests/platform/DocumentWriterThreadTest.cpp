#include "DocumentManagerFixture.h"
#include "support/HeldWriter.h"

#include <QPointer>

#include <vector>

// The writer thread: a write held on its way to the disk while the user goes on.
namespace kestrion::test {
namespace {

class DocumentWriterThreadTest : public DocumentManagerTest {
protected:
    void SetUp() override
    {
        DocumentManagerTest::SetUp();
        m_file = writeFile(QStringLiteral("grace.md"), sermonText);
        m_held = std::make_unique<HeldWriter>(m_file);
        m_manager->setWritesOnCallingThread(false);
        m_manager->setFileWriter(m_held->writer());
    }

    void TearDown() override
    {
        // The thread finishes what it holds before the manager goes.
        m_held->release();
        if (m_manager)
            m_manager->waitForWrites();
        DocumentManagerTest::TearDown();
    }

    // The window's file is saved and held; then another sermon, local, is edited and saved.
    OpenDocument* saveBeside(const QString& local, const QString& words)
    {
        OpenDocument* stalled = m_manager->open(m_file);
        OpenDocument* other = m_manager->open(local);
        if (!stalled || !other)
            return nullptr;
        edit(*stalled, QStringLiteral("Held"));
        EXPECT_TRUE(m_manager->save(*stalled));
        m_held->waitUntilHolding();
        edit(*other, words);
        EXPECT_TRUE(m_manager->save(*other));
        return other;
    }

    // The window's file opened, the copy of the version it opened with held, the file not.
    OpenDocument* openWithItsVersionHeld()
    {
        const QString versions = m_manager->openedVersionsFolder();
        m_held = std::make_unique<HeldWriter>(
            [versions](const QString& path) { return path.startsWith(versions); }, &writeFileAtomically);
        m_manager->setFileWriter(m_held->writer());
        return m_manager->open(m_file);
    }

    QString m_file;
    std::unique_ptr<HeldWriter> m_held;
};

TEST_F(DocumentWriterThreadTest, SavesAskedWhileAWriteIsHeldLandInOrderAndLaterKeysStayEdited)
{
    OpenDocument* document = m_manager->open(m_file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("First"));
    const QByteArray first = contentsOf(*document);
    ASSERT_TRUE(m_manager->save(*document));
    m_held->waitUntilHolding();

    // The window goes on: edited until the write lands, the file as it was.
    EXPECT_TRUE(document->isModified());
    EXPECT_EQ(readFile(m_file), sermonText);
    edit(*document, QStringLiteral("Second"));
    const QByteArray second = contentsOf(*document);
    ASSERT_TRUE(m_manager->save(*document));
    // Autosave waits for its turn rather than stacking another write.
    timerOf(*document).fire();
    edit(*document, QStringLiteral("Third"));
    EXPECT_TRUE(m_dialogs->errors.isEmpty());

    m_held->release();
    ASSERT_TRUE(m_manager->waitForWrites());
    // Each save wrote the text as it was when asked, one after the other.
    EXPECT_EQ(m_held->written(), (std::vector<QByteArray> { first, second }));
    EXPECT_EQ(readFile(m_file), second);
    // The last keys were never written: still edited, and kept in the recovery folder.
    EXPECT_TRUE(document->isModified());
    EXPECT_TRUE(document->hasUnsavedChanges());
    EXPECT_EQ(recoveryText(), contentsOf(*document));

    // Undone back to what the file holds, the next save finds nothing to write.
    document->undoManager().undo();
    ASSERT_TRUE(m_manager->save(*document));
    ASSERT_TRUE(m_manager->waitForWrites());
    EXPECT_FALSE(document->isModified());
    EXPECT_EQ(m_held->written().size(), 2U);
    EXPECT_TRUE(recoveryFiles().isEmpty());
}

// The safety copy is on the local disk: a sermon's write to storage that stopped answering
// does not hold it, so a crash meanwhile loses no word typed.
TEST_F(DocumentWriterThreadTest, WordsTypedWhileASaveIsHeldAreKeptInTheRecoveryFolderMeanwhile)
{
    OpenDocument* document = m_manager->open(m_file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Being written"));
    ASSERT_TRUE(m_manager->save(*document));
    m_held->waitUntilHolding();
    for (const QString& words : { QStringLiteral("Typed after"), QStringLiteral("Typed later still") }) {
        edit(*document, words);
        recoveryTimerOf(*document).fire();
        const QByteArray typed = contentsOf(*document);
        EXPECT_TRUE(QTest::qWaitFor([&] { return recoveryText() == typed; }, 5000)) << words.toStdString();
    }
    EXPECT_EQ(readFile(m_file), sermonText);
    EXPECT_FALSE(m_manager->waitForWrites(std::chrono::milliseconds(50)));
}

TEST_F(DocumentWriterThreadTest, EachWayOfSavingWritesTheTextAsItWasWhenAsked)
{
    const QString elsewhere = path(QStringLiteral("elsewhere.md"));
    const struct {
        const char* name;
        std::function<void(DocumentManager&, OpenDocument&)> save;
        QString written;
    } cases[] = {
        { "save", [](DocumentManager& manager, OpenDocument& document) { manager.save(document); }, m_file },
        { "autosave", [this](DocumentManager&, OpenDocument& document) { timerOf(document).fire(); }, m_file },
        { "save as",
            [this, &elsewhere](DocumentManager& manager, OpenDocument& document) {
                m_dialogs->savePaths.push_back(elsewhere);
                manager.saveAs(document);
            },
            elsewhere },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        writeFile(QStringLiteral("grace.md"), sermonText);
        QFile::remove(elsewhere);
        m_held = std::make_unique<HeldWriter>(each.written);
        m_manager->setFileWriter(m_held->writer());
        OpenDocument* document = m_manager->open(m_file);
        ASSERT_NE(document, nullptr);
        edit(*document, QStringLiteral("Asked"));
        const QByteArray asked = contentsOf(*document);
        each.save(*m_manager, *document);
        m_held->waitUntilHolding();
        edit(*document, QStringLiteral("Typed after"));

        m_held->release();
        ASSERT_TRUE(m_manager->waitForWrites());
        EXPECT_EQ(readFile(each.written), asked);
        EXPECT_EQ(document->filePath(), QFileInfo(each.written).canonicalFilePath());
        EXPECT_TRUE(document->isModified());
        EXPECT_EQ(recoveryText(), contentsOf(*document));

        // Back to what the file holds, it closes without a question.
        document->undoManager().undo();
        ASSERT_TRUE(m_manager->close(*document));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(m_manager->waitForWrites());
    }
    EXPECT_TRUE(m_dialogs->errors.isEmpty());
}

TEST_F(DocumentWriterThreadTest, QuitWhileAWriteIsHeldNamesTheFileAndGoesOnOnceItLandsWhenTheUserWaits)
{
    for (const bool landsWhileAsked : { false, true }) {
        SCOPED_TRACE(landsWhileAsked ? "lands while the question is open" : "lands after the answer");
        crashManager();
        m_held = std::make_unique<HeldWriter>(m_file);
        m_manager->setWritesOnCallingThread(false);
        m_manager->setFileWriter(m_held->writer());
        m_manager->setCloseWaitBound(std::chrono::milliseconds(100));
        writeFile(QStringLiteral("grace.md"), sermonText);
        OpenDocument* document = m_manager->open(m_file);
        ASSERT_NE(document, nullptr);
        edit(*document, QStringLiteral("Being written"));
        const QByteArray asked = contentsOf(*document);
        ASSERT_TRUE(m_manager->save(*document));
        m_held->waitUntilHolding();

        m_dialogs->leaveAnswers.push_back(false);
        if (landsWhileAsked)
            m_dialogs->whileAsking = [this] {
                m_held->release();
                m_manager->waitForWrites();
            };
        m_manager->quit();
        // Asked once the bound has passed, the window working meanwhile.
        EXPECT_TRUE(m_dialogs->stillBeingWritten.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_dialogs->stillBeingWritten.isEmpty(); }, 10000));
        m_dialogs->whileAsking = {};
        EXPECT_EQ(m_dialogs->stillBeingWritten, QStringList { QStringLiteral("“%1”").arg(m_file) });
        if (!landsWhileAsked) {
            ASSERT_EQ(m_manager->documents().size(), 1U);
            EXPECT_FALSE(m_manager->isQuitting());
        }

        // Once the write lands the quit goes on, on a later turn of the loop, with nothing to ask.
        m_held->release();
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_manager->documents().empty(); }, 10000));
        EXPECT_EQ(m_dialogs->stillBeingWritten.size(), 1);
        EXPECT_EQ(readFile(m_file), asked);
        EXPECT_TRUE(m_dialogs->saveQuestions.isEmpty());
    }
}

TEST_F(DocumentWriterThreadTest, LeavingWhileAWriteIsHeldKeepsTheWordsInTheRecoveryFolder)
{
    const struct {
        const char* name;
        std::function<void(DocumentManager&)> leave;
        // Nobody is asked at the session's end.
        int questions;
    } cases[] = {
        { "quit", [](DocumentManager& manager) { manager.quit(); }, 1 },
        { "close", [](DocumentManager& manager) { manager.close(*manager.documents().front()); }, 1 },
        { "session end", [](DocumentManager& manager) { manager.saveAllWithoutAsking(); }, 0 },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        crashManager();
        m_held = std::make_unique<HeldWriter>(m_file);
        m_manager->setWritesOnCallingThread(false);
        m_manager->setFileWriter(m_held->writer());
        m_manager->setCloseWaitBound(std::chrono::milliseconds(100));
        QDir(path(QStringLiteral("recovery"))).removeRecursively();
        writeFile(QStringLiteral("grace.md"), sermonText);
        OpenDocument* document = m_manager->open(m_file);
        ASSERT_NE(document, nullptr);
        edit(*document, QStringLiteral("Being written"));
        ASSERT_TRUE(m_manager->save(*document));
        m_held->waitUntilHolding();
        edit(*document, QStringLiteral("Typed after"));
        const QByteArray words = contentsOf(*document);

        m_dialogs->leaveAnswers.push_back(true);
        each.leave(*m_manager);
        // The window goes once the user chose to leave; the session's end leaves it be.
        if (each.questions > 0) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return m_manager->documents().empty(); }, 10000));
        }
        // Kept while the file is still being written, whatever becomes of the write.
        EXPECT_EQ(recoveryText(), words);
        EXPECT_EQ(readFile(m_file), sermonText);
        EXPECT_EQ(m_dialogs->stillBeingWritten.size(), each.questions);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_held->release();
        ASSERT_TRUE(m_manager->waitForWrites());
        EXPECT_EQ(recoveryText(), words);
    }
}

// Words still in the editor when an autosave writes the file, the typing then paused: the
// autosave's landing leaves their safety copy, so a crash during the pause loses none. The
// sermon either holds an edit to write, or is as its file stands (an existing point typed
// into, so there is nothing to write).
TEST_F(DocumentWriterThreadTest, AnAutosavesLandingKeepsTheSafetyCopyOfWordsStillBeingTyped)
{
    m_held->release();
    for (const bool isEdited : { true, false }) {
        SCOPED_TRACE(isEdited ? "with an edit to write" : "nothing to write");
        crashManager();
        QDir(path(QStringLiteral("recovery"))).removeRecursively();
        writeFile(QStringLiteral("grace.md"), sermonText);
        m_manager->setWindowFactory([](OpenDocument& document) { return new TypingWindow(document); });
        OpenDocument* document = m_manager->open(m_file);
        ASSERT_NE(document, nullptr);
        if (isEdited)
            edit(*document, QStringLiteral("A new point"));
        const QByteArray typed = contentsOf(*document).replace("Sub a", "Sub a, and words still being typed");
        static_cast<TypingWindow*>(document->window())->type(typed);
        timerOf(*document).fire();
        landWrites();
        EXPECT_EQ(readFile(m_file), isEdited ? contentsOf(*document) : sermonText);
        EXPECT_EQ(recoveryText(), typed);
        // The words being typed keep the window edited.
        EXPECT_TRUE(document->isModified());

        crashManager();
        ASSERT_EQ(recoverUnsaved(*m_manager), 1);
        EXPECT_EQ(contentsOf(*m_manager->documents().front()), typed);
    }
}

// A save asked with nothing to write lands after keys came: the window stays edited and the
// copy keeps them. The save waits its turn behind the opened version's copy.
TEST_F(DocumentWriterThreadTest, ASaveWithNothingToWriteLandingAfterKeysLeavesThemEditedAndKept)
{
    OpenDocument* document = openWithItsVersionHeld();
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Mercy"));
    edit(*document, QStringLiteral("Grace"));
    ASSERT_TRUE(m_manager->save(*document));
    m_held->waitUntilHolding();
    edit(*document, QStringLiteral("Typed before it landed"));

    m_held->release();
    landWrites();
    EXPECT_TRUE(document->isModified());
    EXPECT_EQ(readFile(m_file), sermonText);
    EXPECT_EQ(recoveryText(), contentsOf(*document));
}

// Text undone back to what the file held while a save of other text is under way: the file may
// hold that other text by now, so the copy stays until the save has landed.
TEST_F(DocumentWriterThreadTest, TheSafetyCopyStaysWhileASaveMayStillChangeTheFile)
{
    OpenDocument* document = m_manager->open(m_file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Being written"));
    ASSERT_TRUE(m_manager->save(*document));
    m_held->waitUntilHolding();
    document->undoManager().undo();
    recoveryTimerOf(*document).fire();
    // The copies' queue is done; the held save is not.
    EXPECT_FALSE(m_manager->waitForWrites(std::chrono::milliseconds(200)));
    EXPECT_EQ(recoveryText(), written(sermonText));

    m_held->release();
    landWrites();
    EXPECT_TRUE(readFile(m_file).contains("# Being written\n"));
    EXPECT_TRUE(document->isModified());
    EXPECT_EQ(recoveryText(), written(sermonText));
}

// Closing a new sermon while its Save As is held: the window waits for the write. Written, it
// closes with nothing asked and no copy left; failed, the close asks as for any unsaved text
// and the words stay in the window and the copy.
TEST_F(DocumentWriterThreadTest, ACloseWaitsForTheSaveAsUnderWayAndGoesOnAsItLands)
{
    const QString chosen = path(QStringLiteral("chosen.md"));
    for (const bool isWritten : { true, false }) {
        SCOPED_TRACE(isWritten ? "written" : "failed");
        crashManager();
        QFile::remove(chosen);
        QDir(path(QStringLiteral("recovery"))).removeRecursively();
        const FileWriter next = [isWritten, chosen](const QString& target, const QByteArray& contents, QString* error) {
            if (target != chosen || isWritten)
                return writeFileAtomically(target, contents, error);
            *error = QStringLiteral("disk full");
            return false;
        };
        m_held = std::make_unique<HeldWriter>([chosen](const QString& path) { return path == chosen; }, next);
        m_manager->setFileWriter(m_held->writer());
        OpenDocument* document = m_manager->newDocument();
        edit(*document, QStringLiteral("Never saved before"));
        const QByteArray words = contentsOf(*document);
        m_dialogs->savePaths = { chosen };
        ASSERT_TRUE(m_manager->saveAs(*document));
        m_held->waitUntilHolding();

        QPointer<OpenDocument> guard(document);
        m_dialogs->leaveAnswers = { false };
        m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::Cancel };
        EXPECT_FALSE(m_manager->close(*document));
        ASSERT_TRUE(guard);
        EXPECT_EQ(recoveryTextHolding(words), words);

        m_held->release();
        landWrites();
        settleClosing();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        landWrites();
        EXPECT_EQ(guard.isNull(), isWritten);
        EXPECT_EQ(readFile(chosen), isWritten ? words : QByteArray());
        EXPECT_EQ(recoveryText(), isWritten ? QByteArray() : words);
        EXPECT_EQ(m_dialogs->saveQuestions.size(), isWritten ? 0 : 1);
        m_dialogs->saveQuestions.clear();
    }
}

// Two writes of a closing window are held, its file's and its safety copy's: the first to land
// does not close it, the second does.
TEST_F(DocumentWriterThreadTest, AWindowWaitingForItsWritesClosesOnlyOnceTheLastHasLanded)
{
    const QString recovery = m_manager->recoveryFolder();
    HeldWriter copies([recovery](const QString& path) { return path.startsWith(recovery); }, m_held->writer());
    m_manager->setFileWriter(copies.writer());
    m_manager->setCloseWaitBound(std::chrono::minutes(5));
    OpenDocument* document = m_manager->open(m_file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Being written"));
    ASSERT_TRUE(m_manager->save(*document));
    m_held->waitUntilHolding();
    edit(*document, QStringLiteral("Being written, and kept"));
    recoveryTimerOf(*document).fire();
    copies.waitUntilHolding();

    QPointer<OpenDocument> guard(document);
    m_dialogs->leaveAnswers = { false };
    EXPECT_FALSE(m_manager->close(*document));
    const QStringList asked = m_dialogs->stillBeingWritten;

    copies.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recoveryFiles().isEmpty(); }, 5000));
    EXPECT_FALSE(m_manager->waitForWrites(std::chrono::milliseconds(200)));
    QCoreApplication::processEvents();
    ASSERT_TRUE(guard);
    EXPECT_EQ(m_dialogs->stillBeingWritten, asked);

    m_held->release();
    landWrites();
    // Closing saved the last words too.
    settleClosing();
    landWrites();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(readFile(m_file).contains("# Being written, and kept\n"));
    EXPECT_TRUE(recoveryFiles().isEmpty());
}

// A file whose storage stopped answering holds only its own writes: another sermon's save
// lands meanwhile, and its window closes with nothing to wait for.
TEST_F(DocumentWriterThreadTest, AStalledFileHoldsNoOtherSermonsWrites)
{
    const QString local = writeFile(QStringLiteral("local.md"), sermonText);
    OpenDocument* other = saveBeside(local, QStringLiteral("Saved beside it"));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !other->isModified(); }, 5000));
    EXPECT_TRUE(readFile(local).contains("# Saved beside it\n"));
    EXPECT_TRUE(closeSettled(*other));
    EXPECT_TRUE(m_dialogs->stillBeingWritten.isEmpty());
    EXPECT_EQ(readFile(m_file), sermonText);
}

// Two files held: closing one window asks about its own file only.
TEST_F(DocumentWriterThreadTest, ClosingAWindowNamesOnlyItsOwnFileStillBeingWritten)
{
    const QString local = writeFile(QStringLiteral("local.md"), sermonText);
    m_held = std::make_unique<HeldWriter>(
        [this, local](const QString& path) { return path == m_file || path == local; }, &writeFileAtomically);
    m_manager->setFileWriter(m_held->writer());
    OpenDocument* other = saveBeside(local, QStringLiteral("Held too"));
    ASSERT_NE(other, nullptr);
    m_held->waitUntilHolding(2);

    m_dialogs->leaveAnswers = { false };
    m_manager->setCloseWaitBound(std::chrono::milliseconds(100));
    EXPECT_FALSE(m_manager->close(*other));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_dialogs->stillBeingWritten.isEmpty(); }, 10000));
    EXPECT_EQ(m_dialogs->stillBeingWritten, QStringList { QStringLiteral("“%1”").arg(local) });
}

// Save As from a sermon whose file stopped answering writes the chosen file at once, and
// the window goes with it. The held save, and one asked behind it with older text, take
// nothing from the window when the old file answers.
TEST_F(DocumentWriterThreadTest, SaveAsFromAStalledFileLandsWithoutWaitingForIt)
{
    const QString elsewhere = path(QStringLiteral("elsewhere.md"));
    OpenDocument* document = m_manager->open(m_file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Held"));
    const QByteArray held = contentsOf(*document);
    ASSERT_TRUE(m_manager->save(*document));
    m_held->waitUntilHolding();
    edit(*document, QStringLiteral("Waiting behind it"));
    ASSERT_TRUE(m_manager->save(*document));

    edit(*document, QStringLiteral("Saved elsewhere"));
    const QByteArray words = contentsOf(*document);
    m_dialogs->savePaths = { elsewhere };
    ASSERT_TRUE(m_manager->saveAs(*document));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !document->isModified(); }, 5000));
    EXPECT_EQ(readFile(elsewhere), words);
    EXPECT_EQ(document->filePath(), QFileInfo(elsewhere).canonicalFilePath());
    EXPECT_TRUE(QTest::qWaitFor([&] { return recoveryFiles().isEmpty(); }, 5000));

    m_held->release();
    landWrites();
    EXPECT_EQ(readFile(m_file), held);
    EXPECT_EQ(readFile(elsewhere), words);
    EXPECT_EQ(document->filePath(), QFileInfo(elsewhere).canonicalFilePath());
    EXPECT_FALSE(document->isModified());
    EXPECT_TRUE(m_dialogs->errors.isEmpty());
}

// The version the window opened is kept before its file is first written over: while that
// copy is held, so is the save.
TEST_F(DocumentWriterThreadTest, TheFileIsNeverWrittenBeforeTheVersionItOpenedWithIsKept)
{
    OpenDocument* document = openWithItsVersionHeld();
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Written second"));
    ASSERT_TRUE(m_manager->save(*document));
    m_held->waitUntilHolding();
    EXPECT_FALSE(m_manager->waitForWrites(std::chrono::milliseconds(200)));
    EXPECT_EQ(readFile(m_file), sermonText);

    m_held->release();
    landWrites();
    EXPECT_TRUE(readFile(m_file).contains("# Written second\n"));
    ASSERT_FALSE(m_held->written().empty());
    EXPECT_EQ(m_held->written().front(), sermonText);
}

// A version the window opened with that could not be kept is tried again before the file is
// next written over.
TEST_F(DocumentWriterThreadTest, AnOpenedVersionThatCouldNotBeKeptIsTriedAgainAtTheNextSave)
{
    m_held->release();
    const QString versions = m_manager->openedVersionsFolder();
    bool isFull = true;
    m_manager->setFileWriter([&](const QString& target, const QByteArray& contents, QString* error) {
        if (isFull && target.startsWith(versions)) {
            *error = QStringLiteral("disk full");
            return false;
        }
        return writeFileAtomically(target, contents, error);
    });
    OpenDocument* document = m_manager->open(m_file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("First"));
    ASSERT_TRUE(m_manager->save(*document));
    landWrites();
    isFull = false;
    edit(*document, QStringLiteral("Second"));
    ASSERT_TRUE(m_manager->save(*document));
    landWrites();

    QByteArrayList kept;
    for (const QFileInfo& file : QDir(versions).entryInfoList(QDir::Files | QDir::Hidden))
        kept.append(readFile(file.filePath()));
    EXPECT_TRUE(kept.contains(sermonText));
}

} // namespace
} // namespace kestrion::test
