/*
 * Drives DocumentManager end to end through the fixture: each test opens or creates sermons in a
 * temporary folder, edits them through the undo stack, fires the autosave timers or saves by hand,
 * then checks the files, the recovery folder and what the scripted dialogs recorded. Writes run
 * off the main thread, so each step that expects a file on disk first calls landWrites,
 * waitForReload or a settled close, which wait on the manager rather than on time. Conflicts are
 * made by writing or touching a file behind the manager's back between open and save. The scripted
 * dialogs hand out the answers listed for them in order and keep every question, error and
 * suggested path for the checks.
 */
#include "DocumentManagerFixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "support/RoomyScreen.h"
#include "support/StallingLookup.h"

#include <gtest/gtest.h>

#include <utime.h>

using namespace kestrion;
using namespace kestrion::test;
using namespace std::chrono_literals;

TEST_F(DocumentManagerTest, OpenEditSaveAndReopen)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->filePath(), file);
    EXPECT_EQ(document->displayName(), QStringLiteral("grace.md"));
    ASSERT_NE(document->window(), nullptr);
    // [*] is Qt's placeholder for the modified mark, shown only while the window is marked
    // modified, so an unedited window's title is the bare template.
    EXPECT_EQ(document->window()->windowTitle(), QStringLiteral("grace.md[*]"));
    EXPECT_EQ(document->document().root()->text(), QStringLiteral("Grace"));
    EXPECT_FALSE(document->isModified());

    edit(*document, QStringLiteral("Amazing Grace"));
    EXPECT_TRUE(document->isModified());
    EXPECT_TRUE(document->window()->isWindowModified());
    ASSERT_TRUE(m_manager->save(*document));
    // save returns once the write is asked for; the file and the modified flags are checked only
    // after the write has landed.
    landWrites();
    EXPECT_FALSE(document->isModified());
    EXPECT_FALSE(document->window()->isWindowModified());
    EXPECT_TRUE(readFile(file).contains("# Amazing Grace\n"));
    EXPECT_TRUE(readFile(file).contains("scripture: John 3:16"));

    // The reopened window reads everything from disk, so its title and scripture prove the written
    // file, not the closed document.
    ASSERT_TRUE(closeSettled(*document));
    EXPECT_TRUE(m_manager->documents().empty());
    OpenDocument* reopened = m_manager->open(file);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->document().root()->text(), QStringLiteral("Amazing Grace"));
    EXPECT_EQ(reopened->document().metadata().scripture, QStringLiteral("John 3:16"));
    EXPECT_TRUE(m_dialogs->errors.isEmpty());
}

TEST_F(DocumentManagerTest, OneWindowPerFileWhateverThePathLooksLike)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    // sub must exist for sub/../grace.md to resolve through it; with the link this gives three
    // spellings of one file.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("sub"))));
    ASSERT_TRUE(QFile::link(file, path(QStringLiteral("link.md"))));
    OpenDocument* first = m_manager->open(file);
    ASSERT_NE(first, nullptr);
    // Both other spellings return the first window itself, so the manager matches files by their
    // resolved path, not by the string given.
    EXPECT_EQ(m_manager->open(path(QStringLiteral("sub/../grace.md"))), first);
    EXPECT_EQ(m_manager->open(path(QStringLiteral("link.md"))), first);
    EXPECT_EQ(m_manager->documents().size(), 1u);
    EXPECT_EQ(m_manager->documentForPath(path(QStringLiteral("link.md"))), first);
}

TEST_F(DocumentManagerTest, UnreadableFilesAreReportedByNameAndOpenNothing)
{
    // Four kinds of failure, each expected to give one error that names its file: an empty file,
    // bytes that are not valid UTF-8, a missing file and a folder with a .md name.
    const QString empty = writeFile(QStringLiteral("empty.md"), QByteArray());
    const QString latin1 = writeFile(QStringLiteral("latin1.md"),
        QByteArray("# Gr\xe2"
                   "ce \xff\xfe\n"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.md"))));

    EXPECT_EQ(m_manager->open(empty), nullptr);
    EXPECT_EQ(m_manager->open(latin1), nullptr);
    EXPECT_EQ(m_manager->open(path(QStringLiteral("missing.md"))), nullptr);
    EXPECT_EQ(m_manager->open(path(QStringLiteral("folder.md"))), nullptr);
    EXPECT_TRUE(m_manager->documents().empty());

    ASSERT_EQ(m_dialogs->errors.size(), 4);
    EXPECT_TRUE(m_dialogs->errors.at(0).contains(QStringLiteral("empty.md")));
    EXPECT_TRUE(m_dialogs->errors.at(0).contains(QStringLiteral("empty or not UTF-8")));
    EXPECT_TRUE(m_dialogs->errors.at(1).contains(QStringLiteral("latin1.md")));
    EXPECT_TRUE(m_dialogs->errors.at(1).contains(QStringLiteral("empty or not UTF-8")));
    EXPECT_TRUE(m_dialogs->errors.at(2).contains(QStringLiteral("missing.md")));
    EXPECT_TRUE(m_dialogs->errors.at(3).contains(QStringLiteral("folder.md")));
    // A file that fails to open is not added to the recent list.
    EXPECT_TRUE(m_manager->recentDocuments().paths().isEmpty());
}

TEST_F(DocumentManagerTest, FailedWriteReportsAndKeepsTheDocumentEdited)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("place"))));
    const QString file = writeFile(QStringLiteral("place/grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Changed"));

    // The folder becomes unwritable even for root: a plain file takes its place.
    ASSERT_TRUE(QDir().rename(path(QStringLiteral("place")), path(QStringLiteral("moved"))));
    // The path place/grace.md now runs through a plain file, so no write can reach it whoever runs
    // the test.
    writeFile(QStringLiteral("place"), "not a folder");
    // Overwrite is listed in case the save asks about the file that seems gone, so the save goes
    // on to the write that fails.
    m_dialogs->conflictChoices = { DocumentDialogs::ConflictChoice::Overwrite };
    EXPECT_TRUE(m_manager->save(*document));
    landWrites();
    ASSERT_EQ(m_dialogs->errors.size(), 1);
    EXPECT_TRUE(m_dialogs->errors.at(0).contains(QStringLiteral("grace.md"))) << m_dialogs->errors.at(0).toStdString();
    // After the failure the document stays edited in the model, in the window and in the
    // unsaved-changes check alike.
    EXPECT_TRUE(document->isModified());
    EXPECT_TRUE(document->window()->isWindowModified());
    EXPECT_TRUE(document->hasUnsavedChanges());
    // The text is safe meanwhile.
    EXPECT_EQ(recoveryFiles().size(), 1);

    // A file system that takes no new files: Save As fails the same way.
    m_dialogs->savePaths = { QStringLiteral("/proc/kestrion-test.md") };
    EXPECT_TRUE(m_manager->saveAs(*document));
    landWrites();
    EXPECT_EQ(m_dialogs->errors.size(), 2);
    // The failed Save As keeps the old path: the document still belongs to the file it came from.
    EXPECT_EQ(document->filePath(), file);
    EXPECT_TRUE(document->isModified());

    // Saving elsewhere works and ends the trouble.
    m_dialogs->savePaths = { path(QStringLiteral("moved/grace copy.md")) };
    ASSERT_TRUE(m_manager->saveAs(*document));
    landWrites();
    EXPECT_FALSE(document->isModified());
    // The new path is kept in canonical form, which is why the expectation resolves it through
    // QFileInfo.
    EXPECT_EQ(document->filePath(), QFileInfo(path(QStringLiteral("moved/grace copy.md"))).canonicalFilePath());
    EXPECT_TRUE(recoveryFiles().isEmpty());
}

TEST_F(DocumentManagerTest, FailedInPlaceSaveKeepsTheTextInTheRecoveryFolder)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Changed"));
    failWritesTo(file);
    // The message waits for the user; the text is already safe while it does.
    QByteArray keptWhileReporting;
    // recoveryTextHolding polls without an event loop, so it can only see the copy because that
    // copy is written on a thread of its own while the error message is up.
    m_dialogs->whileAsking = [&] { keptWhileReporting = recoveryTextHolding("# Changed\n"); };
    EXPECT_TRUE(m_manager->save(*document));
    landWrites();
    EXPECT_TRUE(keptWhileReporting.contains("# Changed\n"));
    ASSERT_EQ(m_dialogs->errors.size(), 1);
    EXPECT_TRUE(m_dialogs->errors.at(0).contains(QStringLiteral("disk full")));
    EXPECT_TRUE(document->isModified());
    // The failed write leaves the file byte for byte as it was.
    EXPECT_EQ(readFile(file), sermonText);

    // After a crash the recovered window shows the text that never reached the file.
    crashManager();
    recoverUnsaved(*m_manager);
    ASSERT_EQ(m_manager->documents().size(), 1u);
    EXPECT_EQ(m_manager->documents().front()->document().root()->text(), QStringLiteral("Changed"));
}

TEST_F(DocumentManagerTest, AutosaveWritesOnlyWhenItsTimerFires)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    ManualTimer& timer = timerOf(*document);
    // Opening alone starts no timer; the first edit starts it with the default delay.
    EXPECT_FALSE(timer.isActive());

    edit(*document, QStringLiteral("Autosaved"));
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.lastDelay, DocumentManager::defaultAutosaveDelay);
    EXPECT_EQ(readFile(file), sermonText);

    // Firing by hand stands for the delay passing; until then the file keeps its opened bytes.
    timer.fire();
    landWrites();
    EXPECT_TRUE(readFile(file).contains("# Autosaved\n"));
    EXPECT_FALSE(document->isModified());
    // No question was needed: nobody else touched the file.
    EXPECT_TRUE(m_dialogs->conflicts.empty());
    EXPECT_TRUE(m_dialogs->errors.isEmpty());
}

// Edits that end where the file stands (a word typed and taken out again, or words a column
// editor wrote before an autosave and committed after it) leave nothing unsaved: the window
// stops showing it edited once an autosave or a save finds the file holding the same text.
TEST_F(DocumentManagerTest, EditsThatEndAsTheFileStandsLeaveTheDocumentUnedited)
{
    // Extra blank lines and a star bullet: not the writer's layout, so any rewrite of the file
    // would show in its bytes.
    const QByteArray handWritten = "# Grace\n\n\n* one\n";
    const QString file = writeFile(QStringLiteral("grace.md"), handWritten);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    // Each pass edits away from the title and back, then either lets the autosave timer fire or
    // saves by hand.
    for (const bool bySave : { false, true }) {
        edit(*document, QStringLiteral("Mercy"));
        edit(*document, QStringLiteral("Grace"));
        EXPECT_TRUE(document->isModified());
        if (bySave)
            EXPECT_TRUE(m_manager->save(*document));
        else
            timerOf(*document).fire();
        landWrites();
        EXPECT_FALSE(document->isModified()) << bySave;
        EXPECT_FALSE(document->window()->isWindowModified()) << bySave;
        // The file keeps its hand-written bytes: text that equals the file's is not written, and
        // still the modified flag is cleared.
        EXPECT_EQ(readFile(file), handWritten);
    }
    // Undo still steps back to a text the file does not hold.
    document->undoManager().undo();
    // One undo goes from Grace back to Mercy, a text the file does not hold, so the document is
    // edited again.
    EXPECT_TRUE(document->isModified());
    EXPECT_TRUE(m_dialogs->conflicts.empty());
}

TEST_F(DocumentManagerTest, ContinuousEditingStillSavesWithinTheMaximumDelay)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    ManualTimer& timer = timerOf(*document);
    edit(*document, QStringLiteral("one"));
    // Worked through the delays asked for: the first edit, at 0 ms, asks for 3000 ms; at 2000 ms
    // again 3000 ms; at 28000 ms only 2000 ms, the rest of 30000 ms counted from the burst's first
    // edit; at 33000 ms that limit has passed, so the delay is 0.
    EXPECT_EQ(timer.lastDelay, 3000ms);
    m_now += 2000ms;
    edit(*document, QStringLiteral("two"));
    EXPECT_EQ(timer.lastDelay, 3000ms);
    m_now += 26000ms;
    edit(*document, QStringLiteral("three"));
    EXPECT_EQ(timer.lastDelay, 2000ms);
    m_now += 5000ms;
    edit(*document, QStringLiteral("four"));
    EXPECT_EQ(timer.lastDelay, 0ms);

    timer.fire();
    landWrites();
    EXPECT_TRUE(readFile(file).contains("# four\n"));
    // A new burst starts a new count.
    m_now += 1000ms;
    edit(*document, QStringLiteral("five"));
    EXPECT_EQ(timer.lastDelay, 3000ms);
}

TEST_F(DocumentManagerTest, AutosaveAsksInItsNoticeInsteadOfOverwritingAFileChangedByOthers)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    const QByteArray theirs = "# Their version\n";
    // Theirs replaces the file after it was opened, so the file no longer matches what the manager
    // read from it.
    writeFile(QStringLiteral("grace.md"), theirs);

    edit(*document, QStringLiteral("Ours"));
    timerOf(*document).fire();
    landWrites();
    // Raised by a timer while the user may be typing: no box, the window's notice asks.
    EXPECT_TRUE(m_dialogs->conflicts.empty());
    const NoticeBar* notice = diskChangeNotice(*document);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().contains(QDir::toNativeSeparators(file))) << notice->text().toStdString();
    // Reload, Replace and Save As, in that order; a file that was removed gets no Reload, as the
    // next test checks.
    EXPECT_EQ(notice->actionTitles(),
        (QStringList { QStringLiteral("Reload"), QStringLiteral("Replace"), QStringLiteral("Save As…") }));
    EXPECT_EQ(readFile(file), theirs);
    EXPECT_TRUE(document->isModified());
    // Ours is kept in the recovery folder meanwhile.
    ASSERT_EQ(recoveryFiles().size(), 1);

    // Autosave waits for the answer: further changes neither write nor ask again, closed or not.
    for (const bool closesNotice : { false, true }) {
        if (closesNotice) {
            ASSERT_TRUE(answerDiskChangeNotice(*document, DocumentDialogs::ConflictChoice::Cancel));
        }
        edit(*document, QStringLiteral("Ours again"));
        // advanceClock fires every timer due in that span, yet only the recovery copy takes the
        // new text: autosave stays held while the notice's question is open, answered by Cancel or
        // not.
        advanceClock(DocumentManager::defaultAutosaveMaximumDelay);
        EXPECT_EQ(diskChangeNotice(*document) != nullptr, !closesNotice);
        EXPECT_TRUE(m_dialogs->conflicts.empty());
        EXPECT_EQ(readFile(file), theirs);
        EXPECT_TRUE(recoveryText().contains("# Ours again\n"));
    }

    // An explicit save asks, at once, and this time replaces theirs.
    m_dialogs->conflictChoices = { DocumentDialogs::ConflictChoice::Overwrite };
    // A save asked for by hand asks in a dialog, not in the notice, so the count of conflict
    // questions goes from zero to one here.
    ASSERT_TRUE(m_manager->save(*document));
    landWrites();
    EXPECT_EQ(m_dialogs->conflicts.size(), 1u);
    EXPECT_TRUE(readFile(file).contains("# Ours again\n"));
    EXPECT_FALSE(document->isModified());
    // Written in place at last, its recovery copy is removed.
    EXPECT_TRUE(recoveryFiles().isEmpty());

    // From then on autosave runs quietly again.
    edit(*document, QStringLiteral("Quiet"));
    timerOf(*document).fire();
    landWrites();
    EXPECT_EQ(m_dialogs->conflicts.size(), 1u);
    EXPECT_EQ(diskChangeNotice(*document), nullptr);
    EXPECT_TRUE(readFile(file).contains("# Quiet\n"));
}

TEST_F(DocumentManagerTest, TheNoticeOfAChangedFileAnswersAsTheQuestionWould)
{
    const QByteArray theirs = "# Their version\n";
    const QString elsewhere = path(QStringLiteral("ours.md"));
    // Each case pairs an answer with whether the file was removed instead of changed, and says
    // what must then be on disk, in the window and after Undo.
    const struct {
        DocumentDialogs::ConflictChoice choice;
        bool removes;
        // What the file then holds, the window shows, and Undo brings back.
        QByteArray fileHolds;
        QString shown;
        QString undone;
    } cases[] {
        { DocumentDialogs::ConflictChoice::Overwrite, false, "# Ours\n", QStringLiteral("Ours"), {} },
        { DocumentDialogs::ConflictChoice::Overwrite, true, "# Ours\n", QStringLiteral("Ours"), {} },
        { DocumentDialogs::ConflictChoice::Reload, false, theirs, QStringLiteral("Their version"),
            QStringLiteral("Ours") },
        { DocumentDialogs::ConflictChoice::SaveAs, false, theirs, QStringLiteral("Ours"), {} },
    };
    for (const auto& c : cases) {
        // The trace key is made from the choice and the removes flag so the two Overwrite cases
        // can be told apart.
        SCOPED_TRACE(int(c.choice) * 2 + c.removes);
        // A fresh manager for each case: no notice, timer or window of the previous case carries
        // over.
        makeManager();
        // ours.md is removed so the Save As case writes it anew.
        QFile::remove(elsewhere);
        const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
        OpenDocument* document = m_manager->open(file);
        ASSERT_NE(document, nullptr);
        if (c.removes)
            ASSERT_TRUE(QFile::remove(file));
        else
            writeFile(QStringLiteral("grace.md"), theirs);
        edit(*document, QStringLiteral("Ours"));
        timerOf(*document).fire();
        landWrites();
        ASSERT_NE(diskChangeNotice(*document), nullptr);
        // A removed file has nothing to reload from, so its notice offers no Reload.
        EXPECT_EQ(diskChangeNotice(*document)->actionTitles().contains(QStringLiteral("Reload")), !c.removes);

        m_dialogs->savePaths = { elsewhere };
        ASSERT_TRUE(answerDiskChangeNotice(*document, c.choice));
        landWrites();
        // Only Reload reads the file off the main thread; for the other answers waitForReload
        // returns at once and lands the pending writes.
        waitForReload(*document);
        EXPECT_EQ(diskChangeNotice(*document), nullptr);
        EXPECT_TRUE(m_dialogs->conflicts.empty());
        EXPECT_TRUE(readFile(file).contains(c.fileHolds)) << readFile(file).toStdString();
        EXPECT_EQ(document->document().root()->text(), c.shown);
        EXPECT_FALSE(document->isModified());
        if (c.choice == DocumentDialogs::ConflictChoice::SaveAs) {
            EXPECT_TRUE(readFile(elsewhere).contains("# Ours\n"));
        }
        // Answered: autosave runs again.
        edit(*document, QStringLiteral("Later"));
        timerOf(*document).fire();
        landWrites();
        EXPECT_TRUE(readFile(document->filePath()).contains("# Later\n"));
        // Only the Reload case has an undone text: two undos step back over Later and then over
        // the reload itself, Later, then Their version, then Ours, so taking the file's text is
        // one undoable step.
        if (!c.undone.isEmpty()) {
            document->undoManager().undo();
            document->undoManager().undo();
            EXPECT_EQ(document->document().root()->text(), c.undone);
        }
    }
}

TEST_F(DocumentManagerTest, TouchedButUnchangedFileIsNoConflict)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    // Same bytes, another modification time.
    struct utimbuf times {
        1000000000, 1000000000
    };
    ASSERT_EQ(utime(QFile::encodeName(file).constData(), &times), 0);
    edit(*document, QStringLiteral("Fine"));
    timerOf(*document).fire();
    landWrites();
    EXPECT_TRUE(m_dialogs->conflicts.empty());
    EXPECT_TRUE(readFile(file).contains("# Fine\n"));
}

TEST_F(DocumentManagerTest, ChangeOfTheSameSizeWithANewTimeIsAskedAbout)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    QByteArray theirs = sermonText;
    // Grace and Mercy have the same length, so the changed file keeps its size; with the time set
    // too, only the bytes tell this change from a touch.
    theirs.replace("Grace", "Mercy");
    ASSERT_EQ(theirs.size(), sermonText.size());
    writeFile(QStringLiteral("grace.md"), theirs);
    struct utimbuf times {
        1000000000, 1000000000
    };
    ASSERT_EQ(utime(QFile::encodeName(file).constData(), &times), 0);

    edit(*document, QStringLiteral("Ours"));
    timerOf(*document).fire();
    landWrites();
    EXPECT_NE(diskChangeNotice(*document), nullptr);
    // The explicit save asks in a dialog; Cancel leaves their file untouched.
    m_dialogs->conflictChoices = { DocumentDialogs::ConflictChoice::Cancel };
    EXPECT_TRUE(m_manager->save(*document));
    landWrites();
    EXPECT_EQ(m_dialogs->conflicts.size(), 1u);
    EXPECT_EQ(readFile(file), theirs);
}

// What we write ourselves is what the disk check compares with next: a file only touched
// since is saved over quietly, one changed to the same size is asked about.
TEST_F(DocumentManagerTest, AfterOurOwnSaveTheDiskCheckStillTellsTouchFromChange)
{
    // Three ways to save, in order: the autosave timer, a save by hand and saveAllWithoutAsking.
    // Each runs on a file of its own name, since one file gets one window.
    const std::vector<std::function<void(OpenDocument&)>> saves {
        [this](OpenDocument& document) { timerOf(document).fire(); },
        [this](OpenDocument& document) { EXPECT_TRUE(m_manager->save(document)); },
        [this](OpenDocument&) { m_manager->saveAllWithoutAsking(); },
    };
    for (size_t i = 0; i < saves.size(); ++i) {
        SCOPED_TRACE(i);
        const QString file = writeFile(QStringLiteral("grace-%1.md").arg(i), sermonText);
        OpenDocument* document = m_manager->open(file);
        ASSERT_NE(document, nullptr);
        edit(*document, QStringLiteral("Saved"));
        saves[i](*document);
        landWrites();
        EXPECT_FALSE(document->hasUnsavedChanges());

        struct utimbuf times {
            1000000000, 1000000000
        };
        // Touched after our own write: the time moves but the bytes are ours, so this autosave
        // goes through without a question.
        ASSERT_EQ(utime(QFile::encodeName(file).constData(), &times), 0);
        edit(*document, QStringLiteral("Touched"));
        timerOf(*document).fire();
        landWrites();
        EXPECT_TRUE(m_dialogs->conflicts.empty());
        EXPECT_TRUE(readFile(file).contains("# Touched\n"));

        QByteArray theirs = readFile(file);
        // Touched and Changed are both seven letters long, so theirs keeps the size our last write
        // left; with the time reset as before, only the bytes tell it from a touch.
        theirs.replace("Touched", "Changed");
        writeFile(QStringLiteral("grace-%1.md").arg(i), theirs);
        ASSERT_EQ(utime(QFile::encodeName(file).constData(), &times), 0);
        edit(*document, QStringLiteral("Ours"));
        timerOf(*document).fire();
        landWrites();
        EXPECT_NE(diskChangeNotice(*document), nullptr);
        EXPECT_EQ(readFile(file), theirs);
    }
}

TEST_F(DocumentManagerTest, FileRemovedBehindOurBackIsAskedAbout)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(QFile::remove(file));
    edit(*document, QStringLiteral("Still here"));
    timerOf(*document).fire();
    landWrites();
    ASSERT_NE(diskChangeNotice(*document), nullptr);
    // A removed file gets its own wording in the notice.
    EXPECT_TRUE(diskChangeNotice(*document)->text().contains(QStringLiteral("moved or deleted")));
    // Overwrite is answered by Replace or Save Here, whichever the notice offers, and writes the
    // file back where it was.
    EXPECT_TRUE(answerDiskChangeNotice(*document, DocumentDialogs::ConflictChoice::Overwrite));
    landWrites();
    EXPECT_TRUE(readFile(file).contains("# Still here\n"));
}

TEST_F(DocumentManagerTest, TextIsKeptOnDiskWhileAQuestionWaits)
{
    // A question may wait until the power goes; what it is about is in the recovery folder
    // before it is asked.
    QByteArray keptWhileAsking;
    // asked is captured by reference, so setting it later makes the same whileAsking hook wait for
    // the next text.
    QByteArray asked = "# Draft\n";
    m_dialogs->whileAsking = [&] { keptWhileAsking = recoveryTextHolding(asked); };

    OpenDocument* untitled = m_manager->newDocument();
    edit(*untitled, QStringLiteral("Draft"));
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::Cancel };
    // Cancel keeps the untitled window; its copy had to hold the draft while the question was
    // open.
    EXPECT_FALSE(closeSettled(*untitled));
    EXPECT_TRUE(keptWhileAsking.contains("# Draft\n"));

    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* titled = m_manager->open(file);
    ASSERT_NE(titled, nullptr);
    writeFile(QStringLiteral("grace.md"), "# Theirs\n");
    edit(*titled, QStringLiteral("Ours"));
    m_dialogs->conflictChoices = { DocumentDialogs::ConflictChoice::Overwrite };
    asked = "# Ours\n";
    // This question is the conflict dialog of a save by hand; the hook checks that Ours is in the
    // recovery folder while it waits.
    EXPECT_TRUE(m_manager->save(*titled));
    landWrites();
    ASSERT_EQ(m_dialogs->conflicts.size(), 1u);
    EXPECT_TRUE(keptWhileAsking.contains("# Ours\n"));
    // Once written in place, its copy goes; the untitled one stays.
    EXPECT_TRUE(readFile(file).contains("# Ours\n"));
    EXPECT_FALSE(recoveryText().contains("# Ours\n"));
    EXPECT_TRUE(recoveryText().contains("# Draft\n"));
}

TEST_F(DocumentManagerTest, ClosingSavesInPlaceWithoutAQuestion)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Closed with changes"));
    // An edited file that can be written is saved on close without asking, so no save question is
    // recorded.
    EXPECT_TRUE(closeSettled(*document));
    landWrites();
    EXPECT_TRUE(readFile(file).contains("# Closed with changes\n"));
    EXPECT_TRUE(m_dialogs->saveQuestions.isEmpty());
    EXPECT_TRUE(m_manager->documents().empty());
}

TEST_F(DocumentManagerTest, ClosingOverAChangedFileOffersDontSaveAndCancelKeepsTheWindow)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    writeFile(QStringLiteral("grace.md"), "# Theirs\n");
    edit(*document, QStringLiteral("Ours"));

    // Cancel on the conflict question keeps the window, and the question was marked as one asked
    // while closing.
    m_dialogs->conflictChoices = { DocumentDialogs::ConflictChoice::Cancel };
    EXPECT_FALSE(closeSettled(*document));
    ASSERT_EQ(m_manager->documents().size(), 1u);
    ASSERT_EQ(m_dialogs->conflicts.size(), 1u);
    EXPECT_TRUE(m_dialogs->conflicts.back().isClosing);

    // Don't Save closes it: their file stays, and the recovery copy of ours is removed.
    m_dialogs->conflictChoices = { DocumentDialogs::ConflictChoice::DontSave };
    EXPECT_TRUE(closeSettled(*document));
    landWrites();
    EXPECT_EQ(readFile(file), "# Theirs\n");
    EXPECT_TRUE(recoveryFiles().isEmpty());
}

TEST_F(DocumentManagerTest, ClosingOverAChangedFileWithSaveAsLeavesTheirsAndClosesTheWindow)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    const QByteArray theirs = "# Theirs\n";
    writeFile(QStringLiteral("grace.md"), theirs);
    edit(*document, QStringLiteral("Ours"));
    // Taken before closing, since the document is gone afterwards.
    const QByteArray ours = contentsOf(*document);

    const QString elsewhere = path(QStringLiteral("ours.md"));
    m_dialogs->conflictChoices = { DocumentDialogs::ConflictChoice::SaveAs };
    m_dialogs->savePaths = { elsewhere };
    EXPECT_TRUE(closeSettled(*document));
    landWrites();
    ASSERT_EQ(m_dialogs->conflicts.size(), 1u);
    EXPECT_TRUE(m_dialogs->conflicts.front().isClosing);
    // The Save As from the conflict suggests one path; ours goes to the chosen one while their
    // file stays as it was.
    EXPECT_EQ(m_dialogs->suggestedPaths.size(), 1);
    EXPECT_EQ(readFile(elsewhere), ours);
    EXPECT_EQ(readFile(file), theirs);
    EXPECT_TRUE(m_manager->documents().empty());
}

TEST_F(DocumentManagerTest, ClosingWhenTheFileCannotBeWrittenOffersSaveAsAndKeepsTheCopyUntilWritten)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Unsaved"));
    // Writes to the file fail from here on, so closing cannot save in place and asks instead.
    failWritesTo(file);
    QByteArray keptWhileAsking;
    m_dialogs->whileAsking = [&] { keptWhileAsking = recoveryText(); };

    // Save under another name, but the file dialog is cancelled: the window stays.
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::Save };
    EXPECT_FALSE(closeSettled(*document));
    landWrites();
    // One question, named after the file, not Untitled.
    EXPECT_EQ(m_dialogs->saveQuestions, QStringList({ QStringLiteral("grace.md") }));
    ASSERT_EQ(m_manager->documents().size(), 1u);
    EXPECT_TRUE(keptWhileAsking.contains("# Unsaved\n"));
    EXPECT_TRUE(recoveryText().contains("# Unsaved\n"));

    const QString elsewhere = path(QStringLiteral("elsewhere.md"));
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::Save };
    m_dialogs->savePaths = { elsewhere };
    // Now the file dialog gives a path elsewhere: the close ends, and the copy goes once that file
    // is written.
    EXPECT_TRUE(closeSettled(*document));
    landWrites();
    EXPECT_TRUE(readFile(elsewhere).contains("# Unsaved\n"));
    EXPECT_TRUE(recoveryFiles().isEmpty());
}

// Edits a question left unsaved are saved as any others once the file can be written again.
TEST_F(DocumentManagerTest, ACancelledCloseOrQuitGoesBackToAutosaving)
{
    const QString first = writeFile(QStringLiteral("first.md"), sermonText);
    const QString second = writeFile(QStringLiteral("second.md"), sermonText);
    bool isDiskFull = true;
    // The writer fails only these two exact paths, and only while isDiskFull is true; every other
    // write goes through.
    m_manager->setFileWriter([&](const QString& target, const QByteArray& contents, QString* error) {
        if (isDiskFull && (target == first || target == second)) {
            *error = QStringLiteral("disk full");
            return false;
        }
        return writeFileAtomically(target, contents, error);
    });
    OpenDocument* one = m_manager->open(first);
    ASSERT_NE(one, nullptr);
    edit(*one, QStringLiteral("Close cancelled"));
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::Cancel };
    // Writing first.md fails, so closing asks; Cancel keeps the window with its edit unsaved.
    EXPECT_FALSE(closeSettled(*one));
    landWrites();
    isDiskFull = false;
    // Once writes work again, one autosave delay is enough for the edit kept through the question
    // to be written.
    advanceClock(DocumentManager::defaultAutosaveDelay);
    EXPECT_TRUE(readFile(first).contains("# Close cancelled\n"));

    // Don't Save for the first window, Cancel at the second: both stay, both are saved.
    OpenDocument* two = m_manager->open(second);
    ASSERT_NE(two, nullptr);
    edit(*one, QStringLiteral("Quit cancelled, one"));
    edit(*two, QStringLiteral("Quit cancelled, two"));
    isDiskFull = true;
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::DontSave, DocumentDialogs::SaveChoice::Cancel };
    quitSettled();
    // The first name is from the cancelled close above; the quit then asks about first.md,
    // answered Don't Save, and second.md, answered Cancel.
    ASSERT_EQ(m_dialogs->saveQuestions,
        QStringList({ QStringLiteral("first.md"), QStringLiteral("first.md"), QStringLiteral("second.md") }));
    // Cancel at the last question keeps both windows, also the one answered Don't Save.
    ASSERT_EQ(m_manager->documents().size(), 2u);
    isDiskFull = false;
    advanceClock(DocumentManager::defaultAutosaveDelay);
    EXPECT_TRUE(readFile(first).contains("# Quit cancelled, one\n"));
    EXPECT_TRUE(readFile(second).contains("# Quit cancelled, two\n"));
}

TEST_F(DocumentManagerTest, OpeningAndClosingDoesNotRewriteAHandWrittenFile)
{
    // Not the writer's layout: extra blank lines and a star bullet.
    const QByteArray handWritten = "# Title\n\n\n\n* one\n* two\n";
    const QString file = writeFile(QStringLiteral("hand.md"), handWritten);
    // Taken before opening, so a needless write would show as a new time even if it wrote the same
    // bytes.
    const QDateTime modified = QFileInfo(file).lastModified();
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->hasUnsavedChanges());
    EXPECT_TRUE(closeSettled(*document));
    landWrites();
    EXPECT_EQ(readFile(file), handWritten);
    EXPECT_EQ(QFileInfo(file).lastModified(), modified);
}

TEST_F(DocumentManagerTest, UnreadableDetailsSurviveAnEditAnAutosaveAndAReopen)
{
    // A front-matter block the reader does not take apart; it is kept as text and written back as
    // it was.
    const QByteArray block = "---\nseries: Gospel of John: Signs\nduration: 30\n---";
    const QString file = writeFile(QStringLiteral("signs.md"), block + "\n# Signs\n");
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Seven Signs"));
    timerOf(*document).fire();
    landWrites();
    // The block comes back verbatim, with a blank line before the new heading where the file had
    // none.
    EXPECT_EQ(readFile(file), block + "\n\n# Seven Signs\n");

    ASSERT_TRUE(closeSettled(*document));
    OpenDocument* reopened = m_manager->open(file);
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(reopened->document().unreadableFrontMatter());
    EXPECT_EQ(reopened->document().unreadableFrontMatter()->text, QString::fromUtf8(block));
    EXPECT_FALSE(reopened->hasUnsavedChanges());
}

TEST_F(DocumentManagerTest, UntitledDocumentAsksBeforeItsContentIsDropped)
{
    OpenDocument* fresh = m_manager->newDocument();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->isUntitled());
    EXPECT_EQ(fresh->displayName(), QStringLiteral("Untitled"));
    // A new document starts titled New Sermon; unedited, it closes without a question.
    EXPECT_EQ(fresh->document().root()->text(), QStringLiteral("New Sermon"));
    // Nothing written in it yet: it closes without a question.
    EXPECT_TRUE(closeSettled(*fresh));
    EXPECT_TRUE(m_dialogs->saveQuestions.isEmpty());

    // The name Untitled is free again since the first new document closed, so these two are
    // Untitled and Untitled 2.
    OpenDocument* document = m_manager->newDocument();
    OpenDocument* second = m_manager->newDocument();
    EXPECT_EQ(second->displayName(), QStringLiteral("Untitled 2"));
    edit(*document, QStringLiteral("Easter Morning"));
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::Cancel };
    EXPECT_FALSE(closeSettled(*document));
    EXPECT_EQ(m_dialogs->saveQuestions, QStringList({ QStringLiteral("Untitled") }));

    // Save, but the file dialog is cancelled: still open.
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::Save };
    EXPECT_FALSE(closeSettled(*document));
    EXPECT_EQ(m_manager->documents().size(), 2u);
    // The suggested file name is made from the sermon's title.
    EXPECT_TRUE(m_dialogs->suggestedPaths.last().endsWith(QStringLiteral("/Easter Morning.md")));

    const QString target = path(QStringLiteral("easter.md"));
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::Save };
    m_dialogs->savePaths = { target };
    EXPECT_TRUE(closeSettled(*document));
    landWrites();
    EXPECT_TRUE(readFile(target).contains("# Easter Morning\n"));
    // The recent list holds just the file written by the Save As.
    EXPECT_EQ(m_manager->recentDocuments().paths(), QStringList({ QFileInfo(target).canonicalFilePath() }));

    edit(*second, QStringLiteral("Dropped"));
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::DontSave };
    EXPECT_TRUE(closeSettled(*second));
    landWrites();
    EXPECT_TRUE(m_manager->documents().empty());
    // Don't Save also removes the untitled copy from the recovery folder.
    EXPECT_TRUE(recoveryFiles().isEmpty());
}

TEST_F(DocumentManagerTest, QuitAsksEveryQuestionBeforeClosingAnyWindow)
{
    const QString first = writeFile(QStringLiteral("a.md"), sermonText);
    // Five windows: saved is unedited, untitled and last are new and edited, edited can be written
    // in place, and theirs was changed on disk after our edit. So only untitled, theirs and last
    // need a question.
    OpenDocument* saved = m_manager->open(first);
    OpenDocument* untitled = m_manager->newDocument();
    edit(*untitled, QStringLiteral("Keep me"));
    const QString third = writeFile(QStringLiteral("c.md"), sermonText);
    OpenDocument* edited = m_manager->open(third);
    edit(*edited, QStringLiteral("Saved on the way"));
    OpenDocument* theirs = m_manager->open(writeFile(QStringLiteral("b.md"), sermonText));
    edit(*theirs, QStringLiteral("Ours"));
    writeFile(QStringLiteral("b.md"), "# Theirs\n");
    OpenDocument* last = m_manager->newDocument();
    edit(*last, QStringLiteral("Last"));

    // Cancel at the last question: every window stays, those answered Don't Save too.
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::DontSave, DocumentDialogs::SaveChoice::Cancel };
    // Answers in order: untitled Don't Save, theirs Don't Save at its conflict question, last
    // Cancel.
    m_dialogs->conflictChoices = { DocumentDialogs::ConflictChoice::DontSave };
    EXPECT_FALSE(closeAllSettled());
    landWrites();
    EXPECT_EQ(m_manager->documents(), std::vector<OpenDocument*>({ saved, untitled, edited, theirs, last }));
    EXPECT_EQ(untitled->document().root()->text(), QStringLiteral("Keep me"));
    EXPECT_TRUE(recoveryText().contains("# Keep me\n"));
    // A window that could be saved without a question was written during the quit, although the
    // quit was cancelled.
    EXPECT_TRUE(readFile(third).contains("# Saved on the way\n"));
    // The file changed on disk is not asked about again until the user saves it.
    timerOf(*theirs).fire();
    EXPECT_EQ(m_dialogs->conflicts.size(), 1u);
    EXPECT_TRUE(recoveryText().contains("# Ours\n"));

    // Text typed after its Don't Save, while another question waited, is asked about again.
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::DontSave, DocumentDialogs::SaveChoice::DontSave };
    m_dialogs->conflictChoices = { DocumentDialogs::ConflictChoice::DontSave };
    m_dialogs->whileAsking = [&] {
        // Tied to the count of save questions so the edit is made once, during this round's
        // questions.
        if (m_dialogs->saveQuestions.size() == 3)
            edit(*untitled, QStringLiteral("Typed meanwhile"));
    };
    EXPECT_FALSE(closeAllSettled());
    landWrites();
    // Two save questions from the first round and three from this one, untitled being asked twice;
    // all five windows stay.
    EXPECT_EQ(m_dialogs->saveQuestions.size(), 5);
    EXPECT_EQ(m_manager->documents().size(), 5u);
    EXPECT_TRUE(recoveryText().contains("# Typed meanwhile\n"));

    m_dialogs->whileAsking = nullptr;
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::DontSave, DocumentDialogs::SaveChoice::DontSave };
    m_dialogs->conflictChoices = { DocumentDialogs::ConflictChoice::DontSave };
    // Nothing is typed meanwhile this time, so Don't Save for both untitled windows and for theirs
    // closes all five.
    EXPECT_TRUE(closeAllSettled());
    landWrites();
    EXPECT_TRUE(m_manager->documents().empty());
    // Their b.md survives: Don't Save on a conflict writes nothing over it.
    EXPECT_EQ(readFile(path(QStringLiteral("b.md"))), "# Theirs\n");
}

// A later launch's file that opens while the quit's question waits was never asked about.
TEST_F(DocumentManagerTest, AWindowThatOpensDuringAQuitQuestionStaysAndTheQuitEndsThere)
{
    const QString saved = writeFile(QStringLiteral("saved.md"), sermonText);
    const QString later = writeFile(QStringLiteral("later.md"), sermonText);
    ASSERT_NE(m_manager->open(saved), nullptr);
    OpenDocument* untitled = m_manager->newDocument();
    edit(*untitled, QStringLiteral("Dropped as answered"));
    OpenDocument* arrived = nullptr;
    // The hook opens another file while the quit's question is on screen.
    m_dialogs->whileAsking = [&] { arrived = m_manager->open(later); };
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::DontSave };

    quitSettled();
    landWrites();
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(m_dialogs->saveQuestions, QStringList { QStringLiteral("Untitled") });
    // What was asked about went as answered; the arrived window and the program stay.
    EXPECT_EQ(m_manager->documents(), std::vector<OpenDocument*> { arrived });
    // The quit ends there without quitting, since the new window was never asked about.
    EXPECT_FALSE(m_manager->isQuitting());
    EXPECT_TRUE(recoveryFiles().isEmpty());

    // Then it closes as any other.
    m_dialogs->whileAsking = nullptr;
    EXPECT_TRUE(closeAllSettled());
    EXPECT_TRUE(m_manager->documents().empty());
}

TEST_F(DocumentManagerTest, SaveAsRefusesAFileOpenInAnotherWindow)
{
    const QString a = writeFile(QStringLiteral("a.md"), sermonText);
    const QString b = writeFile(QStringLiteral("b.md"), "# B\n");
    OpenDocument* first = m_manager->open(a);
    ASSERT_NE(m_manager->open(b), nullptr);
    m_dialogs->savePaths = { b };
    // Refused at once, before any write, because b.md is open in another window.
    EXPECT_FALSE(m_manager->saveAs(*first));
    ASSERT_EQ(m_dialogs->errors.size(), 1);
    EXPECT_TRUE(m_dialogs->errors.at(0).contains(QStringLiteral("b.md")));
    EXPECT_EQ(readFile(b), "# B\n");
    EXPECT_EQ(first->filePath(), a);
}

TEST_F(DocumentManagerTest, RecentListFollowsOpenAndSave)
{
    const QString a = writeFile(QStringLiteral("a.md"), sermonText);
    const QString b = writeFile(QStringLiteral("b.md"), sermonText);
    m_manager->open(a);
    OpenDocument* second = m_manager->open(b);
    // Newest first.
    EXPECT_EQ(m_manager->recentDocuments().paths(), QStringList({ b, a }));
    m_dialogs->savePaths = { path(QStringLiteral("c.md")) };
    ASSERT_TRUE(m_manager->saveAs(*second));
    landWrites();
    const QString c = QFileInfo(path(QStringLiteral("c.md"))).canonicalFilePath();
    EXPECT_EQ(m_manager->recentDocuments().paths(), QStringList({ c, b, a }));
    // A file gone is found gone off the main thread, and leaves the list then.
    QFile::remove(b);
    QSignalSpy changed(m_manager.get(), &DocumentManager::recentDocumentsChanged);
    // checkPaths looks the paths up in the background; the signal says when the list has changed.
    m_manager->recentDocuments().checkPaths();
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(m_manager->recentDocuments().paths(), QStringList({ c, a }));
}

TEST_F(DocumentManagerTest, SavingTouchesNoOtherRecentFileWhileOneOfThemNeverAnswers)
{
    const QString file = writeFile(QStringLiteral("a.md"), sermonText);
    const QString onShare = QStringLiteral("/share/stalled.md");
    test::Stalling<bool> lookup;
    // The lookup answers true, but only once released: it stands for a share that stopped
    // answering.
    m_manager->recentDocuments().setLookup(lookup.with([](const QString&) { return true; }));
    m_settings->setValue(RecentDocuments::settingsKey, QStringList({ onShare }));
    m_manager->recentDocuments().checkPaths();
    // Waits until the background check is stuck on the share path before saving.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookup.state->stalled == 1; }, 5000));

    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Grace upon grace"));
    ASSERT_TRUE(m_manager->save(*document));
    landWrites();
    EXPECT_FALSE(document->isModified());
    // The saved file goes to the front while the stalled path keeps its place.
    EXPECT_EQ(m_manager->recentDocuments().paths(), QStringList({ file, onShare }));
    // Nor does the Open Recent menu.
    QMenu* menu = document->window()->openRecentMenu();
    Q_EMIT menu->aboutToShow();
    // The stalled entry still shows by name in the menu built while its lookup hangs.
    EXPECT_TRUE(menu->actions().at(1)->text().startsWith(u"stalled.md"));
    EXPECT_EQ(lookup.state->onMainThread, 0);
    // Released so the stuck lookup can finish before the test's folder and manager go.
    lookup.state->release.release();
}

TEST_F(DocumentManagerTest, WindowCarriesTheFileAndEditCommands)
{
    const RoomyScreen screen;
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    DocumentWindow* window = document->window();
    const QList<QAction*> menus = window->menuBar()->actions();
    ASSERT_GE(menus.size(), 2);
    EXPECT_EQ(menus.at(0)->menu(), window->fileMenu());
    EXPECT_EQ(menus.at(1)->menu(), window->editMenu());
    EXPECT_EQ(window->openAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(window->saveAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(window->saveAsAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    EXPECT_EQ(window->closeAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
    EXPECT_EQ(window->quitAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(window->undoAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(window->redoAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    EXPECT_EQ(window->size(), DocumentWindow::defaultSize);

    EXPECT_FALSE(window->undoAction()->isEnabled());
    edit(*document, QStringLiteral("Edited"));
    EXPECT_TRUE(window->undoAction()->isEnabled());
    EXPECT_FALSE(window->redoAction()->isEnabled());
    window->undoAction()->trigger();
    EXPECT_EQ(document->document().root()->text(), QStringLiteral("Grace"));
    // Undo back to the opened text clears the modified flag.
    EXPECT_FALSE(document->isModified());
    EXPECT_TRUE(window->redoAction()->isEnabled());
    window->redoAction()->trigger();
    EXPECT_EQ(document->document().root()->text(), QStringLiteral("Edited"));

    window->saveAction()->trigger();
    landWrites();
    EXPECT_TRUE(readFile(file).contains("# Edited\n"));

    QPointer<DocumentWindow> guard(window);
    window->closeAction()->trigger();
    // An unedited window closes at once; the window object itself goes on the next deferred
    // delete.
    EXPECT_TRUE(m_manager->documents().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(DocumentManagerTest, WindowFactoryMakesTheWindows)
{
    class CustomWindow : public DocumentWindow {
    public:
        using DocumentWindow::DocumentWindow;
    };
    int made = 0;
    // Counts its calls, so the test can check that one new document asks for exactly one window.
    m_manager->setWindowFactory([&made](OpenDocument& document) {
        ++made;
        return new CustomWindow(document);
    });
    OpenDocument* document = m_manager->newDocument();
    EXPECT_EQ(made, 1);
    EXPECT_NE(dynamic_cast<CustomWindow*>(document->window()), nullptr);
}

TEST_F(DocumentManagerTest, FileDialogsStartInAFolderThatExists)
{
    // A home of the test's own, without a Documents folder yet, as on a fresh machine.
    struct Environment {
        // Puts HOME and XDG_CONFIG_HOME back when the test ends, however it ends.
        const QByteArray home = qgetenv("HOME");
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        ~Environment()
        {
            qputenv("HOME", home);
            qputenv("XDG_CONFIG_HOME", config);
        }
    } restore;
    const QString home = path(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    // The session names its folders before the manager is made.
    makeManager();
    // Returns the folder the open dialog was asked to start in, or empty if it was not shown.
    const auto openFolder = [this] {
        m_manager->showOpenDialog(nullptr);
        return m_dialogs->openFolders.isEmpty() ? QString() : m_dialogs->openFolders.last();
    };
    // With no Documents folder yet, the dialog starts in the home folder itself.
    EXPECT_EQ(openFolder(), home);

    const QString documents = home + QStringLiteral("/Documents");
    ASSERT_TRUE(QDir().mkpath(documents));
    EXPECT_EQ(openFolder(), documents);
    OpenDocument* untitled = m_manager->newDocument();
    edit(*untitled, QStringLiteral("Easter"));
    // No save path is listed, so the Save As is cancelled, but its suggested path is recorded.
    EXPECT_FALSE(m_manager->saveAs(*untitled));
    EXPECT_EQ(m_dialogs->suggestedPaths.last(), documents + QStringLiteral("/Easter.md"));

    // The folder of the file last opened, while it is there.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("sermons"))));
    const QString file = writeFile(QStringLiteral("sermons/grace.md"), sermonText);
    OpenDocument* opened = m_manager->open(file);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(openFolder(), QFileInfo(file).absolutePath());
    ASSERT_TRUE(closeSettled(*opened));
    ASSERT_TRUE(QDir(path(QStringLiteral("sermons"))).removeRecursively());
    // The last file's folder is gone, so the start falls back to Documents.
    EXPECT_EQ(openFolder(), documents);

    // Nor one that stopped answering: the dialog would wait with it. Asked again and again, it
    // is asked once until it answers, on one thread.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("stalled"))));
    const QString stalledFile = writeFile(QStringLiteral("stalled/grace.md"), sermonText);
    OpenDocument* onStalled = m_manager->open(stalledFile);
    ASSERT_NE(onStalled, nullptr);
    test::Stalling<bool> lookup;
    // Folder lookups now stall on their thread until released.
    m_manager->setFolderLookup(lookup.with([](const QString& folder) { return QFileInfo(folder).isDir(); }));
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(openFolder(), documents);
        m_dialogs->savePaths.clear();
        EXPECT_FALSE(m_manager->saveAs(*onStalled));
        EXPECT_EQ(m_dialogs->suggestedPaths.last(), documents + QStringLiteral("/grace.md"));
    }
    // Three rounds of dialogs started only one lookup, which still hangs; none ran on the main
    // thread.
    EXPECT_EQ(lookup.state->stalled, 1);
    EXPECT_EQ(lookup.state->onMainThread, 0);
    // Once it answers again, it is asked again.
    lookup.state->release.release(100);
    // Each try starts a Save As; once the lookup answers, the suggestion is again the stalled
    // file's own path.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            m_dialogs->savePaths.clear();
            m_manager->saveAs(*onStalled);
            return m_dialogs->suggestedPaths.last() == stalledFile;
        },
        5000));
}
