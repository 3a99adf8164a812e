/*
 * Drives DocumentController through the ControllerTest fixture. Each test loads an indented
 * outline, picks nodes by their text, runs one command and compares the tree shape, the selection
 * state, the signal log, the clipboard and the undo stack with expected values. In the outline
 * strings, two spaces of indent make one level, a trailing "+" folds a node and a leading ">"
 * makes it a quote; shape() prints the same marks with children in brackets. The selection state
 * reads as primary|set|anchor|..., so "S2|S1,S2|S1|0" means primary S2, set {S1,S2} and anchor S1.
 * SearchTest adds helpers that open a search and read its matches back as texts.
 */
#include "ControllerFixture.h"

#include "document/WordCount.h"

using namespace kestrion;

namespace {

// Four leaf siblings under P, with Q beside P, so deletes, moves and extensions have neighbours on
// both sides and a parent to fall back to.
const QString kFourSiblings = QStringLiteral("T\n"
                                             "  P\n"
                                             "    S1\n"
                                             "    S2\n"
                                             "    S3\n"
                                             "    S4\n"
                                             "  Q\n");

} // namespace

// --- Fields and the selection ---------------------------------------------------------------

TEST_F(ControllerTest, FreshControllerHasNoSelectionAndEveryEditRefuses)
{
    // Nothing is selected yet, so every query comes back empty and every command below must
    // refuse.
    load(kFourSiblings);
    EXPECT_TRUE(controller.effectiveSelection().isEmpty());
    EXPECT_TRUE(controller.selectedNodes().empty());
    EXPECT_TRUE(controller.topLevelSelectedNodes().empty());
    EXPECT_FALSE(controller.siblingSelectionContext().has_value());
    EXPECT_EQ(controller.navigationDepth(), 0);
    EXPECT_FALSE(controller.editingNodeID().has_value());
    // Text goes on the clipboard first, so paste is refused because nothing is selected, not
    // because the clipboard is empty.
    clipboard.setText(QStringLiteral("pasted"));
    // The counter is zeroed so that any clipboard write made by a refused command shows up from
    // here on.
    clipboard.writes = 0;

    expectRefused([&] { controller.copy(); }, "copy");
    expectRefused([&] { controller.cut(); }, "cut");
    expectRefused([&] { controller.paste(); }, "paste");
    expectRefused([&] { controller.deleteSelection(); }, "delete");
    expectRefused([&] { controller.promote(); }, "promote");
    expectRefused([&] { controller.demote(); }, "demote");
    expectRefused([&] { controller.moveSelection(true); }, "move down");
    expectRefused([&] { controller.moveSelection(false); }, "move up");
    expectRefused([&] { controller.fold(); }, "fold");
    expectRefused([&] { controller.unfold(); }, "unfold");
    expectRefused([&] { controller.addChild(); }, "add child");
    expectRefused([&] { controller.addSiblingAfter(); }, "add sibling after");
    expectRefused([&] { controller.addSiblingBefore(); }, "add sibling before");
    expectRefused([&] { controller.beginEditing(); }, "begin editing");
    EXPECT_FALSE(controller.editingNodeID().has_value());
}

TEST_F(ControllerTest, EffectiveSelectionCountsThePrimaryOnce)
{
    load(kFourSiblings);
    // With a single selection the primary alone makes up the effective selection.
    controller.setSelectedNodeID(id("S1"));
    EXPECT_EQ(controller.effectiveSelection(), ids({ "S1" }));
    controller.setSelection(ids({ "S1", "S2" }), id("S1"), std::nullopt);
    EXPECT_EQ(controller.effectiveSelection(), ids({ "S1", "S2" }));
    controller.setSelection(ids({ "S2" }), id("S1"), std::nullopt);
    EXPECT_EQ(controller.effectiveSelection(), ids({ "S1", "S2" }));
    EXPECT_EQ(textsOf(controller.selectedNodes()).size(), 2);
}

TEST_F(ControllerTest, SettersSignalOnlyOnRealChange)
{
    load(kFourSiblings);
    // A setter returns true only when the stored value changes.
    EXPECT_TRUE(controller.setSelectedNodeID(id("S1")));
    signalLog.clear();
    // Writing the primary it already holds, an empty set, a null anchor or a false flag changes
    // nothing, so each returns false and the log stays empty.
    EXPECT_FALSE(controller.setSelectedNodeID(id("S1")));
    EXPECT_FALSE(controller.setSelectedNodeIDs({}));
    EXPECT_FALSE(controller.setSelectionAnchorID(std::nullopt));
    EXPECT_FALSE(controller.setExtendingSelection(false));
    EXPECT_TRUE(signalLog.isEmpty()) << signalLog.join(u' ').toStdString();

    int textSignals = 0;
    int depthSignals = 0;
    int editingSignals = 0;
    // One counter per signal: each setter below is called twice with the same value, and only the
    // first call may emit.
    QObject::connect(&controller, &DocumentController::editingTextChanged, [&] { ++textSignals; });
    QObject::connect(&controller, &DocumentController::navigationDepthChanged, [&] { ++depthSignals; });
    QObject::connect(&controller, &DocumentController::editingNodeIDChanged, [&] { ++editingSignals; });
    EXPECT_TRUE(controller.setEditingText(QStringLiteral("x")));
    EXPECT_FALSE(controller.setEditingText(QStringLiteral("x")));
    EXPECT_TRUE(controller.setNavigationDepth(2));
    EXPECT_FALSE(controller.setNavigationDepth(2));
    EXPECT_TRUE(controller.setEditingNodeID(id("S2")));
    EXPECT_FALSE(controller.setEditingNodeID(id("S2")));
    EXPECT_EQ(textSignals, 1);
    EXPECT_EQ(depthSignals, 1);
    EXPECT_EQ(editingSignals, 1);
}

TEST_F(ControllerTest, PlainChangeOfThePrimaryEndsTheMultiSelectionBeforeItSignals)
{
    load(kFourSiblings);
    // setSelection takes the set, then the primary, then the anchor.
    controller.setSelection(ids({ "S1", "S2", "S3" }), id("S3"), id("S1"));
    signalLog.clear();
    // What the primary's observers see must already be consistent.
    QObject::connect(&controller, &DocumentController::selectedNodeIDChanged, [&] {
        EXPECT_TRUE(controller.selectedNodeIDs().isEmpty());
        EXPECT_FALSE(controller.selectionAnchorID().has_value());
    });
    controller.setSelectedNodeID(id("S4"));
    // The set and the anchor are cleared and announced before the primary, so no observer of the
    // primary sees the old multi-selection around the new node.
    EXPECT_EQ(signalLog, (QStringList { "set", "anchor", "primary" }));
    EXPECT_EQ(selectionState(), QStringLiteral("S4|||0"));
}

TEST_F(ControllerTest, SelectionExtensionWritesFlagFirstPrimaryLastAndClearsTheFlag)
{
    load(kFourSiblings);
    controller.setSelectedNodeID(id("S1"));
    signalLog.clear();
    controller.setSelection(ids({ "S1", "S2" }), id("S2"), id("S1"));
    // The extending flag goes up before any field is written and is cleared after the primary, so
    // observers of the set, anchor and primary can tell an extension from a plain move.
    EXPECT_EQ(signalLog, (QStringList { "extending", "set", "anchor", "primary", "extended" }));
    EXPECT_EQ(selectionState(), QStringLiteral("S2|S1,S2|S1|0"));
}

TEST_F(ControllerTest, NoGestureLeavesTheExtensionFlagBehind)
{
    load(kFourSiblings);
    // A lasso that catches nothing.
    controller.setSelection(ids({ "S1", "S2" }), id("S2"), std::nullopt);
    // An empty lasso leaves the primary S2 in place and must not leave the flag set.
    controller.selectNodesInLasso({});
    EXPECT_FALSE(controller.isExtendingSelection());
    EXPECT_EQ(textOf(controller.selectedNodeID()), QStringLiteral("S2"));
    controller.setSelectedNodeID(id("S3")); // a plain arrow
    EXPECT_EQ(selectionState(), QStringLiteral("S3|||0"));

    // A Command-click that removes a member other than the primary.
    controller.selectSingleNode(id("S1"));
    // Each toggled-in node becomes the primary, so S3 ends as the primary of {S1,S2,S3}.
    controller.toggleSelection(id("S2"));
    controller.toggleSelection(id("S3"));
    EXPECT_EQ(selectionState(), QStringLiteral("S3|S1,S2,S3||0"));
    // S1 is not the primary, so removing it leaves S3 primary.
    controller.toggleSelection(id("S1"));
    EXPECT_EQ(selectionState(), QStringLiteral("S3|S2,S3||0"));
    controller.setSelectedNodeID(id("S4"));
    EXPECT_EQ(selectionState(), QStringLiteral("S4|||0"));

    // A Shift-click on the primary.
    controller.selectSingleNode(id("S2"));
    // Extending to the node that is already primary must not leave the flag set either.
    controller.extendSelectionTo(id("S2"));
    EXPECT_FALSE(controller.isExtendingSelection());
    controller.setSelectedNodeID(id("S1"));
    EXPECT_EQ(selectionState(), QStringLiteral("S1|||0"));

    // The field-by-field protocol is safe too: any write of the primary consumes the flag.
    controller.setExtendingSelection(true);
    controller.setSelectedNodeIDs(ids({ "S1", "S2" }));
    // S1 is already the primary, so the write changes nothing, yet it still clears the flag.
    controller.setSelectedNodeID(id("S1"));
    EXPECT_FALSE(controller.isExtendingSelection());
    controller.setSelectedNodeID(id("S3"));
    EXPECT_EQ(selectionState(), QStringLiteral("S3|||0"));
}

TEST_F(ControllerTest, ToggleAddsRemovesAndPromotesTheFirstRemainingMember)
{
    load(kFourSiblings);
    controller.selectSingleNode(id("S3"));
    // The toggled-in S1 becomes the primary and the former single selection S3 joins the set,
    // which lists members in document order.
    controller.toggleSelection(id("S1"));
    EXPECT_EQ(selectionState(), QStringLiteral("S1|S1,S3||0"));
    controller.toggleSelection(id("S4"));
    controller.toggleSelection(id("S4")); // the primary leaves: the first in document order takes over
    EXPECT_EQ(selectionState(), QStringLiteral("S1|S1,S3||0"));
    // With S1 gone, S3 is the only member left and takes over as primary.
    controller.toggleSelection(id("S1"));
    EXPECT_EQ(selectionState(), QStringLiteral("S3|S3||0"));
    // Toggling out the last member leaves no primary and an empty set.
    controller.toggleSelection(id("S3"));
    EXPECT_EQ(selectionState(), QStringLiteral("<none>|||0"));
}

TEST_F(ControllerTest, ExtendingRunsFromTheAnchorInVisiblePreorder)
{
    // B is folded, so B1 is not in the visible order that the extension walks.
    load(QStringLiteral("T\n  A\n    A1\n    A2\n  B+\n    B1\n  C\n"));
    controller.selectSingleNode(id("A2"));
    // The run goes from the anchor A2 to C in visible preorder: A2, B, C.
    controller.extendSelectionTo(id("C"));
    EXPECT_EQ(selectionState(), QStringLiteral("C|A2,B,C|A2|0")); // B1 is folded away
    // Going back past the anchor gives the run A1..A2; the anchor stays A2 and the set keeps
    // document order.
    controller.extendSelectionTo(id("A1"));
    EXPECT_EQ(selectionState(), QStringLiteral("A1|A1,A2|A2|0")); // back past the anchor
    // Extending to the root takes T, A, A1 and A2, all the visible nodes between T and the anchor.
    controller.extendSelectionTo(id("T"));
    EXPECT_EQ(selectionState(), QStringLiteral("T|T,A,A1,A2|A2|0"));
    // An anchor folded out of view gives just the two ends.
    node("A")->setCollapsed(true);
    // With A folded, the anchor A2 is hidden, so only the anchor and the target go into the set.
    controller.extendSelectionTo(id("C"));
    EXPECT_EQ(selectionState(), QStringLiteral("C|A2,C|A2|0"));
    // A plain move ends it all.
    controller.setSelectedNodeID(id("B"));
    EXPECT_EQ(selectionState(), QStringLiteral("B|||0"));
}

TEST_F(ControllerTest, LassoKeepsTheCaughtPrimaryOrTakesTheFirstCaughtNode)
{
    load(kFourSiblings);
    controller.selectSingleNode(id("S2"));
    // The primary S2 is among the caught nodes, so it stays primary.
    controller.selectNodesInLasso(ids({ "S2", "S3" }));
    EXPECT_EQ(selectionState(), QStringLiteral("S2|S2,S3||0"));
    // S2 is no longer caught, so S3, which comes before S4 in the document, takes over as primary.
    controller.selectNodesInLasso(ids({ "S4", "S3" }));
    EXPECT_EQ(selectionState(), QStringLiteral("S3|S3,S4||0"));
}

TEST_F(ControllerTest, TopLevelSelectionDropsDescendantsAndStaleIdsInDocumentOrder)
{
    // A single chain T > A > B > C with D beside A, so descendant filtering can be checked at
    // several depths.
    load(QStringLiteral("T\n  A\n    B\n      C\n  D\n"));
    // C lies under A, so only A is top-level; A is the only node in its sibling group, which gives
    // firstIndex 0.
    select({ "C", "A" });
    EXPECT_EQ(textsOf(controller.topLevelSelectedNodes()), QStringList { "A" });
    auto context = controller.siblingSelectionContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(textsOf(context->nodes), QStringList { "A" });
    EXPECT_EQ(context->firstIndex, 0);

    // A and D are siblings and come back in document order whatever the order of the selection.
    select({ "D", "A" });
    EXPECT_EQ(textsOf(controller.topLevelSelectedNodes()), (QStringList { "A", "D" }));

    // Ids that name no node drop out, which leaves no top-level nodes and no sibling context.
    controller.setSelection({ QUuid::createUuid(), QUuid::createUuid() }, QUuid::createUuid(), std::nullopt);
    EXPECT_TRUE(controller.topLevelSelectedNodes().empty());
    EXPECT_FALSE(controller.siblingSelectionContext());

    // The root covers B, so only T is top-level; T has no parent, so there is no sibling context.
    select({ "T", "B" });
    EXPECT_EQ(textsOf(controller.topLevelSelectedNodes()), QStringList { "T" });
    EXPECT_FALSE(controller.siblingSelectionContext());

    // B and D have different parents, so they do not form one sibling group.
    select({ "B", "D" });
    EXPECT_FALSE(controller.siblingSelectionContext());

    const QUuid stranger = QUuid::createUuid();
    // An id the tree does not know stays in place, C is dropped because it lies under A, and the
    // result keeps the input order.
    EXPECT_EQ(controller.topLevelIDs({ id("A"), stranger, id("C"), id("D") }, ids({ "A", "D" })),
        (QList<QUuid> { id("A"), stranger, id("D") }));
}

TEST_F(ControllerTest, SiblingContextSpansAGapAndInsertNodesClampsAndRenumbers)
{
    load(QStringLiteral("T\n  A\n  B\n  C\n  D\n    D1\n      D2\n        D3\n"));
    // B and D are siblings with C unselected between them; the context still spans from index 1 to
    // index 3.
    select({ "D", "B" });
    auto context = controller.siblingSelectionContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->parent, root());
    EXPECT_EQ(textsOf(context->nodes), (QStringList { "B", "D" }));
    EXPECT_EQ(context->firstIndex, 1);
    EXPECT_EQ(context->lastIndex, 3);

    auto x = SermonNode::create(QStringLiteral("X"), 7);
    auto y = SermonNode::create(QStringLiteral("Y"), 7);
    y->addChild(QStringLiteral("Y1"));
    // Index 99 is past D3's child count, so the nodes go at the end; Y1 ends at depth 6 from where
    // it now sits (T 0, D 1, D1 2, D2 3, D3 4, Y 5), whatever the created nodes held before.
    controller.insertNodes({ x, y }, node("D3"), 99);
    // Index 1 under the root puts Z right after A.
    controller.insertNodes({ SermonNode::create(QStringLiteral("Z")) }, root(), 1);
    EXPECT_EQ(shape(), QStringLiteral("T[A,Z,B,C,D[D1[D2[D3[X,Y[Y1]]]]]]"));
    EXPECT_EQ(node("Y1")->depth(), 6);

    // Each node leaves the tree as if detached one by one: a node whose ancestor went
    // before it is no longer in the tree and stays inside that branch.
    const SermonNodePtr d1 = node("D1");
    // The list holds a node that is not in the tree, a repeated B and D3 under D1; none of these
    // may take anything else out.
    controller.detachNodes({ node("B"), SermonNode::create(QStringLiteral("stranger")), d1, node("D3"), node("B") });
    EXPECT_EQ(shape(), QStringLiteral("T[A,Z,C,D]"));
    EXPECT_EQ(shapeOf(d1), QStringLiteral("D1[D2[D3[X,Y[Y1]]]]"));
    // With D1 as the root, Y1 leaves, then D2 takes the rest of the branch, so only D1 is left.
    document.setRoot(d1);
    controller.detachNodes({ node("Y1"), node("D2") });
    EXPECT_EQ(shape(), QStringLiteral("D1"));
    load(QStringLiteral("T\n  A\n  Z\n  C\n  D\n"));

    // E and F go under D, which is then folded, to show that subtreeIDs also lists hidden
    // descendants, in preorder.
    node("D")->addChild(QStringLiteral("E"))->addChild(QStringLiteral("F"));
    node("D")->setCollapsed(true);
    EXPECT_EQ(controller.subtreeIDs(node("D")), (QList<QUuid> { id("D"), id("E"), id("F") }));
}

TEST_F(ControllerTest, SyncAfterUndoSelectsTheRestoredNodeOrTheRoot)
{
    load(kFourSiblings);
    controller.selectSingleNode(id("S2"));
    // The text being edited must survive the sync below.
    controller.setEditingText(QStringLiteral("typing"));
    // The undo step records S2 as the selection to come back to.
    document.recordUndo(id("S2"), nullptr);
    controller.selectSingleNode(id("Q"));
    undo();
    const int mutations = treeMutations;
    // The sync selects the recorded S2 and returns it, and it emits exactly one tree-mutation
    // signal of its own, counted from after the undo.
    EXPECT_EQ(controller.syncSelectionAfterUndo(), id("S2"));
    EXPECT_EQ(textOf(controller.selectedNodeID()), QStringLiteral("S2"));
    EXPECT_EQ(treeMutations, mutations + 1);
    EXPECT_EQ(controller.editingText(), QStringLiteral("typing"));
    EXPECT_EQ(undoCount(), 0);

    // When the step recorded no selection, the sync falls back to the root.
    document.recordUndo(std::nullopt, nullptr);
    undo();
    EXPECT_EQ(controller.syncSelectionAfterUndo(), root()->id());

    // When the recorded id names no node, the sync also falls back to the root.
    document.recordUndo(QUuid::createUuid(), nullptr);
    undo();
    EXPECT_EQ(controller.syncSelectionAfterUndo(), root()->id());
}

TEST(DocumentControllerLifetimeTest, AControllerOutlivingItsDocumentDoesNothing)
{
    auto document = std::make_unique<SermonDocument>();
    // The controller keeps only a pointer to the document and owns none of it.
    DocumentController controller(document.get());
    controller.selectSingleNode(document->root()->id());
    // Once the document is destroyed, document() reports null, and from then on commands do
    // nothing and the sync returns a null id.
    document.reset();
    EXPECT_EQ(controller.document(), nullptr);
    controller.addChild();
    controller.fold();
    controller.deleteSelection();
    EXPECT_TRUE(controller.syncSelectionAfterUndo().isNull());
    EXPECT_FALSE(controller.editingNodeID().has_value());
}

// --- New nodes and editing start -----------------------------------------------------------

TEST_F(ControllerTest, BeginEditingTakesTheTextUnchangedAndRecordsNothing)
{
    load(QStringLiteral("Title\n  A\n"));
    // U+2028 is the line break that Shift+Return types; beginEditing must keep it in the text as
    // it stands.
    node("A")->setText(QStringLiteral("line one\u2028line two"));
    controller.selectSingleNode(root()->id());
    controller.beginEditing();
    EXPECT_EQ(controller.editingText(), QStringLiteral("Title"));
    EXPECT_EQ(controller.editingNodeID(), root()->id());
    // The node already existed, so the edit is not marked as new.
    EXPECT_FALSE(controller.editingIsNew());

    controller.selectSingleNode(root()->children().front()->id());
    controller.beginEditing();
    EXPECT_EQ(controller.editingText(), QStringLiteral("line one\u2028line two"));
    // Starting an edit records no undo step and changes no tree.
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(treeMutations, 0);

    controller.setEditingNodeID(std::nullopt);
    // A primary that names no node leaves nothing to edit, so beginEditing refuses.
    controller.selectSingleNode(QUuid::createUuid());
    expectRefused([&] { controller.beginEditing(); }, "stale selection");
    EXPECT_FALSE(controller.editingNodeID().has_value());
}

TEST_F(ControllerTest, AddChildAppendsExpandsAndStartsEditingTheNewNode)
{
    load(QStringLiteral("T\n  A+\n    A1\n  >Q\n"));
    controller.selectSingleNode(id("A"));
    // A is folded, so adding a child also unfolds it; the new child's empty text shows as the
    // blank after A1.
    expectOneUndoStep([&] { controller.addChild(); }, "collapsed parent");
    EXPECT_EQ(afterEdit, QStringLiteral("T[A[A1,],>Q]"));

    controller.selectSingleNode(id("A"));
    controller.addChild();
    // The new node is A's last child, which becomes both selected and edited, with empty text and
    // the new-edit flag set.
    const auto created = root()->children().front()->children().back();
    EXPECT_EQ(controller.selectedNodeID(), created->id());
    EXPECT_EQ(controller.editingNodeID(), created->id());
    EXPECT_TRUE(controller.editingText().isEmpty());
    EXPECT_TRUE(controller.editingIsNew());
    // Undo removes it and selects its parent again.
    undo();
    controller.syncSelectionAfterUndo();
    EXPECT_EQ(textOf(controller.selectedNodeID()), QStringLiteral("A"));
    // The undone step also folds A again, so the shape is back to the loaded one.
    EXPECT_EQ(shape(), QStringLiteral("T[A+[A1],>Q]"));

    controller.selectSingleNode(root()->id());
    // A child of the root goes last, after the quote Q.
    expectOneUndoStep([&] { controller.addChild(); }, "root");
    EXPECT_EQ(afterEdit, QStringLiteral("T[A+[A1],>Q,]"));

    // A quote holds no points: the new one goes right after it, plain.
    controller.selectSingleNode(id("Q"));
    expectOneUndoStep([&] { controller.addChild(); }, "quote");
    // The new node comes right after Q, which is the root's last child, so the shape matches the
    // root case.
    EXPECT_EQ(afterEdit, QStringLiteral("T[A+[A1],>Q,]"));
}

TEST_F(ControllerTest, AddSiblingPlacesTheNewNodeNextToThePrimaryOnly)
{
    load(QStringLiteral("T\n  A\n  B\n  C\n  >Q\n"));
    // Three siblings are selected with B as the primary; the new node lands after B alone, not
    // after each member.
    select({ "B", "A", "C" });
    expectOneUndoStep([&] { controller.addSiblingAfter(); }, "after");
    EXPECT_EQ(afterEdit, QStringLiteral("T[A,B,,C,>Q]"));
    // The new node's text is empty, so the primary field is blank, and the set and anchor are
    // cleared.
    EXPECT_EQ(afterSelection, QStringLiteral("|||0")); // the new, empty node alone

    controller.selectSingleNode(id("B"));
    expectOneUndoStep([&] { controller.addSiblingBefore(); }, "before");
    // The step above was undone again, so B is back in place and the new node goes right before
    // it.
    EXPECT_EQ(afterEdit, QStringLiteral("T[A,,B,C,>Q]"));

    controller.selectSingleNode(id("Q"));
    controller.addSiblingAfter();
    const auto created = root()->children().back();
    // A sibling of a quote is a plain point, not another quote.
    EXPECT_FALSE(created->isQuote());
    EXPECT_EQ(controller.editingNodeID(), created->id());
    EXPECT_TRUE(controller.editingIsNew());
    EXPECT_TRUE(controller.editingText().isEmpty());

    // The title has no siblings: both give a new last main point under it.
    for (auto add : { &DocumentController::addSiblingAfter, &DocumentController::addSiblingBefore }) {
        controller.selectSingleNode(root()->id());
        expectOneUndoStep([&] { (controller.*add)(); }, "root");
        // The second empty one: the one added after the quote above stays.
        EXPECT_EQ(afterEdit, QStringLiteral("T[A,B,C,>Q,,]"));
    }
}

TEST_F(ControllerTest, AddSiblingOfAStaleSelectionKeepsItsRecordButChangesNothing)
{
    load(QStringLiteral("T\n  A\n"));
    // The selected id names no node.
    controller.selectSingleNode(QUuid::createUuid());
    const QStringList before = fullState();
    controller.addSiblingAfter();
    // An undo step is still recorded, yet the state, the tree-mutation count and the editing state
    // stay as they were.
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(fullState(), before);
    EXPECT_EQ(treeMutations, 0);
    EXPECT_FALSE(controller.editingNodeID().has_value());
}

// --- Clipboard and deletion ----------------------------------------------------------------

TEST_F(ControllerTest, CopyWritesTopLevelTextsInDocumentOrder)
{
    load(QStringLiteral("T\n  A\n    A1\n  B\n  C\n"));
    // A1 lies under A, so only A and C are written, one text a line in document order, without A's
    // children.
    select({ "C", "A1", "A" });
    controller.copy();
    EXPECT_EQ(clipboard.text(), QStringLiteral("A\nC"));
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(treeMutations, 0);

    // The root covers B, so only the root's own text is written.
    select({ "T", "B" });
    controller.copy();
    EXPECT_EQ(clipboard.text(), QStringLiteral("T"));

    controller.selectSingleNode(std::nullopt);
    expectRefused([&] { controller.copy(); }, "empty selection");
    // The refused copy leaves the earlier text on the clipboard.
    EXPECT_EQ(clipboard.text(), QStringLiteral("T"));
}

TEST_F(ControllerTest, CutCopiesThenDeletesButNeverTheRoot)
{
    load(QStringLiteral("T\n  A\n    A1\n  B\n"));
    clipboard.setText(QStringLiteral("before"));
    select({ "A", "T" });
    // With the root among the selection, cut refuses before it writes the clipboard.
    expectRefused([&] { controller.cut(); }, "root selected");
    EXPECT_EQ(clipboard.text(), QStringLiteral("before"));

    select({ "A" });
    // A goes with its child in one step; its branch is written with A as a heading and A1 as a
    // line under it, and B, the next sibling, becomes selected.
    expectOneUndoStep([&] { controller.cut(); }, "cut");
    EXPECT_EQ(afterEdit, QStringLiteral("T[B]"));
    EXPECT_EQ(afterSelection, QStringLiteral("B|||0"));
    EXPECT_EQ(clipboard.text(), QStringLiteral("# A\n\nA1"));

    // Without a clipboard, cut refuses rather than delete what it could not save.
    controller.setClipboard(nullptr);
    select({ "B" });
    expectRefused([&] { controller.cut(); }, "no clipboard");
}

// Cut takes whole branches out of the tree, so it puts them on the clipboard whole: pasted
// where they were, they come back as they were, with their quotes, folds and markers. Points
// without sub-points go as Copy writes them.
TEST_F(ControllerTest, CutBranchesPasteBackAsTheyWere)
{
    const QString sermon = QStringLiteral("T\n"
                                          "  P\n"
                                          "    x\n"
                                          "    A\n"
                                          "      A1\n"
                                          "    B\n"
                                          "    >Q\n"
                                          "    \U0001F534 C+\n"
                                          "      C1\n"
                                          "        C11\n"
                                          "      >C2\n"
                                          "    D\n"
                                          "      D1\n");
    // A marker value, never a real expectation: it means the cut text must equal what copyBranch
    // wrote just before.
    const QString copyBranchText = QStringLiteral("as Copy Branch writes it");
    // A "|" stands for a line feed, which only a file's continuation lines put into a text;
    // Shift+Return types U+2028.
    const auto loadWithLineFeeds = [this](const QString& outline) {
        load(outline);
        for (const SermonNodePtr& n : root()->allNodes())
            n->setText(QString(n->text()).replace(u'|', u'\n'));
    };
    struct Case {
        const char* name;
        QString sermon;
        QStringList cut;
        QString clipboard; // empty: whatever pastes back
    };
    // Every cut takes a tail of P's children and leaves x at the front, so a paste that appends
    // under P puts everything back in its old order.
    const Case cases[] = {
        { "one branch", sermon, { "D" }, copyBranchText },
        { "branches, one with a selected sub-point", sermon, { "\U0001F534 C", "D", "C11" }, copyBranchText },
        { "a quote before branches", sermon, { "Q", "\U0001F534 C", "D" },
            QStringLiteral("- > Q\n- \U0001F534 C\n  [//]: # (collapsed)\n  - C1\n    - C11\n  - > C2\n- D\n  - D1") },
        { "points between branches", sermon, { "A", "B", "Q", "\U0001F534 C", "D" }, {} },
        { "a title broken by Shift+Return", QStringLiteral("T\n  P\n    x\n    E\u2028e\n      E1\n"), { "E\u2028e" },
            copyBranchText },
        { "a title with a line feed", QStringLiteral("T\n  P\n    x\n    F|f\n      F1\n"), { "F\nf" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadWithLineFeeds(c.sermon);
        const QString before = shape();
        const qint64 words = wordCount(root());
        const qsizetype undos = undoCount();
        select(c.cut);
        // copyBranch runs first so that its text is there to compare against what cut writes.
        controller.copyBranch();
        const std::optional<QString> copied = clipboard.text();

        controller.cut();
        // Each cut and each paste adds exactly one undo step.
        EXPECT_EQ(undoCount(), undos + 1);
        if (c.clipboard == copyBranchText) {
            EXPECT_EQ(clipboard.text(), copied);
        } else if (!c.clipboard.isEmpty()) {
            EXPECT_EQ(clipboard.text(), c.clipboard);
        }
        controller.selectSingleNode(id("P"));
        controller.paste();
        EXPECT_EQ(undoCount(), undos + 2);
        // The clipboard text is printed on failure, since that is what parsed back wrongly.
        EXPECT_EQ(shape(), before) << clipboard.text().value_or(QString()).toStdString();
        // The word count must match too, so no text was lost or doubled on the way.
        EXPECT_EQ(wordCount(root()), words);
    }

    // Points without sub-points go as their texts, one a line, when those paste back as the
    // same points; a quote, a second sentence, a line feed or a text that reads as outline
    // would not.
    const struct {
        const char* name;
        QString sermon;
        QString clipboard; // empty: whatever pastes back
    } leafCases[] = {
        { "plain points", QStringLiteral("T\n  P\n    x\n    B c\n"), QStringLiteral("x\nB c") },
        { "a quote", QStringLiteral("T\n  P\n    x\n    >Q\n"), {} },
        { "two sentences", QStringLiteral("T\n  P\n    One. Two.\n"), {} },
        { "outline marks", QStringLiteral("T\n  P\n    - dash\n    # hash\n"), {} },
        { "a line break", QStringLiteral("T\n  P\n    x\n    H\u2028h\n"), QStringLiteral("x\nH\u2028h") },
        { "a line feed, then a line break", QStringLiteral("T\n  P\n    x\n    G|g\n    H\u2028h\n"), {} },
    };
    // Each case cuts every point under P, so P is left empty and the paste back must rebuild it as
    // it was.
    for (const auto& c : leafCases) {
        SCOPED_TRACE(c.name);
        loadWithLineFeeds(c.sermon);
        const QString before = shape();
        QStringList points;
        for (const SermonNodePtr& child : node("P")->children())
            points.append(child->text());
        // The texts are taken after the line feeds were put in, so select finds the nodes by their
        // actual text.
        select(points);
        controller.cut();
        EXPECT_EQ(shape(), QStringLiteral("T[P]"));
        if (!c.clipboard.isEmpty()) {
            EXPECT_EQ(clipboard.text(), c.clipboard);
        }
        controller.selectSingleNode(id("P"));
        controller.paste();
        EXPECT_EQ(shape(), before) << clipboard.text().value_or(QString()).toStdString();
    }
}

TEST_F(ControllerTest, PasteAppendsParsedNodesExpandsTheTargetAndShowsTheFirst)
{
    load(QStringLiteral("T\n  A+\n    A1\n"));
    // Markdown headings become a branch: Heading with One and Two under it.
    clipboard.setText(QStringLiteral("# Heading\n## One\n## Two\n"));
    controller.selectSingleNode(id("A"));
    // A was folded; the paste unfolds it and appends after A1.
    expectOneUndoStep([&] { controller.paste(); }, "outline");
    EXPECT_EQ(afterEdit, QStringLiteral("T[A[A1,Heading[One,Two]]]"));

    controller.selectSingleNode(id("A"));
    controller.paste();
    EXPECT_EQ(textOf(controller.selectedNodeID()), QStringLiteral("Heading"));
    // Each paste asks once for its first pasted node to be shown, so two pastes give two requests.
    EXPECT_EQ(visibleRequests.size(), 2);
    EXPECT_EQ(visibleRequests.last(), *controller.selectedNodeID());
    // One sits at depth 3: T 0, A 1, Heading 2.
    EXPECT_EQ(node("One")->depth(), 3);
}

TEST_F(ControllerTest, PasteParsesTheUntrimmedTextAsPlainLines)
{
    load(QStringLiteral("T\n  A\n"));
    // Blank lines drop out and the spaces around each line are trimmed, so two points remain.
    clipboard.setText(QStringLiteral("\n\n  Line one\n\nLine two  \n"));
    controller.selectSingleNode(id("A"));
    controller.paste();
    EXPECT_EQ(shape(), QStringLiteral("T[A[Line one,Line two]]"));
    EXPECT_EQ(textOf(controller.selectedNodeID()), QStringLiteral("Line one"));
}

TEST_F(ControllerTest, PasteRefusesQuotesBlankTextAndAnEmptyClipboard)
{
    load(QStringLiteral("T\n  >Q\n  A\n"));
    clipboard.setText(QStringLiteral("text"));
    // A quote holds no points, so nothing may be pasted into it.
    controller.selectSingleNode(id("Q"));
    expectRefused([&] { controller.paste(); }, "quote target");

    controller.selectSingleNode(id("A"));
    // Spaces, a tab, a no-break space, U+2028 and line feeds count as blank text.
    clipboard.setText(QStringLiteral(" \n\t\u00a0\u2028\n "));
    expectRefused([&] { controller.paste(); }, "blank text");
    // A lone ">" parses to no nodes, so there is nothing to insert.
    clipboard.setText(QStringLiteral(">"));
    expectRefused([&] { controller.paste(); }, "no nodes");
    clipboard.clear();
    expectRefused([&] { controller.paste(); }, "no text");
    controller.setClipboard(nullptr);
    expectRefused([&] { controller.paste(); }, "no clipboard");
}

// No view could lay such a point out: neither a paste nor a join makes one.
TEST_F(ControllerTest, NoPointLongerThanTheViewsCanLayOutIsMade)
{
    // A text exactly as long as the bound allows.
    const QString longest(SermonNode::longestText, u'x');
    load(QStringLiteral("T\n  A\n  B\n  C\n"));
    controller.selectSingleNode(id("A"));
    // One character over the bound refuses the whole paste.
    clipboard.setText(longest + u'x');
    expectRefused([&] { controller.paste(); }, "a point too long");
    // A single over-long point anywhere in the pasted branch refuses all of it.
    clipboard.setText(QStringLiteral("# Heading\n## ") + longest + u'x');
    expectRefused([&] { controller.paste(); }, "a branch holding one");
    clipboard.setText(longest);
    expectOneUndoStep([&] { controller.paste(); }, "the longest point");

    // Joined, the two would be one too long; the others join.
    const QString a = longest.first(SermonNode::longestText / 2);
    const QString b = longest.first(SermonNode::longestText / 2) + u'y';
    node(QStringLiteral("A"))->setText(a);
    node(QStringLiteral("B"))->setText(b);
    select({ a, b });
    expectRefused([&] { controller.join(); }, "a join too long");
    // b joined with the short C stays within the bound.
    select({ b, QStringLiteral("C") });
    expectOneUndoStep([&] { controller.join(); }, "a join within the bound");
}

TEST_F(ControllerTest, DeleteSelectsTheNextSurvivingSiblingThenTheOneBeforeThenTheParent)
{
    struct Case {
        QStringList selected;
        QString shape;
        QString next;
    };
    const Case cases[] = {
        { { "S2" }, "T[P[S1,S3,S4],Q]", "S3" },
        { { "S4" }, "T[P[S1,S2,S3],Q]", "S3" },
        { { "S1", "S2", "S3", "S4" }, "T[P,Q]", "P" },
        { { "S1", "S3" }, "T[P[S2,S4],Q]", "S4" },
        { { "S3", "S4" }, "T[P[S1,S2],Q]", "S2" },
        { { "S2", "S3", "S4" }, "T[P[S1],Q]", "S1" },
        { { "S2", "S3" }, "T[P[S1,S4],Q]", "S4" },
    };
    for (const auto& c : cases) {
        load(kFourSiblings);
        select(c.selected);
        // The anchor is set on a selected node so that the test can check the delete clears it.
        controller.setSelectionAnchorID(id(c.selected.first()));
        // The cases read: after S4 goes, the one before it (S3) is taken; for {S1,S3}, S4 follows
        // the last removed node; when all four go, their parent P is chosen.
        expectOneUndoStep([&] { controller.deleteSelection(); }, qPrintable(c.selected.join(u',')));
        EXPECT_EQ(afterEdit, c.shape);
        // Each delete leaves a single selection with no set and no anchor.
        EXPECT_EQ(afterSelection, c.next + QStringLiteral("|||0"));
    }
}

TEST_F(ControllerTest, DeleteOfABranchWithItsLastChildSelectsASurvivor)
{
    load(QStringLiteral("T\n  P\n    P1\n    P2\n  Q\n  R\n    R1\n"));
    // The last selected node in document order lies inside the first removed branch.
    select({ "P2", "P" });
    // P's branch, P2 included, goes; Q, the next sibling of the removed branch, is selected.
    controller.deleteSelection();
    EXPECT_EQ(shape(), QStringLiteral("T[Q,R[R1]]"));
    EXPECT_EQ(textOf(controller.selectedNodeID()), QStringLiteral("Q"));

    select({ "R1", "R", "Q" });
    // Every child of the root goes, so the root itself becomes selected.
    controller.deleteSelection();
    EXPECT_EQ(shape(), QStringLiteral("T"));
    EXPECT_EQ(textOf(controller.selectedNodeID()), QStringLiteral("T"));
}

TEST_F(ControllerTest, DeleteRefusesTheRootAndSelectionsThatAreGone)
{
    load(kFourSiblings);
    // With the root among the selection, delete refuses.
    select({ "S1", "T" });
    expectRefused([&] { controller.deleteSelection(); }, "root");
    // The selection names only nodes that are gone, so there is nothing to delete.
    controller.setSelection({ QUuid::createUuid() }, QUuid::createUuid(), std::nullopt);
    expectRefused([&] { controller.deleteSelection(); }, "gone");

    // Stale ids beside live ones: only the live branch goes.
    controller.setSelection({ QUuid::createUuid(), id("S2") }, QUuid::createUuid(), std::nullopt);
    controller.deleteSelection();
    EXPECT_EQ(shape(), QStringLiteral("T[P[S1,S3,S4],Q]"));
    // S3, the sibling after the removed S2, is selected.
    EXPECT_EQ(textOf(controller.selectedNodeID()), QStringLiteral("S3"));
}

TEST_F(ControllerTest, UndoOfDeleteRestoresBranchesWithTheirIdsAndFlags)
{
    // A is folded and holds a quote, so the undo must restore both flags along with the ids.
    load(QStringLiteral("T\n  A+\n    >A1\n  B\n    B1\n  C\n"));
    const QStringList before = fullState();
    select({ "B", "A" });
    controller.deleteSelection();
    EXPECT_EQ(shape(), QStringLiteral("T[C]"));
    undo();
    EXPECT_EQ(fullState(), before);
    // The sync comes back to B, the primary when the delete ran.
    EXPECT_EQ(controller.syncSelectionAfterUndo(), id("B"));
}

// --- Structural moves and folding ----------------------------------------------------------

TEST_F(ControllerTest, PromoteMovesTheGroupRightAfterItsParent)
{
    load(QStringLiteral("T\n  O\n  P\n    P1\n    P2\n      X\n    P3\n      Y\n    P4\n  R\n"));
    // P3 and P2 go right after their parent P, in document order and with their own children,
    // while P keeps P1 and P4.
    select({ "P3", "P2" });
    const QString selection = selectionState();
    expectOneUndoStep([&] { controller.promote(); }, "promote");
    EXPECT_EQ(afterEdit, QStringLiteral("T[O,P[P1,P4],P2[X],P3[Y],R]"));
    // The selection is the same after the move.
    EXPECT_EQ(afterSelection, selection);

    // P2 and P3 now sit under the root, so this promote moves nothing and Y stays at depth 2 (T 0,
    // P3 1, Y 2).
    controller.promote();
    EXPECT_EQ(node("Y")->depth(), 2);
    select({ "O" });
    expectRefused([&] { controller.promote(); }, "child of the root");
    select({ "P1", "X" });
    expectRefused([&] { controller.promote(); }, "different parents");
    select({ "P1", "T" });
    expectRefused([&] { controller.promote(); }, "root");
}

TEST_F(ControllerTest, DemoteIntoThePreviousSiblingOrTheFront)
{
    load(QStringLiteral("T\n  A\n    A1\n  B\n    B1\n  C\n"));
    // B becomes the last child of A, its previous sibling, and keeps B1.
    select({ "B" });
    expectOneUndoStep([&] { controller.demote(); }, "second of three");
    EXPECT_EQ(afterEdit, QStringLiteral("T[A[A1,B[B1]],C]"));

    select({ "A" });
    // The step above was undone again; A has no previous sibling, so it goes to the front of B,
    // its next sibling.
    expectOneUndoStep([&] { controller.demote(); }, "first of three");
    EXPECT_EQ(afterEdit, QStringLiteral("T[B[A[A1],B1],C]"));

    select({ "A1" });
    expectRefused([&] { controller.demote(); }, "only child");
    select({ "A", "B", "C" });
    // With every sibling selected, there is no sibling left to take them in.
    expectRefused([&] { controller.demote(); }, "all siblings");

    load(QStringLiteral("T\n  >Q\n  B\n  C\n"));
    select({ "B" });
    // The previous sibling is a quote, which may hold no points.
    expectRefused([&] { controller.demote(); }, "onto a quote");
    load(QStringLiteral("T\n  A\n  B+\n    B1\n"));
    select({ "A" });
    // Demoting into the folded B leaves B folded.
    controller.demote();
    EXPECT_EQ(shape(), QStringLiteral("T[B+[A,B1]]"));
}

TEST_F(ControllerTest, MovesSwapTheGroupWithItsNeighbourKeepingTheSelection)
{
    load(kFourSiblings);
    select({ "S1", "S3" });
    const QString selection = selectionState();
    // The span S1..S3, including the unselected S2, swaps with S4 below it.
    expectOneUndoStep([&] { controller.moveSelection(true); }, "down");
    EXPECT_EQ(afterEdit, QStringLiteral("T[P[S4,S1,S2,S3],Q]"));
    EXPECT_EQ(afterSelection, selection);

    select({ "S2", "S3" });
    // The first move was undone again, so S2 and S3 swap with S1 above them.
    expectOneUndoStep([&] { controller.moveSelection(false); }, "up");
    EXPECT_EQ(afterEdit, QStringLiteral("T[P[S2,S3,S1,S4],Q]"));

    select({ "S4" });
    expectRefused([&] { controller.moveSelection(true); }, "last down");
    select({ "S1" });
    expectRefused([&] { controller.moveSelection(false); }, "first up");
    select({ "S1", "Q" });
    expectRefused([&] { controller.moveSelection(true); }, "different parents");
    select({ "P", "T" });
    expectRefused([&] { controller.moveSelection(true); }, "root");
}

TEST_F(ControllerTest, FoldRecordsWheneverASelectedNodeHasChildren)
{
    load(QStringLiteral("T\n  A\n    A1\n  B+\n    B1\n  C\n"));
    select({ "A", "B", "C" });
    // One step folds A, leaves B folded and skips the leaf C.
    expectOneUndoStep([&] { controller.fold(); }, "fold");
    EXPECT_EQ(afterEdit, QStringLiteral("T[A+[A1],B+[B1],C]"));
    expectOneUndoStep([&] { controller.unfold(); }, "unfold");
    EXPECT_EQ(afterEdit, QStringLiteral("T[A[A1],B[B1],C]"));

    // Already folded: still one step, as the canvas's fold command expects.
    select({ "B" });
    expectOneUndoStep([&] { controller.fold(); }, "already folded");
    EXPECT_EQ(afterEdit, QStringLiteral("T[A[A1],B+[B1],C]"));

    select({ "C", "A1" });
    // Only leaves are selected, so there is nothing to fold or unfold.
    expectRefused([&] { controller.fold(); }, "leaves");
    expectRefused([&] { controller.unfold(); }, "leaves");

    // The root folds too.
    select({ "T" });
    controller.fold();
    EXPECT_TRUE(root()->isCollapsed());
}

// --- Split lines and sentences ------------------------------------------------------------

TEST_F(ControllerTest, SplitLinesReplacesALeafByItsTrimmedLinesAllSelected)
{
    load(QStringLiteral("T\n  P\n    before\n    leaf\n    after\n"));
    // U+2028, a line feed and a line holding only a no-break space all separate lines; the spaces
    // around each line are trimmed and the blank one drops out.
    node("leaf")->setText(QStringLiteral("first line\u2028  second line \t\n\u00a0\nthird"));
    controller.selectSingleNode(root()->children().front()->children()[1]->id());
    expectOneUndoStep([&] { controller.splitLines(); }, "split");
    EXPECT_EQ(afterEdit, QStringLiteral("T[P[before,first line,second line,third,after]]"));
    // All pieces are selected with the first one as primary, and no anchor is kept.
    EXPECT_EQ(afterSelection, QStringLiteral("first line|first line,second line,third||0"));
}

TEST_F(ControllerTest, SplitLinesSplitsLeavesUnderDifferentParentsInOneStep)
{
    load(QStringLiteral("T\n  A\n    a\n    x\n    c\n  B\n    b\n"));
    node("a")->setText(QStringLiteral("a1\na2"));
    node("c")->setText(QStringLiteral("c1\nc2"));
    // A carriage return and U+2029 also separate lines.
    node("b")->setText(QStringLiteral("b1\rb2\u2029b3"));
    // The primary is the later leaf; the first new node in document order takes its place.
    controller.setSelection({ root()->children()[0]->children()[0]->id(), root()->children()[0]->children()[2]->id() },
        root()->children()[1]->children()[0]->id(), std::nullopt);
    expectOneUndoStep([&] { controller.splitLines(); }, "two parents");
    EXPECT_EQ(afterEdit, QStringLiteral("T[A[a1,a2,x,c1,c2],B[b1,b2,b3]]"));
    // a1, first in document order, becomes the primary, and every piece from both parents is in
    // the set.
    EXPECT_EQ(afterSelection, QStringLiteral("a1|a1,a2,c1,c2,b1,b2,b3||0"));
}

TEST_F(ControllerTest, SplitLeavesRootsBranchesAndSingleLinesAlone)
{
    load(QStringLiteral("T\n  A\n    A1\n  B\n  C\n"));
    root()->setText(QStringLiteral("Title\nSubtitle"));
    // A has a child, so its two lines stay together.
    node("A")->setText(QStringLiteral("A\nwith children"));
    // Only one line of B is not blank, so B has nothing to split.
    node("B")->setText(QStringLiteral("one line\n\n \n"));
    node("C")->setText(QStringLiteral("One sentence only."));
    controller.setSelection(ids({ "A1" })
            | QSet<QUuid> { root()->id(), root()->children()[0]->id(), root()->children()[1]->id(),
                root()->children()[2]->id() },
        root()->id(), std::nullopt);
    // The root, the branch, the leaf A1 and the single-line leaves all stay as they are, so the
    // command refuses.
    expectRefused([&] { controller.splitLines(); }, "lines");

    // Split Sentences keeps its record although nothing splits, and clears the redo history.
    document.recordUndo(std::nullopt);
    undo();
    ASSERT_EQ(document.redoStack().size(), 1u);
    const QStringList before = fullState();
    const QString selection = selectionState();
    const int mutations = treeMutations;
    controller.splitSentences();
    EXPECT_EQ(fullState(), before);
    EXPECT_EQ(selectionState(), selection);
    EXPECT_EQ(treeMutations, mutations);
    EXPECT_EQ(undoCount(), 1);
    // The kept record is what empties the redo stack.
    EXPECT_TRUE(document.redoStack().empty());

    controller.selectSingleNode(std::nullopt);
    expectRefused([&] { controller.splitSentences(); }, "empty selection");
}

TEST_F(ControllerTest, SplitKeepsTheSelectionAnchorForTheNextExtension)
{
    load(QStringLiteral("T\n  A\n  b1\n  One.\n"));
    node("b1")->setText(QStringLiteral("b1\nb2"));
    node("One.")->setText(QStringLiteral("One. Two."));
    // The anchor A is not split, so it stays the anchor while the primary splits into b1 and b2.
    controller.setSelection(ids({ "A", "b1\nb2" }), id("b1\nb2"), id("A"));
    controller.splitLines();
    EXPECT_EQ(selectionState(), QStringLiteral("b1|b1,b2|A|0"));

    // An anchor that was itself split moves to its first piece.
    controller.setSelection({}, id("One. Two."), id("One. Two."));
    controller.splitSentences();
    // The anchor moves to One., the first piece of its own node.
    EXPECT_EQ(selectionState(), QStringLiteral("One.|One.,Two.|One.|0"));
}

TEST_F(ControllerTest, SplitOfAQuoteGivesQuotesAtItsDepth)
{
    load(QStringLiteral("T\n  A\n    >q\n"));
    node("q")->setText(QStringLiteral("Blessed are the meek. They shall inherit the earth."));
    controller.selectSingleNode(root()->children()[0]->children()[0]->id());
    expectOneUndoStep([&] { controller.splitSentences(); }, "sentences");
    // Each sentence becomes a quote at the old quote's place under A.
    EXPECT_EQ(afterEdit, QStringLiteral("T[A[>Blessed are the meek.,>They shall inherit the earth.]]"));
}

TEST_F(ControllerTest, SplitSentencesTrimsAndKeepsSentenceMarks)
{
    load(QStringLiteral("T\n  s\n"));
    // "!", "?", U+2028 and the tab all end a piece; the spaces around each are trimmed and the
    // marks stay in the text.
    node("s")->setText(QStringLiteral("  Wait!  Really?\u2028Yes.\tNo  "));
    controller.selectSingleNode(root()->children()[0]->id());
    controller.splitSentences();
    EXPECT_EQ(shape(), QStringLiteral("T[Wait!,Really?,Yes.,No]"));
    EXPECT_EQ(textOf(controller.selectedNodeID()), QStringLiteral("Wait!"));
    // The four pieces are all selected.
    EXPECT_EQ(controller.selectedNodeIDs().size(), 4);
}

// --- Join ----------------------------------------------------------------------------------

TEST_F(ControllerTest, JoinMergesAdjacentSelectedLeavesIntoTheFirst)
{
    load(QStringLiteral("T\n  A\n  B\n  C\n  D\n"));
    const QUuid a = id("A");
    // A, B and C are adjacent leaves; they merge in document order with U+2028 between them.
    select({ "C", "B", "A" });
    controller.setSelectionAnchorID(id("C"));
    expectOneUndoStep([&] { controller.join(); }, "three");
    EXPECT_EQ(afterEdit, QStringLiteral("T[A\u2028B\u2028C,D]"));
    // The merged node is selected alone, and the anchor at C is cleared.
    EXPECT_EQ(afterSelection, QStringLiteral("A\u2028B\u2028C|||0"));

    // The joined node is the first member itself.
    select({ "C", "B", "A" });
    controller.join();
    // The surviving node keeps A's id, so it is A itself that holds the merged text.
    EXPECT_EQ(root()->children().front()->id(), a);
}

TEST_F(ControllerTest, JoinRunsSeparatedByUnselectedOrBranchNodes)
{
    load(QStringLiteral("T\n  A\n  B\n  C\n  D\n  E\n"));
    // C is not selected, so A and B form one run and D and E another.
    select({ "E", "D", "B", "A" });
    expectOneUndoStep([&] { controller.join(); }, "two runs");
    EXPECT_EQ(afterEdit, QStringLiteral("T[A\u2028B,C,D\u2028E]"));
    EXPECT_EQ(afterSelection, QStringLiteral("A\u2028B|||0")); // first in document order

    load(QStringLiteral("T\n  A\n  B\n    B1\n  C\n"));
    select({ "A", "B", "C" });
    // B has a child, so it cannot join; A and C are then runs of one node each, and the command
    // refuses.
    expectRefused([&] { controller.join(); }, "branch in the middle");
    select({ "A" });
    expectRefused([&] { controller.join(); }, "one node");
}

TEST_F(ControllerTest, JoinUnderSeveralParentsSelectsTheFirstJoinedNodeInDocumentOrder)
{
    load(QStringLiteral("T\n  P\n    p1\n    p2\n  Q\n    q1\n    q2\n"));
    // The set {p1,p2,q1} plus the primary q2 makes two runs, one under each parent.
    controller.setSelection(ids({ "p1", "p2", "q1" }), id("q2"), std::nullopt);
    controller.join();
    EXPECT_EQ(shape(), QStringLiteral("T[P[p1\u2028p2],Q[q1\u2028q2]]"));
    EXPECT_EQ(textOf(controller.selectedNodeID()), QStringLiteral("p1\u2028p2"));
    // Both joins make up one undo step.
    EXPECT_EQ(undoCount(), 1);
}

TEST_F(ControllerTest, JoinedQuotesStayQuotesOnlyWhenAllWere)
{
    load(QStringLiteral("T\n  >q1\n  >q2\n  x\n  >q3\n"));
    select({ "q1", "q2" });
    controller.join();
    select({ "x", "q3" });
    controller.join();
    // The quotes q1 and q2 stay a quote; x with q3 becomes a plain point.
    EXPECT_EQ(shape(), QStringLiteral("T[>q1\u2028q2,x\u2028q3]"));
}

// --- Copy branch ---------------------------------------------------------------------------

TEST_F(ControllerTest, CopyBranchWritesOutlinesQuotesAndLeaves)
{
    load(QStringLiteral("T\n  A\n    A1\n    >Said\n  B\n  >Q\n"));
    node("Q")->setText(QStringLiteral("line one\nline\u2028two"));
    // A1 lies under A, so A's branch is written whole: A as a heading, A1 and the quote Said as
    // lines under it, followed by the leaf B.
    select({ "B", "A", "A1" });
    controller.copyBranch();
    EXPECT_EQ(clipboard.text(), QStringLiteral("# A\n\nA1\n> Said\nB"));

    controller.selectSingleNode(root()->children().back()->id());
    controller.copyBranch();
    // The line feed starts a new "> " line, while U+2028 stays inside its line.
    EXPECT_EQ(clipboard.text(), QStringLiteral("> line one\n> line\u2028two"));

    root()->children().back()->setText(QString());
    controller.copyBranch();
    // A quote with empty text is still written as its marker.
    EXPECT_EQ(clipboard.text(), QStringLiteral("> "));

    const int writes = clipboard.writes;
    controller.selectSingleNode(std::nullopt);
    expectRefused([&] { controller.copyBranch(); }, "nothing selected");
    // A refused copy writes nothing and records no step.
    EXPECT_EQ(clipboard.writes, writes);
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(ControllerTest, CopiedBranchPastesBackAsTheSameBranch)
{
    load(QStringLiteral("T\n  A+\n    A1\n      A11\n    >A2\n  B\n"));
    select({ "A" });
    controller.copyBranch();
    controller.selectSingleNode(id("B"));
    controller.paste();
    // The pasted copy under B keeps A's fold, A1's child and the quote A2.
    EXPECT_EQ(shape(), QStringLiteral("T[A+[A1[A11],>A2],B[A+[A1[A11],>A2]]]"));
}

// --- Search -------------------------------------------------------------------------------

namespace {

// Matches hide in folded branches: "grace" sits in the root, under two folded levels and in
// a folded leaf branch of its own.
const QString kSermon = QStringLiteral("Grace alone\n"
                                       "  Law+\n"
                                       "    Sin+\n"
                                       "      More grace\n"
                                       "        Deep+\n"
                                       "          Deeper\n"
                                       "  Amazing GRACE\n"
                                       "  Hope+\n"
                                       "    Disgraced\n"
                                       "    Faith\n");

} // namespace

class SearchTest : public ControllerTest {
protected:
    // The query is set after the search opens and before updateSearch, which then computes the
    // matches.
    void search(const QString& query)
    {
        controller.setSearching(true);
        controller.setSearchQuery(query);
        controller.updateSearch();
    }

    QStringList matchTexts() const
    {
        QStringList result;
        for (const auto& id : controller.searchMatches())
            result.append(textOf(id));
        return result;
    }

    QString current() const
    {
        const auto& matches = controller.searchMatches();
        const qint64 i = controller.currentMatchIndex();
        return i >= 0 && i < matches.size() ? textOf(matches[i]) : QStringLiteral("<none>");
    }
};

TEST_F(SearchTest, MatchesIgnoreCaseAndComeInDocumentOrderRootFirst)
{
    load(kSermon);
    search(QStringLiteral("GRACE"));
    // Case is ignored, and the root comes first as in document order.
    EXPECT_EQ(matchTexts(), (QStringList { "Grace alone", "More grace", "Amazing GRACE", "Disgraced" }));
    EXPECT_EQ(controller.searchMatchSet(), ids(matchTexts()));
    EXPECT_EQ(current(), QStringLiteral("Grace alone"));
    // Only the current match, here the root, is asked to be shown.
    EXPECT_EQ(visibleRequests, QList<QUuid> { root()->id() });
    // The selection is not touched by searching.
    EXPECT_FALSE(controller.selectedNodeID().has_value());
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(SearchTest, AncestorsOfMatchesOpenAndCloseAgainWithoutUndoSteps)
{
    load(kSermon);
    const QString folded = shape();
    search(QStringLiteral("more"));
    // Both folded ancestors open; the match's own folded branch stays folded.
    EXPECT_EQ(shape(),
        QStringLiteral("Grace alone[Law[Sin[More grace[Deep+[Deeper]]]],Amazing GRACE,Hope+[Disgraced,Faith]]"));
    // Each opened node is remembered with the folded state it had before.
    EXPECT_EQ(controller.autoExpandedNodeIDs(), ids({ "Law", "Sin" }));
    EXPECT_EQ(controller.savedCollapsedState(), (QHash<QUuid, bool> { { id("Law"), true }, { id("Sin"), true } }));
    // Opening the folds signals a tree change at least once.
    EXPECT_GE(treeMutations, 1);

    // One letter more and nothing matches: all folded again, both memories empty.
    search(QStringLiteral("morex"));
    EXPECT_TRUE(controller.searchMatches().isEmpty());
    // With no matches, the current index falls back to 0.
    EXPECT_EQ(controller.currentMatchIndex(), 0);
    EXPECT_EQ(shape(), folded);
    EXPECT_TRUE(controller.autoExpandedNodeIDs().isEmpty());
    EXPECT_TRUE(controller.savedCollapsedState().isEmpty());
    // Opening and closing folds for a search records no undo step.
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(SearchTest, BranchesOpenedForAnEarlierQueryStayOpenWhileMatchesRemain)
{
    load(kSermon);
    search(QStringLiteral("more"));
    search(QStringLiteral("disgrace"));
    // "more grace" no longer matches, so only Disgraced is left.
    EXPECT_EQ(matchTexts(), QStringList { "Disgraced" });
    EXPECT_FALSE(node("Law")->isCollapsed());
    EXPECT_FALSE(node("Hope")->isCollapsed());
    // Law and Sin were opened for the earlier query and stay listed, with Hope added for the new
    // one.
    EXPECT_EQ(controller.autoExpandedNodeIDs(), ids({ "Law", "Sin", "Hope" }));

    // Closing folds every node the search opened, also one the user folded or unfolded
    // meanwhile, and skips one that was deleted.
    node("Sin")->setCollapsed(true);
    root()->removeNode(id("Hope"));
    const int focus = focusRequests;
    controller.endSearch();
    // Law and Sin are folded again, Deep keeps its own fold and Hope, already removed, is skipped.
    EXPECT_EQ(shape(), QStringLiteral("Grace alone[Law+[Sin+[More grace[Deep+[Deeper]]]],Amazing GRACE]"));
    EXPECT_FALSE(controller.isSearching());
    EXPECT_TRUE(controller.searchQuery().isEmpty());
    EXPECT_TRUE(controller.searchMatches().isEmpty());
    EXPECT_TRUE(controller.searchMatchSet().isEmpty());
    EXPECT_TRUE(controller.autoExpandedNodeIDs().isEmpty());
    // Ending the search asks once for focus.
    EXPECT_EQ(focusRequests, focus + 1);
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(SearchTest, TheCurrentMatchIsKeptByIdentityOrReset)
{
    load(QStringLiteral("T\n  ab\n  abc\n  abcd\n  xbcd\n"));
    search(QStringLiteral("ab"));
    EXPECT_EQ(matchTexts(), (QStringList { "ab", "abc", "abcd" }));
    controller.nextMatch(true);
    controller.nextMatch(true);
    // Two steps forward from ab reach abcd at index 2.
    EXPECT_EQ(current(), QStringLiteral("abcd"));

    search(QStringLiteral("bcd"));
    EXPECT_EQ(matchTexts(), (QStringList { "abcd", "xbcd" }));
    // abcd is still a match, so it stays current at its new index 0.
    EXPECT_EQ(controller.currentMatchIndex(), 0); // abcd kept, now first
    controller.nextMatch(true);
    search(QStringLiteral("bc"));
    // "bc" matches abc, abcd and xbcd, so the current xbcd moves to index 2.
    EXPECT_EQ(current(), QStringLiteral("xbcd")); // kept at its new index
    EXPECT_EQ(controller.currentMatchIndex(), 2);

    search(QStringLiteral("ab"));
    // xbcd no longer matches, so the index resets to 0.
    EXPECT_EQ(controller.currentMatchIndex(), 0); // xbcd gone
}

TEST_F(SearchTest, NextMatchWrapsBothWaysAndAlwaysAsksForVisibility)
{
    load(QStringLiteral("T\n  a1\n  a2\n  a3\n  b\n"));
    search(QStringLiteral("A"));
    visibleRequests.clear();
    // Going back from the first match wraps to the last, a3, and going forward from a3 wraps to
    // a1.
    controller.nextMatch(false);
    EXPECT_EQ(current(), QStringLiteral("a3"));
    controller.nextMatch(true);
    EXPECT_EQ(current(), QStringLiteral("a1"));
    EXPECT_EQ(visibleRequests, (QList<QUuid> { id("a3"), id("a1") }));

    search(QStringLiteral("b"));
    visibleRequests.clear();
    // With one match, the step stays on it and still asks for it to be shown.
    controller.nextMatch(true);
    EXPECT_EQ(current(), QStringLiteral("b"));
    EXPECT_EQ(visibleRequests.size(), 1);

    search(QStringLiteral("zzz"));
    visibleRequests.clear();
    // With no matches, neither direction asks for anything and the index stays 0.
    controller.nextMatch(true);
    controller.nextMatch(false);
    EXPECT_TRUE(visibleRequests.isEmpty());
    EXPECT_EQ(controller.currentMatchIndex(), 0);
}

TEST_F(SearchTest, HighlightsOnlyMatchesOfAnOpenSearch)
{
    load(QStringLiteral("T\n  aaaa\n  baab\n  c\n"));
    search(QStringLiteral("AA"));
    auto first = controller.searchHighlight(id("aaaa"));
    ASSERT_TRUE(first);
    // Ranges run from start to end, not overlapping: "AA" finds 0..2 and 2..4 in "aaaa", and 1..3
    // in "baab".
    EXPECT_EQ(first->ranges, (QList<MatchRange> { { 0, 2 }, { 2, 4 } }));
    // The first match node is the current one, so only its highlight is marked current.
    EXPECT_TRUE(first->isCurrent);
    auto second = controller.searchHighlight(id("baab"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->ranges, (QList<MatchRange> { { 1, 3 } }));
    EXPECT_FALSE(second->isCurrent);
    EXPECT_FALSE(controller.searchHighlight(id("c")));

    // A closed search highlights nothing, even while its matches are kept.
    controller.setSearching(false);
    EXPECT_FALSE(controller.searchHighlight(id("aaaa")));
    controller.setSearching(true);
    controller.endSearch();
    EXPECT_FALSE(controller.searchHighlight(id("aaaa")));
}

TEST_F(SearchTest, DecomposedQueryFindsComposedText)
{
    load(QStringLiteral("T\n  Caf\u00e9 talk\n  Cafe\n"));
    // A query with a combining accent matches the precomposed é but not the unaccented "Cafe".
    search(QStringLiteral("CAFE\u0301"));
    EXPECT_EQ(matchTexts(), QStringList { QStringLiteral("Caf\u00e9 talk") });
    EXPECT_EQ(
        controller.searchHighlight(id(QStringLiteral("Caf\u00e9 talk")))->ranges, (QList<MatchRange> { { 0, 4 } }));
}

TEST_F(SearchTest, EmptyQueryMatchesNothingAndRestores)
{
    load(kSermon);
    search(QStringLiteral("deeper"));
    // Deep was opened so that Deeper shows.
    EXPECT_FALSE(node("Deep")->isCollapsed());
    search(QString());
    EXPECT_TRUE(controller.searchMatches().isEmpty());
    // An empty query closes every fold the search opened.
    EXPECT_TRUE(node("Deep")->isCollapsed());
    EXPECT_TRUE(node("Law")->isCollapsed());
}

TEST_F(SearchTest, WhatIsWrittenOrKeptForUndoHoldsTheFoldsThatOnlyTheSearchOpened)
{
    load(kSermon);
    const QString folded = shape();
    const QString file = document.snapshot();
    search(QStringLiteral("more"));
    ASSERT_FALSE(node("Law")->isCollapsed());
    // The folds the search opened are not written: the snapshot matches the file as loaded.
    EXPECT_EQ(document.snapshot(), file);

    // A step that changed nothing still goes, the open branches notwithstanding.
    document.recordUndo(std::nullopt);
    // Nothing changed since the step was recorded, so the step can be withdrawn.
    EXPECT_TRUE(document.withdrawUnchangedStep());
    document.recordUndo(std::nullopt);
    document.setTitle(QStringLiteral("Grace only"));
    const QString edited = QString(file).replace(QStringLiteral("Grace alone"), QStringLiteral("Grace only"));
    // The title change is written with the folds from before the search.
    EXPECT_EQ(document.snapshot(), edited);

    // Undone and redone while the search runs, the branches it opened stay open on screen.
    const QString searched = shape();
    document.undo();
    document.redo();
    EXPECT_EQ(shape(), searched);
    EXPECT_EQ(document.snapshot(), edited);

    controller.endSearch();
    document.undo();
    // After the search ends, undo shows the folds as loaded.
    EXPECT_EQ(shape(), folded);
    document.redo();
    EXPECT_EQ(shape(), QString(folded).replace(QStringLiteral("Grace alone"), QStringLiteral("Grace only")));
}

TEST_F(SearchTest, ACanvasGoneDuringItsSearchLeavesTheBranchesItOpenedFolded)
{
    load(kSermon);
    const QString file = document.snapshot();
    // A second controller on the same document runs its own search, which opens Hope.
    auto other = std::make_unique<DocumentController>(&document);
    other->setSearching(true);
    other->setSearchQuery(QStringLiteral("disgrace"));
    other->updateSearch();
    search(QStringLiteral("more"));
    ASSERT_FALSE(node("Hope")->isCollapsed());
    EXPECT_EQ(document.snapshot(), file);

    // Destroying that controller folds Hope again, while Law, opened by this controller's search,
    // stays open and the snapshot stays as loaded.
    other.reset();
    EXPECT_TRUE(node("Hope")->isCollapsed());
    EXPECT_FALSE(node("Law")->isCollapsed());
    EXPECT_EQ(document.snapshot(), file);

    // Opened by the user afterwards, the branch is written open, and kept open by the steps.
    controller.selectSingleNode(id("Hope"));
    controller.unfold();
    // The third child of the root is Hope.
    const auto writtenFolded = [](const SermonNodePtr& top) { return top->children().at(2)->isCollapsed(); };
    // Unfolded by the user, Hope is written open when the snapshot is read back.
    EXPECT_FALSE(writtenFolded(SermonDocument::readDocument(document.snapshot().toUtf8())->root()));
    document.recordUndo(std::nullopt);
    document.setTitle(QStringLiteral("Grace only"));
    // The undo step holds Hope open as well.
    EXPECT_FALSE(writtenFolded(document.undoStack().back().root));
}
