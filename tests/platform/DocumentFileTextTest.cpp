#include "DocumentManagerFixture.h"
#include "support/HeldWriter.h"

#include <gtest/gtest.h>

// The file's text is taken on the main thread and made into bytes by the writer's jobs: a safety
// copy's job finds for itself whether the file holds the text already.
namespace kestrion::test {
namespace {

TEST_F(DocumentManagerTest, ASafetyCopyOfWhatTheFileHoldsIsNotWrittenAndGoes)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Changed"));
    recoveryTimerOf(*document).fire();
    landWrites();
    EXPECT_EQ(recoveryText(), contentsOf(*document));

    // Undone back to the file's text: nothing is left that the file does not hold.
    document->undoManager().undo();
    recoveryTimerOf(*document).fire();
    landWrites();
    EXPECT_TRUE(recoveryFolderEntries().isEmpty());
    EXPECT_EQ(readFile(file), sermonText);
}

TEST_F(DocumentManagerTest, KeysAfterTheFilesTextWasTakenKeepTheSafetyCopy)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    const QString recovery = path(QStringLiteral("recovery"));
    HeldWriter held([recovery](const QString& path) { return path.startsWith(recovery); }, &writeFileAtomically);
    m_manager->setFileWriter(held.writer());
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Changed"));
    const QByteArray changed = contentsOf(*document);
    recoveryTimerOf(*document).fire();
    held.waitUntilHolding();

    // Taken while the copy is held: the text the file holds, then a key.
    document->undoManager().undo();
    recoveryTimerOf(*document).fire();
    edit(*document, QStringLiteral("Typed after"));
    held.release();
    ASSERT_TRUE(m_manager->waitForWrites());
    // The file does not hold the last key: the copy stays until the next one has it.
    EXPECT_EQ(recoveryText(), changed);
    recoveryTimerOf(*document).fire();
    landWrites();
    EXPECT_EQ(recoveryText(), contentsOf(*document));
}

} // namespace
} // namespace kestrion::test
