#include "platform/DocumentManagerFixture.h"
#include "support/MainThreadSyncs.h"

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
