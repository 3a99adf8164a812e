#include "platform/DocumentManager.h"

#include "document/SermonDocument.h"
#include "platform/DocumentWindow.h"
#include "platform/NoticeBar.h"
#include "platform/OpenDocument.h"
#include "platform/UserInput.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace kestrion {

// A file's text as it is on disk now, taken into its open window (Reload, Discard Restored
// Changes), or looked at (Keep Restored Changes): read off the main thread, since the file may
// be on storage that stopped answering, and given up with Stop while the window goes on.

namespace {

// How long a read that waits for a question or dialog over the window waits before it looks
// again.
constexpr std::chrono::milliseconds busyRetry { 200 };

bool isSameFingerprint(const DiskFingerprint& first, const DiskFingerprint& second)
{
    return first.size == second.size && first.modified == second.modified && first.hash == second.hash
        && first.contents == second.contents && first.identity == second.identity;
}

} // namespace

void DocumentManager::startReloading(OpenDocument& document)
{
    startReading(document, PendingReload::Purpose::TakeText);
}

void DocumentManager::discardRecoveredChanges(OpenDocument& document)
{
    if (!document.m_isRecovered || document.isUntitled() || document.isBusy())
        return;
    // The file's text comes in as one step, so the restored words stay one Undo away; a file
    // that cannot be read leaves them where they are.
    startReading(document, PendingReload::Purpose::TakeText);
}

void DocumentManager::keepRecoveredChanges(OpenDocument& document)
{
    if (!document.m_isRecovered || document.isUntitled())
        return;
    if (DocumentWindow* window = document.window())
        window->hideNotice(recoveredChangesNotice);
    // Autosave writes over the file as it is now once it has been looked at.
    startReading(document, PendingReload::Purpose::TakeFingerprint);
}

bool DocumentManager::isReloading(const OpenDocument& document) const
{
    return std::any_of(m_pendingReloads.begin(), m_pendingReloads.end(),
        [&document](const PendingReload& reload) { return reload.document == &document; });
}

void DocumentManager::startReading(OpenDocument& document, PendingReload::Purpose purpose)
{
    // Autosave leaves the file alone while it is read; one read of it at a time.
    document.m_isAutosaveHeld = true;
    if (isReloading(document))
        return;
    const quint64 id = ++m_lastReloadId;
    m_pendingReloads.push_back(
        { id, &document, purpose, document.m_fingerprint, std::nullopt, UserInput::shared().serial() });
    const QString path = document.filePath();
    const std::shared_ptr<std::atomic_bool> stop = m_pendingReloads.back().stop;
    const bool isStarted = m_readers.run<FileRead>(
        DetachedThreads::Priority::User, [reader = m_fileReader, path, stop] { return reader(path, *stop); },
        [this, id](FileRead read) { finishReloading(id, std::move(read)); });
    if (!isStarted) {
        // No thread to be had: read here, as a file at hand is opened.
        finishReloading(id, m_fileReader(path, *stop));
        return;
    }
    // A window that goes gives its read up.
    connect(&document, &QObject::destroyed, this, [stop] { stop->store(true); });
    QTimer::singleShot(m_openingWindowDelay, this, [this, id] { showReloadingNotice(id); });
}

void DocumentManager::showReloadingNotice(quint64 id)
{
    const auto pending = std::find_if(m_pendingReloads.begin(), m_pendingReloads.end(),
        [id](const PendingReload& reload) { return reload.id == id; });
    if (pending == m_pendingReloads.end() || pending->read || !pending->document)
        return;
    DocumentWindow* window = pending->document->window();
    if (!window)
        return;
    // Names only: the path is not looked at, its folder may be the one not answering.
    const QFileInfo file(pending->document->filePath());
    window->showNotice(reloadingNotice,
        tr("Reading “%1”… Waiting for “%2” to answer.").arg(file.fileName(), QDir::toNativeSeparators(file.path())),
        { NoticeAction { tr("Stop"), [this, id] { finishReloading(id, std::nullopt); } } });
}

void DocumentManager::finishReloading(quint64 id, std::optional<FileRead> read)
{
    const auto pending = std::find_if(m_pendingReloads.begin(), m_pendingReloads.end(),
        [id](const PendingReload& reload) { return reload.id == id; });
    // Given up already.
    if (pending == m_pendingReloads.end())
        return;
    const QPointer<OpenDocument> document = pending->document;
    // Not under a question or dialog over the window, whose answer the text may be waited for:
    // it comes in once they are over.
    if (read && document && document->isBusy() && !document->m_isClosing) {
        pending->read = std::move(read);
        QTimer::singleShot(busyRetry, this, [this, id] {
            const auto waiting = std::find_if(m_pendingReloads.begin(), m_pendingReloads.end(),
                [id](const PendingReload& reload) { return reload.id == id; });
            if (waiting != m_pendingReloads.end())
                finishReloading(id, std::exchange(waiting->read, std::nullopt));
        });
        return;
    }
    const PendingReload reload = std::move(*pending);
    m_pendingReloads.erase(pending);
    reload.stop->store(true);
    if (!document)
        return;
    if (DocumentWindow* window = document->window())
        window->hideNotice(reloadingNotice);
    // Given up, or the file was written since it was asked for, by the user's own choice: ours
    // stays, and autosave leaves the file alone until the user saves.
    if (!read || document->m_isClosing || m_isQuitting
        || !isSameFingerprint(document->m_fingerprint, reload.fingerprint))
        return;
    if (reload.purpose == PendingReload::Purpose::TakeFingerprint) {
        if (read->status == FileRead::Status::Read)
            document->m_fingerprint = read->fingerprint;
        document->m_isAutosaveHeld = false;
        documentChanged(*document);
        return;
    }
    takeReadText(*document, *read, reload.inputSerial);
}

void DocumentManager::takeReadText(OpenDocument& document, const FileRead& read, quint64 inputSerial)
{
    SermonDocument::ReadError error = SermonDocument::ReadError::None;
    std::unique_ptr<SermonDocument> onDisk
        = read.status == FileRead::Status::Read ? SermonDocument::readDocument(read.contents, &error) : nullptr;
    if (!onDisk) {
        const QString reason = read.status == FileRead::Status::Read ? noSermonReason(error) : read.failure();
        const QString message = tr("“%1” could not be reloaded: %2. Your version is still in the window.")
                                    .arg(nativePath(document.filePath()), reason);
        if (isLate(inputSerial))
            reportUnasked(document, reloadFailedNotice, message);
        else
            reportOver(document, message);
        return;
    }
    // What is being typed goes into the history first: one Undo brings back all the window had.
    replaceText(document, std::move(onDisk));
    markAsOnDisk(document, read.fingerprint, document.currentContents());
}

} // namespace kestrion
