/*
 * Starts typing into the first point under the root, in the map or in column mode, and then
 * replaces the whole document by Revert to Opened Version or by Reload after another program
 * rewrote the file. Each of the four rows checks that the view's selection names a node of the new
 * tree, that editing has ended, and that one Ctrl+Z brings the typed words back.
 */
#include "app/ContentView.h"
#include "app/SermonWindow.h"
#include "app/SermonWindowFixture.h"
#include "columns/ColumnCanvas.h"
#include "document/DocumentController.h"
#include "mindmap/MindMapCanvas.h"
#include "platform/TextFieldKeyGuard.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrion;

namespace {

enum class Editor { Map, Columns };
enum class Taken { OpenedVersion, FileOnDisk };

struct VersionCase {
    const char* name;
    Editor editor;
    Taken taken;
};

// Googletest finds this overload by argument lookup and prints a failing row by its name instead
// of its raw bytes.
void PrintTo(const VersionCase& row, std::ostream* out)
{
    *out << row.name;
}

// Revert to Opened Version and Reload while a point is being typed into: the words go into
// the history first, and one Ctrl+Z brings back everything the window held.
class SermonWindowVersionsTest : public test::SermonWindowTest, public ::testing::WithParamInterface<VersionCase> { };

TEST_P(SermonWindowVersionsTest, WordsBeingTypedAreOneUndoAway)
{
    const VersionCase& c = GetParam();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ContentView& view = *window->contentView();
    const QUuid story = document->document().root()->children().front()->id();
    if (c.editor == Editor::Columns) {
        ASSERT_TRUE(view.setMode(AppMode::Columns));
        view.columnCanvas()->beginColumnEditing(story, false);
    } else {
        view.mindMapCanvas()->beginEditingNode(story, false);
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return TextFieldKeyGuard::isTextField(QApplication::focusWidget()); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" retold"));

    if (c.taken == Taken::OpenedVersion) {
        ASSERT_TRUE(window->revertAction()->isEnabled());
        // The question may wait long: the words are safe meanwhile.
        QByteArray keptWhileAsked;
        // The hook runs while the revert question is up, so keptWhileAsked catches the recovery
        // copy at that moment; it is cleared after the trigger because it captures this frame's
        // locals by reference.
        m_dialogs->whileAsking = [&] { keptWhileAsked = recoveryTextHolding("retold"); };
        m_dialogs->revertChoice = true;
        window->revertAction()->trigger();
        m_dialogs->whileAsking = {};
        EXPECT_EQ(keptWhileAsked, "# Grace\n\nOpening story retold\n");
        EXPECT_EQ(contentsOf(*document), "# Grace\n\nOpening story\n");
    } else {
        // The file is rewritten behind the document's back before the save, so the save meets a
        // conflict, which the scripted answer resolves with Reload.
        writeFile(QStringLiteral("grace.md"), "# Theirs\n");
        m_dialogs->conflictChoices = { DocumentDialogs::ConflictChoice::Reload };
        window->saveAction()->trigger();
        landWrites();
        ASSERT_EQ(m_dialogs->conflicts.size(), 1u);
        // Read off the main thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_manager->isReloading(*document); }));
        EXPECT_EQ(contentsOf(*document), "# Theirs\n");
    }
    QCoreApplication::processEvents();
    // The view took the new tree: what it selects is in it.
    const DocumentController& shown
        = c.editor == Editor::Columns ? view.columnCanvas()->controller() : view.mindMapCanvas()->controller();
    // A selection that cannot be found under the new root would mean the view still points into
    // the replaced tree.
    ASSERT_TRUE(shown.selectedNodeID());
    EXPECT_NE(document->document().root()->findNode(*shown.selectedNodeID()), nullptr);
    // Editing must have ended, or Ctrl+Z would go to the text field's own undo instead of the
    // document's history.
    ASSERT_FALSE(TextFieldKeyGuard::isTextField(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(contentsOf(*document), "# Grace\n\nOpening story retold\n");
}

// The last argument names each instance after its row, as in
// TypingIn/SermonWindowVersionsTest.WordsBeingTypedAreOneUndoAway/MapRevert.
INSTANTIATE_TEST_SUITE_P(TypingIn, SermonWindowVersionsTest,
    ::testing::Values(VersionCase { "MapRevert", Editor::Map, Taken::OpenedVersion },
        VersionCase { "MapReload", Editor::Map, Taken::FileOnDisk },
        VersionCase { "ColumnsRevert", Editor::Columns, Taken::OpenedVersion },
        VersionCase { "ColumnsReload", Editor::Columns, Taken::FileOnDisk }),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

} // namespace
