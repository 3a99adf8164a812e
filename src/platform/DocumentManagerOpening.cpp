#include "platform/DocumentManager.h"

#include "platform/DocumentWindow.h"
#include "platform/OpenDocument.h"
#include "platform/OpeningWindow.h"
#include "platform/UnaskedWindow.h"
#include "platform/UserInput.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace kestrion {

// Opening a file without waiting for its storage: the read runs on a thread that nothing
// waits for, not even the end of the application.

void DocumentManager::startOpening(const QString& path, std::function<void(OpenDocument*)> done, OpenRequest request)
{
    // The window on that path, or saving to it, is not read for: its file may not answer, or
    // not hold yet what the window is writing there.
    if (OpenDocument* claimant = claimantOf(QFileInfo(path).absoluteFilePath())) {
        if (DocumentWindow* window = claimant->window()) {
            const bool wasUnasked = std::exchange(m_isOpeningUnasked, request == OpenRequest::FromLaterLaunch);
            present(*window);
            m_isOpeningUnasked = wasUnasked;
        }
        if (done)
            done(claimant);
        Q_EMIT openingFinished();
        return;
    }
    for (PendingOpen& pending : m_pendingOpens) {
        if (pending.path != path)
            continue;
        if (done)
            pending.done.push_back(std::move(done));
        if (pending.window && !leavesKeyboard(*pending.window, {}, request == OpenRequest::FromLaterLaunch)) {
            pending.window->raise();
            pending.window->activateWindow();
        }
        return;
    }
    const quint64 id = ++m_lastOpenId;
    // Set when the open is given up: the read itself ends, not only its answer.
    auto stop = std::make_shared<std::atomic_bool>(false);
    PendingOpen pending { id, path, {}, nullptr, request, UserInput::shared().serial(), stop };
    if (done)
        pending.done.push_back(std::move(done));
    m_pendingOpens.push_back(std::move(pending));
    const bool isStarted = m_readers.run<FileRead>(
        DetachedThreads::Priority::User, [reader = m_fileReader, path, stop] { return reader(path, *stop); },
        [this, id](FileRead read) { finishOpening(id, std::move(read)); });
    if (!isStarted) {
        // No thread to be had: read here, as open() does.
        finishOpening(id, m_fileReader(path, *stop));
        return;
    }
    QTimer::singleShot(m_openingWindowDelay, this, [this, id] { showOpeningWindow(id); });
}

void DocumentManager::giveUpOpening()
{
    std::vector<quint64> ids;
    for (const PendingOpen& pending : m_pendingOpens)
        ids.push_back(pending.id);
    for (const quint64 id : ids)
        finishOpening(id, std::nullopt);
}

QWidget* DocumentManager::openingWindow(const QString& path) const
{
    const auto pending = std::find_if(
        m_pendingOpens.begin(), m_pendingOpens.end(), [&path](const PendingOpen& open) { return open.path == path; });
    return pending != m_pendingOpens.end() ? pending->window : nullptr;
}

void DocumentManager::showOpeningWindow(quint64 id)
{
    const auto pending = std::find_if(
        m_pendingOpens.begin(), m_pendingOpens.end(), [id](const PendingOpen& open) { return open.id == id; });
    if (pending == m_pendingOpens.end() || pending->window || !m_showsWindows)
        return;
    auto* window = new OpeningWindow(pending->path);
    pending->window = window;
    connect(window, &OpeningWindow::givenUp, this, [this, id] { finishOpening(id, std::nullopt); });
    auto* quit = new QAction(window);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Queued: the quit may take this very window.
    connect(quit, &QAction::triggered, this, &DocumentManager::quit, Qt::QueuedConnection);
    window->addAction(quit);
    // Never over a window the user went on typing in since: it shows, but that one keeps the keyboard.
    if (leavesKeyboard(*window, pending->inputSerial, pending->request == OpenRequest::FromLaterLaunch)) {
        UnaskedWindow::show(*window, false);
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void DocumentManager::finishOpening(quint64 id, std::optional<FileRead> read)
{
    const auto pending = std::find_if(
        m_pendingOpens.begin(), m_pendingOpens.end(), [id](const PendingOpen& open) { return open.id == id; });
    // Given up already.
    if (pending == m_pendingOpens.end())
        return;
    const PendingOpen open = std::move(*pending);
    m_pendingOpens.erase(pending);
    open.stop->store(true);
    if (open.window) {
        open.window->finish();
        // Later: this may run inside the window's own close.
        open.window->deleteLater();
    }
    const std::optional<quint64> wasAskedAt = std::exchange(m_openAskedAt, open.inputSerial);
    const bool wasUnasked = std::exchange(m_isOpeningUnasked, open.request == OpenRequest::FromLaterLaunch);
    OpenDocument* document = read && !m_isQuitting ? openRead(open.path, *read, open.request) : nullptr;
    m_openAskedAt = wasAskedAt;
    m_isOpeningUnasked = wasUnasked;
    const QPointer<OpenDocument> guard(document);
    for (const std::function<void(OpenDocument*)>& done : open.done)
        done(guard);
    Q_EMIT openingFinished();
}

} // namespace kestrion
