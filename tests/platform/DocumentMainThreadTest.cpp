#include "platform/DocumentManagerFixture.h"
#include "support/MainThreadSyncs.h"
#include "support/PathLookups.h"
#include "support/StallingLookup.h"

#include <QSettings>
#include <QSignalSpy>

#include <atomic>
#include <functional>
#include <memory>

using namespace kestrion;
using namespace kestrion::test;

// What the document machinery leaves to other threads: the main thread neither syncs nor waits
// for storage, which may be slow or stop answering.

namespace {

class DocumentMainThreadTest : public DocumentManagerTest {
protected:
    void SetUp() override
    {
        DocumentManagerTest::SetUp();
        m_manager->setWritesOnCallingThread(false);
    }

    // The two ways a file's text is taken into its window.
    enum class Taking { Reload, DiscardRestored };

    // A window whose file another program changed (Reload), or that holds text a crash left
    // (Discard Restored Changes), its file on a share: edited, and asked to take the file's text,
    // which is read through the reader given. Writes run on the writer thread from then on.
    OpenDocument* askToTake(Taking taking, const FileReader& reader)
    {
        // Anew for each: nothing an earlier window left is recovered into this one.
        makeManager();
        EXPECT_TRUE(QDir(m_manager->recoveryFolder()).removeRecursively());
        m_fileName = QStringLiteral("stalled-%1.md").arg(++m_files);
        const QString file = writeFile(m_fileName, sermonText);
        OpenDocument* document = nullptr;
        if (taking == Taking::DiscardRestored) {
            crashWhileTyping(file, restoredText);
            EXPECT_EQ(recoverUnsaved(*m_manager), 1);
            document = m_manager->documents().front();
        } else {
            document = m_manager->open(file);
            edit(*document, QStringLiteral("Ours"));
        }
        writeFile(m_fileName, theirs);
        m_manager->setWritesOnCallingThread(false);
        m_manager->setFileReader(reader);
        if (taking == Taking::DiscardRestored) {
            EXPECT_TRUE(restoredNotice(*document)->trigger(QStringLiteral("Discard Restored Changes")));
        } else {
            timerOf(*document).fire();
            EXPECT_TRUE(m_manager->waitForWrites());
            EXPECT_TRUE(answerDiskChangeNotice(*document, DocumentDialogs::ConflictChoice::Reload));
        }
        return document;
    }

    const QByteArray theirs = "# Theirs\n\nTheir point\n";
    QString m_fileName;
    int m_files = 0;
};

const char* nameOf(int taking)
{
    return taking == 0 ? "Reload" : "Discard Restored Changes";
}

} // namespace

// Open, type, keep the words safe, save twice, open a second sermon: the safety copy and its
// lock, the opened version kept before the first save, the files and the recent list are all
// written and synced off the main thread.
TEST_F(DocumentMainThreadTest, AShortUseSyncsNothingOnTheMainThread)
{
    const QString first = writeFile(QStringLiteral("grace.md"), sermonText);
    const QString second = writeFile(QStringLiteral("peace.md"), sermonText);
    MainThreadSyncs syncs;
    OpenDocument* document = m_manager->open(first);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Ours"));
    recoveryTimerOf(*document).fire();
    ASSERT_TRUE(m_manager->waitForWrites());
    EXPECT_EQ(recoveryFiles().size(), 1);
    ASSERT_TRUE(m_manager->save(*document));
    ASSERT_TRUE(m_manager->waitForWrites());
    edit(*document, QStringLiteral("Ours again"));
    ASSERT_TRUE(m_manager->save(*document));
    ASSERT_TRUE(m_manager->waitForWrites());
    ASSERT_NE(m_manager->open(second), nullptr);
    ASSERT_TRUE(m_manager->waitForWrites());
    ASSERT_TRUE(m_settings->waitForWrites());
    EXPECT_EQ(syncs.count(), 0) << syncs.files().join(u'\n').toStdString();

    EXPECT_EQ(readFile(first), contentsOf(*document));
    EXPECT_TRUE(recoveryFiles().isEmpty());
    EXPECT_EQ(QDir(m_manager->openedVersionsFolder()).entryList({ QStringLiteral("*.md") }, QDir::Files).size(), 1);
    const QSettings settings(path(QStringLiteral("settings.ini")), QSettings::IniFormat);
    EXPECT_EQ(settings.value(RecentDocuments::settingsKey).toStringList(), QStringList({ second, first }));
}

// What a crash left is taken back at the next start, each copy locked as it is taken, and the
// opened versions no window takes are cleared: locks made, and synced, off the main thread.
TEST_F(DocumentMainThreadTest, TakingBackWhatACrashLeftSyncsNothingOnTheMainThread)
{
    m_manager->setWritesOnCallingThread(true);
    const QString saved = writeFile(QStringLiteral("saved.md"), sermonText);
    OpenDocument* savedOver = m_manager->open(saved);
    ASSERT_NE(savedOver, nullptr);
    edit(*savedOver, QStringLiteral("Saved over"));
    ASSERT_TRUE(m_manager->save(*savedOver));
    OpenDocument* untitled = m_manager->newDocument();
    edit(*untitled, QStringLiteral("Never saved"));
    recoveryTimerOf(*untitled).fire();
    OpenDocument* unsaved = m_manager->open(writeFile(QStringLiteral("grace.md"), sermonText));
    ASSERT_NE(unsaved, nullptr);
    edit(*unsaved, QStringLiteral("Not yet saved"));
    recoveryTimerOf(*unsaved).fire();
    ASSERT_EQ(recoveryFiles().size(), 2);
    crashManager();
    const QDir versions(m_manager->openedVersionsFolder());
    ASSERT_EQ(versions.entryList({ QStringLiteral("*.md") }, QDir::Files).size(), 1);

    MainThreadSyncs syncs;
    EXPECT_EQ(recoverUnsaved(*m_manager), 2);
    QSignalSpy cleared(m_manager.get(), &DocumentManager::leftoverOpenedVersionsCleared);
    m_manager->clearLeftoverOpenedVersions();
    // Waited for whole: its folder goes with the test.
    ASSERT_TRUE(cleared.wait(10000));
    EXPECT_TRUE(versions.entryList({ QStringLiteral("*.md") }, QDir::Files).isEmpty());
    EXPECT_EQ(syncs.count(), 0) << syncs.files().join(u'\n').toStdString();
}

// Whether the file chosen in Save As would go in the recovery folder is looked up by the write's
// job, off the main thread: the chosen folder may be on storage that stopped answering. The
// refusal comes when the job has looked.
TEST_F(DocumentMainThreadTest, SaveAsLooksUpTheRecoveryFolderOffTheMainThread)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Ours"));
    ASSERT_TRUE(QDir().mkpath(m_manager->recoveryFolder()));
    const QString elsewhere = path(QStringLiteral("elsewhere.md"));
    m_dialogs->savePaths = { path(QStringLiteral("recovery/chosen.md")), elsewhere };
    EXPECT_TRUE(m_manager->saveAs(*document));
    ASSERT_TRUE(m_manager->waitForWrites());
    ASSERT_EQ(m_dialogs->errors.size(), 1);
    EXPECT_TRUE(m_dialogs->errors.front().startsWith(QStringLiteral("Sermons cannot be saved in")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("recovery/chosen.md"))));
    EXPECT_EQ(document->filePath(), file);
    EXPECT_TRUE(document->hasUnsavedChanges());

    // The file chosen is elsewhere; the recovery folder is looked up all the same.
    const PathLookups lookups(m_manager->recoveryFolder());
    EXPECT_TRUE(m_manager->saveAs(*document));
    ASSERT_TRUE(m_manager->waitForWrites());
    EXPECT_EQ(document->filePath(), elsewhere);
    EXPECT_EQ(readFile(elsewhere), contentsOf(*document));
    EXPECT_EQ(lookups.onMainThread(), 0);
    EXPECT_GT(lookups.count(), 0);
}

// Reload and Discard Restored Changes read the file off the main thread: while its share does
// not answer, the window goes on, and what is typed meanwhile is one Undo away once the file's
// text is in, with all the window held before.
TEST_F(DocumentMainThreadTest, TakingTheFilesTextReadsItOffTheMainThreadWhileTheWindowGoesOn)
{
    for (const Taking taking : { Taking::Reload, Taking::DiscardRestored }) {
        SCOPED_TRACE(nameOf(int(taking)));
        Stalling<FileRead> reader;
        OpenDocument* document = askToTake(taking, reader.with(&FileRead::of));
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state->stalled == 1; }, 5000));
        EXPECT_EQ(reader.state->onMainThread, 0);
        EXPECT_TRUE(m_manager->isReloading(*document));

        edit(*document, QStringLiteral("Typed meanwhile"));
        const QByteArray ours = contentsOf(*document);
        // Nor is ours written over the file meanwhile.
        advanceClock(DocumentManager::defaultAutosaveMaximumDelay);
        ASSERT_TRUE(m_manager->waitForWrites());
        EXPECT_EQ(readFile(document->filePath()), theirs);

        reader.state->release.release();
        waitForReload(*document);
        EXPECT_EQ(contentsOf(*document), written(theirs));
        EXPECT_FALSE(document->isModified());
        document->window()->undoAction()->trigger();
        EXPECT_EQ(contentsOf(*document), ours);
    }
}

// Stop gives the read up: the window keeps its text, which is not written over the file unasked;
// closing the window does too, and the read's answer, when it comes, changes nothing.
TEST_F(DocumentMainThreadTest, StopOrCloseGivesTheReadUp)
{
    for (const Taking taking : { Taking::Reload, Taking::DiscardRestored }) {
        for (const bool closes : { false, true }) {
            SCOPED_TRACE(std::string(nameOf(int(taking))) + (closes ? ", closed" : ", stopped"));
            Stalling<FileRead> reader;
            // Whether the read, once it goes on, is told it is given up.
            const auto toldToStop = std::make_shared<std::atomic_bool>(false);
            QPointer<OpenDocument> document = askToTake(taking,
                reader.with(std::function<FileRead(const QString&, const std::atomic_bool&)>(
                    [toldToStop](const QString& file, const std::atomic_bool& stop) {
                        *toldToStop = stop.load();
                        return FileRead::of(file, stop);
                    })));
            ASSERT_FALSE(document.isNull());
            const QByteArray ours = contentsOf(*document);
            const auto stopShown = [&] {
                const NoticeBar* notice = document->window()->notice(DocumentManager::reloadingNotice);
                return notice && notice->actionTitles() == QStringList({ QStringLiteral("Stop") });
            };
            ASSERT_TRUE(QTest::qWaitFor(stopShown, 5000));
            if (closes) {
                m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::DontSave };
                m_dialogs->conflictChoices = { DocumentDialogs::ConflictChoice::DontSave };
                // Gone once what closing writes has landed.
                m_manager->close(*document);
                EXPECT_TRUE(QTest::qWaitFor([&] { return document.isNull(); }, 10000));
            } else {
                EXPECT_TRUE(
                    document->window()->notice(DocumentManager::reloadingNotice)->trigger(QStringLiteral("Stop")));
                EXPECT_FALSE(m_manager->isReloading(*document));
                advanceClock(DocumentManager::defaultAutosaveMaximumDelay);
                ASSERT_TRUE(m_manager->waitForWrites());
            }
            reader.state->release.release();
            ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state->calls == 1 && reader.state->stalled == 1; }));
            EXPECT_TRUE(QTest::qWaitFor([&] { return toldToStop->load(); }));
            QTest::qWait(100);
            EXPECT_EQ(readFile(path(m_fileName)), theirs);
            if (!closes) {
                EXPECT_EQ(contentsOf(*document), ours);
                EXPECT_TRUE(document->isModified());
            }
        }
    }
}
