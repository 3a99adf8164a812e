/*
 * Builds and wires the mind map canvas. The constructor makes the DocumentController over the
 * document, hooks the trackpad event view, the controller's callbacks and signals, the overlays
 * and the preferences, and connects the document's signals, some of them queued. Controller
 * changes come back as repaints plus publisherChanged to the CommandRouter, which then reads
 * publishFocusedValues for the zoom, find, split and node actions. The first showEvent runs the
 * appear steps; later showings catch up on document changes made while hidden. The destructor
 * unhooks the router and the controller before the members go.
 */
#include "mindmap/MindMapCanvas.h"

#include "document/DocumentController.h"
#include "document/SermonDocument.h"
#include "mindmap/FocusedNodeActionsKey.h"
#include "mindmap/NodeEditorOverlay.h"
#include "mindmap/SearchBarOverlay.h"
#include "mindmap/SplitLinesAction.h"
#include "mindmap/SplitSentencesAction.h"
#include "platform/AnimationClock.h"
#include "platform/CommandRouter.h"
#include "platform/FindAction.h"
#include "platform/FocusedValues.h"
#include "platform/Preferences.h"
#include "platform/SystemClipboard.h"
#include "platform/TrackpadEventView.h"
#include "platform/UndoManager.h"
#include "platform/ZoomAction.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QResizeEvent>

namespace kestrion {

namespace {

// One clipboard for the whole process, made on first use and given to every canvas's controller
// until setClipboard replaces it.
SystemClipboard& sharedClipboard()
{
    static SystemClipboard clipboard;
    return clipboard;
}

} // namespace

// Initialisers run in declaration order: m_clock is declared before both animations, so they are
// built with the clock already set.
MindMapCanvas::MindMapCanvas(SermonDocument& document, UndoManager* undoManager, QWidget* parent)
    : QWidget(parent)
    , m_document(&document)
    , m_controller(std::make_unique<DocumentController>(&document))
    , m_clock(&AnimationClock::system())
    , m_scrollAnimation(m_clock)
    , m_nodeAnimation(m_clock)
{
    setObjectName(QStringLiteral("mindMapCanvas"));
    setAccessibleName(QStringLiteral("mindMapCanvas"));
    // No focus on press: a click ends a running edit only once it has found the node under the
    // pointer, and a drag leaves the edit alone. Clicks that select take the keyboard themselves.
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents, false);

    m_controller->setUndoManager(undoManager);
    m_controller->setClipboard(&sharedClipboard());
    // Held through a QPointer, so undoManager() gives null once the window's manager is gone.
    m_undoManager = undoManager;

    m_minimapHideTimer.setSingleShot(true);
    m_minimapHideTimer.setInterval(minimapHoldMilliseconds);
    connect(&m_minimapHideTimer, &QTimer::timeout, this, &MindMapCanvas::minimapHideTimerFired);
    // Single shot, so each restart pushes the pass back; the check skips it when the edit ended
    // before the pause ran out.
    m_typedLayoutTimer.setSingleShot(true);
    connect(&m_typedLayoutTimer, &QTimer::timeout, this, [this] {
        if (m_controller->editingNodeID())
            recomputeLayout();
    });

    // Child of the canvas, so Qt deletes it with the canvas.
    m_eventView = new TrackpadEventView(this);
    m_eventView->setOnScroll([this](qreal dx, qreal dy) { handleScroll(dx, dy); });
    m_eventView->setOnMagnify(
        [this](qreal magnification, const QPointF& location) { handleMagnify(magnification, location); });
    m_eventView->setOnMagnifyEnd([] {});
    m_eventView->setOnMouseMoved([](const QPointF&) {});
    m_eventView->setOnRightClick([this](const QPointF& location, QMouseEvent*) { handleSecondaryClick(location); });

    installControllerCallbacks();
    installOverlays();
    setPreferences(&Preferences::shared());

    connect(&document, &SermonDocument::undoRedoGenerationChanged, this, &MindMapCanvas::handleUndoRedoChange);
    // A title changed outside the controller (the file settings) is seen at once when it is
    // announced, and otherwise once that change is complete, whatever the order of its steps.
    connect(&document, &SermonDocument::titleChanged, this, &MindMapCanvas::checkRootText);
    // Queued, the check runs only after the rest of the change's steps have been made.
    connect(&document, &SermonDocument::undoStackChanged, this, &MindMapCanvas::checkRootText, Qt::QueuedConnection);
    connect(&document, &SermonDocument::metadataChanged, this, &MindMapCanvas::checkRootText, Qt::QueuedConnection);
    // Queued: a step is told of before its change is made. The canvas that made the change has
    // laid it out by then; any other view of the document follows it here.
    for (auto signal : { &SermonDocument::undoStackChanged, &SermonDocument::contentEdited })
        connect(&document, signal, this, &MindMapCanvas::noteDocumentChange, Qt::QueuedConnection);

    // Removed again first thing in the destructor.
    CommandRouter::shared().addViewPublisher(this, this);
}

MindMapCanvas::~MindMapCanvas()
{
    // Before the widget comes apart: a focus change during destruction must not ask a
    // half-destroyed canvas for its values.
    CommandRouter::shared().removePublisher(this);
    // The callbacks capture this; emptying them and cutting the controller's signals stops it from
    // calling into the canvas while its members are torn down.
    m_controller->setOnTreeMutated({});
    m_controller->setOnSelectionRequestVisible({});
    m_controller->setOnRequestCanvasFocus({});
    m_controller->disconnect(this);
}

UndoManager* MindMapCanvas::undoManager() const
{
    return m_undoManager;
}

const SermonNodePtr& MindMapCanvas::root() const
{
    // A static empty pointer, so a reference can still be returned once the QPointer to the
    // document has gone null.
    static const SermonNodePtr none;
    return m_document ? m_document->root() : none;
}

void MindMapCanvas::setClipboard(Clipboard* clipboard)
{
    m_controller->setClipboard(clipboard);
}

// --- Wiring ---------------------------------------------------------------------------------

void MindMapCanvas::installControllerCallbacks()
{
    DocumentController& c = *m_controller;
    c.setOnRequestCanvasFocus([this] { setCanvasFocused(true); });
    c.setOnTreeMutated([this] { handleTreeMutated(); });
    c.setOnSelectionRequestVisible([this](const QUuid& id) { scrollNodeIntoView(id); });

    connect(&c, &DocumentController::selectedNodeIDChanged, this, &MindMapCanvas::handleSelectionChange);
    connect(&c, &DocumentController::searchQueryChanged, this, &MindMapCanvas::handleSearchQueryChange);
    // These four change only what is drawn and which commands apply, so a repaint and a republish
    // to the router are enough.
    for (auto signal : { &DocumentController::selectedNodeIDsChanged, &DocumentController::editingNodeIDChanged,
             &DocumentController::searchMatchesChanged, &DocumentController::currentMatchIndexChanged }) {
        connect(&c, signal, this, [this] {
            update();
            notifyStateChanged();
        });
    }
    // Connected after the lambda for the same signal, so Qt repaints and republishes first, then
    // updates the editor.
    connect(&c, &DocumentController::editingNodeIDChanged, this, &MindMapCanvas::updateNodeEditor);
    connect(&c, &DocumentController::editingTextChanged, this, [this] {
        // Only an open editor mirrors the controller's text; with none there is nothing to update.
        if (m_nodeEditor)
            m_nodeEditor->setText(m_controller->editingText());
    });
    connect(&c, &DocumentController::isSearchingChanged, this, [this] {
        placeOverlays();
        update();
        notifyStateChanged();
    });
}

void MindMapCanvas::handleCanvasAppear()
{
    setCanvasFocused(true);
    // The title becomes the selection when there is a tree; with no root nothing is selected.
    if (const SermonNodePtr& top = root())
        m_controller->setSelectedNodeID(top->id());
    recomputeLayout();
    // The selection came before the first layout, when nothing could be scrolled yet.
    m_isInitialRevealPending = true;
    revealInitialSelection();
    // Handed over once, as the canvas appears only once through this path.
    if (m_onZoomFunctionsReady)
        m_onZoomFunctionsReady(zoomFunctions());
}

void MindMapCanvas::handleSelectionChange()
{
    // The controller itself ends a multi-selection on a plain change of the primary.
    const std::optional<QUuid> selected = m_controller->selectedNodeID();
    // The document keeps the primary selection too, empty when nothing is selected.
    if (m_document)
        m_document->setCurrentSelectedNodeID(selected);
    if (selected)
        scrollNodeIntoView(*selected);
    update();
    notifyStateChanged();
}

void MindMapCanvas::handleSearchQueryChange()
{
    m_controller->updateSearch();
}

void MindMapCanvas::notifyStateChanged()
{
    CommandRouter::shared().publisherChanged(this);
}

MindMapCanvas::ZoomFunctions MindMapCanvas::zoomFunctions()
{
    // Each closure checks the guarded pointer, so a zoom control that outlives the canvas does
    // nothing instead of touching a deleted widget.
    QPointer<MindMapCanvas> self(this);
    return {
        [self] {
            if (self)
                self->zoomIn();
        },
        [self] {
            if (self)
                self->zoomOut();
        },
        [self] {
            if (self)
                self->resetZoom();
        },
    };
}

void MindMapCanvas::publishFocusedValues(FocusedValues& values) const
{
    // The publisher interface makes this method const, while zoomFunctions and makeNodeActions are
    // not.
    auto* self = const_cast<MindMapCanvas*>(this);
    const ZoomFunctions zoom = self->zoomFunctions();
    values.set<FocusedZoomKey>(ZoomAction { zoom.zoomIn, zoom.zoomOut, zoom.reset });
    QPointer<MindMapCanvas> guarded(self);
    values.set<FocusedFindKey>(FindAction { [guarded] {
        if (guarded)
            guarded->openSearch();
    } });
    values.set<FocusedSplitLinesKey>(SplitLinesAction { [guarded] {
        if (guarded)
            guarded->controller().splitLines();
    } });
    values.set<FocusedSplitSentencesKey>(SplitSentencesAction { [guarded] {
        if (guarded)
            guarded->controller().splitSentences();
    } });
    // No node commands while a field has the keyboard: the editor or the search bar.
    if (!m_controller->editingNodeID() && !m_controller->isSearching())
        values.set<FocusedNodeActionsKey>(self->makeNodeActions());
}

// --- Focus ----------------------------------------------------------------------------------

void MindMapCanvas::setCanvasFocused(bool focused)
{
    // The flag is set before setFocus, and focusInEvent sets it again; with false and the focus
    // already elsewhere only the flag changes.
    m_isCanvasFocused = focused;
    if (focused)
        setFocus(Qt::OtherFocusReason);
    else if (hasFocus())
        clearFocus();
    notifyStateChanged();
}

void MindMapCanvas::takeKeyboard()
{
    // A search can run without a search bar placed; the canvas then takes the keyboard.
    if (m_controller->isSearching() && m_searchBarOverlay)
        focusSearchField();
    else
        setCanvasFocused(true);
}

void MindMapCanvas::focusSearchField()
{
    // A SearchBarOverlay focuses its own field; any other widget set as the search bar gets the
    // focus itself.
    if (auto* bar = qobject_cast<SearchBarOverlay*>(m_searchBarOverlay.data()))
        bar->focusField();
    else if (m_searchBarOverlay)
        m_searchBarOverlay->setFocus(Qt::OtherFocusReason);
}

void MindMapCanvas::focusInEvent(QFocusEvent* event)
{
    m_isCanvasFocused = true;
    // Each gain of focus compares the title with the one last laid out.
    checkRootText();
    QWidget::focusInEvent(event);
    notifyStateChanged();
}

void MindMapCanvas::focusOutEvent(QFocusEvent* event)
{
    // The window losing activation or a menu popping up leaves the canvas the window's focus.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_isCanvasFocused = false;
    QWidget::focusOutEvent(event);
    notifyStateChanged();
}

// --- Preferences ----------------------------------------------------------------------------

void MindMapCanvas::setPreferences(Preferences* preferences)
{
    // Only this canvas's connections to the old object are cut, so repeated calls do not pile up
    // slots.
    if (m_preferences)
        m_preferences->disconnect(this);
    m_preferences = preferences;
    if (m_preferences) {
        connect(m_preferences, &Preferences::changed, this, [this](const QString& key) {
            // Only a change of the reading pace repaints, since the badges are the only thing
            // drawn from it here.
            if (key == Preferences::readingPaceWPMKey)
                update();
        });
    }
    update();
}

qint64 MindMapCanvas::readingPaceWPM() const
{
    // The default also covers preferences deleted since they were set, as the QPointer turns null.
    return m_preferences ? m_preferences->usableReadingPaceWPM() : Preferences::defaultReadingPaceWPM;
}

// --- Commands -------------------------------------------------------------------------------

void MindMapCanvas::openSearch()
{
    // Find while the bar is open takes the keyboard back to its field.
    if (!m_controller->setSearching(true))
        focusSearchField();
}

// --- Time -----------------------------------------------------------------------------------

void MindMapCanvas::setAnimationClock(const AnimationClock* clock)
{
    // Null puts the system clock back; both animations follow the same clock as the double-click
    // test.
    m_clock = clock ? clock : &AnimationClock::system();
    m_scrollAnimation.setClock(m_clock);
    m_nodeAnimation.setClock(m_clock);
}

const AnimationClock& MindMapCanvas::animationClock() const
{
    return *m_clock;
}

void MindMapCanvas::tickAnimations()
{
    m_scrollAnimation.tick();
    m_nodeAnimation.tick();
}

// --- Widget events --------------------------------------------------------------------------

void MindMapCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Base class first, then the viewport from the new size, then the overlays placed against that
    // size.
    updateViewportSize(QSizeF(event->size()));
    placeOverlays();
}

void MindMapCanvas::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The appear steps run on the first showing only; a later showing follows the document only
    // when its change count moved since the last layout pass, as noteDocumentChange leaves it for
    // a hidden canvas.
    if (!m_hasAppeared) {
        m_hasAppeared = true;
        handleCanvasAppear();
    } else if (m_document && m_document->changeCount() != m_laidOutChangeCount) {
        followOutsideChange();
    }
}

} // namespace kestrion
