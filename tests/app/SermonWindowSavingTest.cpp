#include "app/ContentView.h"
#include "app/SermonWindow.h"
#include "app/SermonWindowFixture.h"
#include "mindmap/MindMapCanvas.h"
#include "platform/TextFieldKeyGuard.h"
#include "support/HeldWriter.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrion;

namespace {

class SermonWindowSavingTest : public test::SermonWindowTest {
protected:
    void SetUp() override
    {
        test::SermonWindowTest::SetUp();
        held = std::make_unique<test::HeldWriter>(file);
    }

    void TearDown() override
    {
        held->release();
        m_manager->waitForWrites();
        test::SermonWindowTest::TearDown();
    }

    void typeIntoStory(const QString& keys)
    {
        const QUuid story = document->document().root()->children().front()->id();
        window->contentView()->mindMapCanvas()->beginEditingNode(story, false);
        ASSERT_TRUE(QTest::qWaitFor([] { return TextFieldKeyGuard::isTextField(QApplication::focusWidget()); }));
        QTest::keyClicks(QApplication::focusWidget(), keys);
    }

    std::unique_ptr<test::HeldWriter> held;
};

// The file's storage stops answering during a save: the window goes on taking keys, switching
// modes and saving, and what was asked lands in order once the storage answers again.
TEST_F(SermonWindowSavingTest, KeysModesAndASecondSaveGoOnWhileAWriteIsHeld)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    m_manager->setWritesOnCallingThread(false);
    m_manager->setFileWriter(held->writer());
    typeIntoStory(QStringLiteral(" retold"));
    window->saveAction()->trigger();
    held->waitUntilHolding();
    EXPECT_TRUE(window->isWindowModified());

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" twice"));
    ContentView& view = *window->contentView();
    for (const AppMode mode : { AppMode::Columns, AppMode::Delivery, AppMode::Tree }) {
        ASSERT_TRUE(view.setMode(mode));
        QCoreApplication::processEvents();
        EXPECT_EQ(view.mode(), mode);
    }
    window->saveAction()->trigger();
    typeIntoStory(QStringLiteral(" later"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isWindowModified());

    held->release();
    ASSERT_TRUE(m_manager->waitForWrites());
    QCoreApplication::processEvents();
    EXPECT_EQ(held->written(),
        (std::vector<QByteArray> { "# Grace\n\nOpening story retold\n", "# Grace\n\nOpening story retold twice\n" }));
    EXPECT_EQ(readFile(file), "# Grace\n\nOpening story retold twice\n");
    // The keys typed after the second save was asked were not written.
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(m_dialogs->errors.isEmpty());
}

// A point typed into and left open through a pause, as anyone does while thinking: the
// autosave landing meanwhile leaves the window edited and the words' safety copy in place,
// and a crash then loses none of them.
TEST_F(SermonWindowSavingTest, AnAutosaveLandingDuringAPauseInTheTypingKeepsTheWordsForACrash)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    typeIntoStory(QStringLiteral(" retold "));
    const QByteArray typed = "# Grace\n\nOpening story retold\n";
    timerOf(*document).fire();
    landWrites();
    EXPECT_EQ(readFile(file), "# Grace\n\nOpening story\n");
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(recoveryText(), typed);

    crashManager();
    ASSERT_EQ(test::recoverUnsaved(*m_manager), 1);
    EXPECT_EQ(contentsOf(*m_manager->documents().front()), typed);
}

} // namespace
