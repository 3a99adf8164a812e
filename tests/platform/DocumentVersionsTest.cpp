/*
 * Tests of the opened version: the copy of a file as its window first opened it, kept in
 * openedVersionsFolder beside the recovery folder, and the Revert command that puts it back as one
 * undoable step. Tests edit, fire the save timer and land the writes, then compare the file, the
 * window's text and the revert action's state. Crashes are simulated with crashManager, after
 * which the kept copy, not the overwritten file, is what a reopened window reverts to. Reload
 * after another program changed the file is covered too, with our text one undo away and a file
 * that cannot be reloaded left alone.
 */
#include "platform/DocumentManagerFixture.h"

#include <QAction>
#include <QMenu>

#include <chrono>

using namespace kestrion;
using namespace kestrion::test;
using namespace std::chrono_literals;

namespace {

// Changes the series as its own undoable step: recordUndo is taken before setMetadata, so one undo
// puts the old details back.
void setSeries(OpenDocument& document, const QString& series)
{
    SermonDocument& sermon = document.document();
    sermon.recordUndo(std::nullopt, &document.undoManager());
    SermonMetadata details = sermon.metadata();
    details.series = series;
    sermon.setMetadata(details);
}

// The document manager's tests, with the way back after a crash.
class DocumentVersionsTest : public DocumentManagerTest {
protected:
    // The process dies; the file opens again and is reverted to the version its window keeps.
    OpenDocument* crashThenRevert(const QString& file)
    {
        // The manager ends as in a crash, leaving its folders behind; the file's next window must
        // revert from what they hold.
        crashManager();
        OpenDocument* document = m_manager->open(file);
        EXPECT_NE(document, nullptr);
        m_dialogs->revertChoice = true;
        // Guarding with document keeps a null open a failed expectation rather than a crash;
        // revertChoice true answers the question yes.
        EXPECT_TRUE(document && m_manager->revertToOpenedVersion(*document));
        return document;
    }
};

} // namespace

TEST_F(DocumentVersionsTest, RevertPutsBackTheOpenedTextAndDetailsAsOneUndoableStep)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    QAction* revert = document->window()->revertAction();
    // Just opened, the text is the opened version, so revert is disabled, refused, and asks
    // nothing.
    EXPECT_FALSE(revert->isEnabled());
    EXPECT_FALSE(m_manager->revertToOpenedVersion(*document));
    landWrites();
    EXPECT_TRUE(m_dialogs->revertQuestions.isEmpty());

    edit(*document, QStringLiteral("Changed"));
    setSeries(*document, QStringLiteral("Signs"));
    // Autosave writes the edit and the series, so the file no longer holds the version as opened.
    timerOf(*document).fire();
    landWrites();
    const QByteArray changed = contentsOf(*document);
    ASSERT_EQ(readFile(file), changed);
    EXPECT_TRUE(revert->isEnabled());

    // Cancelled: nothing changes.
    EXPECT_FALSE(m_manager->revertToOpenedVersion(*document));
    landWrites();
    EXPECT_EQ(m_dialogs->revertQuestions, QStringList({ QStringLiteral("grace.md") }));
    EXPECT_EQ(contentsOf(*document), changed);

    m_dialogs->revertChoice = true;
    EXPECT_TRUE(m_manager->revertToOpenedVersion(*document));
    landWrites();
    // Text and details both come back in one step, and the file follows at the next autosave.
    EXPECT_EQ(contentsOf(*document), written(sermonText));
    EXPECT_FALSE(revert->isEnabled());
    timerOf(*document).fire();
    landWrites();
    EXPECT_EQ(readFile(file), written(sermonText));

    // The first undo takes back the revert; the next two take back setSeries and the edit, three
    // steps in all back to the opened text.
    document->window()->undoAction()->trigger();
    EXPECT_EQ(contentsOf(*document), changed);
    EXPECT_TRUE(revert->isEnabled());
    EXPECT_TRUE(document->isModified());
    // Undone all the way, the text is as opened once more, and nothing is offered.
    document->window()->undoAction()->trigger();
    document->window()->undoAction()->trigger();
    EXPECT_EQ(contentsOf(*document), written(sermonText));
    // Revert's state is checked again as the file menu is about to show; only then is it disabled
    // once more.
    document->window()->fileMenu()->aboutToShow();
    EXPECT_FALSE(revert->isEnabled());
}

TEST_F(DocumentVersionsTest, AnUntitledSermonHasNoOpenedVersionEvenOnceSaved)
{
    OpenDocument* document = m_manager->newDocument();
    edit(*document, QStringLiteral("Draft"));
    // A new sermon has nothing it was opened from, and a later save to draft.md does not give it
    // one.
    EXPECT_FALSE(document->hasOpenedVersion());
    EXPECT_FALSE(document->window()->revertAction()->isEnabled());
    m_dialogs->savePaths = { path(QStringLiteral("draft.md")) };
    ASSERT_TRUE(m_manager->save(*document));
    edit(*document, QStringLiteral("Draft two"));
    EXPECT_FALSE(document->window()->revertAction()->isEnabled());
    m_dialogs->revertChoice = true;
    EXPECT_FALSE(m_manager->revertToOpenedVersion(*document));
    EXPECT_TRUE(m_dialogs->revertQuestions.isEmpty());
    // No version was ever kept, so the folder is never even made.
    EXPECT_FALSE(QDir(m_manager->openedVersionsFolder()).exists());
}

// Kept beside the safety copies, never taken for one; after a crash the file's next window
// reverts to the version opened first; closed, the window leaves nothing behind.
TEST_F(DocumentVersionsTest, OpenedVersionOutlivesACrashAndGoesWithTheWindow)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    const QDir kept(m_manager->openedVersionsFolder());
    // The versions folder sits in the same parent folder as the recovery folder.
    EXPECT_EQ(QFileInfo(kept.path()).dir(), QFileInfo(m_manager->recoveryFolder()).dir());
    edit(*document, QStringLiteral("Before the crash"));
    timerOf(*document).fire();
    landWrites();
    ASSERT_TRUE(readFile(file).contains("# Before the crash\n"));

    crashManager();
    // Autosave landed before the crash, so there is nothing to recover, and the kept version is
    // not counted as a safety copy.
    EXPECT_EQ(recoverUnsaved(*m_manager), 0);
    EXPECT_TRUE(m_manager->documents().empty());
    const QStringList copies = kept.entryList({ QStringLiteral("*.md") }, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    // The one kept copy is the raw file as first opened, not the autosaved text.
    EXPECT_EQ(readFile(kept.filePath(copies.front())), sermonText);
    EXPECT_TRUE(recoveryFiles().isEmpty());

    document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    // Revert is offered at once on reopening, because a version from the ended session is kept.
    EXPECT_TRUE(document->window()->revertAction()->isEnabled());
    edit(*document, QStringLiteral("After the crash"));
    // Crashed again before anything closed: still the version opened first.
    document = crashThenRevert(file);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(contentsOf(*document), written(sermonText));

    EXPECT_TRUE(closeSettled(*document));
    landWrites();
    EXPECT_EQ(readFile(file), written(sermonText));
    // Closing leaves both the versions folder and the recovery folder empty.
    EXPECT_TRUE(kept.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(recoveryFolderEntries().isEmpty());
}

// Until then the file itself holds the version as opened.
TEST_F(DocumentVersionsTest, OpenedVersionIsKeptOnceAnotherProgramIsFoundToHaveChangedTheFile)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    // Another program writes the file after it was opened; the autosave then finds the change and
    // shows the disk-change notice.
    writeFile(QStringLiteral("grace.md"), "# Theirs\n");
    edit(*document, QStringLiteral("Ours"));
    timerOf(*document).fire();
    landWrites();
    ASSERT_NE(diskChangeNotice(*document), nullptr);

    document = crashThenRevert(file);
    ASSERT_NE(document, nullptr);
    // The file now holds theirs, so the reverted text comes from the kept copy.
    EXPECT_EQ(contentsOf(*document), written(sermonText));
}

// Words restored after a crash go back to the file as the window that restored them opened
// it: the version the ended session opened, when it left one, else the file as on disk.
TEST_F(DocumentVersionsTest, RestoredSermonRevertsToTheOpenedFileWithTheRestoredWordsOneUndoAway)
{
    const struct {
        const char* name;
        std::function<OpenDocument*(const QString& file)> crashThenRestore;
    } cases[] {
        { "file as on disk, restored at start",
            [this](const QString& file) {
                // Crashes with restoredText unsaved; recoverUnsaved at start then restores exactly
                // one sermon.
                crashWhileTyping(file, restoredText);
                EXPECT_EQ(recoverUnsaved(*m_manager), 1);
                return m_manager->documentForPath(file);
            } },
        { "version opened before the file was saved over, restored when opened",
            [this](const QString& file) {
                // TypingWindow lets words be typed into the window so crashWhileTyping can leave
                // them in the recovery folder.
                m_manager->setWindowFactory([](OpenDocument& document) { return new TypingWindow(document); });
                OpenDocument* before = m_manager->open(file);
                if (!before)
                    return before;
                // The file is saved over first, so its opened version exists only in the kept
                // copy.
                edit(*before, QStringLiteral("Saved over"));
                timerOf(*before).fire();
                landWrites();
                EXPECT_TRUE(readFile(file).contains("# Saved over\n"));
                // Typed into the window open already.
                crashWhileTyping(file, restoredText);
                return m_manager->open(file);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no manager state and both folders wiped, so one case's kept
        // versions cannot serve the other.
        crashManager();
        QDir(m_manager->recoveryFolder()).removeRecursively();
        QDir(m_manager->openedVersionsFolder()).removeRecursively();
        const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
        OpenDocument* document = c.crashThenRestore(file);
        ASSERT_NE(document, nullptr);
        ASSERT_EQ(contentsOf(*document), restoredText);
        // Showing the file menu refreshes revert, which must be enabled for restored words.
        document->window()->fileMenu()->aboutToShow();
        EXPECT_TRUE(document->window()->revertAction()->isEnabled());
        m_dialogs->revertChoice = true;
        document->window()->revertAction()->trigger();
        EXPECT_EQ(contentsOf(*document), written(sermonText));
        // One undo from the revert gives back exactly the restored words.
        document->window()->undoAction()->trigger();
        EXPECT_EQ(contentsOf(*document), restoredText);
    }
}

TEST_F(DocumentVersionsTest, ReloadTakesTheFilesTextAndLeavesOursOneUndoAway)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Ours"));
    const QByteArray ours = contentsOf(*document);
    const QByteArray theirs = "# Theirs\n\nTheir point\n";
    writeFile(QStringLiteral("grace.md"), theirs);

    timerOf(*document).fire();
    landWrites();
    // Answering Reload takes their text; ours is not lost but left as an undo step.
    ASSERT_TRUE(answerDiskChangeNotice(*document, DocumentDialogs::ConflictChoice::Reload));
    waitForReload(*document);
    EXPECT_EQ(contentsOf(*document), written(theirs));
    EXPECT_EQ(readFile(file), theirs);
    EXPECT_FALSE(document->isModified());
    // The reloaded text matches the file, so no safety copy is kept.
    EXPECT_TRUE(recoveryFiles().isEmpty());

    document->window()->undoAction()->trigger();
    EXPECT_EQ(contentsOf(*document), ours);
    EXPECT_TRUE(document->isModified());
    // Brought back on purpose, ours is saved over theirs without asking again.
    timerOf(*document).fire();
    landWrites();
    EXPECT_TRUE(m_dialogs->conflicts.empty());
    EXPECT_EQ(diskChangeNotice(*document), nullptr);
    EXPECT_EQ(readFile(file), ours);
}

TEST_F(DocumentVersionsTest, AFileThatCannotBeReloadedIsReportedAndOursStays)
{
    const struct {
        const char* name;
        std::function<void(const QString& file)> spoil;
    } cases[] {
        { "gone", [](const QString& file) { QFile::remove(file); } },
        { "not UTF-8",
            [this](const QString& file) {
                // Bytes that are not valid UTF-8, so the reload cannot decode the file.
                writeFile(QFileInfo(file).fileName(),
                    "# Gr\xe2"
                    "ce \xff\n");
            } },
        { "empty", [this](const QString& file) { writeFile(QFileInfo(file).fileName(), QByteArray()); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Named by the count of open documents, so each case gets its own file: 0.md, then 1.md,
        // then 2.md, as earlier windows stay open.
        const QString file = writeFile(QStringLiteral("%1.md").arg(m_manager->documents().size()), sermonText);
        OpenDocument* document = m_manager->open(file);
        ASSERT_NE(document, nullptr);
        edit(*document, QStringLiteral("Ours, %1").arg(QString::fromLatin1(c.name)));
        const QByteArray ours = contentsOf(*document);
        // Theirs is written so the autosave below finds a conflict and shows the notice.
        writeFile(QFileInfo(file).fileName(), "# Theirs\n");
        // Spoilt while the notice waits.
        m_dialogs->errors.clear();
        timerOf(*document).fire();
        landWrites();
        // The file is spoilt only after the notice is shown, before the answer.
        c.spoil(file);
        ASSERT_TRUE(answerDiskChangeNotice(*document, DocumentDialogs::ConflictChoice::Reload));
        waitForReload(*document);
        ASSERT_EQ(m_dialogs->errors.size(), 1);
        EXPECT_NE(diskChangeNotice(*document), nullptr);
        EXPECT_TRUE(m_dialogs->errors.front().contains(QStringLiteral("could not be reloaded")));
        EXPECT_TRUE(m_dialogs->errors.front().contains(QDir::toNativeSeparators(file)));
        EXPECT_EQ(contentsOf(*document), ours);
        EXPECT_TRUE(document->isModified());
        // The failed reload leaves ours in the window, edited, and in the safety copy.
        EXPECT_TRUE(recoveryText().contains(ours));
        // Neither written over it unasked, nor asked about at every pause.
        const size_t asked = m_dialogs->conflicts.size();
        edit(*document, QStringLiteral("Ours still"));
        timerOf(*document).fire();
        landWrites();
        EXPECT_FALSE(readFile(file).contains("# Ours"));
        EXPECT_EQ(m_dialogs->conflicts.size(), asked);
    }
}
