/*
 * Turns key presses on the map into deferred commands and carries out the arrow-key navigation
 * that those commands call. keyCommand maps an event to a closure, or to an empty function when
 * the map leaves the key alone. Both event and keyPressEvent hand keyCommand to CommandKeys, so
 * the map sees its keys before the menus' shortcuts do. Every arrow move starts from arrowStart,
 * which resolves the selection through the node and parent lookups. Left and Right also store the
 * reached node's depth as the controller's navigation depth, which Up and Down then pass on to
 * adjacentVisibleNode.
 */
#include "mindmap/MindMapCanvas.h"

#include "document/DocumentController.h"
#include "mindmap/NodeMarkers.h"
#include "mindmap/TreeLayout.h"
#include "platform/CommandKeys.h"
#include "platform/NumberRowKey.h"
#include "platform/UndoManager.h"

#include <QKeyEvent>
#include <QPointer>

namespace kestrion {

// The map's keys: the arrows' navigation and the key table, taken before the menus' shortcuts.

SermonNodePtr MindMapCanvas::arrowStart()
{
    const SermonNodePtr& top = root();
    if (!top)
        return nullptr;
    const std::optional<QUuid> selected = m_controller->selectedNodeID();
    // With nothing selected, the first arrow press only selects the root and returns null, so the
    // caller moves nowhere; the next press starts from the root.
    if (!selected) {
        m_controller->setSelectedNodeID(top->id());
        return nullptr;
    }
    // The path runs from the root down to the selected node, so back() is the selection itself; an
    // empty path, when the selected ID is no longer in the tree, ends the move.
    const std::vector<SermonNode*> path = pathToNode(*selected, top, &m_nodeLookup, &m_parentLookup);
    return path.empty() ? nullptr : path.back()->shared_from_this();
}

SermonNodePtr MindMapCanvas::parentOf(const SermonNode& node) const
{
    const std::vector<SermonNode*> path = pathToNode(node.id(), root(), &m_nodeLookup, &m_parentLookup);
    // The entry before last in the root-to-node path is the parent; the root's own path has one
    // entry, so the root gets null.
    return path.size() >= 2 ? path[path.size() - 2]->shared_from_this() : nullptr;
}

std::optional<QUuid> MindMapCanvas::verticalNeighborID(const QUuid& id, bool down) const
{
    // The navigation depth stored by selectParentNode and selectFirstChild goes along, so vertical
    // moves are judged against that level.
    return adjacentVisibleNode(id, root(), m_controller->navigationDepth(), down, &m_nodeLookup, &m_parentLookup);
}

void MindMapCanvas::selectAdjacentNode(bool down)
{
    if (const SermonNodePtr start = arrowStart()) {
        if (const std::optional<QUuid> next = verticalNeighborID(start->id(), down))
            m_controller->setSelectedNodeID(*next);
    }
}

void MindMapCanvas::extendSelectionVertically(bool down)
{
    if (const SermonNodePtr start = arrowStart()) {
        if (const std::optional<QUuid> next = verticalNeighborID(start->id(), down))
            m_controller->extendSelectionTo(*next);
    }
}

void MindMapCanvas::selectParentNode()
{
    if (const SermonNodePtr start = arrowStart()) {
        if (const SermonNodePtr parent = parentOf(*start)) {
            m_controller->setSelectedNodeID(parent->id());
            // Storing the parent's depth makes later Up and Down moves go on from this level.
            m_controller->setNavigationDepth(parent->depth());
        }
    }
}

void MindMapCanvas::extendSelectionToParent()
{
    if (const SermonNodePtr start = arrowStart()) {
        if (const SermonNodePtr parent = parentOf(*start))
            m_controller->extendSelectionTo(parent->id());
    }
}

void MindMapCanvas::selectFirstChild()
{
    const SermonNodePtr start = arrowStart();
    // A folded node's children are not shown, so Right does nothing there rather than select a
    // hidden child.
    if (!start || start->isCollapsed() || !start->hasChildren())
        return;
    const SermonNodePtr& child = start->children().front();
    m_controller->setSelectedNodeID(child->id());
    m_controller->setNavigationDepth(child->depth());
}

void MindMapCanvas::extendSelectionToFirstChild()
{
    const SermonNodePtr start = arrowStart();
    if (!start || start->isCollapsed() || !start->hasChildren())
        return;
    m_controller->extendSelectionTo(start->children().front()->id());
}

namespace {

// The marker of Ctrl+Shift with a digit key of the number row, as the Mark menu names them:
// the key decides, not the character the layout puts on it with Shift (German types "&" on
// the "6" key, where the US layout has it on the "7").
std::optional<size_t> markerIndexForKey(const QKeyEvent& event)
{
    const std::optional<int> digit = NumberRowKey::digit(event);
    // Digit 0 is the remove key, so only 1 to 9 name a marker: key 1 gives index 0, and key 9
    // gives index 8.
    if (!digit || *digit == 0)
        return std::nullopt;
    return static_cast<size_t>(*digit - 1);
}

bool isRemoveMarkerKey(const QKeyEvent& event)
{
    // A key off the number row gives an empty optional, which never equals 0.
    return NumberRowKey::digit(event) == 0;
}

} // namespace

std::function<void()> MindMapCanvas::keyCommand(const QKeyEvent& event)
{
    DocumentController& c = *m_controller;
    const int key = event.key();
    // The returned closure may run after this call; the QPointer turns it into a no-op if the
    // canvas has been destroyed by then.
    QPointer<MindMapCanvas> self(this);
    auto run = [self](auto&& f) -> std::function<void()> {
        return [self, f] {
            if (self)
                f(*self);
        };
    };
    // A field has the keyboard: the node editor or the search bar. Escape still closes an open
    // search when the keyboard has come back to the map itself.
    if (c.editingNodeID())
        return {};
    if (c.isSearching()) {
        if (key == Qt::Key_Escape)
            return run([](MindMapCanvas& m) { m.controller().endSearch(); });
        return {};
    }

    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool hasCommand = modifiers.testFlag(Qt::ControlModifier);
    const bool hasShift = modifiers.testFlag(Qt::ShiftModifier);
    const bool hasOption = modifiers.testFlag(Qt::AltModifier);
    const bool isExactlyCommand = modifiers == Qt::ControlModifier;
    const bool isExactlyCommandShift = modifiers == (Qt::ControlModifier | Qt::ShiftModifier);

    // These are tested before any modifier, so Backspace or Delete with any modifiers deletes the
    // selection.
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        return run([](MindMapCanvas& m) { m.deleteSelectionAnimated(); });
    if (key == Qt::Key_Escape) {
        // With nothing selected, Escape is not taken and goes to the usual handling.
        if (!c.selectedNodeID() && c.selectedNodeIDs().isEmpty())
            return {};
        return run([](MindMapCanvas& m) { m.deselectAllNodes(); });
    }
    // This tests only that Control is held, not that it is held alone, so Ctrl+Shift+A also
    // selects everything.
    if (hasCommand && key == Qt::Key_A)
        return run([](MindMapCanvas& m) { m.selectAllNodes(); });
    if (isExactlyCommand) {
        switch (key) {
        case Qt::Key_X:
            return run([](MindMapCanvas& m) { m.cutSelection(); });
        case Qt::Key_C:
            return run([](MindMapCanvas& m) { m.controller().copy(); });
        case Qt::Key_V:
            return run([](MindMapCanvas& m) { m.controller().paste(); });
        case Qt::Key_D:
            return run([](MindMapCanvas& m) { m.duplicateSelection(); });
        case Qt::Key_Semicolon:
            return run([](MindMapCanvas& m) { m.controller().splitSentences(); });
        case Qt::Key_Z:
            return run([](MindMapCanvas& m) {
                if (m.undoManager())
                    m.undoManager()->undo();
            });
        default:
            break;
        }
    }
    // Only Z and C take Ctrl+Shift here; Ctrl+Shift with a digit is handled below, after Ctrl+J
    // and Ctrl+apostrophe.
    if (isExactlyCommandShift) {
        if (key == Qt::Key_Z)
            return run([](MindMapCanvas& m) {
                if (m.undoManager())
                    m.undoManager()->redo();
            });
        if (key == Qt::Key_C)
            return run([](MindMapCanvas& m) { m.controller().copyBranch(); });
    }
    if (isExactlyCommand && key == Qt::Key_J)
        return run([](MindMapCanvas& m) { m.joinSelection(); });
    if (isExactlyCommand && key == Qt::Key_Apostrophe)
        return run([](MindMapCanvas& m) { m.toggleQuote(); });
    if (isExactlyCommandShift) {
        if (const std::optional<size_t> index = markerIndexForKey(event)) {
            const QString marker = NodeMarkers::markerEmoji()[*index];
            return run([marker](MindMapCanvas& m) { m.setMarker(marker); });
        }
        if (isRemoveMarkerKey(event))
            return run([](MindMapCanvas& m) { m.removeMarker(); });
    }
    // Keys not matched above land here with looser tests: Tab and Backtab (Shift+Tab) both add a
    // child, whatever else is held.
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return run([](MindMapCanvas& m) { m.performEditingCommand(&DocumentController::addChild); });
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Command is tested before Shift, so Ctrl+Shift+Return splits lines rather than adding a
        // sibling before the node.
        if (hasCommand)
            return run([](MindMapCanvas& m) { m.controller().splitLines(); });
        if (hasShift)
            return run([](MindMapCanvas& m) { m.performEditingCommand(&DocumentController::addSiblingBefore); });
        return run([](MindMapCanvas& m) { m.performEditingCommand(&DocumentController::addSiblingAfter); });
    case Qt::Key_Space:
        if (hasCommand)
            return run([](MindMapCanvas& m) { m.joinSelection(); });
        return run([](MindMapCanvas& m) { m.performEditingCommand(&DocumentController::beginEditing); });
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool down = key == Qt::Key_Down;
        // Option is tested first, so Alt+Shift+Down moves the selection instead of extending it.
        if (hasOption)
            return run([down](MindMapCanvas& m) { m.moveSelectionAnimated(down); });
        if (hasShift)
            return run([down](MindMapCanvas& m) { m.extendSelectionVertically(down); });
        return run([down](MindMapCanvas& m) { m.selectAdjacentNode(down); });
    }
    case Qt::Key_Left:
        // On each horizontal arrow the order Option, Command, Shift, then none decides: Alt+Left
        // promotes even when Shift is also held.
        if (hasOption)
            return run([](MindMapCanvas& m) { m.performStructuralEdit(&DocumentController::promote); });
        if (hasCommand)
            return run([](MindMapCanvas& m) { m.foldSelection(); });
        if (hasShift)
            return run([](MindMapCanvas& m) { m.extendSelectionToParent(); });
        return run([](MindMapCanvas& m) { m.selectParentNode(); });
    case Qt::Key_Right:
        if (hasOption)
            return run([](MindMapCanvas& m) { m.performStructuralEdit(&DocumentController::demote); });
        if (hasCommand)
            return run([](MindMapCanvas& m) { m.unfoldSelection(); });
        if (hasShift)
            return run([](MindMapCanvas& m) { m.extendSelectionToFirstChild(); });
        return run([](MindMapCanvas& m) { m.selectFirstChild(); });
    default:
        return {};
    }
}

bool MindMapCanvas::event(QEvent* event)
{
    // The canvas's keys come before the menus' shortcuts, and Tab adds a node rather than walking
    // the focus chain; while the canvas leaves keys alone (a search is open) Tab walks on as usual.
    if (CommandKeys::routeEvent(event, [this](const QKeyEvent& key) { return keyCommand(key); }))
        return true;
    // Events that CommandKeys does not claim get the widget's normal handling, Tab's focus walk
    // among them.
    return QWidget::event(event);
}

void MindMapCanvas::keyPressEvent(QKeyEvent* event)
{
    // QWidget's default handler ignores the key, so a key the map leaves alone goes on to the
    // parent widget.
    if (!CommandKeys::runKeyPress(event, [this](const QKeyEvent& key) { return keyCommand(key); }))
        QWidget::keyPressEvent(event);
}

} // namespace kestrion
