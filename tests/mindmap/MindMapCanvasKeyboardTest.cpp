/*
 * Exercises the mind-map canvas's key table, its context menu and the node actions it publishes,
 * over a small tree the fixture builds: root with points a, b and c, a holding a1 and a2, and b
 * folded. Keys are sent the way the window system sends them, a ShortcutOverride and then a
 * KeyPress, and the helpers require the two to agree. That agreement is what lets the canvas claim
 * a key ahead of menu shortcuts and still handle it on the press. Results are read back from the
 * controller's selection and editing state, the tree's texts, the clipboard and the undo stack's
 * size. Menu tests go through a real right click and require the chosen item to run only after the
 * menu has closed and events have been processed.
 */
#include "CanvasFixture.h"

#include "document/WordCount.h"
#include "mindmap/FocusedNodeActionsKey.h"
#include "mindmap/NodeContextMenu.h"
#include "mindmap/NodeMarkers.h"
#include "platform/CommandRouter.h"
#include "support/KeyboardLayouts.h"
#include "support/PopupLoopWatch.h"
#include "support/TreeDump.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>

using namespace kestrion;
using namespace kestrion::test;

namespace {

// U+2028, the Unicode line separator: Join puts it between the joined texts, and Split breaks on
// it as it does on a line feed.
const QChar lineSeparator(0x2028);

// Helpers shared by the tests below: key senders that check override and press agree, selection
// shorthands, and readers of the tree, the menu and the undo stack.
class MindMapCanvasKeyboardTest : public CanvasFixture {
protected:
    // Sends a press as the window system would, shortcut override first; true when taken.
    bool press(
        int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}, bool autoRepeat = false)
    {
        // Qt constructs events already accepted, so each one is ignored before sending;
        // isAccepted() then reports only what the canvas did with it.
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text, autoRepeat);
        override.ignore();
        QApplication::sendEvent(canvas.get(), &override);
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text, autoRepeat);
        event.ignore();
        QApplication::sendEvent(canvas.get(), &event);
        // A key taken in the override but not in the press, or the reverse, would either block a
        // menu shortcut for nothing or let one fire on a key the canvas also handles.
        EXPECT_EQ(override.isAccepted(), event.isAccepted()) << "key " << key;
        return event.isAccepted();
    }
    // Sends a press the test made, shortcut override first; true when taken.
    bool pressEvents(QKeyEvent& override, QKeyEvent& event)
    {
        // Same sequence as press(), for events that carry native key codes a plain QKeyEvent
        // constructor leaves out.
        override.ignore();
        QApplication::sendEvent(canvas.get(), &override);
        event.ignore();
        QApplication::sendEvent(canvas.get(), &event);
        EXPECT_EQ(override.isAccepted(), event.isAccepted());
        return event.isAccepted();
    }
    // Replaces any multi-selection with this one node as primary.
    void select(const SermonNodePtr& node) { controller().selectSingleNode(node->id()); }
    // Duplicates collapse, since the result is a set.
    QSet<QUuid> ids(std::initializer_list<SermonNodePtr> nodes)
    {
        QSet<QUuid> result;
        for (const auto& node : nodes)
            result.insert(node->id());
        return result;
    }
    QStringList childTexts(const SermonNodePtr& node) const
    {
        QStringList texts;
        for (const auto& child : node->children())
            texts << child->text();
        return texts;
    }
    // Counts the commands on the stack; a copy adds none, while each edit adds one.
    qsizetype undoSteps() const { return static_cast<qsizetype>(document->undoStack().size()); }
    // Recomputed from the current selection on each call, so a test can change texts and ask
    // again.
    NodeActionState state() { return canvas->makeNodeActions().state; }
    // A right click on a node; the menu it left open. A menu that ran a loop of its own inside
    // the press fails the test.
    QMenu* rightClick(const SermonNodePtr& node)
    {
        // Clicks at the node's centre in view coordinates, so the hit lands on that node.
        const QPoint at = viewCentre(node);
        // popupLoopsInside reports whether a popup ran a loop of its own during the callback; a
        // blocking exec() would run the menu inside the press.
        EXPECT_FALSE(popupLoopsInside([&] { QTest::mouseClick(canvas.get(), Qt::RightButton, Qt::NoModifier, at); }))
            << "the menu ran inside the right press";
        // Null when no popup opened, or when the open popup is not a QMenu.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    // Depth-first over nested submenus, such as the markers under Mark; returns the first action
    // whose text matches exactly, or nullptr.
    static QAction* findAction(const QMenu& menu, const QString& title)
    {
        for (QAction* action : menu.actions()) {
            if (action->text() == title)
                return action;
            if (action->menu()) {
                if (QAction* inner = findAction(*action->menu(), title))
                    return inner;
            }
        }
        return nullptr;
    }
    // Top level only: a submenu shows as its own title, and separators are left out.
    static QStringList titlesOf(const QMenu& menu)
    {
        QStringList titles;
        for (const QAction* action : menu.actions()) {
            if (!action->isSeparator())
                titles << action->text();
        }
        return titles;
    }
    // What a command changed: the tree, the selection, the edit, the clipboard and the steps.
    QString outcome()
    {
        // "-" stands for no id and also for an id whose node is no longer in the tree.
        const auto textOf = [this](const std::optional<QUuid>& id) {
            const SermonNodePtr node = id ? root->findNode(*id) : nullptr;
            return node ? node->text() : QStringLiteral("-");
        };
        QStringList selected;
        for (const QUuid& id : controller().selectedNodeIDs())
            selected << textOf(id);
        // Sorted so that the order of the set's iteration cannot make two equal outcomes differ.
        selected.sort();
        // The multi-argument arg() takes strings only, so the step count fills %6 with a second
        // arg() call. Example: "... / Closing words [] / editing - / clip Pasted words / 1 steps".
        return QStringLiteral("%1 / %2 [%3] / editing %4 / clip %5 / %6 steps")
            .arg(treeShape(root), textOf(controller().selectedNodeID()), selected.join(QLatin1Char(',')),
                textOf(controller().editingNodeID()), clipboard.text().value_or(QString()))
            .arg(undoSteps());
    }
    // Read from the canvas's menu model rather than a popup; a separator becomes "-", and a
    // submenu appears only as its title.
    QStringList menuTitles()
    {
        QStringList titles;
        for (const ContextMenuItem& item : canvas->contextMenuItems())
            titles << (item.kind == ContextMenuItem::Kind::Separator ? QStringLiteral("-") : item.title);
        return titles;
    }
};

} // namespace

TEST_F(MindMapCanvasKeyboardTest, NoKeyReachesTheTableWhileEditingOrSearching)
{
    // While a node is being edited, keyCommand must refuse even Escape and Backspace, so the
    // editor gets them.
    select(a1);
    controller().beginEditing();
    EXPECT_FALSE(canvas->keyCommand(QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier)));
    EXPECT_FALSE(canvas->keyCommand(QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier)));
    canvas->endEditing(false);

    // Gives the canvas a search field, so that openSearch has something to hand the keyboard to.
    auto* field = new QLineEdit;
    canvas->setSearchBarOverlay(field);
    canvas->openSearch();
    EXPECT_FALSE(press(Qt::Key_Backspace));
    EXPECT_FALSE(press(Qt::Key_Down));
    // Backspace did not delete a1, and Down did not move the selection.
    EXPECT_EQ(a->children().size(), 2u);
    EXPECT_EQ(controller().selectedNodeID(), a1->id());
    // Tab, left alone, walks on to the search field.
    canvas->setCanvasFocused(true);
    // Tab is not taken here; Qt's focus chain moves it to the field. Taken as a command, it would
    // have added a child under a1.
    QTest::keyClick(canvas.get(), Qt::Key_Tab);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(a1->children().size(), 0u);
}

TEST_F(MindMapCanvasKeyboardTest, DeleteAndBackspaceDeleteWithAnyModifiers)
{
    select(a1);
    EXPECT_TRUE(press(Qt::Key_Backspace));
    EXPECT_EQ(childTexts(a), QStringList { QStringLiteral("Alpha two") });
    select(a2);
    EXPECT_TRUE(press(Qt::Key_Delete, Qt::ShiftModifier));
    EXPECT_TRUE(a->children().empty());
    // Nothing to delete is still a handled key.
    select(root);
    EXPECT_TRUE(press(Qt::Key_Delete));
    // The root keeps its three main points.
    EXPECT_EQ(root->children().size(), 3u);
}

TEST_F(MindMapCanvasKeyboardTest, EscapeClearsASelectionAndIsIgnoredWithoutOne)
{
    // Arguments are the selected set, the primary and the anchor; here, two nodes with neither a
    // primary nor an anchor.
    controller().setSelection(ids({ a1, a2 }), std::nullopt, std::nullopt);
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_TRUE(controller().selectedNodeIDs().isEmpty());
    EXPECT_FALSE(controller().selectedNodeID());
    // With nothing to clear, Escape is left for whatever else listens for it.
    EXPECT_FALSE(press(Qt::Key_Escape));
}

TEST_F(MindMapCanvasKeyboardTest, CtrlASelectsEveryNodeWhateverElseIsHeld)
{
    // Extra Shift or Alt does not stop Ctrl-A, unlike the other Ctrl letters (see Ctrl+Alt+X
    // below).
    for (Qt::KeyboardModifiers modifiers : { Qt::KeyboardModifiers(Qt::ControlModifier),
             Qt::ControlModifier | Qt::ShiftModifier, Qt::ControlModifier | Qt::AltModifier }) {
        select(a1);
        EXPECT_TRUE(press(Qt::Key_A, modifiers));
        // Eight is every node in the fixture tree, including b1 inside the folded b; the primary
        // stays a1.
        EXPECT_EQ(controller().selectedNodeIDs().size(), 8);
        EXPECT_TRUE(controller().selectedNodeIDs().contains(b1->id()));
        EXPECT_EQ(controller().selectedNodeID(), a1->id());
    }
}

TEST_F(MindMapCanvasKeyboardTest, CtrlLettersCutCopyPasteDuplicateAndUndo)
{
    select(c);
    // Copy puts the node's text on the clipboard and adds no undo step.
    EXPECT_TRUE(press(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(clipboard.text(), QStringLiteral("Closing words"));
    select(a2);
    EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier));
    // Paste adds the clipboard text as a child of the selected node.
    EXPECT_EQ(childTexts(a2), QStringList { QStringLiteral("Closing words") });
    select(a1);
    EXPECT_TRUE(press(Qt::Key_X, Qt::ControlModifier));
    EXPECT_EQ(clipboard.text(), QStringLiteral("Alpha one"));
    EXPECT_EQ(childTexts(a), QStringList { QStringLiteral("Alpha two") });
    select(c);
    // Duplicate adds a copy of c next to it, giving root four children.
    EXPECT_TRUE(press(Qt::Key_D, Qt::ControlModifier));
    EXPECT_EQ(root->children().size(), 4u);
    // Three steps: paste, cut and duplicate. Copy adds nothing.
    EXPECT_EQ(undoSteps(), 3);

    // Undo takes back the duplicate, and Ctrl+Shift+Z redoes it.
    EXPECT_TRUE(press(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(document->root()->children().size(), 3u);
    EXPECT_TRUE(press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(document->root()->children().size(), 4u);

    // With anything more than Ctrl the row does not match and the key falls through.
    EXPECT_FALSE(press(Qt::Key_X, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(document->root()->children().size(), 4u);
}

// Cut takes whole branches; Paste brings them back as they were, one step each.
TEST_F(MindMapCanvasKeyboardTest, CutBranchesComeBackWholeWithPaste)
{
    const QString before = treeShape(document->root());
    const qint64 words = wordCount(document->root());
    // b and c selected together, with b as the primary.
    controller().setSelection(ids({ b, c }), b->id(), std::nullopt);
    EXPECT_TRUE(press(Qt::Key_X, Qt::ControlModifier));
    // Cut took both branches, so only a is left under the root.
    EXPECT_EQ(childTexts(document->root()), QStringList { a->text() });
    select(document->root());
    // Pasting at the root appends the branches after a, so the shape and the word count match the
    // tree before the cut.
    EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(treeShape(document->root()), before);
    EXPECT_EQ(wordCount(document->root()), words);
    // Two steps: one for the whole cut and one for the whole paste.
    EXPECT_EQ(undoSteps(), 2);
}

TEST_F(MindMapCanvasKeyboardTest, CtrlShiftCCopiesTheBranch)
{
    select(a);
    // The text is "C" because Shift is held, as the platform would report it.
    EXPECT_TRUE(press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("C")));
    ASSERT_TRUE(clipboard.text());
    // The branch copy holds a's descendants as well; Alpha two is a child of a.
    EXPECT_TRUE(clipboard.text()->contains(QStringLiteral("Alpha two")));
}

TEST_F(MindMapCanvasKeyboardTest, SplitJoinAndQuoteKeys)
{
    a1->setText(QStringLiteral("Amen. Then we pray"));
    select(a1);
    // Ctrl+; splits the text at the sentence break into two siblings in a1's place: "Amen." and
    // "Then we pray".
    EXPECT_TRUE(press(Qt::Key_Semicolon, Qt::ControlModifier));
    EXPECT_EQ(childTexts(a),
        (QStringList { QStringLiteral("Amen."), QStringLiteral("Then we pray"), QStringLiteral("Alpha two") }));

    // The first two children are selected, with the first one primary, so Join keeps that node and
    // appends the other's text to it.
    controller().setSelection(ids({ a->children()[0], a->children()[1] }), a->children()[0]->id(), std::nullopt);
    EXPECT_TRUE(press(Qt::Key_J, Qt::ControlModifier));
    EXPECT_EQ(childTexts(a).first(), QStringLiteral("Amen.") + lineSeparator + QStringLiteral("Then we pray"));

    // Ctrl-Return splits the lines again; the canvas keeps the keyboard.
    select(a->children()[0]);
    // The joined node holds U+2028, so a Line split brings a back to three children without
    // opening an editor.
    EXPECT_TRUE(press(Qt::Key_Return, Qt::ControlModifier));
    EXPECT_EQ(a->children().size(), 3u);
    EXPECT_TRUE(canvas->isCanvasFocused());
    EXPECT_FALSE(controller().editingNodeID());

    // Ctrl-Space joins too.
    controller().setSelection(ids({ a->children()[0], a->children()[1] }), a->children()[0]->id(), std::nullopt);
    // a goes from three children back to two.
    EXPECT_TRUE(press(Qt::Key_Space, Qt::ControlModifier));
    EXPECT_EQ(a->children().size(), 2u);

    select(a2);
    // Ctrl+' toggles the quote flag on a leaf.
    EXPECT_TRUE(press(Qt::Key_Apostrophe, Qt::ControlModifier));
    EXPECT_TRUE(a2->isQuote());
}

// Ctrl+Shift with the number row's 1 to 9 sets the marker the Mark menu names, and with its 0
// takes the marker off, whatever the layout gives on the key (German gives "&" on the 6).
TEST_F(MindMapCanvasKeyboardTest, CtrlShiftWithTheNumberRowSetsTheMarkerTheMenuNamesOnEveryLayout)
{
    const X11KeyCodes codes;
    // Digit n takes markers[n - 1]; digit 0 takes the marker off.
    const auto& markers = NodeMarkers::markerEmoji();
    select(a1);
    for (const NumberRowLayout& layout : numberRowLayouts()) {
        for (int digit = 1; digit <= 9; ++digit) {
            SCOPED_TRACE(testing::Message() << layout.name << " " << digit);
            // Each layout builds its own override and press for the same number-row key, with
            // Ctrl+Shift held.
            EXPECT_TRUE(pressEvents(
                *numberRowPress(layout, digit, true, QEvent::ShortcutOverride), *numberRowPress(layout, digit, true)));
            // Each digit replaces the marker before it rather than adding a second one. Example:
            // digit 3 gives markers[2] + " Alpha one".
            EXPECT_EQ(a1->text(), markers[size_t(digit - 1)] + QStringLiteral(" Alpha one"));
        }
        SCOPED_TRACE(layout.name);
        EXPECT_TRUE(
            pressEvents(*numberRowPress(layout, 0, true, QEvent::ShortcutOverride), *numberRowPress(layout, 0, true)));
        EXPECT_EQ(a1->text(), QStringLiteral("Alpha one"));
    }
    // A key off the number row sets nothing, whatever it gives: a keyboard without a number row
    // gets no marker keys rather than wrong ones.
    const auto offTheRow = [](QEvent::Type type) {
        // Ctrl+Shift with "!" carrying native codes, from a key the canvas does not take as the
        // number row; both the override and the press must be refused.
        return std::make_unique<QKeyEvent>(
            type, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 38, 0x21, 0x5, QStringLiteral("!"));
    };
    EXPECT_FALSE(pressEvents(*offTheRow(QEvent::ShortcutOverride), *offTheRow(QEvent::KeyPress)));
    EXPECT_EQ(a1->text(), QStringLiteral("Alpha one"));
}

// A press without a key code (a test's, a platform's that gives none): the digit key it
// reports sets the marker; a shifted digit's character, which differs from layout to layout,
// sets none.
TEST_F(MindMapCanvasKeyboardTest, WithoutAKeyCodeTheReportedDigitSetsTheMarker)
{
    const auto& markers = NodeMarkers::markerEmoji();
    select(a1);
    // With no native codes, the canvas falls back on the reported digit key: Key_2 gives
    // markers[1].
    EXPECT_TRUE(press(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("2")));
    EXPECT_EQ(a1->text(), markers[1] + QStringLiteral(" Alpha one"));
    // The text is empty here, so the key code alone is what counts.
    EXPECT_TRUE(press(Qt::Key_9, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(a1->text(), markers[8] + QStringLiteral(" Alpha one"));
    for (const auto& [key, text] : { std::pair { Qt::Key_Exclam, "!" }, std::pair { Qt::Key_Ampersand, "&" },
             std::pair { Qt::Key_ParenRight, ")" } }) {
        // Shifted characters are refused and leave markers[8] in place.
        EXPECT_FALSE(press(key, Qt::ControlModifier | Qt::ShiftModifier, QString::fromLatin1(text))) << text;
        EXPECT_EQ(a1->text(), markers[8] + QStringLiteral(" Alpha one"));
    }
    // The 0 key takes the marker off and restores the bare text.
    EXPECT_TRUE(press(Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("0")));
    EXPECT_EQ(a1->text(), QStringLiteral("Alpha one"));
}

TEST_F(MindMapCanvasKeyboardTest, TabReturnAndSpaceHandTheKeyboardToTheEditor)
{
    // Plain Tab and Tab with Shift, Ctrl or Alt all add a new child and start editing it.
    for (Qt::KeyboardModifiers modifiers : { Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
             Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier) }) {
        select(c);
        // Shift+Tab reaches a widget as Key_Backtab, so that is what is sent with Shift.
        EXPECT_TRUE(press(modifiers == Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, modifiers));
        ASSERT_TRUE(controller().editingNodeID());
        EXPECT_TRUE(controller().editingIsNew());
        EXPECT_FALSE(canvas->isCanvasFocused());
        // Ending the edit of a new, empty node without keeping it removes the node, so c is left
        // with no children.
        canvas->endEditing(false);
        EXPECT_FALSE(c->hasChildren());
    }

    select(a2);
    // Return adds a sibling below a2; a has a1 and a2, so the new node lands at index 2.
    EXPECT_TRUE(press(Qt::Key_Return));
    ASSERT_TRUE(controller().editingNodeID());
    EXPECT_EQ(a->children()[2]->id(), *controller().editingNodeID());
    canvas->endEditing(false);

    select(a2);
    // Shift+Return adds the sibling above a2 instead, at index 1.
    EXPECT_TRUE(press(Qt::Key_Return, Qt::ShiftModifier));
    ASSERT_TRUE(controller().editingNodeID());
    EXPECT_EQ(a->children()[1]->id(), *controller().editingNodeID());
    canvas->endEditing(false);

    select(a2);
    // Space edits the node itself; nothing new is made.
    EXPECT_TRUE(press(Qt::Key_Space));
    EXPECT_EQ(controller().editingNodeID(), a2->id());
    EXPECT_FALSE(controller().editingIsNew());
    EXPECT_FALSE(canvas->isCanvasFocused());
}

TEST_F(MindMapCanvasKeyboardTest, AltArrowsMoveAndPromoteAndDemote)
{
    select(a2);
    // Alt+Up and Alt+Down swap a2 with its neighbouring sibling.
    EXPECT_TRUE(press(Qt::Key_Up, Qt::AltModifier));
    EXPECT_EQ(childTexts(a), (QStringList { QStringLiteral("Alpha two"), QStringLiteral("Alpha one") }));
    EXPECT_TRUE(press(Qt::Key_Down, Qt::AltModifier));
    EXPECT_EQ(childTexts(a), (QStringList { QStringLiteral("Alpha one"), QStringLiteral("Alpha two") }));
    // Alt+Left promotes a2 to the root's level, just after its former parent a.
    EXPECT_TRUE(press(Qt::Key_Left, Qt::AltModifier));
    EXPECT_EQ(childTexts(root),
        (QStringList { QStringLiteral("First point"), QStringLiteral("Alpha two"), QStringLiteral("Second point"),
            QStringLiteral("Closing words") }));
    // Alt with Ctrl still demotes; a2 goes back under a as its last child.
    EXPECT_TRUE(press(Qt::Key_Right, Qt::AltModifier | Qt::ControlModifier));
    EXPECT_EQ(childTexts(a), (QStringList { QStringLiteral("Alpha one"), QStringLiteral("Alpha two") }));
}

TEST_F(MindMapCanvasKeyboardTest, CtrlLeftAndRightFoldAndUnfold)
{
    select(a);
    EXPECT_TRUE(press(Qt::Key_Left, Qt::ControlModifier));
    EXPECT_TRUE(a->isCollapsed());
    EXPECT_TRUE(press(Qt::Key_Right, Qt::ControlModifier));
    EXPECT_FALSE(a->isCollapsed());
    // Shift with Ctrl still folds: Ctrl is tested first.
    EXPECT_TRUE(press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(a->isCollapsed());
}

TEST_F(MindMapCanvasKeyboardTest, KeysOutsideTheTableAreLeftAlone)
{
    // A plain letter and a function key are not in the table; they stay ignored and can reach
    // other handlers.
    EXPECT_FALSE(press(Qt::Key_Q, Qt::NoModifier, QStringLiteral("q")));
    EXPECT_FALSE(press(Qt::Key_F5));
}

TEST_F(MindMapCanvasKeyboardTest, TheCanvasTakesItsKeysBeforeMenuShortcuts)
{
    int selectAllMenu = 0;
    int deleteMenu = 0;
    // Parented to the canvas, so the canvas deletes them with itself.
    auto* selectAll = new QAction(canvas.get());
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    QObject::connect(selectAll, &QAction::triggered, [&] { ++selectAllMenu; });
    auto* remove = new QAction(canvas.get());
    remove->setShortcut(QKeySequence(Qt::Key_Backspace));
    QObject::connect(remove, &QAction::triggered, [&] { ++deleteMenu; });
    canvas->addAction(selectAll);
    canvas->addAction(remove);
    canvas->setFocus();

    select(a1);
    // keyClick goes through Qt's shortcut map, which sends the override first. The canvas accepts
    // it, so neither action fires.
    QTest::keyClick(canvas.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(controller().selectedNodeIDs().size(), 8);
    select(a1);
    QTest::keyClick(canvas.get(), Qt::Key_Backspace);
    // Backspace deleted a1, leaving a with one child.
    EXPECT_EQ(a->children().size(), 1u);
    EXPECT_EQ(selectAllMenu, 0);
    EXPECT_EQ(deleteMenu, 0);
}

TEST_F(MindMapCanvasKeyboardTest, ArrowsWithNothingSelectedSelectTheTitle)
{
    for (int key : { Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right }) {
        for (Qt::KeyboardModifiers modifiers : { Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier) }) {
            // Clears the selection entirely, primary included.
            controller().selectSingleNode(std::nullopt);
            EXPECT_TRUE(press(key, modifiers));
            // Any arrow, with or without Shift, selects the title as the primary, with an empty
            // multi-selection.
            EXPECT_EQ(controller().selectedNodeID(), root->id());
            EXPECT_TRUE(controller().selectedNodeIDs().isEmpty());
        }
    }
}

TEST_F(MindMapCanvasKeyboardTest, FromTheTitleOnlyRightMoves)
{
    // The title has no siblings and no parent, so Up, Down and Left leave it where it is.
    for (int key : { Qt::Key_Up, Qt::Key_Down, Qt::Key_Left }) {
        select(root);
        press(key);
        EXPECT_EQ(controller().selectedNodeID(), root->id());
    }
    press(Qt::Key_Right);
    EXPECT_EQ(controller().selectedNodeID(), a->id());
    // Right enters the first main point and sets the depth to 1.
    EXPECT_EQ(controller().navigationDepth(), 1);
}

TEST_F(MindMapCanvasKeyboardTest, UpAndDownKeepTheNavigationDepth)
{
    // Up and Down move between nodes at the remembered depth rather than the depth the node
    // happens to be at.
    controller().setNavigationDepth(2);
    select(a2);
    // The last child moving down: the next main point is folded, so it is the stop.
    press(Qt::Key_Down);
    EXPECT_EQ(controller().selectedNodeID(), b->id());
    press(Qt::Key_Down);
    EXPECT_EQ(controller().selectedNodeID(), c->id());
    // c is the last node at the reachable depths, so Down stays on it.
    press(Qt::Key_Down);
    EXPECT_EQ(controller().selectedNodeID(), c->id());
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    // Up from b descends into a's last child at depth 2.
    EXPECT_EQ(controller().selectedNodeID(), a2->id());

    controller().setNavigationDepth(1);
    select(a2);
    press(Qt::Key_Down);
    EXPECT_EQ(controller().selectedNodeID(), b->id());
    // Holding a key repeats it.
    select(a);
    // The last argument marks an auto-repeated press; it moves the selection like a fresh one.
    EXPECT_TRUE(press(Qt::Key_Down, Qt::NoModifier, {}, true));
    EXPECT_EQ(controller().selectedNodeID(), b->id());
}

TEST_F(MindMapCanvasKeyboardTest, LeftAndRightWalkParentsAndFirstChildren)
{
    select(a2);
    press(Qt::Key_Left);
    EXPECT_EQ(controller().selectedNodeID(), a->id());
    // Left goes to the parent, and the depth follows it.
    EXPECT_EQ(controller().navigationDepth(), 1);
    press(Qt::Key_Right);
    EXPECT_EQ(controller().selectedNodeID(), a1->id());
    EXPECT_EQ(controller().navigationDepth(), 2);
    // A leaf and a folded node have no first child to go to.
    press(Qt::Key_Right);
    EXPECT_EQ(controller().selectedNodeID(), a1->id());
    select(b);
    press(Qt::Key_Right);
    EXPECT_EQ(controller().selectedNodeID(), b->id());
}

TEST_F(MindMapCanvasKeyboardTest, ShiftArrowsExtendFromTheAnchor)
{
    controller().setNavigationDepth(2);
    select(a1);
    // Shift+Down twice from a1 covers a1, a2 and then b; the primary moves while the anchor stays
    // on a1.
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(controller().selectedNodeIDs(), ids({ a1, a2, b }));
    EXPECT_EQ(controller().selectedNodeID(), b->id());
    EXPECT_EQ(controller().selectionAnchorID(), a1->id());
    // Shift+Up moves the primary back and drops b from the range.
    press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(controller().selectedNodeIDs(), ids({ a1, a2 }));
    EXPECT_EQ(controller().navigationDepth(), 2);
    // A plain arrow ends it.
    press(Qt::Key_Down);
    EXPECT_EQ(controller().selectedNodeID(), b->id());
    EXPECT_TRUE(controller().selectedNodeIDs().isEmpty());
    EXPECT_FALSE(controller().selectionAnchorID());

    select(a2);
    // Shift+Left from a2 to its parent a covers everything between them in tree order: a, a1 and
    // a2.
    press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(controller().selectedNodeIDs(), ids({ a, a1, a2 }));
    select(a);
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(controller().selectedNodeIDs(), ids({ a, a1 }));
}

TEST_F(MindMapCanvasKeyboardTest, NodeActionsArePublishedOnlyWhileNoFieldHasTheKeyboard)
{
    CommandRouter& router = CommandRouter::shared();
    // Makes the router treat the canvas as focused, so that it asks the canvas for its actions.
    router.setFocusOverride(canvas.get());
    select(a1);
    auto actions = router.value<FocusedNodeActionsKey>();
    ASSERT_TRUE(actions);
    EXPECT_TRUE(actions->state.hasSelection);
    // The published callbacks act on the live selection: duplicating a1 gives a three children.
    actions->duplicate();
    EXPECT_EQ(a->children().size(), 3u);

    controller().beginEditing();
    // While editing, and while the search is open, nothing is published, so Edit-menu commands
    // cannot act on the tree as you type.
    EXPECT_FALSE(router.value<FocusedNodeActionsKey>());
    canvas->endEditing(false);
    EXPECT_TRUE(router.value<FocusedNodeActionsKey>());
    canvas->openSearch();
    EXPECT_FALSE(router.value<FocusedNodeActionsKey>());
    router.setFocusOverride(nullptr);
}

TEST_F(MindMapCanvasKeyboardTest, EnablementFollowsTheSelection)
{
    controller().selectSingleNode(std::nullopt);
    // With nothing selected, every flag is at its default.
    EXPECT_EQ(state(), NodeActionState {});

    select(root);
    NodeActionState expected;
    // The title alone counts as some selection, but not as a node selection that the node commands
    // act on.
    expected.hasAnySelection = true;
    EXPECT_EQ(state(), expected);
    controller().toggleSelection(a->id());
    // Adding a to the title makes a multi-selection; no other flag changes.
    expected.hasMultiSelection = true;
    EXPECT_EQ(state(), expected);

    select(a1);
    NodeActionState leaf = state();
    EXPECT_TRUE(leaf.hasSelection);
    EXPECT_FALSE(leaf.canSplit);
    EXPECT_FALSE(leaf.canSplitSentences);
    // a1 is below a main point, so it can be promoted and quoted.
    EXPECT_TRUE(leaf.canPromote);
    EXPECT_TRUE(leaf.canToggleQuote);
    EXPECT_FALSE(leaf.isQuote);

    // A leaf read from a multi-line bullet holds a line feed: it can be split too.
    a1->setText(QStringLiteral("first line\nsecond line"));
    EXPECT_TRUE(state().canSplit);
    a1->setText(QStringLiteral("first") + lineSeparator + QStringLiteral("second"));
    EXPECT_TRUE(state().canSplit);
    a1->setText(QStringLiteral("Amen. Then we pray"));
    EXPECT_TRUE(state().canSplitSentences);
    a1->setText(QStringLiteral("e.g. this"));
    EXPECT_FALSE(state().canSplitSentences);

    select(a);
    EXPECT_TRUE(state().canFold);
    EXPECT_FALSE(state().canUnfold);
    EXPECT_FALSE(state().canToggleQuote);
    // a is already a main point, so it cannot be promoted, and its quote item is off.
    EXPECT_FALSE(state().canPromote);
    select(b);
    // b is folded, so it can be unfolded.
    EXPECT_TRUE(state().canUnfold);
}

TEST_F(MindMapCanvasKeyboardTest, TheContextMenuShowsWhatTheSelectionAllows)
{
    select(a1);
    const QString separator = QStringLiteral("-");
    EXPECT_EQ(menuTitles(),
        (QStringList { QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Copy Branch"),
            QStringLiteral("Paste"), QStringLiteral("Duplicate"), separator, QStringLiteral("Delete"), separator,
            QStringLiteral("Mark as Quote"), separator, QStringLiteral("Mark"), separator, QStringLiteral("Move Up"),
            QStringLiteral("Move Down"), QStringLiteral("Promote"), QStringLiteral("Demote"), separator,
            QStringLiteral("Edit"), QStringLiteral("New Line Below"), QStringLiteral("New Line Above"),
            QStringLiteral("New Line Under") }));

    // A main point: no quote item, a fold section, no Promote.
    select(a);
    QStringList titles = menuTitles();
    EXPECT_FALSE(titles.contains(QStringLiteral("Mark as Quote")));
    // For a main point, the five clipboard items are followed directly by Delete and then Mark,
    // with no quote section between them.
    EXPECT_EQ(
        titles.mid(5, 4), (QStringList { separator, QStringLiteral("Delete"), separator, QStringLiteral("Mark") }));
    EXPECT_TRUE(titles.contains(QStringLiteral("Fold")));
    EXPECT_FALSE(titles.contains(QStringLiteral("Promote")));

    // Siblings together: Join, and neither Edit nor New Line Under.
    controller().setSelection(ids({ a1, a2 }), a1->id(), std::nullopt);
    titles = menuTitles();
    EXPECT_TRUE(titles.contains(QStringLiteral("Join")));
    EXPECT_FALSE(titles.contains(QStringLiteral("Edit")));
    EXPECT_FALSE(titles.contains(QStringLiteral("New Line Under")));

    // A quoted leaf offers the opposite item.
    a2->setQuote(true);
    select(a2);
    EXPECT_TRUE(menuTitles().contains(QStringLiteral("Unmark as Quote")));
}

TEST_F(MindMapCanvasKeyboardTest, ARightClickPopsTheMenuUpAndRunsTheChoiceAfterItCloses)
{
    QPointer<QMenu> menu = rightClick(c);
    // Stops here if rightClick found the menu running inside the press.
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(titlesOf(*menu).contains(QStringLiteral("Duplicate")));
    EXPECT_EQ(controller().selectedNodeID(), c->id());
    // Taking the focus away first lets the test see the choice give it back.
    canvas->setCanvasFocused(false);

    menu->setActiveAction(findAction(*menu, QStringLiteral("Duplicate")));
    // Return triggers the active item. The menu closes at once, but the duplicate waits for the
    // event loop, so root still has three children.
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(root->children().size(), 3u) << "ran inside the menu";
    EXPECT_TRUE(canvas->isCanvasFocused());
    // Runs the queued choice; then flushing deferred deletes disposes of the menu, which the
    // QPointer sees as null.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The duplicate of c has c's text, and root now has four children.
    EXPECT_EQ(childTexts(root).last(), QStringLiteral("Closing words"));
    EXPECT_EQ(root->children().size(), 4u);
    EXPECT_TRUE(menu.isNull());
}

TEST_F(MindMapCanvasKeyboardTest, EveryItemOfTheMenuActsOnTheNodesItWasOpenedOn)
{
    struct Target {
        const char* name;
        std::function<SermonNodePtr()> clicked;
        // Selected before the click besides it; empty for a plain right click.
        std::function<QSet<QUuid>()> alsoSelected;
    };
    // Each target is reached through a lambda, because start() rebuilds the tree and the old node
    // pointers then point at a discarded tree.
    const Target targets[] = {
        { "a leaf", [this] { return a1; }, {} },
        { "a point", [this] { return a; }, {} },
        { "a folded point", [this] { return b; }, {} },
        { "two siblings", [this] { return a2; },
            [this] {
                return ids({ a1, a2 });
            } },
    };
    for (const Target& target : targets) {
        // A new tree and canvas for every run, so each command starts from the same state. The
        // clipboard is filled so that Paste has something to add.
        const auto start = [&] {
            makeSmallSermon();
            makeCanvas();
            clipboard.setText(QStringLiteral("Pasted words"));
            if (target.alsoSelected)
                controller().setSelection(target.alsoSelected(), target.clicked()->id(), std::nullopt);
        };
        start();
        QList<ContextMenuItem> items;
        for (const ContextMenuItem& item : canvas->contextMenuItems()) {
            // Submenu items, such as the markers, are flattened one level so that each one is
            // tried as well.
            if (item.kind == ContextMenuItem::Kind::Submenu)
                items.append(item.submenu);
            else
                items.append(item);
        }
        for (const ContextMenuItem& item : items) {
            if (item.kind != ContextMenuItem::Kind::Command)
                continue;
            SCOPED_TRACE(std::string(target.name) + ": " + item.title.toStdString());
            start();
            // Finds the command through the real popup and triggers it, as a click would.
            QMenu* menu = rightClick(target.clicked());
            ASSERT_NE(menu, nullptr);
            QAction* action = findAction(*menu, item.title);
            ASSERT_NE(action, nullptr);
            action->trigger();
            // Closing the menu and processing events lets the queued choice run; finishAnimations
            // settles the canvas before the outcome is read.
            menu->close();
            QCoreApplication::processEvents();
            finishAnimations();
            const QString chosen = outcome();

            // The same command of the Edit menu, on the selection the right click makes.
            start();
            // Does what a right click does to the selection: a node already in it becomes the
            // primary and the set is kept; any other node is selected alone.
            const QUuid hit = target.clicked()->id();
            DocumentController& selection = controller();
            if (selection.effectiveSelection().contains(hit))
                selection.setSelection(selection.selectedNodeIDs(), hit, selection.selectionAnchorID());
            else
                selection.selectSingleNode(hit);
            // actionFor gives the callable the Edit menu would run for this command and marker.
            canvas->makeNodeActions().actionFor(item.command, item.marker)();
            QCoreApplication::processEvents();
            finishAnimations();
            // Both paths must leave the same tree, selection, editor, clipboard and step count.
            EXPECT_EQ(chosen, outcome());
        }
    }
}

TEST_F(MindMapCanvasKeyboardTest, AChoiceIsDroppedWhenItsNodesChangedBeforeItRuns)
{
    struct Case {
        const char* name;
        bool withA2Selected;
        QString choice;
        std::function<void()> meanwhile;
    };
    const QString deleteItem = QStringLiteral("Delete");
    const QString redMarker = NodeMarkers::markerEmoji()[0];
    // Each case triggers a choice on c and then changes the selection or the tree before the event
    // loop runs.
    const Case cases[] = {
        { "another node selected", false, deleteItem, [this] { select(a1); } },
        { "another node added to the selection", false, deleteItem,
            [this] { controller().toggleSelection(a1->id()); } },
        { "a member left the selection, the same node primary", true, deleteItem,
            [this] { controller().toggleSelection(a2->id()); } },
        { "the node gone from the tree", false, deleteItem, [this] { root->removeNode(c->id()); } },
        { "a marker, another node selected", false, redMarker, [this] { select(a1); } },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        makeSmallSermon();
        makeCanvas();
        // Selects c together with a2, so the right click on c keeps both, with c as the primary.
        if (row.withA2Selected) {
            select(c);
            controller().toggleSelection(a2->id());
        }
        QMenu* menu = rightClick(c);
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(controller().selectedNodeID(), c->id());
        QAction* choice = findAction(*menu, row.choice);
        ASSERT_NE(choice, nullptr);
        choice->trigger();
        menu->close();
        // The change happens after the choice was made but before it runs.
        row.meanwhile();
        // Captured after the change, so that only what the queued choice might do is compared.
        const QString before = treeShape(root);
        QCoreApplication::processEvents();
        finishAnimations();
        EXPECT_EQ(treeShape(root), before);
        // Removing c directly through the tree adds no step either, so any step would come from
        // the dropped choice.
        EXPECT_EQ(undoSteps(), 0);
    }
}

TEST_F(MindMapCanvasKeyboardTest, ACanvasClosedWhileItsMenuIsOpenTakesTheMenuAlong)
{
    QPointer<QMenu> menu = rightClick(c);
    ASSERT_NE(menu, nullptr);
    // Chosen in the last moment, as the window goes.
    findAction(*menu, QStringLiteral("Delete"))->trigger();
    QPointer<MindMapCanvas> gone(canvas.get());
    // Ownership leaves the fixture's pointer first, so the canvas is deleted only once, by the
    // deferred delete.
    canvas.release()->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    // The menu went with the canvas, so no popup is left open.
    EXPECT_TRUE(menu.isNull());
    EXPECT_FALSE(QApplication::activePopupWidget());
    QCoreApplication::processEvents();
    // Processing events after the canvas is gone runs no delete; root keeps its three points.
    EXPECT_EQ(root->children().size(), 3u);
}

TEST_F(MindMapCanvasKeyboardTest, ASecondRightClickReplacesTheMenuOfTheFirst)
{
    QPointer<QMenu> first = rightClick(c);
    ASSERT_NE(first, nullptr);
    QMenu* second = rightClick(a1);
    ASSERT_NE(second, nullptr);
    // Opening the second menu closed and removed the first one.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(QApplication::activePopupWidget(), second);
    // The second click moved the selection to a1.
    EXPECT_EQ(controller().selectedNodeID(), a1->id());
    second->close();
}
