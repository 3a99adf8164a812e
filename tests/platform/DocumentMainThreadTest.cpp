#include "platform/DocumentManagerFixture.h"
#include "support/MainThreadSyncs.h"
#include "support/PathLookups.h"

#include <QSettings>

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
};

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
