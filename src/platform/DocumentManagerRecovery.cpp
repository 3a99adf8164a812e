#include "platform/DocumentManager.h"

#include "document/FileTextSnapshot.h"
#include "document/SermonDocument.h"
#include "platform/DocumentWindow.h"
#include "platform/NoticeBar.h"
#include "platform/OpenDocument.h"
#include "platform/RecoveryCopy.h"
#include "platform/UserInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <optional>
#include <utility>

namespace kestrion {

// What no file holds yet: the recovery folder, what an ended session left there, and the
// notice over restored text.

void DocumentManager::recoverUnsavedDocuments()
{
    // Listed and locked off this thread, since making a lock syncs it; counted as a recovery
    // under way until then. With them the versions their files' windows opened with, which
    // those windows take once their files are read (the rest are cleared afterwards): no file
    // is looked up for them meanwhile, nor a lock made on this thread.
    ++m_recoveriesUnderWay;
    struct Leftovers {
        std::vector<std::unique_ptr<RecoveryCopy>> copies;
        std::vector<std::unique_ptr<RecoveryCopy>> openedVersions;
    };
    const auto take = [folder = m_recoveryFolder, versions = openedVersionsFolder()] {
        return std::make_shared<Leftovers>(
            Leftovers { RecoveryCopy::takeLeftovers(folder), RecoveryCopy::takeLeftovers(versions) });
    };
    // A window that comes later must not take the keyboard from one the user works in by then.
    const quint64 askedAt = UserInput::shared().serial();
    const auto deliver = [this, askedAt](std::shared_ptr<Leftovers> leftovers) {
        for (std::unique_ptr<RecoveryCopy>& version : leftovers->openedVersions) {
            const QString origin = version->originPath();
            m_takenOpenedVersions[origin].push_back(std::move(version));
        }
        recoverCopies(std::move(leftovers->copies), askedAt);
    };
    if (!m_readers.run<std::shared_ptr<Leftovers>>(DetachedThreads::Priority::User, take, deliver))
        deliver(take());
}

void DocumentManager::recoverCopies(std::vector<std::unique_ptr<RecoveryCopy>> leftovers, quint64 askedAt)
{
    // The copies of one file in the order taken, newest first: the newest goes back into the
    // file's window, the older ones open beside it.
    std::vector<std::shared_ptr<std::vector<std::unique_ptr<RecoveryCopy>>>> byOrigin;
    for (std::unique_ptr<RecoveryCopy>& copy : leftovers) {
        const QString origin = copy->originPath();
        if (origin.isEmpty()) {
            const std::optional<quint64> wasAskedAt = std::exchange(m_openAskedAt, askedAt);
            const bool wasUnasked = std::exchange(m_isOpeningUnasked, true);
            recover(std::move(copy), FileRead());
            m_openAskedAt = wasAskedAt;
            m_isOpeningUnasked = wasUnasked;
            continue;
        }
        const auto same = std::find_if(byOrigin.begin(), byOrigin.end(),
            [&origin](const auto& copies) { return copies->front()->originPath() == origin; });
        if (same != byOrigin.end()) {
            (*same)->push_back(std::move(copy));
            continue;
        }
        byOrigin.push_back(std::make_shared<std::vector<std::unique_ptr<RecoveryCopy>>>());
        byOrigin.back()->push_back(std::move(copy));
    }
    m_recoveriesUnderWay += static_cast<int>(byOrigin.size());
    // Each file read on a thread of its own: one on storage that stopped answering holds
    // neither the start nor the others.
    for (const auto& copies : byOrigin) {
        const QString origin = copies->front()->originPath();
        const auto deliver = [this, copies, askedAt](FileRead read) {
            const std::optional<quint64> wasAskedAt = std::exchange(m_openAskedAt, askedAt);
            const bool wasUnasked = std::exchange(m_isOpeningUnasked, true);
            for (std::unique_ptr<RecoveryCopy>& copy : *copies)
                recover(std::move(copy), read);
            m_openAskedAt = wasAskedAt;
            m_isOpeningUnasked = wasUnasked;
            Q_EMIT openingFinished();
            if (--m_recoveriesUnderWay == 0)
                Q_EMIT recoveryFinished();
        };
        if (!m_readers.run<FileRead>(
                DetachedThreads::Priority::User,
                [reader = m_fileReader, origin, stop = m_readsStop] { return reader(origin, *stop); }, deliver))
            deliver(m_fileReader(origin, *m_readsStop));
    }
    // The listing is done.
    if (--m_recoveriesUnderWay == 0)
        Q_EMIT recoveryFinished();
}

OpenDocument* DocumentManager::recover(std::unique_ptr<RecoveryCopy> copy, const FileRead& origin)
{
    std::unique_ptr<SermonDocument> sermon = SermonDocument::readDocument(copy->contents());
    if (!sermon) {
        // An empty copy holds nothing; anything else unreadable is left for a person.
        if (copy->contents().isEmpty())
            copy->remove();
        return nullptr;
    }
    if (origin.isFile() && !documentWithIdentity(origin.canonicalPath, origin.identity))
        return recoverIntoFile(std::move(copy), std::move(sermon), origin);

    // The file is gone, or its window holds a newer copy already: the text opens on its own,
    // named after where it came from.
    const QString originPath = copy->originPath();
    std::unique_ptr<OpenDocument> document(new OpenDocument(*this, std::move(sermon)));
    document->m_recoveredFrom = originPath;
    if (originPath.isEmpty()) {
        // Named as its first save would name it, not as one more "Untitled".
        document->m_untitledNumber = nextUntitledNumber();
        document->m_proposedName = proposedFileName(*document);
    }
    document->m_savedContents = document->currentContents();
    document->m_isRecovered = true;
    document->m_recoveryCopy = std::move(copy);
    OpenDocument* opened = adopt(std::move(document));
    if (originPath.isEmpty())
        showNeverSavedNotice(*opened);
    return opened;
}

OpenDocument* DocumentManager::recoverIntoFile(
    std::unique_ptr<RecoveryCopy> copy, std::unique_ptr<SermonDocument> sermon, const FileRead& origin)
{
    const QString& canonical = origin.canonicalPath;
    const bool isReadable = origin.status == FileRead::Status::Read;
    const QByteArray& onDisk = origin.contents;
    // Killed after the save and before the copy went: the file holds the text already.
    if (isReadable && onDisk == copy->contents()) {
        copy->remove();
        return adoptRead(origin, OpenRequest::ByUser);
    }

    std::unique_ptr<OpenDocument> document(new OpenDocument(*this, std::move(sermon)));
    document->m_filePath = canonical;
    document->m_fileIdentity = origin.identity;
    // What the file was when the text was kept: saving over anything else asks first.
    document->m_fingerprint = copy->originFingerprint();
    document->m_savedContents = onDisk;
    document->m_isRecovered = true;
    document->m_recoveryCopy = std::move(copy);
    if (const std::unique_ptr<SermonDocument> opened = SermonDocument::readDocument(onDisk)) {
        document->m_openedVersion = onDisk;
        document->m_openedContents = SermonDocument::fileContents(opened->snapshot());
    }
    takeOpenedVersion(*document);
    const bool changedOnDisk = !isReadable || !document->m_fingerprint.matchesRead(origin.fingerprint);
    // Autosave stays away from a file someone else changed until the user chooses.
    document->m_isAutosaveHeld = changedOnDisk;
    OpenDocument* opened = adopt(std::move(document));
    setLastFolder(QFileInfo(canonical).absolutePath());
    m_recentDocuments.add(canonical);
    Q_EMIT recentDocumentsChanged();
    showRecoveredChangesNotice(*opened, changedOnDisk);
    return opened;
}

void DocumentManager::showRecoveredChangesNotice(OpenDocument& document, bool changedOnDisk)
{
    DocumentWindow* window = document.window();
    if (!window)
        return;
    const QPointer<OpenDocument> guard(&document);
    NoticeAction discard { tr("Discard Restored Changes"), [this, guard] {
                              if (guard)
                                  discardRecoveredChanges(*guard);
                          } };
    if (!changedOnDisk) {
        window->showNotice(recoveredChangesNotice,
            tr("Unsaved changes from your last session were restored. They are written to the file with the "
               "next save."),
            { discard });
        return;
    }
    NoticeAction keep { tr("Keep Restored Changes"), [this, guard] {
                           if (guard)
                               keepRecoveredChanges(*guard);
                       } };
    window->showNotice(recoveredChangesNotice,
        tr("Unsaved changes from your last session were restored, but “%1” was changed on disk after they were "
           "made. Keep them to replace the version on disk, or discard them to show it.")
            .arg(document.displayName()),
        { keep, discard });
}

void DocumentManager::showNeverSavedNotice(OpenDocument& document)
{
    DocumentWindow* window = document.window();
    if (!window)
        return;
    const QPointer<OpenDocument> guard(&document);
    NoticeAction save { tr("Save…"), [this, guard] {
                           if (guard)
                               saveAs(*guard);
                       } };
    window->showNotice(recoveredChangesNotice,
        tr("Unsaved changes from your last session were restored. This sermon was never saved: save it to keep "
           "it in a file."),
        { save });
}

void DocumentManager::keepUnsavedText(OpenDocument& document)
{
    document.m_hasPendingRecovery = false;
    if (document.m_isClosing)
        return;
    // A save is under way (its question may wait long): it keeps the text itself, and this
    // looks again afterwards.
    if (document.m_isBusy) {
        retryRecoveryCopy(document);
        return;
    }
    const std::chrono::milliseconds start = now();
    // A copy that fails sets its timer again.
    recoveryCopyIsCurrent(document);
    writeRecoveryCopy(document);
    document.m_recoveryCopyCost = now() - start;
}

void DocumentManager::recoveryCopyIsCurrent(OpenDocument& document)
{
    document.m_recoveryTimer->stop();
    document.m_hasPendingRecovery = false;
}

void DocumentManager::retryRecoveryCopy(OpenDocument& document)
{
    document.m_hasPendingRecovery = true;
    document.m_firstUnkeptChange = now();
    document.m_recoveryTimer->start(m_recoveryMaximumDelay);
}

bool DocumentManager::writeRecoveryCopy(OpenDocument& document)
{
    // Made into bytes, and compared with the file, by the copy's job: a long sermon's text
    // costs the keys nothing.
    return writeRecoveryText(document, document.currentText(), document.m_changeCount);
}

bool DocumentManager::writeRecoveryContents(OpenDocument& document, const QByteArray& contents)
{
    return writeRecoveryText(document, FileTextSnapshot::ofContents(contents));
}

bool DocumentManager::writeRecoveryText(
    OpenDocument& document, std::shared_ptr<const FileTextSnapshot> text, std::optional<quint64> goesOnceSavedAt)
{
    // Its folder and lock are made with its first write.
    if (!document.m_recoveryCopy)
        document.m_recoveryCopy = RecoveryCopy::create(m_recoveryFolder);
    // One copy written at a time; only the newest text waits for it.
    if (document.m_isRecoveryWriteInFlight)
        document.m_waitingRecoveryText = OpenDocument::RecoveryText { std::move(text), goesOnceSavedAt };
    else
        postRecoveryCopy(document, std::move(text), goesOnceSavedAt);
    return true;
}

std::pair<QString, DiskFingerprint> DocumentManager::recoveryNote(OpenDocument& document)
{
    if (document.isUntitled())
        return { document.m_recoveredFrom, {} };
    // The note names the file by its hash, made by the copy's job once (recoveryNoteHash).
    // In UTC, so that the writer thread does not turn it from local time: the C library's
    // time zone state is the main thread's.
    DiskFingerprint fingerprint = document.m_fingerprint;
    fingerprint.modified = fingerprint.modified.toUTC();
    return { document.filePath(), fingerprint };
}

void DocumentManager::postRecoveryCopy(
    OpenDocument& document, std::shared_ptr<const FileTextSnapshot> text, std::optional<quint64> goesOnceSavedAt)
{
    // Named, not bound: clang before 16 captures no structured binding.
    const std::pair<QString, DiskFingerprint> note = recoveryNote(document);
    const QString& origin = note.first;
    const DiskFingerprint& fingerprint = note.second;
    std::shared_ptr<RecoveryCopy> copy = document.m_recoveryCopy;
    // Compared by the job: the file needs no copy of what it holds. While the file is being
    // written it may end up holding other text than what we last saw there: the copy is
    // written until that write has landed.
    std::optional<QByteArray> saved;
    if (goesOnceSavedAt && !document.m_isRecovered && !isFileBeingWritten(document))
        saved = document.m_savedContents;
    document.m_isRecoveryWriteInFlight = true;
    const QString label = tr("the safety copy of “%1”").arg(document.displayName());
    const QPointer<OpenDocument> guard = beginWrite(document, label);
    m_writeQueue.post<CopyOutcome>(
        safetyCopiesLane, label,
        [copy, writer = m_writer, text = std::move(text), saved = std::move(saved), origin, fingerprint,
            folder = m_recoveryFolder, troubleOf = m_folderTroubleLookup] {
            CopyOutcome outcome;
            const QByteArray contents = text->wholeContents();
            if (saved && contents == *saved) {
                outcome.isSameAsFile = true;
                return outcome;
            }
            DiskFingerprint noted = fingerprint;
            outcome.originHash = recoveryNoteHash(noted);
            outcome.isWritten = copy->write(writer, contents, origin, noted, &outcome.error);
            // A folder that is not the user's alone is told as such; nothing else about it matters.
            if (!outcome.isWritten && !copy->isFolderRefused())
                outcome.trouble = troubleOf(folder);
            return outcome;
        },
        [this, guard, copy, label, goesOnceSavedAt, fingerprint](const CopyOutcome& outcome) {
            if (guard) {
                guard->m_isRecoveryWriteInFlight = false;
                // Kept for the next copy's note, while the file is the one it was made for.
                if (!outcome.originHash.isEmpty() && guard->m_fingerprint.hash.isEmpty()
                    && guard->m_fingerprint.contents.isSharedWith(fingerprint.contents))
                    guard->m_fingerprint.hash = outcome.originHash;
                if (std::optional<OpenDocument::RecoveryText> waiting
                    = std::exchange(guard->m_waitingRecoveryText, std::nullopt);
                    waiting && guard->m_recoveryCopy)
                    postRecoveryCopy(*guard, std::move(waiting->text), waiting->goesOnceSavedAt);
                // The file holds all the window holds, and nothing changed since.
                else if (outcome.isSameAsFile && guard->m_recoveryCopy == copy
                    && guard->m_changeCount == *goesOnceSavedAt && !isFileBeingWritten(*guard))
                    discardRecoveryCopy(*guard);
                // The words are still nowhere but in the window: not even a pause in the
                // typing may leave them there.
                if (!outcome.isWritten && !outcome.isSameAsFile && guard->m_recoveryCopy == copy)
                    recoveryCopyFailed(*guard, outcome.error, outcome.trouble);
                else if (outcome.isWritten && std::exchange(guard->m_hasReportedCopyFailure, false)) {
                    if (DocumentWindow* window = guard->window())
                        window->hideNotice(copyFailedNotice);
                }
            }
            endWrite(guard, label);
        });
}

QByteArray DocumentManager::recoveryNoteHash(DiskFingerprint& fingerprint)
{
    if (fingerprint.hash.isEmpty())
        fingerprint.hash = fingerprint.contentsHash();
    return fingerprint.hash;
}

void DocumentManager::recoveryCopyFailed(OpenDocument& document, const QString& error, FolderTrouble trouble)
{
    retryRecoveryCopy(document);
    // While it closes, its question says what is kept where; a close given up reports it then.
    if (isBeingClosed(document) || std::exchange(document.m_hasReportedCopyFailure, true))
        return;
    std::vector<NoticeAction> actions;
    // Its words then live in a file, and need no copy.
    if (document.isUntitled()) {
        const QPointer<OpenDocument> guard(&document);
        actions.push_back({ tr("Save As…"), [this, guard] {
                               if (guard)
                                   saveAs(*guard);
                           } });
    }
    reportUnasked(document, copyFailedNotice, copyFailureMessage(document, trouble, error), std::move(actions));
}

void DocumentManager::keepWordsNow(OpenDocument& document)
{
    commitPendingEdits(document);
    const QByteArray contents = document.currentContents();
    document.m_waitingRecoveryText.reset();
    // The copy being written by the stuck writer is left to it.
    if (document.m_isRecoveryWriteInFlight || !document.m_recoveryCopy)
        document.m_recoveryCopy = RecoveryCopy::create(m_recoveryFolder);
    auto [origin, fingerprint] = recoveryNote(document);
    recoveryNoteHash(fingerprint);
    QString error;
    if (!document.m_recoveryCopy || !document.m_recoveryCopy->write(m_writer, contents, origin, fingerprint, &error))
        qWarning("Kestrion: the safety copy of %s could not be written: %s", qPrintable(document.displayName()),
            qPrintable(error));
}

bool DocumentManager::isInRecoveryFolder(const QString& path, const QString& recoveryFolder)
{
    // Where the file really is: a link elsewhere may lead into the folder.
    const QFileInfo info(path);
    const QString target = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QString folder = QFileInfo(target).absolutePath();
    const QString recovery = QFileInfo(recoveryFolder).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (!recovery.isEmpty() && !canonicalFolder.isEmpty())
        return canonicalFolder == recovery;
    return QDir::cleanPath(folder) == QDir::cleanPath(QFileInfo(recoveryFolder).absoluteFilePath());
}

OpenDocument* DocumentManager::documentForRecoveryCopy(const QString& canonicalPath) const
{
    for (OpenDocument* document : m_documents) {
        for (const RecoveryCopy* copy : { document->m_recoveryCopy.get(), document->m_openedVersionCopy.get() }) {
            if (copy && QFileInfo(copy->path()).canonicalFilePath() == canonicalPath)
                return document;
        }
    }
    return nullptr;
}

void DocumentManager::discardRecoveryCopy(OpenDocument& document)
{
    document.m_waitingRecoveryText.reset();
    if (!document.m_recoveryCopy)
        return;
    // After any write of it still waiting for the writer.
    const QString label = tr("the safety copy of “%1”").arg(document.displayName());
    const QPointer<OpenDocument> guard = beginWrite(document, label);
    m_writeQueue.post(
        safetyCopiesLane, label, [copy = std::move(document.m_recoveryCopy)] { copy->remove(); },
        [this, guard, label] { endWrite(guard, label); });
}

} // namespace kestrion
