/*
 * Tests that a search which opens a folded branch never lets that temporary opening reach what is
 * written. The fixture opens foldedSermon, whose second branch is marked collapsed, and the search
 * for "robe" matches inside that branch and unfolds it. Each parameter then leaves the search by
 * one way out: save, close, quit, session end, autosave, recovery copy or save as. The written
 * text must still show the branch folded, and must be the original bytes when nothing was edited.
 * The focus-window test checks that leaving focus mode folds the branch again, and that a later
 * unfold by the user is written open everywhere.
 */
#include "app/ContentView.h"
#include "app/FocusContentView.h"
#include "app/FocusWindow.h"
#include "app/SermonWindow.h"
#include "app/SermonWindowFixture.h"
#include "document/DocumentController.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/SearchBarOverlay.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace kestrion::test {
namespace {

// Laid out by hand, a blank line more than the writer puts: a file written anew shows it.
const QByteArray foldedSermon = "# Grace\n\n\nOpening story\n\n## The Welcome\n[//]: # (collapsed)\n\n"
                                "The robe and the ring\n";

// Each way out maps to a key press, a manager call or a timer fire in leave().
enum class Way { Save, Close, Quit, SessionEnd, Autosave, RecoveryCopy, SaveAs };

// The test parameter; its name also names the instantiated test and is what PrintTo shows.
struct WayOut {
    const char* name;
    Way way;
    // Something else is edited during the search: the way out then writes.
    bool edits;
};

// GoogleTest uses this to print the parameter in failure messages instead of raw bytes.
void PrintTo(const WayOut& way, std::ostream* os)
{
    *os << way.name;
}

class SearchFoldsTest : public SermonWindowTest, public ::testing::WithParamInterface<WayOut> {
protected:
    QByteArray sermonFile() const override { return foldedSermon; }

    // Root "Grace" has "Opening story" at index 0 and the folded "The Welcome" at index 1.
    SermonNodePtr welcome() const { return document->document().root()->children().at(1); }

    // A search whose match lies in the folded branch, so that it opens the branch.
    void searchIntoTheFold()
    {
        MindMapCanvas* canvas = window->contentView()->mindMapCanvas();
        canvas->setCanvasFocused(true);
        QTest::keyClick(canvas, Qt::Key_F, Qt::ControlModifier);
        auto* bar = qobject_cast<SearchBarOverlay*>(canvas->searchBarOverlay());
        ASSERT_NE(bar, nullptr);
        // Typing before the field has focus would send the keys elsewhere.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == bar->field(); }));
        QTest::keyClicks(bar->field(), QStringLiteral("robe"));
        // Proves the search opened the fold; without this, the tests below would pass trivially.
        ASSERT_FALSE(welcome()->isCollapsed());
    }

    // Keys go to the focused search field, so shortcuts are tested from inside the search.
    // Deferred deletes are flushed so that windows closed by the key are gone before the checks.
    void pressInSearch(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void leave(Way way)
    {
        switch (way) {
        case Way::Save:
            return pressInSearch(Qt::Key_S, Qt::ControlModifier);
        case Way::Close:
            return pressInSearch(Qt::Key_W, Qt::ControlModifier);
        case Way::Quit:
            return pressInSearch(Qt::Key_Q, Qt::ControlModifier);
        case Way::SessionEnd:
            return m_manager->saveAllWithoutAsking();
        case Way::Autosave:
            // Fires the autosave timer directly instead of waiting for it.
            return timerOf(*document).fire();
        case Way::RecoveryCopy:
            return recoveryTimerOf(*document).fire();
        case Way::SaveAs:
            // The scripted dialog must hold the path before the shortcut asks for one.
            m_dialogs->savePaths.push_back(path(QStringLiteral("copy.md")));
            return pressInSearch(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        }
    }

    // What the way out wrote, or what the file holds when it wrote nothing.
    QByteArray writtenBy(Way way) const
    {
        // The recovery copy lives apart from the file; save as writes to copy.md; every other way
        // out writes to the opened file.
        if (way == Way::RecoveryCopy)
            return recoveryText();
        return readFile(way == Way::SaveAs ? path(QStringLiteral("copy.md")) : file);
    }
};

TEST_P(SearchFoldsTest, EveryWayOutWritesTheFoldsAsTheUserSetThemAndNothingWhenNothingChanged)
{
    const WayOut& way = GetParam();
    searchIntoTheFold();
    if (way.edits)
        edit(*document, QStringLiteral("Amazing Grace"));
    leave(way.way);
    // Writes land in the background and must finish before anything is read back.
    landWrites();
    // A close or quit goes on once what it asked to be written has landed.
    settleClosing();

    if (way.way == Way::Close || way.way == Way::Quit) {
        EXPECT_TRUE(m_manager->documents().empty());
    }
    const QByteArray text = writtenBy(way.way);
    // Unedited, the bytes must be untouched, including the extra blank line the writer would not
    // produce. That shows nothing was rewritten. Save as always writes, so it is parsed instead.
    if (!way.edits && way.way != Way::SaveAs) {
        EXPECT_EQ(text, foldedSermon);
        return;
    }
    const std::unique_ptr<SermonDocument> back = SermonDocument::readDocument(text);
    ASSERT_NE(back, nullptr) << text.toStdString();
    EXPECT_EQ(back->title(), way.edits ? QStringLiteral("Amazing Grace") : QStringLiteral("Grace"));
    ASSERT_EQ(back->root()->children().size(), 2u);
    EXPECT_TRUE(back->root()->children().at(1)->isCollapsed()) << text.toStdString();
}

// Session end, autosave and the recovery copy appear only with an edit, and save as only without
// one.
INSTANTIATE_TEST_SUITE_P(DuringASearch, SearchFoldsTest,
    ::testing::Values(WayOut { "save", Way::Save, false }, WayOut { "save_edited", Way::Save, true },
        WayOut { "close", Way::Close, false }, WayOut { "close_edited", Way::Close, true },
        WayOut { "quit", Way::Quit, false }, WayOut { "quit_edited", Way::Quit, true },
        WayOut { "session_end", Way::SessionEnd, true }, WayOut { "autosave", Way::Autosave, true },
        WayOut { "recovery_copy", Way::RecoveryCopy, true }, WayOut { "save_as", Way::SaveAs, false }),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

class FocusSearchFoldsTest : public SermonWindowTest {
protected:
    QByteArray sermonFile() const override { return foldedSermon; }
};

// The branch a search in the focus window opened, as the file, the recovery copy and the steps
// hold it.
bool isWrittenFolded(const QByteArray& text)
{
    const std::unique_ptr<SermonDocument> written = SermonDocument::readDocument(text);
    // Unparseable text also counts as folded, so the EXPECT_FALSE checks below fail on it too.
    return !written || written->root()->children().at(1)->isCollapsed();
}

TEST_F(FocusSearchFoldsTest, LeftDuringASearchTheFocusMapFoldsWhatItOpenedOnScreenAndForWhatIsWrittenNext)
{
    ContentView& view = *window->contentView();
    // Opens the focus window, which has its own map and search bar.
    view.toggleFocusMode();
    FocusContentView* focus = view.focusWindow().window();
    ASSERT_NE(focus, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(focus));
    MindMapCanvas* focusMap = focus->canvas();
    focusMap->setCanvasFocused(true);
    QTest::keyClick(focusMap, Qt::Key_F, Qt::ControlModifier);
    auto* bar = qobject_cast<SearchBarOverlay*>(focusMap->searchBarOverlay());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == bar->field(); }));
    QTest::keyClicks(bar->field(), QStringLiteral("robe"));
    const SermonNodePtr welcome = document->document().root()->children().at(1);
    // The matched node; its cached layout in the document window's map shows whether the branch is
    // drawn open.
    const QUuid robe = welcome->children().front()->id();
    ASSERT_FALSE(welcome->isCollapsed());
    // Laid out again for an edit made meanwhile, the document window's map shows the branch
    // the search holds open.
    edit(*document, QStringLiteral("Grace and Peace"));
    MindMapCanvas* map = view.mindMapCanvas();
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->cachedLayouts().contains(robe); }));

    // Left by its toggle while the search runs.
    view.toggleFocusMode();
    // The focus window is deleted later; flushing makes its teardown, and the refold, happen now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(view.focusWindow().window(), nullptr);
    EXPECT_TRUE(welcome->isCollapsed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !map->cachedLayouts().contains(robe); }))
        << "the document window's map still draws the folded branch";

    // Opened by the user afterwards, the branch is written open everywhere.
    map->controller().selectSingleNode(welcome->id());
    // An unfold chosen by the user, unlike the search's, must be kept open in everything written.
    map->unfoldSelection();
    ASSERT_FALSE(welcome->isCollapsed());
    recoveryTimerOf(*document).fire();
    landWrites();
    EXPECT_FALSE(isWrittenFolded(recoveryText())) << recoveryText().toStdString();
    edit(*document, QStringLiteral("Amazing Grace"));
    // The undo step taken by this edit must also hold the branch open.
    const SermonDocument::UndoSnapshot& step = document->document().undoStack().back();
    EXPECT_FALSE(step.root->children().at(1)->isCollapsed());
    QTest::keyClick(map, Qt::Key_S, Qt::ControlModifier);
    landWrites();
    EXPECT_FALSE(isWrittenFolded(readFile(file))) << readFile(file).toStdString();
}

} // namespace
} // namespace kestrion::test
