/*
 * Drives the mind-map canvas with simulated Qt mouse and key input, then checks the
 * DocumentController's selection and editing state, the node texts, the layouts and animations,
 * and the document's undo stack. Node positions come from each node's layout, scaled by the canvas
 * scale and shifted by its pan offset. A double click is two clicks with the fixture's clock
 * advanced between them. Keys go to the QPlainTextEdit inside the canvas's node editor overlay, so
 * they only arrive while an edit is open. After an undo the tests look nodes up again by id
 * instead of reading the fixture's node pointers.
 */
#include "CanvasFixture.h"

#include "mindmap/NodeEditorOverlay.h"
#include "mindmap/NodeMarkers.h"
#include "mindmap/TreeLayout.h"
#include "support/PopupLoopWatch.h"
#include "support/SignpostRecorder.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>

using namespace kestrion;
using namespace kestrion::test;

namespace {

// Marker strings handed to setMarker and removeMarker. The star stands for a user's own leading
// emoji, which marker handling must treat as ordinary text.
const QString red = QString::fromUcs4(U"\U0001F534");
const QString blue = QString::fromUcs4(U"\U0001F535");
const QString star = QString::fromUcs4(U"\u2B50");

// The outline the tests rely on, as their expectations spell it out: the title root holds a
// ("First point") with a1 and a2, then b ("Second point"), folded over b1, then c ("Closing
// words"), eight nodes in all.
class MindMapCanvasEditingTest : public CanvasFixture {
protected:
    // Clicks at viewCentre, the node's centre in view pixels. The optional modifiers let
    // Ctrl-clicks and Shift-clicks share this path.
    void click(const SermonNodePtr& node, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(canvas.get(), Qt::LeftButton, modifiers, viewCentre(node));
    }
    // Used for points that are not node centres, such as fold circles or empty space. toPoint
    // rounds to whole pixels because QTest clicks take integer positions.
    void clickAt(const QPointF& viewPoint, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(canvas.get(), Qt::LeftButton, modifiers, viewPoint.toPoint());
    }
    // The middle of a node's right edge, where its fold circle sits.
    QPointF foldCircle(const SermonNodePtr& node)
    {
        // Worked example: a layout at origin (100, 50) with size 80×30 gives the map point (180,
        // 65). At scale 2 with pan (-30, -10) that lands at view (330, 120).
        const NodeLayout l = layoutOf(node);
        return QPointF(l.origin.x() + l.size.width(), l.origin.y() + l.size.height() / 2) * canvas->scale()
            + canvas->panOffset();
    }
    // Double-clicks a node: two clicks 0.2 s apart on the test's clock.
    void editByClicks(const SermonNodePtr& node)
    {
        // 0.2 s falls inside the double-click interval. SlowOrModifiedSecondClicksDoNotEdit shows
        // that 0.35 s does not.
        click(node);
        clock.advance(0.2);
        click(node);
    }
    QPlainTextEdit* editorText()
    {
        // Null when no edit is shown. key and type turn that into a failed assertion.
        return canvas->nodeEditor() ? canvas->nodeEditor()->findChild<QPlainTextEdit*>() : nullptr;
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QPlainTextEdit* text = editorText();
        // A fatal assertion here only returns from this helper. The calling test goes on and fails
        // on its own later checks.
        ASSERT_TRUE(text);
        // The key is sent to the text widget itself, so it arrives even before keyboard focus has
        // moved there.
        QTest::keyClick(text, static_cast<Qt::Key>(key), modifiers);
    }
    void type(const QString& text)
    {
        QPlainTextEdit* editor = editorText();
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, text);
    }
    // Counts every command on the document's undo stack, so a test can tell whether an action
    // recorded a step, and how many.
    qsizetype undoSteps() const { return static_cast<qsizetype>(document->undoStack().size()); }
    // Direct children only, in order. A blank node shows as an empty string, which is how the
    // tests find new empty nodes in place.
    QStringList childTexts(const SermonNodePtr& node) const
    {
        QStringList texts;
        for (const auto& child : node->children())
            texts << child->text();
        return texts;
    }
    // Looks the node up afresh from the document's current root. It returns null when the id is
    // gone, which the tests use to check removals and to read nodes after undo and redo.
    SermonNodePtr node(const QUuid& id) const { return document->root()->findNode(id); }
};

} // namespace

TEST_F(MindMapCanvasEditingTest, AClickSelectsOneNodeAndSetsTheNavigationDepth)
{
    // a1 lies two levels below the title (title, a, a1), so one click gives navigation depth 2.
    // The multi-selection set stays empty because a plain click only sets the primary node, and no
    // edit starts.
    click(a1);
    EXPECT_EQ(controller().selectedNodeID(), a1->id());
    EXPECT_TRUE(controller().selectedNodeIDs().isEmpty());
    EXPECT_EQ(controller().navigationDepth(), 2);
    EXPECT_TRUE(canvas->isCanvasFocused());
    EXPECT_FALSE(controller().editingNodeID());
}

TEST_F(MindMapCanvasEditingTest, CtrlClickTogglesNodesInAndOut)
{
    // Ctrl-click adds c and makes it primary. A second Ctrl-click takes c out, and primary falls
    // back to a1, the remaining member. Taking a1 out too leaves no selection at all.
    click(a1);
    click(c, Qt::ControlModifier);
    EXPECT_EQ(controller().selectedNodeIDs(), (QSet<QUuid> { a1->id(), c->id() }));
    EXPECT_EQ(controller().selectedNodeID(), c->id());
    click(c, Qt::ControlModifier);
    EXPECT_EQ(controller().selectedNodeIDs(), QSet<QUuid> { a1->id() });
    EXPECT_EQ(controller().selectedNodeID(), a1->id());
    click(a1, Qt::ControlModifier);
    EXPECT_TRUE(controller().selectedNodeIDs().isEmpty());
    EXPECT_FALSE(controller().selectedNodeID());
}

TEST_F(MindMapCanvasEditingTest, ShiftClickExtendsOverTheVisibleRange)
{
    // The range runs from anchor a to c in shown order: a, a1, a2, b, c.
    click(a);
    click(c, Qt::ShiftModifier);
    // The folded point's children lie between but are not shown, so not selected.
    EXPECT_EQ(controller().selectedNodeIDs(), (QSet<QUuid> { a->id(), a1->id(), a2->id(), b->id(), c->id() }));
    EXPECT_EQ(controller().selectedNodeID(), c->id());
    // The anchor stays at the first click, so a further Shift-click would still measure from a.
    EXPECT_EQ(controller().selectionAnchorID(), a->id());
    // A plain click ends it.
    click(a2);
    EXPECT_TRUE(controller().selectedNodeIDs().isEmpty());
    EXPECT_FALSE(controller().selectionAnchorID());
}

TEST_F(MindMapCanvasEditingTest, ASecondClickWithinTheIntervalEditsTheNode)
{
    // The edit opens on the clicked node with its current text, as an existing node, and the
    // canvas gives up keyboard focus.
    editByClicks(a1);
    EXPECT_EQ(controller().editingNodeID(), a1->id());
    EXPECT_EQ(controller().editingText(), QStringLiteral("Alpha one"));
    EXPECT_FALSE(controller().editingIsNew());
    ASSERT_TRUE(canvas->nodeEditor());
    EXPECT_TRUE(canvas->nodeEditor()->isVisible());
    EXPECT_EQ(canvas->nodeEditor()->text(), QStringLiteral("Alpha one"));
    EXPECT_FALSE(canvas->isCanvasFocused());
    // Focus reaches the editor only after pending events run, hence processEvents before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(canvas->nodeEditor()->isFocused());
}

TEST_F(MindMapCanvasEditingTest, SlowOrModifiedSecondClicksDoNotEdit)
{
    // 0.35 s between the clicks is too slow to count as a double click.
    click(a1);
    clock.advance(0.35);
    click(a1);
    EXPECT_FALSE(controller().editingNodeID());

    // A full second passes first so the earlier click cannot pair with the next one. A quick
    // second click with Ctrl held also does not edit.
    clock.advance(1);
    click(a1);
    clock.advance(0.1);
    click(a1, Qt::ControlModifier);
    EXPECT_FALSE(controller().editingNodeID());

    // Two quick clicks on different nodes select twice.
    clock.advance(1);
    click(a1);
    clock.advance(0.1);
    click(a2);
    EXPECT_FALSE(controller().editingNodeID());
    EXPECT_EQ(controller().selectedNodeID(), a2->id());
}

TEST_F(MindMapCanvasEditingTest, TheSystemsDoubleClickCountsAsTheSecondClickAndAThirdIsAFirst)
{
    // What the window system sends: press, release, double click, release.
    click(a1);
    // Together with the click above, these complete that sequence. The double-click event takes
    // the place of the second click and opens the edit.
    QTest::mouseDClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, viewCentre(a1));
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, viewCentre(a1));
    EXPECT_EQ(controller().editingNodeID(), a1->id());
    // Escape on an existing node with unchanged text closes the edit.
    key(Qt::Key_Escape);
    EXPECT_FALSE(controller().editingNodeID());
    // This click comes 0.1 s later, still within the interval, yet it starts a new pair instead of
    // editing again.
    clock.advance(0.1);
    click(a1);
    EXPECT_FALSE(controller().editingNodeID());
}

TEST_F(MindMapCanvasEditingTest, TheFoldCircleFoldsAndUnfoldsWithoutEverEditing)
{
    // b starts folded. A click on its circle unfolds it, selects it and lays out its children at
    // once, so b1 already has a cached layout.
    clickAt(foldCircle(b));
    EXPECT_FALSE(b->isCollapsed());
    EXPECT_EQ(controller().selectedNodeID(), b->id());
    EXPECT_TRUE(canvas->cachedLayouts().contains(b1->id()));
    // The second click lands 0.1 s later on the same node, which on the node's body would be a
    // double click. On the circle it folds b again and no edit starts.
    clock.advance(0.1);
    clickAt(foldCircle(b));
    EXPECT_TRUE(b->isCollapsed());
    EXPECT_FALSE(controller().editingNodeID());
    // Folding hands the hidden texts to the animation.
    EXPECT_EQ(canvas->fadeOutGhosts().value(b1->id()).text, QStringLiteral("Beta one"));
}

TEST_F(MindMapCanvasEditingTest, AClickOnEmptySpaceClearsTheSelectionAndCommitsTheEdit)
{
    // Typing "!" makes the text differ, so the click on empty space has something to commit.
    editByClicks(a1);
    type(QStringLiteral("!"));
    // The test takes this point to be clear of every node. The click commits the edit, clears the
    // selection and returns focus to the canvas.
    clickAt(QPointF(790, 590));
    EXPECT_FALSE(controller().editingNodeID());
    EXPECT_EQ(a1->text(), QStringLiteral("Alpha one!"));
    EXPECT_FALSE(controller().selectedNodeID());
    EXPECT_TRUE(controller().selectedNodeIDs().isEmpty());
    EXPECT_TRUE(canvas->isCanvasFocused());
}

TEST_F(MindMapCanvasEditingTest, AClickWhileEditingSelectsTheNodeThatWasUnderThePointer)
{
    // A new empty node above c pushes c down; committing it away moves c back up. The click
    // picks the node that was shown under the pointer, before the edit ends.
    controller().selectSingleNode(c->id());
    // Runs the controller command, which opens an empty new sibling before c, and then hands the
    // keyboard to its editor.
    canvas->performEditingCommand(&DocumentController::addSiblingBefore);
    ASSERT_TRUE(controller().editingNodeID());
    ASSERT_TRUE(canvas->nodeEditor());
    const QUuid fresh = *controller().editingNodeID();
    // The click is at c's centre as drawn while the new node still pushes c down. Committing the
    // empty node removes it, yet c is the node selected.
    click(c);
    EXPECT_FALSE(controller().editingNodeID());
    EXPECT_FALSE(node(fresh));
    EXPECT_EQ(controller().selectedNodeID(), c->id());
    EXPECT_TRUE(canvas->isCanvasFocused());

    // A press that pans leaves the edit and its keyboard alone.
    controller().selectSingleNode(a1->id());
    canvas->performEditingCommand(&DocumentController::beginEditing);
    ASSERT_TRUE(editorText());
    // Press, move and release at points clear of nodes make a drag that pans. The edit on a1 must
    // stay open with its text widget still focused.
    QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(790, 590));
    QTest::mouseMove(canvas.get(), QPoint(760, 560));
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(760, 560));
    EXPECT_EQ(controller().editingNodeID(), a1->id());
    ASSERT_TRUE(editorText());
    EXPECT_TRUE(editorText()->hasFocus());
}

TEST_F(MindMapCanvasEditingTest, ReturnCommitsTheTrimmedTextAsOneUndoStep)
{
    editByClicks(a1);
    // The typed text carries leading and trailing spaces. On commit, "Alpha one" + " more  " is
    // trimmed to "Alpha one more".
    type(QStringLiteral(" more  "));
    key(Qt::Key_Return);
    EXPECT_FALSE(controller().editingNodeID());
    EXPECT_EQ(a1->text(), QStringLiteral("Alpha one more"));
    // The whole typing session makes one undo step, and undo restores the old text.
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(controller().selectedNodeID(), a1->id());
    EXPECT_TRUE(canvas->isCanvasFocused());

    undoManager->undo();
    EXPECT_EQ(node(a1->id())->text(), QStringLiteral("Alpha one"));
}

TEST_F(MindMapCanvasEditingTest, CommittingTheUnchangedTextRecordsNothing)
{
    editByClicks(a1);
    // Return with the text unchanged ends the edit without pushing any undo command.
    key(Qt::Key_Return);
    EXPECT_EQ(undoSteps(), 0);
    EXPECT_EQ(a1->text(), QStringLiteral("Alpha one"));
}

TEST_F(MindMapCanvasEditingTest, EscapeKeepsTheTextOfAnExistingNodeAndOneUndoBringsTheTypedWordsBack)
{
    editByClicks(a1);
    // Escape with nothing typed leaves the stack empty.
    key(Qt::Key_Escape);
    EXPECT_EQ(undoSteps(), 0);

    clock.advance(1);
    editByClicks(a1);
    // Here Escape cancels typed words. The node keeps its old text, yet one step remains, the only
    // one on the stack. Its undo brings " changed" back and its redo returns the node to "Alpha
    // one".
    type(QStringLiteral(" changed"));
    key(Qt::Key_Escape);
    EXPECT_EQ(a1->text(), QStringLiteral("Alpha one"));
    EXPECT_FALSE(canvas->nodeEditor());
    undoManager->undo();
    EXPECT_EQ(node(a1->id())->text(), QStringLiteral("Alpha one changed"));
    EXPECT_EQ(controller().selectedNodeID(), a1->id());
    EXPECT_FALSE(undoManager->canUndo());
    undoManager->redo();
    EXPECT_EQ(node(a1->id())->text(), QStringLiteral("Alpha one"));
}

TEST_F(MindMapCanvasEditingTest, EscapeRemovesANewNodeAndOneUndoBringsItBackWithItsWords)
{
    editByClicks(c);
    // First c gets a committed edit ("Closing words today") and then a new child, so two steps
    // come before the Escape.
    type(QStringLiteral(" today"));
    key(Qt::Key_Return);
    controller().selectSingleNode(c->id());
    canvas->performEditingCommand(&DocumentController::addChild);
    type(QStringLiteral("Words typed in a hurry"));
    // Escape removes the new child even though it holds words. One undo restores the child with
    // those words and selects it.
    key(Qt::Key_Escape);
    EXPECT_FALSE(node(c->id())->hasChildren());
    undoManager->undo();
    ASSERT_EQ(childTexts(node(c->id())), QStringList { QStringLiteral("Words typed in a hurry") });
    EXPECT_EQ(controller().selectedNodeID(), node(c->id())->children().front()->id());
    // Further back the history goes on as before: the new node, then the edit before it.
    undoManager->undo();
    EXPECT_FALSE(node(c->id())->hasChildren());
    // The third undo reverses the committed " today", leaving c as "Closing words".
    undoManager->undo();
    EXPECT_EQ(node(c->id())->text(), QStringLiteral("Closing words"));
}

TEST_F(MindMapCanvasEditingTest, CancellingANewEmptyNodeRemovesItWithItsStepAndSelectsItsNeighbour)
{
    controller().selectSingleNode(c->id());
    // The new sibling after c exists at once, making four top-level points, and the stack is not
    // clean while it is being edited.
    canvas->performEditingCommand(&DocumentController::addSiblingAfter);
    ASSERT_TRUE(controller().editingNodeID());
    EXPECT_TRUE(controller().editingIsNew());
    EXPECT_FALSE(canvas->isCanvasFocused());
    EXPECT_EQ(root->children().size(), 4u);
    EXPECT_FALSE(undoManager->isClean());
    // Cancelling the empty new node removes both the node and its add step. The stack is clean
    // again and the selection goes back to c, the node it was added beside.
    key(Qt::Key_Escape);
    EXPECT_EQ(root->children().size(), 3u);
    EXPECT_EQ(controller().selectedNodeID(), c->id());
    EXPECT_EQ(undoSteps(), 0);
    EXPECT_TRUE(undoManager->isClean());
    EXPECT_TRUE(canvas->isCanvasFocused());
}

TEST_F(MindMapCanvasEditingTest, ClearingAHeadingKeepsItEmptyWithItsSubPoints)
{
    editByClicks(a);
    // Selecting all and pressing Delete empties the editor, and Return then commits the empty
    // text.
    editorText()->selectAll();
    key(Qt::Key_Delete);
    key(Qt::Key_Return);
    // A point with sub-points is not removed when emptied. It stays with empty text, keeps a1 and
    // a2, and the change counts as one step.
    ASSERT_TRUE(node(a->id()));
    EXPECT_EQ(node(a->id())->text(), QString());
    EXPECT_EQ(childTexts(node(a->id())), (QStringList { QStringLiteral("Alpha one"), QStringLiteral("Alpha two") }));
    EXPECT_EQ(controller().selectedNodeID(), a->id());
    EXPECT_EQ(undoSteps(), 1);
    undoManager->undo();
    EXPECT_EQ(node(a->id())->text(), QStringLiteral("First point"));
}

TEST_F(MindMapCanvasEditingTest, ClearingAnExistingNodeRemovesItWithOneStepAndNoGhost)
{
    editByClicks(a1);
    editorText()->selectAll();
    key(Qt::Key_Delete);
    // A leaf committed empty is removed in one step and leaves no fade ghost. a2, now first, gets
    // an animation offset as it moves into the freed place.
    key(Qt::Key_Return);
    EXPECT_EQ(childTexts(a), QStringList { QStringLiteral("Alpha two") });
    EXPECT_EQ(undoSteps(), 1);
    // The first child went: its next sibling is selected.
    EXPECT_EQ(controller().selectedNodeID(), a2->id());
    EXPECT_FALSE(canvas->fadeOutGhosts().contains(a1->id()));
    EXPECT_TRUE(canvas->nodeAnimOffsets().contains(a2->id()));
    undoManager->undo();
    EXPECT_EQ(childTexts(node(a->id())), (QStringList { QStringLiteral("Alpha one"), QStringLiteral("Alpha two") }));
}

TEST_F(MindMapCanvasEditingTest, ClearingTheTitleCancelsTheEdit)
{
    editByClicks(root);
    ASSERT_EQ(controller().editingNodeID(), root->id());
    editorText()->selectAll();
    // The title is neither emptied nor removed: committing empty text cancels the edit and records
    // nothing.
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    EXPECT_EQ(document->root()->text(), QStringLiteral("Title"));
    EXPECT_EQ(controller().selectedNodeID(), root->id());
    EXPECT_FALSE(controller().editingNodeID());
    EXPECT_EQ(undoSteps(), 0);
}

TEST_F(MindMapCanvasEditingTest, TabAndReturnEnterAnOutlineWithoutTheMouse)
{
    controller().selectSingleNode(c->id());
    // Starts an empty new child of c, with the keyboard in its editor.
    canvas->performEditingCommand(&DocumentController::addChild);
    type(QStringLiteral("One"));
    // Tab commits "One" and opens a new child under it. Return on that new node commits "Two" and
    // opens a sibling after it.
    key(Qt::Key_Tab);
    type(QStringLiteral("Two"));
    key(Qt::Key_Return);
    type(QStringLiteral("Three"));
    key(Qt::Key_Return);
    // An empty new node cancelled goes away again.
    key(Qt::Key_Escape);

    ASSERT_EQ(c->children().size(), 1u);
    const SermonNodePtr one = c->children().front();
    EXPECT_EQ(one->text(), QStringLiteral("One"));
    EXPECT_EQ(childTexts(one), (QStringList { QStringLiteral("Two"), QStringLiteral("Three") }));
    EXPECT_FALSE(controller().editingNodeID());
    // The selection ends on "Three", the node before the cancelled empty one.
    EXPECT_EQ(controller().selectedNodeID(), one->children().back()->id());

    // Every new node is its own step: add, Tab's child, Return's sibling; the last one, left
    // empty, took its step with it.
    EXPECT_EQ(undoSteps(), 3);
    // This undo removes only Return's sibling "Three".
    undoManager->undo();
    EXPECT_EQ(childTexts(node(one->id())), QStringList { QStringLiteral("Two") });
}

TEST_F(MindMapCanvasEditingTest, ShiftTabClimbsToTheParent)
{
    controller().selectSingleNode(a->id());
    canvas->performEditingCommand(&DocumentController::addChild);
    type(QStringLiteral("Alpha three"));
    // Qt delivers Shift+Tab as Key_Backtab. On a new child it commits "Alpha three" as a's last
    // child and reopens the edit on a itself, as an existing node.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(controller().editingNodeID(), a->id());
    EXPECT_FALSE(controller().editingIsNew());
    EXPECT_EQ(childTexts(a).last(), QStringLiteral("Alpha three"));
}

TEST_F(MindMapCanvasEditingTest, ReturnOnAnExistingNodeOnlyEndsAndCtrlReturnAddsAbove)
{
    editByClicks(a2);
    // On an existing node a plain Return only ends the edit, so a still has two children.
    key(Qt::Key_Return);
    EXPECT_FALSE(controller().editingNodeID());
    EXPECT_EQ(a->children().size(), 2u);

    clock.advance(1);
    editByClicks(a2);
    // Ctrl+Return ends the edit on a2 and opens a new empty node above it, between a1 and a2.
    key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(controller().editingNodeID());
    EXPECT_TRUE(controller().editingIsNew());
    EXPECT_EQ(childTexts(a), (QStringList { QStringLiteral("Alpha one"), QString(), QStringLiteral("Alpha two") }));
}

TEST_F(MindMapCanvasEditingTest, CtrlReturnOnTheTitleEndsEditingWithoutAStep)
{
    editByClicks(root);
    // The title has no place for a sibling, so Ctrl+Return just ends the edit, adding no node and
    // no step.
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(controller().editingNodeID());
    EXPECT_EQ(root->children().size(), 3u);
    EXPECT_EQ(undoSteps(), 0);
    EXPECT_TRUE(canvas->isCanvasFocused());
}

TEST_F(MindMapCanvasEditingTest, TabOnAQuoteAddsThePointRightAfterIt)
{
    // A quote holds no points: the words typed next go into a plain point after it.
    a1->setQuote(true);
    // Relayout after the flag change, before the clicks that hit the node.
    canvas->recomputeLayout();
    editByClicks(a1);
    // On a quote, Tab opens the new node as its next sibling instead of as its child.
    key(Qt::Key_Tab);
    type(QStringLiteral("under quote"));
    // Commits the typed words directly rather than through a key.
    canvas->endEditing(true);
    EXPECT_FALSE(a1->hasChildren());
    EXPECT_EQ(childTexts(a),
        (QStringList { QStringLiteral("Alpha one"), QStringLiteral("under quote"), QStringLiteral("Alpha two") }));
    EXPECT_FALSE(a->children()[1]->isQuote());
}

TEST_F(MindMapCanvasEditingTest, AltReturnSplitsAtTheCaretAsOneStep)
{
    a1->setQuote(true);
    canvas->recomputeLayout();
    editByClicks(a1);
    // Home then five Right presses put the caret after "Alpha" (five characters). Alt+Return
    // splits "Alpha one" into "Alpha" and " one", and the second part is trimmed to "one".
    key(Qt::Key_Home);
    for (int i = 0; i < 5; ++i)
        key(Qt::Key_Right);
    key(Qt::Key_Return, Qt::AltModifier);

    EXPECT_EQ(
        childTexts(a), (QStringList { QStringLiteral("Alpha"), QStringLiteral("one"), QStringLiteral("Alpha two") }));
    // The second part is a new node that keeps the quote flag. It takes over the edit as an
    // existing node, and the split counts as one step.
    const SermonNodePtr second = a->children()[1];
    EXPECT_TRUE(second->isQuote());
    EXPECT_EQ(controller().editingNodeID(), second->id());
    EXPECT_FALSE(controller().editingIsNew());
    EXPECT_EQ(undoSteps(), 1);
    // Escape then undo brings back the single "Alpha one".
    key(Qt::Key_Escape);
    undoManager->undo();
    EXPECT_EQ(childTexts(node(a->id())), (QStringList { QStringLiteral("Alpha one"), QStringLiteral("Alpha two") }));
}

TEST_F(MindMapCanvasEditingTest, AltReturnAtTheEndMakesAnEmptyNewSibling)
{
    editByClicks(a1);
    key(Qt::Key_End);
    // With the caret at the end the second part is empty, so it is treated as a new node.
    key(Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(childTexts(a), (QStringList { QStringLiteral("Alpha one"), QString(), QStringLiteral("Alpha two") }));
    EXPECT_TRUE(controller().editingIsNew());
    // Cancelled, the empty one goes, and the split that changed nothing leaves no step.
    key(Qt::Key_Escape);
    EXPECT_EQ(childTexts(a), (QStringList { QStringLiteral("Alpha one"), QStringLiteral("Alpha two") }));
    EXPECT_EQ(undoSteps(), 0);
}

TEST_F(MindMapCanvasEditingTest, AltReturnAtTheStartKeepsTheTextInItsPlace)
{
    a2->setQuote(true);
    canvas->recomputeLayout();
    editByClicks(a2);
    key(Qt::Key_Home);
    // With the caret at the start the first part would be empty.
    key(Qt::Key_Return, Qt::AltModifier);
    // The node's whole text moves to a new node at the same place under the same parent, and
    // stays a quote, as the second part of a split in the middle does.
    EXPECT_EQ(childTexts(a), (QStringList { QStringLiteral("Alpha one"), QStringLiteral("Alpha two") }));
    // The different id shows that the text now lives in a new node, not in a2.
    EXPECT_NE(a->children()[1]->id(), a2->id());
    EXPECT_TRUE(a->children()[1]->isQuote());
    EXPECT_EQ(controller().editingNodeID(), a->children()[1]->id());
    EXPECT_EQ(undoSteps(), 1);

    // Also for a first child, whose removal would select its next sibling.
    key(Qt::Key_Escape);
    clock.advance(1);
    // Takes whatever node now sits first under a.
    const SermonNodePtr first = a->children()[0];
    editByClicks(first);
    key(Qt::Key_Home);
    key(Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(childTexts(a), (QStringList { QStringLiteral("Alpha one"), QStringLiteral("Alpha two") }));

    // A point with a branch keeps it, folded as it was, under the text that takes its place.
    key(Qt::Key_Escape);
    clock.advance(1);
    // Folds a and relayouts before splitting at the start of its text.
    a->setCollapsed(true);
    canvas->recomputeLayout();
    editByClicks(a);
    key(Qt::Key_Home);
    key(Qt::Key_Return, Qt::AltModifier);
    // The node now first under the title carries "First point" and both sub-points, still folded.
    const SermonNodePtr moved = root->children()[0];
    EXPECT_EQ(moved->text(), QStringLiteral("First point"));
    EXPECT_EQ(childTexts(moved), (QStringList { QStringLiteral("Alpha one"), QStringLiteral("Alpha two") }));
    EXPECT_TRUE(moved->isCollapsed());
}

TEST_F(MindMapCanvasEditingTest, AltReturnOnTheTitleIsRefused)
{
    editByClicks(root);
    // The caret sits after "Ti". Splitting here would make the title two nodes, so nothing changes
    // and the edit stays open.
    key(Qt::Key_Home);
    for (int i = 0; i < 2; ++i)
        key(Qt::Key_Right);
    key(Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(controller().editingNodeID(), root->id());
    EXPECT_EQ(root->text(), QStringLiteral("Title"));
    EXPECT_EQ(root->children().size(), 3u);
    EXPECT_EQ(undoSteps(), 0);
}

TEST_F(MindMapCanvasEditingTest, ShiftReturnStoresALineSeparator)
{
    editByClicks(a1);
    key(Qt::Key_End);
    // Shift+Return puts U+2028, the Unicode line separator, into the text instead of ending the
    // edit, and the separator survives commit unchanged.
    key(Qt::Key_Return, Qt::ShiftModifier);
    type(QStringLiteral("two"));
    EXPECT_EQ(controller().editingText(), QStringLiteral("Alpha one") + QChar(0x2028) + QStringLiteral("two"));
    key(Qt::Key_Return);
    EXPECT_EQ(a1->text(), QStringLiteral("Alpha one") + QChar(0x2028) + QStringLiteral("two"));
}

TEST_F(MindMapCanvasEditingTest, MenuShortcutsNeverActWhileTheEditorHasTheKeyboard)
{
    int triggered = 0;
    QList<QAction*> actions;
    // WindowShortcut actions on the canvas for each key the editor also uses. Any trigger bumps
    // the counter.
    for (const QKeySequence& sequence : { QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::Key_Delete),
             QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Tab),
             QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::Key_Escape) }) {
        // Parented to the canvas, so the actions are deleted with it.
        auto* action = new QAction(canvas.get());
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
        canvas->addAction(action);
        actions << action;
    }
    editByClicks(a1);
    key(Qt::Key_End);
    // Worked through: End, then Backspace gives "Alpha on". Space gives "Alpha on ", Left steps
    // back before that space, and Delete removes it, giving "Alpha on" again.
    key(Qt::Key_Backspace);
    key(Qt::Key_Space);
    key(Qt::Key_Left);
    key(Qt::Key_Delete);
    EXPECT_EQ(controller().editingText(), QStringLiteral("Alpha on"));
    // Each of these ends the edit (and may start another, which Escape cancels).
    key(Qt::Key_Return, Qt::ControlModifier);
    // Ctrl+Return above committed "Alpha on" and opened a new node above a1, which this Escape
    // cancels.
    key(Qt::Key_Escape);
    clock.advance(1);
    editByClicks(a2);
    // Tab opens a new child of a2, which Escape cancels. A plain Return on a2 follows.
    key(Qt::Key_Tab);
    key(Qt::Key_Escape);
    clock.advance(1);
    editByClicks(a2);
    key(Qt::Key_Return);
    // None of those keys reached a shortcut.
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(a1->text(), QStringLiteral("Alpha on"));
}

TEST_F(MindMapCanvasEditingTest, TheEditorSitsOverItsNodeAtAnyZoomAndFollowsThePan)
{
    // Zoom 2 and pan (-30, -10) are set before the edit opens.
    canvas->setScale(2.0);
    canvas->setPanOffset(QPointF(-30, -10));
    editByClicks(a1);
    NodeEditorOverlay* editor = canvas->nodeEditor();
    ASSERT_TRUE(editor);
    const NodeLayout l = layoutOf(a1);
    // The expected box comes from the overlay's own static sizing and placement for this text,
    // depth and scale. The check is that the live editor uses them with the current pan.
    const QSizeF size = NodeEditorOverlay::editorSize(QStringLiteral("Alpha one"), l.depth, 2.0);
    const auto placed = NodeEditorOverlay::placement(l, size, 2.0, QPointF(-30, -10));
    EXPECT_EQ(editor->geometry(), placed.bounds.toAlignedRect());
    // A horizontal scroll of -20 is expected to move the pan to (-50, -10), and the editor follows
    // without reopening.
    canvas->handleScroll(-20, 0);
    const auto moved = NodeEditorOverlay::placement(l, size, 2.0, QPointF(-50, -10));
    EXPECT_EQ(editor->geometry(), moved.bounds.toAlignedRect());
}

TEST_F(MindMapCanvasEditingTest, TheViewFollowsTheCaretPastTheWindowsEdges)
{
    // A small view, so the long text runs past its right edge.
    canvas->resize(400, 300);
    QCoreApplication::processEvents();
    editByClicks(c);
    finishAnimations();
    // The caret must stay inside the viewport inset by 10 pixels on every side.
    const QRectF room = QRectF(QPointF(), canvas->viewportSize()).adjusted(10, 10, -10, -10);
    auto caret = [&] { return canvas->nodeEditor()->caretRect(); };
    key(Qt::Key_End);
    type(QStringLiteral(" and a closing prayer for everyone who came"));
    ASSERT_GT(canvas->nodeEditor()->geometry().right(), 400) << "the editor grew past the edge";
    EXPECT_TRUE(room.contains(caret())) << "the view followed";
    key(Qt::Key_Home);
    EXPECT_TRUE(room.contains(caret())) << "and back to the start";
    // Scrolling away by hand while editing is left alone.
    canvas->handleScroll(0, -200);
    // After a hand scroll during the edit, the caret leaves that area and the view does not pull
    // it back.
    EXPECT_FALSE(room.contains(caret()));
}

TEST_F(MindMapCanvasEditingTest, AfterALongEditTheViewShowsTheNodesStartAgain)
{
    canvas->resize(400, 300);
    QCoreApplication::processEvents();
    // The same edit of the title runs twice: once left where the view followed it, and once with
    // an extra hand scroll before Return.
    for (const bool scrolledByHand : { false, true }) {
        // Settles animations so panOffset reads final values.
        finishAnimations();
        const QPointF before = canvas->panOffset();
        editByClicks(root);
        finishAnimations();
        key(Qt::Key_End);
        type(QStringLiteral(" of the Father who runs to meet his son on the road home"));
        ASSERT_LT(canvas->panOffset().x(), before.x()) << "the view followed the caret";
        // An extra -15 horizontal scroll by hand, after the view has followed the caret.
        if (scrolledByHand)
            canvas->handleScroll(-15, 0);
        const QPointF followed = canvas->panOffset();
        key(Qt::Key_Return);
        ASSERT_FALSE(controller().editingNodeID());
        // A hand pan is kept after commit. Otherwise the pan returns to where it was before the
        // edit, with the title's left edge at least 10 pixels inside the view.
        if (scrolledByHand) {
            EXPECT_EQ(canvas->panOffset(), followed) << "a pan made by hand stays";
        } else {
            const NodeLayout l = layoutOf(root);
            EXPECT_EQ(canvas->panOffset(), before);
            EXPECT_GE(l.origin.x() * canvas->scale() + canvas->panOffset().x(), 10) << "the title is not cut off";
        }
    }
}

TEST_F(MindMapCanvasEditingTest, TheCaretsBlinkRedrawsOnlyWhatLiesUnderTheCaret)
{
    // Rebuilds the canvas over a larger outline, so many nodes are in view at once.
    makeCanvasOverPoints(40);
    const SermonNodePtr edited = root->children()[5];
    editByClicks(edited);
    QCoreApplication::processEvents();
    QPlainTextEdit* text = editorText();
    ASSERT_TRUE(text);

    SignpostRecorder recorder;
    // What one blink does: the caret's few points are marked for repainting.
    text->viewport()->update(text->cursorRect());
    // Running events lets the marked region repaint while the recorder listens.
    QCoreApplication::processEvents();
    // Exactly one DrawStats signpost must come from that repaint.
    const QStringList stats = recorder.linesStartingWith(QStringLiteral("event DrawStats"));
    ASSERT_EQ(stats.size(), 1) << "the map under the caret is repainted";
    // Parses the count after "drawn=" (six characters) up to the next space. For a line with
    // drawn=3 followed by a space, from points at the 3 and the length covers that one digit. With
    // no space after, indexOf gives -1, the length is negative and mid takes the rest of the line.
    const qsizetype from = stats[0].indexOf(QStringLiteral("drawn=")) + 6;
    const int drawn = stats[0].mid(from, stats[0].indexOf(u' ', from) - from).toInt();
    // The neighbours within reach of the caret, not the dozen nodes in view.
    EXPECT_LE(drawn, 4) << stats[0].toStdString();
}

TEST_F(MindMapCanvasEditingTest, ANodeEditedWithoutALayoutShowsNoEditor)
{
    // b1 lies under the folded b, so it has no layout.
    controller().selectSingleNode(b1->id());
    // The edit is begun through the controller, not the canvas. The editing id is set, but with no
    // layout the canvas shows no editor.
    controller().beginEditing();
    EXPECT_EQ(controller().editingNodeID(), b1->id());
    EXPECT_FALSE(canvas->nodeEditor());
    // Shown again, the editor appears.
    b->setCollapsed(false);
    // Once b is unfolded and laid out, the editor appears for the edit already under way.
    canvas->recomputeLayout();
    EXPECT_TRUE(canvas->nodeEditor());
}

TEST_F(MindMapCanvasEditingTest, DuplicateCopiesTheTopLevelBranchesAndKeepsTheCopiesSelected)
{
    controller().selectSingleNode(a->id());
    // The selection is a, c and a1, where a1 lies under a.
    controller().toggleSelection(c->id());
    controller().toggleSelection(a1->id());
    // Each copy goes right after its original: a's copy second and c's copy last, five points in
    // all. a1 is copied only inside a's copy, with a new id.
    canvas->duplicateSelection();
    ASSERT_EQ(root->children().size(), 5u);
    EXPECT_EQ(childTexts(root),
        (QStringList { QStringLiteral("First point"), QStringLiteral("First point"), QStringLiteral("Second point"),
            QStringLiteral("Closing words"), QStringLiteral("Closing words") }));
    const SermonNodePtr aCopy = root->children()[1];
    const SermonNodePtr cCopy = root->children()[4];
    // The child was copied inside its parent's copy, not on its own.
    EXPECT_EQ(childTexts(aCopy), (QStringList { QStringLiteral("Alpha one"), QStringLiteral("Alpha two") }));
    EXPECT_NE(aCopy->children()[0]->id(), a1->id());
    EXPECT_EQ(childTexts(a), (QStringList { QStringLiteral("Alpha one"), QStringLiteral("Alpha two") }));
    // The copies replace the originals in the selection, and the primary is one of them. cCopy is
    // laid out at once, and the whole duplicate is one step.
    EXPECT_EQ(controller().selectedNodeIDs(), (QSet<QUuid> { aCopy->id(), cCopy->id() }));
    ASSERT_TRUE(controller().selectedNodeID());
    EXPECT_TRUE(controller().selectedNodeIDs().contains(*controller().selectedNodeID()));
    EXPECT_TRUE(canvas->cachedLayouts().contains(cCopy->id()));

    EXPECT_EQ(undoSteps(), 1);
    undoManager->undo();
    EXPECT_EQ(document->root()->children().size(), 3u);
}

TEST_F(MindMapCanvasEditingTest, DuplicateCutAndDeleteLeaveTheTitleAlone)
{
    // With only the title selected, all three commands do nothing and record no step.
    controller().selectSingleNode(root->id());
    canvas->duplicateSelection();
    canvas->cutSelection();
    canvas->deleteSelectionAnimated();
    EXPECT_EQ(root->children().size(), 3u);
    EXPECT_EQ(undoSteps(), 0);
}

TEST_F(MindMapCanvasEditingTest, DeleteFadesOutEveryRemovedNodeWithItsText)
{
    controller().selectSingleNode(a->id());
    // Deleting a fades out a and its sub-points. Each ghost, a's and a2's among them, keeps its
    // text for the animation.
    canvas->deleteSelectionAnimated();
    EXPECT_EQ(childTexts(root), (QStringList { QStringLiteral("Second point"), QStringLiteral("Closing words") }));
    EXPECT_EQ(canvas->fadeOutGhosts().value(a->id()).text, QStringLiteral("First point"));
    EXPECT_EQ(canvas->fadeOutGhosts().value(a2->id()).text, QStringLiteral("Alpha two"));
    undoManager->undo();
    EXPECT_EQ(document->root()->children().size(), 3u);
}

TEST_F(MindMapCanvasEditingTest, CutCopiesThenDeletes)
{
    controller().selectSingleNode(c->id());
    // Cut puts c's text on the clipboard and then deletes c, leaving two points.
    canvas->cutSelection();
    EXPECT_EQ(clipboard.text(), QStringLiteral("Closing words"));
    EXPECT_EQ(root->children().size(), 2u);
}

TEST_F(MindMapCanvasEditingTest, MarkersToggleReplaceAndLeaveOtherEmojiAlone)
{
    // c already starts with the red marker before a1 and c are selected together.
    c->setText(red + QStringLiteral(" Closing words"));
    controller().selectSingleNode(a1->id());
    controller().toggleSelection(c->id());
    // a1 lacked red and gets it, with a space before its text. c, which had it, is unchanged.
    canvas->setMarker(red);
    EXPECT_EQ(a1->text(), red + QStringLiteral(" Alpha one"));
    EXPECT_EQ(c->text(), red + QStringLiteral(" Closing words"));
    // Now both carry red, so the same call takes it off both.
    canvas->setMarker(red);
    EXPECT_EQ(a1->text(), QStringLiteral("Alpha one"));
    EXPECT_EQ(c->text(), QStringLiteral("Closing words"));
    // Blue, then red: the second replaces the first, leaving only red. Each of the four setMarker
    // calls is one step.
    canvas->setMarker(blue);
    canvas->setMarker(red);
    EXPECT_EQ(a1->text(), red + QStringLiteral(" Alpha one"));
    EXPECT_EQ(undoSteps(), 4);

    // A user's own leading emoji is text, not a marker.
    a2->setText(star + QStringLiteral(" Highlight"));
    controller().selectSingleNode(a2->id());
    // The star is not a marker, so blue goes in front of it with a space, and removeMarker then
    // takes off only the blue.
    canvas->setMarker(blue);
    EXPECT_EQ(a2->text(), blue + QStringLiteral(" ") + star + QStringLiteral(" Highlight"));
    canvas->removeMarker();
    EXPECT_EQ(a2->text(), star + QStringLiteral(" Highlight"));

    // Removing from unmarked text still records a step.
    const qsizetype steps = undoSteps();
    canvas->removeMarker();
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(a2->text(), star + QStringLiteral(" Highlight"));

    // Undoes everything to show the whole sequence can be reversed.
    while (undoManager->canUndo())
        undoManager->undo();
    EXPECT_EQ(node(a1->id())->text(), QStringLiteral("Alpha one"));
}

TEST_F(MindMapCanvasEditingTest, QuoteToggleFlipsLeavesAndQuotesAndAlwaysRecords)
{
    a1->setQuote(true);
    controller().selectSingleNode(a1->id());
    controller().toggleSelection(a2->id());
    // Each selected node flips on its own, a1 from quote to plain and a2 from plain to quote, in
    // one step.
    canvas->toggleQuote();
    EXPECT_FALSE(a1->isQuote());
    EXPECT_TRUE(a2->isQuote());
    EXPECT_EQ(undoSteps(), 1);

    controller().selectSingleNode(a->id());
    // a has sub-points and stays not a quote, yet a step is still recorded.
    canvas->toggleQuote();
    EXPECT_FALSE(a->isQuote());
    EXPECT_EQ(undoSteps(), 2);
    // Two undos bring both flags back.
    undoManager->undo();
    undoManager->undo();
    EXPECT_TRUE(node(a1->id())->isQuote());
    EXPECT_FALSE(node(a2->id())->isQuote());
}

TEST_F(MindMapCanvasEditingTest, FoldAndMoveAnimateAndAreUndone)
{
    controller().selectSingleNode(a->id());
    // Folding a fades out a1 but not a itself, and unfolding fades a1 back in. Each of these is
    // one step.
    canvas->foldSelection();
    EXPECT_TRUE(a->isCollapsed());
    EXPECT_TRUE(canvas->fadeOutGhosts().contains(a1->id()));
    EXPECT_FALSE(canvas->fadeOutGhosts().contains(a->id()));
    finishAnimations();
    canvas->unfoldSelection();
    EXPECT_FALSE(a->isCollapsed());
    EXPECT_TRUE(canvas->fadeInNodeIDs().contains(a1->id()));
    finishAnimations();

    // With true, a moves after b, so "Second point" becomes first. a gets an animation offset, and
    // the move is the third step.
    canvas->moveSelectionAnimated(true);
    EXPECT_EQ(childTexts(root).first(), QStringLiteral("Second point"));
    EXPECT_TRUE(canvas->nodeAnimOffsets().contains(a->id()));
    EXPECT_EQ(undoSteps(), 3);
    undoManager->undo();
    EXPECT_EQ(childTexts(document->root()).first(), QStringLiteral("First point"));

    // A leaf alone folds nothing.
    controller().selectSingleNode(c->id());
    const qsizetype steps = undoSteps();
    // c has no sub-points, so folding it records nothing.
    canvas->foldSelection();
    EXPECT_EQ(undoSteps(), steps);
}

TEST_F(MindMapCanvasEditingTest, SelectAllTakesEveryNodeAndDeselectAllNone)
{
    controller().selectSingleNode(a1->id());
    // Selects all eight nodes of the outline, including b2 under the fold, while primary stays a1.
    canvas->selectAllNodes();
    EXPECT_EQ(controller().selectedNodeIDs().size(), 8);
    EXPECT_TRUE(controller().selectedNodeIDs().contains(b2->id()));
    EXPECT_EQ(controller().selectedNodeID(), a1->id());
    canvas->deselectAllNodes();
    EXPECT_TRUE(controller().selectedNodeIDs().isEmpty());
    EXPECT_FALSE(controller().selectedNodeID());
}

TEST_F(MindMapCanvasEditingTest, ASecondaryClickSelectsANodeButNotTheTitle)
{
    // What the menu of a right click offers; the menu is closed again.
    const auto rightClick = [this](const SermonNodePtr& node) {
        // Right-clicks a node and returns the texts of the menu's actions, closing the menu
        // afterwards. popupLoopsInside must report false for the click, and the menu is read once
        // the click has returned.
        EXPECT_FALSE(popupLoopsInside(
            [&] { QTest::mouseClick(canvas.get(), Qt::RightButton, Qt::NoModifier, viewCentre(node)); }));
        QStringList offered;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            for (QAction* action : popup->actions())
                offered << action->text();
            popup->close();
        }
        return offered;
    };
    controller().selectSingleNode(a1->id());
    controller().toggleSelection(a2->id());
    // The title gives no menu and leaves the selection unchanged, with primary still a2.
    EXPECT_TRUE(rightClick(root).isEmpty());
    EXPECT_EQ(controller().selectedNodeID(), a2->id());

    // On another member of a multi-selection: that node becomes primary, the others stay
    // selected, and the menu offers what the whole selection allows.
    EXPECT_TRUE(rightClick(a1).contains(QStringLiteral("Join")));
    EXPECT_EQ(controller().selectedNodeID(), a1->id());
    EXPECT_EQ(controller().selectedNodeIDs(), (QSet<QUuid> { a1->id(), a2->id() }));
    EXPECT_FALSE(controller().isExtendingSelection());

    // On a node outside the selection: that node alone, so the menu acts on what was pointed at.
    const QStringList offered = rightClick(c);
    EXPECT_EQ(controller().selectedNodeID(), c->id());
    EXPECT_TRUE(controller().selectedNodeIDs().isEmpty());
    EXPECT_TRUE(offered.contains(QStringLiteral("Delete")));
    EXPECT_FALSE(offered.contains(QStringLiteral("Join")));

    // An open edit with typed text is committed by the right click on b, which then selects b and
    // still offers a menu.
    editByClicks(c);
    type(QStringLiteral("!"));
    EXPECT_FALSE(rightClick(b).isEmpty());
    EXPECT_EQ(controller().selectedNodeID(), b->id());
    EXPECT_EQ(c->text(), QStringLiteral("Closing words!"));
    EXPECT_FALSE(controller().editingNodeID());
}

TEST_F(MindMapCanvasEditingTest, EditingCommandsHandTheKeyboardToTheEditor)
{
    controller().selectSingleNode(a2->id());
    // Run through the canvas, the command also moves keyboard focus to the editor once events run.
    canvas->performEditingCommand(&DocumentController::beginEditing);
    EXPECT_EQ(controller().editingNodeID(), a2->id());
    EXPECT_FALSE(canvas->isCanvasFocused());
    QCoreApplication::processEvents();
    ASSERT_TRUE(canvas->nodeEditor());
    EXPECT_TRUE(canvas->nodeEditor()->isFocused());
    // Committing returns focus to the canvas.
    canvas->endEditing(true);
    EXPECT_TRUE(canvas->isCanvasFocused());
}

// The node being edited grows as the words come, as it will be once committed, moving the others
// aside: its editor lies inside its box and covers none of them. Escape gives it back its size.
TEST_F(MindMapCanvasEditingTest, TheEditedNodeGrowsWithWhatIsTypedAndMovesTheOthersAside)
{
    const NodeLayout before = layoutOf(a1);
    editByClicks(a1);
    type(QStringLiteral(" and a long point that goes on"));
    key(Qt::Key_Return, Qt::ShiftModifier);
    type(QStringLiteral("over lines of its own"));
    ASSERT_TRUE(controller().editingNodeID());
    const NodeLayout grown = layoutOf(a1);
    // The grown size equals measureNode for the editing text, depth and leaf flag, the size the
    // committed node would have.
    EXPECT_EQ(grown.size, measureNode(controller().editingText(), grown.depth, grown.isLeaf));
    // At scale 1 with no pan the overlay placement is in map coordinates, so it compares directly
    // with layouts.
    const QRectF editor = NodeEditorOverlay::placement(
        grown, NodeEditorOverlay::editorSize(controller().editingText(), grown.depth, 1), 1, QPointF())
                              .editor;
    EXPECT_TRUE(QRectF(grown.origin, grown.size).contains(editor));
    // None of the other nodes may overlap the editor once they have moved aside.
    for (const SermonNodePtr& other : { a2, b, c }) {
        SCOPED_TRACE(other->text().toStdString());
        EXPECT_FALSE(editor.intersects(QRectF(layoutOf(other).origin, layoutOf(other).size)));
    }
    key(Qt::Key_Escape);
    // Escape restores the size from before the edit.
    EXPECT_EQ(layoutOf(a1).size, before.size);
}

// In a sermon too long to be laid out at every key, the others still move aside once the keys
// pause, and the words typed meanwhile are all in the editor.
TEST_F(MindMapCanvasEditingTest, InALongSermonTheEditedNodeGrowsOnceTheKeysPause)
{
    // Edits the middle one of the points, with index 1501 as its next sibling below.
    makeCanvasOverPoints(3000);
    const SermonNodePtr edited = root->children()[1500];
    const SermonNodePtr next = root->children()[1501];
    // Opens the edit through the canvas directly, without clicks.
    canvas->beginEditingNode(edited->id(), false);
    type(QStringLiteral(" and a long point that goes on and on"));
    key(Qt::Key_Return, Qt::ShiftModifier);
    type(QStringLiteral("over lines of its own"));
    ASSERT_TRUE(controller().editingNodeID());
    // Every typed key is in the editor text even while the layout lags behind.
    EXPECT_EQ(controller().editingText(),
        QStringLiteral("Point 1500 and a long point that goes on and on") + QChar(0x2028) + QStringLiteral("over lines of its own"));
    // The node counts as grown when its layout matches measureNode for the current text and the
    // next point starts at or below the edited node's bottom.
    const auto hasGrown = [&] {
        const NodeLayout grown = layoutOf(edited);
        return grown.size == measureNode(controller().editingText(), grown.depth, grown.isLeaf)
            && layoutOf(next).origin.y() >= grown.origin.y() + grown.size.height();
    };
    // qWaitFor runs the event loop for up to 10 seconds until the check holds, giving a delayed
    // relayout time to run.
    EXPECT_TRUE(QTest::qWaitFor(hasGrown, 10000));
}
