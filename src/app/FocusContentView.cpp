/*
 * Builds the focus-mode window as a frameless top-level window whose backdrop holds a notice strip
 * above a mind-map canvas. An overlay is raised over both and stretched to the full window on each
 * resize. Leaving always goes through the one onExit callback, reached from the Escape action,
 * from a close request and from the published focus-mode command. Notices are mirrored from one
 * DocumentWindow at a time: showNoticesOf copies the current ones and follows noticeShown and
 * noticeHidden. Each mirrored button looks up the original by key before triggering it. Zoom, find
 * and focus mode are published to the CommandRouter from construction until destruction.
 */
#include "app/FocusContentView.h"

#include "app/AppBackground.h"
#include "app/FocusModeAction.h"
#include "document/DocumentController.h"
#include "mindmap/FocusOverlayView.h"
#include "platform/CommandRouter.h"
#include "platform/DocumentWindow.h"
#include "platform/FindAction.h"
#include "platform/FocusedValues.h"
#include "platform/NoticeBar.h"
#include "platform/ZoomAction.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace kestrion {

namespace {

bool isPlainEscape(const QKeyEvent& event)
{
    // Only the keypad flag is masked out, so a keypad-marked Escape counts as plain while
    // Shift+Escape or Ctrl+Escape does not.
    return event.key() == Qt::Key_Escape && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Runs a step that may be empty.
void runIfSet(const std::function<void()>& step)
{
    if (step)
        step();
}

} // namespace

FocusContentView::FocusContentView(
    SermonDocument& document, UndoManager* undoManager, qreal scale, std::function<void()> onExit, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_onExit(std::move(onExit))
{
    setObjectName(QStringLiteral("focusWindow"));
    setWindowTitle(tr("Focus Mode"));
    // Its document window decides when the application ends, never this one.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_background = new AppBackground(this);
    layout->addWidget(m_background);
    auto* inner = new QVBoxLayout(m_background);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    m_noticeArea = new QVBoxLayout;
    m_noticeArea->setSpacing(0);
    inner->addLayout(m_noticeArea);

    m_canvas = new MindMapCanvas(document, undoManager, m_background);
    m_canvas->setScale(scale);
    // Until the canvas hands these over, m_zoomFunctions stays empty and the published zoom steps
    // do nothing through runIfSet.
    m_canvas->setOnZoomFunctionsReady(
        [this](const MindMapCanvas::ZoomFunctions& functions) { m_zoomFunctions = functions; });
    connect(m_canvas, &MindMapCanvas::scaleChanged, this, &FocusContentView::scaleChanged);
    // The canvas would take Escape to clear its selection; here it leaves focus mode.
    m_canvas->installEventFilter(this);
    inner->addWidget(m_canvas);

    m_overlay = new FocusOverlayView(document, this);
    m_overlay->raise();

    m_exitAction = new QAction(tr("Leave Focus Mode"), this);
    m_exitAction->setShortcut(QKeySequence(Qt::Key_Escape));
    // Window context lets Escape fire from any child of this window; eventFilter keeps the canvas
    // from claiming it first.
    m_exitAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_exitAction, &QAction::triggered, this, [this] { runIfSet(m_onExit); });
    addAction(m_exitAction);

    // Registers this window as publisher for its scene; the destructor removes the same
    // registration.
    CommandRouter::shared().addScenePublisher(this, this);
}

FocusContentView::~FocusContentView()
{
    CommandRouter::shared().removePublisher(this);
}

void FocusContentView::setPreferences(Preferences* preferences)
{
    m_canvas->setPreferences(preferences);
    m_overlay->setPreferences(preferences);
}

void FocusContentView::showNoticesOf(DocumentWindow& window)
{
    // Only the old source's connections to this view are cut, so switching windows never doubles
    // the notice signals.
    if (m_noticeSource)
        disconnect(m_noticeSource, nullptr, this, nullptr);
    // Iterates a copy, because removeNotice erases entries from m_notices during the loop.
    for (const auto& [key, bar] : std::map<QString, NoticeBar*>(m_notices))
        removeNotice(key);
    m_noticeSource = &window;
    for (const QString& key : window.noticeKeys())
        mirrorNotice(key);
    connect(&window, &DocumentWindow::noticeShown, this, &FocusContentView::mirrorNotice);
    connect(&window, &DocumentWindow::noticeHidden, this, &FocusContentView::removeNotice);
}

NoticeBar* FocusContentView::notice(const QString& key) const
{
    const auto found = m_notices.find(key);
    return found == m_notices.end() ? nullptr : found->second;
}

void FocusContentView::mirrorNotice(const QString& key)
{
    // Removing first makes a repeated noticeShown for a key replace its bar rather than add a
    // second one.
    removeNotice(key);
    const NoticeBar* original = m_noticeSource ? m_noticeSource->notice(key) : nullptr;
    if (!original)
        return;
    // Captured as a QPointer, and each press looks up the notice by key again, so a button does
    // nothing once the window or its notice is gone.
    const QPointer<DocumentWindow> source = m_noticeSource;
    std::vector<NoticeAction> actions;
    for (const QString& title : original->actionTitles()) {
        actions.push_back({ title, [source, key, title] {
                               if (NoticeBar* bar = source ? source->notice(key) : nullptr)
                                   bar->trigger(title);
                           } });
    }
    auto* bar = new NoticeBar(original->text(), std::move(actions), m_background);
    connect(bar, &NoticeBar::dismissed, this, [source, key] {
        if (source)
            source->hideNotice(key);
    });
    m_notices[key] = bar;
    m_noticeArea->addWidget(bar);
}

void FocusContentView::removeNotice(const QString& key)
{
    const auto found = m_notices.find(key);
    if (found == m_notices.end())
        return;
    NoticeBar* bar = found->second;
    m_notices.erase(found);
    m_noticeArea->removeWidget(bar);
    // Hidden now, so the bar leaves the screen at once while its deletion waits for the event
    // loop.
    bar->hide();
    // Later: this may run inside one of its own buttons.
    bar->deleteLater();
}

qreal FocusContentView::scale() const
{
    return m_canvas->scale();
}

bool FocusContentView::setScale(qreal scale)
{
    return m_canvas->setScale(scale);
}

void FocusContentView::publishFocusedValues(FocusedValues& values) const
{
    // The lambdas copy these functions, so what is published is what was there at publish time.
    const MindMapCanvas::ZoomFunctions& zoom = m_zoomFunctions;
    values.set<FocusedZoomKey>(ZoomAction {
        [zoom] { runIfSet(zoom.zoomIn); }, [zoom] { runIfSet(zoom.zoomOut); }, [zoom] { runIfSet(zoom.reset); } });
    QPointer<MindMapCanvas> canvas(m_canvas);
    values.set<FocusedFindKey>(FindAction { [canvas] {
        if (canvas)
            canvas->openSearch();
    } });
    // The command toggles focus mode; here that means leaving it.
    values.set<FocusedFocusModeKey>(FocusModeAction { m_onExit });
}

bool FocusContentView::eventFilter(QObject* watched, QEvent* event)
{
    // Not claimed by the canvas, Escape reaches this window's own action.
    if (watched == m_canvas && event->type() == QEvent::ShortcutOverride
        && isPlainEscape(*static_cast<QKeyEvent*>(event))) {
        // Ignoring the override while returning true keeps the canvas from seeing it, so Qt goes
        // on to match Escape against m_exitAction.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The overlay is a child outside the layout, so it must be sized by hand to cover the whole
    // window.
    m_overlay->setGeometry(rect());
}

void FocusContentView::closeEvent(QCloseEvent* event)
{
    // Closed from outside (the window manager): focus mode ends the usual way.
    event->ignore();
    // The owner's onExit decides whether the window goes; if onExit is empty, the close is refused
    // and the window stays.
    runIfSet(m_onExit);
}

} // namespace kestrion
