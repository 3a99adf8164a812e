#include "platform/DocumentManager.h"

#include "document/FileTextSnapshot.h"
#include "document/SermonDocument.h"
#include "platform/DocumentWindow.h"
#include "platform/NoticeBar.h"
#include "platform/OpenDocument.h"
#include "platform/SanitizedFileName.h"
#include "platform/UndoManager.h"
#include "platform/UserInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

#include <algorithm>

namespace kestrion {

// Writing sermons to their files: autosave, Save, Save As, and the session's end.

namespace {

const QString fileExtension = QStringLiteral(".md");

} // namespace

void DocumentManager::documentChanged(OpenDocument& document)
{
    ++document.m_changeCount;
    document.updateModified();
    document.markChangedSinceOpenedComparison();
    if (document.m_isClosing)
        return;
    restartAfterChange(*document.m_autosaveTimer, document.m_hasPendingAutosave, document.m_firstPendingChange,
        m_autosaveDelay, m_autosaveMaximumDelay);
    // A sermon so long that its copy takes a while is copied less often, however slowly the
    // keys come: the pause waited for is nine times the last copy's cost, up to the maximum,
    // so the copies take about a tenth of the time while still keeping within the second.
    const std::chrono::milliseconds recoveryDelay
        = std::clamp(9 * document.m_recoveryCopyCost, m_recoveryDelay, m_recoveryMaximumDelay);
    restartAfterChange(*document.m_recoveryTimer, document.m_hasPendingRecovery, document.m_firstUnkeptChange,
        recoveryDelay, m_recoveryMaximumDelay);
}

void DocumentManager::restartAfterChange(AutosaveTimer& timer, bool& isPending, std::chrono::milliseconds& firstChange,
    std::chrono::milliseconds delay, std::chrono::milliseconds maximumDelay) const
{
    const std::chrono::milliseconds time = now();
    if (!isPending || !timer.isActive()) {
        isPending = true;
        firstChange = time;
    }
    const std::chrono::milliseconds waited = time - firstChange;
    timer.start(std::clamp(std::min(delay, maximumDelay - waited), std::chrono::milliseconds(0), delay));
}

void DocumentManager::autosave(OpenDocument& document)
{
    document.m_hasPendingAutosave = false;
    if (document.m_isClosing)
        return;
    // Never during a save, nor under a question or message over the window, whose answer may
    // change what is to be written: its question would stack on that one. It runs once they
    // are over.
    // Nor while the file's last write is under way: it looks again once that has landed.
    if (document.isBusy() || isFileBeingWritten(document)) {
        document.m_hasPendingAutosave = true;
        document.m_autosaveTimer->start(m_recoveryMaximumDelay);
        return;
    }
    QPointer<OpenDocument> guard(&document);
    const WriteResult result = !document.isUntitled() && !document.m_isAutosaveHeld
        ? *saveInPlace(document, true, false)
        : WriteResult::Failed;
    if (!guard || guard->m_isClosing)
        return;
    // What no file holds yet (an untitled document, one we may not write, words still being
    // typed, a write not yet landed) waits in the recovery folder. A copy that fails is tried
    // again by its timer.
    recoveryCopyIsCurrent(document);
    // A save that has landed settled the copy already.
    if (result != WriteResult::Written)
        writeRecoveryCopy(document);
}

DocumentDialogs::DiskChange DocumentManager::diskChangeOf(
    const QString& path, DiskFingerprint::Comparison disk, const DiskFingerprint& nowThere)
{
    if (disk == DiskFingerprint::Comparison::Removed)
        return DocumentDialogs::DiskChange::Removed;
    if (disk == DiskFingerprint::Comparison::Replaced)
        return DocumentDialogs::DiskChange::replaced(nowThere.isLink()
                ? QDir::cleanPath(QFileInfo(path).dir().absoluteFilePath(nowThere.linkTarget))
                : QString());
    return DocumentDialogs::DiskChange::Modified;
}

DocumentDialogs::ConflictChoice DocumentManager::askAboutDiskChange(
    OpenDocument& document, const DocumentDialogs::DiskChange& change, bool isClosing)
{
    const QString path = document.filePath();
    DocumentDialogs::ConflictChoice choice = DocumentDialogs::ConflictChoice::Cancel;
    askOver(document, [this, &path, &change, isClosing, &choice](QWidget* parent) {
        choice = m_dialogs->askAboutDiskChange(parent, path, change, isClosing);
    });
    return choice;
}

std::shared_ptr<DocumentManager::WriteResult> DocumentManager::saveInPlace(
    OpenDocument& document, bool isTimed, bool isClosing)
{
    auto result = std::make_shared<WriteResult>(WriteResult::Failed);
    if (document.isUntitled())
        return result;
    if (document.m_isBusy) {
        *result = WriteResult::Declined;
        return result;
    }
    SaveRequest request = requestFor(document, document.filePath());
    // One write of the file at a time: this one waits for the last to land, with its text as
    // it is now. A save asked again before its turn replaces it.
    if (isFileBeingWritten(document)) {
        std::deque<OpenDocument::WaitingSave>& waiting = document.m_waitingSaves;
        waiting.clear();
        waiting.push_back({ std::move(request.text), request.changeCount, UserInput::shared().serial() });
        *result = WriteResult::Queued;
        return result;
    }
    request.savedContents = savedContentsOf(document);
    request.isTimed = isTimed;
    request.isClosing = isClosing;
    request.expected = document.m_fingerprint;
    return startSave(document, std::move(request), result);
}

std::shared_ptr<DocumentManager::WriteResult> DocumentManager::startSave(
    OpenDocument& document, SaveRequest request, std::shared_ptr<WriteResult> result)
{
    if (!result)
        result = std::make_shared<WriteResult>();
    *result = WriteResult::Queued;
    if (!request.inputSerial)
        request.inputSerial = UserInput::shared().serial();
    // Written before the file is, in the order asked.
    if (!request.isSaveAs)
        keepOpenedVersion(document);
    else {
        // Looked up by the write's job, since the chosen folder may not answer.
        request.recoveryFolder = m_recoveryFolder;
        for (const OpenDocument* other : m_documents) {
            if (other == &document)
                continue;
            if (!other->isUntitled())
                request.otherFiles.emplace_back(other->filePath(), other->m_fileIdentity);
            for (const QString& claimed : other->m_claimedPaths)
                request.otherFiles.emplace_back(claimed, std::nullopt);
        }
    }
    const quint64 id = ++document.m_lastFileWrite;
    document.m_fileWrites.push_back({ id, request.path, request.isSaveAs });
    const QString label = QStringLiteral("“%1”").arg(nativePath(request.path));
    const QPointer<OpenDocument> guard = beginWrite(document, label);
    // The text goes with the job alone, and with it off this thread: letting go of a long
    // sermon's snapshot costs what taking it did.
    SaveRequest landing = request;
    landing.text.reset();
    const QString lane = request.path;
    m_writeQueue.post<SaveOutcome>(
        lane, label, [writer = m_writer, request = std::move(request)] { return writeSermon(writer, request); },
        [this, guard, request = std::move(landing), result, id, label](const SaveOutcome& outcome) {
            if (guard) {
                if (request.isSaveAs)
                    guard->m_claimedPaths.removeOne(request.path);
                std::vector<OpenDocument::FileWrite>& writes = guard->m_fileWrites;
                writes.erase(std::remove_if(writes.begin(), writes.end(),
                                 [id](const OpenDocument::FileWrite& write) { return write.id == id; }),
                    writes.end());
                // A save of the file the window has left since, or a Save As overtaken by a
                // later one: the file holds what it wrote, the window takes nothing from it.
                const bool isOvertaken = request.isSaveAs ? id < guard->m_lastMove : request.path != guard->filePath();
                if (isOvertaken) {
                    *result = outcome.kind == SaveOutcome::Kind::Written ? WriteResult::Written : WriteResult::Failed;
                } else {
                    if (request.isSaveAs && outcome.kind == SaveOutcome::Kind::Written)
                        guard->m_lastMove = id;
                    SaveRequest landed = request;
                    landed.contents = outcome.contents;
                    landed.isWhole = outcome.isWhole;
                    *result = landSave(*guard, landed, outcome, result);
                }
            }
            if (guard)
                startWaitingSave(*guard);
            endWrite(guard, label);
        });
    return result;
}

bool DocumentManager::isFileBeingWritten(const OpenDocument& document)
{
    return std::any_of(
        document.m_fileWrites.begin(), document.m_fileWrites.end(), [&document](const OpenDocument::FileWrite& write) {
            return write.isSaveAs || write.path == document.filePath();
        });
}

void DocumentManager::startWaitingSave(OpenDocument& document)
{
    if (isFileBeingWritten(document) || document.m_waitingSaves.empty() || document.m_isClosing)
        return;
    OpenDocument::WaitingSave waiting = std::move(document.m_waitingSaves.front());
    document.m_waitingSaves.pop_front();
    if (document.isUntitled())
        return;
    SaveRequest request;
    request.path = document.filePath();
    request.text = std::move(waiting.text);
    request.changeCount = waiting.changeCount;
    request.inputSerial = waiting.inputSerial;
    request.savedContents = savedContentsOf(document);
    request.expected = document.m_fingerprint;
    startSave(document, std::move(request));
}

DocumentManager::SaveOutcome DocumentManager::writeSermon(const FileWriter& writer, const SaveRequest& request)
{
    SaveOutcome outcome;
    outcome.contents = request.text ? request.text->contents() : request.contents;
    outcome.isWhole = request.text ? request.text->isWhole() : request.isWhole;
    const bool hasChanges = request.savedContents ? outcome.contents != *request.savedContents : request.hasChanges;
    // What is kept there is taken for what a crash left, and removed once saved.
    if (request.isSaveAs && isInRecoveryFolder(request.path, request.recoveryFolder)) {
        outcome.kind = SaveOutcome::Kind::InRecoveryFolder;
        return outcome;
    }
    if (request.expected) {
        DiskFingerprint::Comparison disk = request.expected->compareWithDisk(request.path);
        // Replace was chosen for the version the question was about: one written while it
        // waited is asked about anew, unless the file is back to what we last read or wrote.
        if (disk != DiskFingerprint::Comparison::Unchanged && request.accepted
            && request.accepted->matchesDisk(request.path))
            disk = DiskFingerprint::Comparison::Unchanged;
        outcome.disk = disk;
        // Nothing of ours to write: leave the file to whoever changed it.
        if (!request.accepted && !hasChanges
            && (request.isTimed || request.isClosing || disk == DiskFingerprint::Comparison::Unchanged)) {
            outcome.kind = SaveOutcome::Kind::NothingToWrite;
            return outcome;
        }
        if (disk != DiskFingerprint::Comparison::Unchanged) {
            outcome.kind = SaveOutcome::Kind::ChangedOnDisk;
            outcome.fingerprint = DiskFingerprint::ofDisk(request.path);
            return outcome;
        }
    }
    // Written at the path itself, a link there replaced; Save As onto a link writes what it leads to.
    const QString path = request.isSaveAs ? linkTargetForSaving(request.path) : request.path;
    if (request.isSaveAs && isAnyOf(path, request.otherFiles)) {
        outcome.kind = SaveOutcome::Kind::OpenElsewhere;
        return outcome;
    }
    if (!writer(path, outcome.contents, &outcome.error)) {
        outcome.kind = SaveOutcome::Kind::Failed;
        // Replaced, but its folder could not be synced after: the file holds what we wrote, and
        // is ours as much as after a save, though the window stays edited until one succeeds.
        if (request.expected
            && request.expected->compareWithDisk(request.path) != DiskFingerprint::Comparison::Unchanged) {
            QString error;
            const std::optional<QByteArray> onDisk = readBytes(request.path, &error);
            if (onDisk && *onDisk == outcome.contents)
                outcome.fingerprint = DiskFingerprint::ofWritten(request.path, outcome.contents);
        }
        return outcome;
    }
    outcome.kind = SaveOutcome::Kind::Written;
    outcome.canonicalPath = QFileInfo(path).canonicalFilePath();
    outcome.identity = FileIdentity::of(outcome.canonicalPath);
    outcome.fingerprint = DiskFingerprint::ofWritten(outcome.canonicalPath, outcome.contents);
    return outcome;
}

DocumentManager::WriteResult DocumentManager::landSave(OpenDocument& document, const SaveRequest& request,
    const SaveOutcome& outcome, const std::shared_ptr<WriteResult>& result)
{
    switch (outcome.kind) {
    case SaveOutcome::Kind::NothingToWrite:
        // Edits that ended where the file stands leave nothing unsaved. The file is not
        // rewritten, so a hand-written one keeps its own layout.
        if (outcome.disk == DiskFingerprint::Comparison::Unchanged)
            settleAfterWrite(document, request);
        return WriteResult::Written;
    case SaveOutcome::Kind::ChangedOnDisk:
        return landChangeOnDisk(document, request, outcome, result);
    case SaveOutcome::Kind::Failed:
        return landFailedSave(document, request, outcome);
    case SaveOutcome::Kind::InRecoveryFolder: {
        const QString message
            = tr("Sermons cannot be saved in “%1”: Kestrion keeps its safety copies of unsaved sermons there. "
                 "Choose another folder.")
                  .arg(QDir::toNativeSeparators(request.recoveryFolder));
        if (isLate(request))
            reportFailedSave(document, message);
        else
            reportOver(document, message);
        // The text waits for its autosave in place as before.
        if (document.hasUnsavedChanges())
            documentChanged(document);
        return WriteResult::Failed;
    }
    case SaveOutcome::Kind::OpenElsewhere:
        return landOpenElsewhere(document, request, request.path);
    case SaveOutcome::Kind::Written:
        break;
    }
    // Looked at again: a window may have opened the file meanwhile by another of its names.
    if (request.isSaveAs
        && (documentWithIdentity(outcome.canonicalPath, outcome.identity, &document)
            || claimantOf(outcome.canonicalPath, &document)))
        return landOpenElsewhere(document, request, outcome.canonicalPath);
    const bool moved = request.isSaveAs && outcome.canonicalPath != document.m_filePath;
    if (request.isSaveAs) {
        document.m_filePath = outcome.canonicalPath;
        document.m_recoveredFrom.clear();
    }
    markWritten(document, request, outcome.fingerprint);
    document.m_fileIdentity = outcome.identity;
    reportWriteWarning(document, outcome.error);
    if (request.isSaveAs) {
        // The note of a kept opened version names the window's file.
        if (document.m_openedVersionCopy)
            keepOpenedVersion(document);
        setLastFolder(QFileInfo(outcome.canonicalPath).absolutePath());
    }
    if (request.isSaveAs || (!request.isTimed && !request.isSessionEnd)) {
        m_recentDocuments.add(document.m_filePath);
        Q_EMIT recentDocumentsChanged();
    }
    if (moved)
        Q_EMIT document.filePathChanged();
    return WriteResult::Written;
}

DocumentManager::WriteResult DocumentManager::landChangeOnDisk(OpenDocument& document, const SaveRequest& request,
    const SaveOutcome& outcome, const std::shared_ptr<WriteResult>& result)
{
    // No questions at the session's end, nor over another question of the window: ours waits
    // in the recovery folder, and autosave looks again later.
    if (request.isSessionEnd || m_isEndingSession || (!request.isClosing && document.isBusy())) {
        document.m_hasReportedCopyFailure = document.m_hasReportedCopyFailure || m_isEndingSession;
        writeRecoveryText(document, document.currentText());
        if (!m_isEndingSession)
            documentChanged(document);
        return WriteResult::Declined;
    }
    // The question may wait a long time for an answer: keep our text safe meanwhile, and the
    // opened version, which the file no longer holds.
    writeRecoveryCopy(document);
    keepOpenedVersion(document);
    // Found by a timer, or after the user went on working: asked in the window's notice.
    if (!request.isClosing && isLate(request)) {
        reportDiskChange(
            document, diskChangeOf(document.filePath(), outcome.disk, outcome.fingerprint), outcome.fingerprint);
        return WriteResult::Declined;
    }
    const QPointer<OpenDocument> guard(&document);
    const bool wasBusy = std::exchange(document.m_isBusy, true);
    document.m_isAskingAboutDiskChange = true;
    const DocumentDialogs::ConflictChoice choice = askAboutDiskChange(
        document, diskChangeOf(document.filePath(), outcome.disk, outcome.fingerprint), request.isClosing);
    if (!guard)
        return WriteResult::Declined;
    document.m_isAskingAboutDiskChange = false;
    document.m_isBusy = wasBusy;
    switch (choice) {
    case DocumentDialogs::ConflictChoice::Overwrite:
        overwriteChangedFile(document, request, outcome.fingerprint, result);
        return *result;
    case DocumentDialogs::ConflictChoice::SaveAs:
        return askWhereAndSave(document) ? WriteResult::SavedElsewhere : WriteResult::Declined;
    case DocumentDialogs::ConflictChoice::Reload:
        // Ours stays until the file's text is in, and is not written over it unasked.
        reloadChangedFile(document);
        return WriteResult::Declined;
    case DocumentDialogs::ConflictChoice::DontSave:
    case DocumentDialogs::ConflictChoice::Cancel:
        // Keep ours in the window and a copy in the recovery folder, and stop asking on every
        // change (also when a quit that was to drop them is cancelled); an explicit save asks
        // again.
        document.m_isAutosaveHeld = true;
        return request.isClosing && choice == DocumentDialogs::ConflictChoice::DontSave ? WriteResult::Discarded
                                                                                        : WriteResult::Declined;
    }
    return WriteResult::Declined;
}

void DocumentManager::overwriteChangedFile(OpenDocument& document, SaveRequest request, const DiskFingerprint& seen,
    const std::shared_ptr<WriteResult>& result)
{
    // From the notice: the text as it stands now, asked now.
    if (request.path.isEmpty()) {
        storePendingEdits(document);
        request.path = document.filePath();
        request.text = document.currentText();
        request.changeCount = document.m_changeCount;
        request.expected = document.m_fingerprint;
    }
    request.accepted = seen;
    request.isTimed = false;
    request.inputSerial.reset();
    startSave(document, std::move(request), result);
}

DocumentManager::WriteResult DocumentManager::landFailedSave(
    OpenDocument& document, const SaveRequest& request, const SaveOutcome& outcome)
{
    const QString message = tr("The file “%1” could not be saved: %2. Your changes are still in the open window.")
                                .arg(nativePath(request.path), outcome.error);
    if (request.isSaveAs) {
        if (isLate(request))
            reportFailedSave(document, message);
        else
            reportOver(document, message);
        // The text waits for its autosave in place as before.
        if (document.hasUnsavedChanges())
            documentChanged(document);
        return WriteResult::Failed;
    }
    if (outcome.fingerprint.isValid())
        document.m_fingerprint = outcome.fingerprint;
    if (request.isSessionEnd || m_isEndingSession) {
        // No questions now: keep a copy that the next start offers back.
        document.m_hasReportedCopyFailure = true;
        writeRecoveryText(document, document.currentText());
        return WriteResult::Failed;
    }
    // The copy first: the message waits for the user.
    const bool wasReported = document.m_hasReportedAutosaveFailure;
    writeRecoveryCopy(document);
    bool isSavingElsewhere = false;
    // While closing, the question that follows says so and offers to save elsewhere.
    if (request.isClosing)
        document.m_failedCloseSaveError = outcome.error;
    else if (isLate(request)) {
        if (!request.isTimed || !wasReported)
            reportFailedSave(document, message);
    } else
        askOver(document, [this, &message, &isSavingElsewhere](QWidget* parent) {
            isSavingElsewhere = m_dialogs->offerSaveAs(parent, message);
        });
    if (request.isTimed)
        document.m_hasReportedAutosaveFailure = true;
    if (!isSavingElsewhere)
        return WriteResult::Failed;
    return askWhereAndSave(document) ? WriteResult::SavedElsewhere : WriteResult::Failed;
}

QPointer<OpenDocument> DocumentManager::beginWrite(OpenDocument& document, const QString& label)
{
    document.m_writesInFlight.append(label);
    return &document;
}

void DocumentManager::endWrite(const QPointer<OpenDocument>& document, const QString& label)
{
    if (document)
        document->m_writesInFlight.removeOne(label);
    resumeAfterWrites(document);
}

QString DocumentManager::beingWritten(const std::vector<OpenDocument*>& documents)
{
    QStringList labels;
    for (const OpenDocument* document : documents) {
        for (const QString& label : document->m_writesInFlight) {
            if (!labels.contains(label))
                labels.append(label);
        }
    }
    return QLocale().createSeparatedList(labels);
}

bool DocumentManager::waitForWrites(std::chrono::milliseconds bound)
{
    return m_writeQueue.waitUntilIdle(bound);
}

bool DocumentManager::areWritesIdle() const
{
    return m_writeQueue.isIdle();
}

void DocumentManager::setWritesOnCallingThread(bool onCallingThread)
{
    m_writeQueue.setRunsOnCallingThread(onCallingThread);
}

void DocumentManager::commitPendingEdits(OpenDocument& document)
{
    if (DocumentWindow* window = document.window())
        window->commitPendingEdits();
}

void DocumentManager::storePendingEdits(OpenDocument& document)
{
    if (DocumentWindow* window = document.window())
        window->storePendingEdits();
}

bool DocumentManager::save(OpenDocument& document)
{
    if (document.isBusy())
        return false;
    storePendingEdits(document);
    if (document.isUntitled())
        return askWhereAndSave(document);
    document.m_autosaveTimer->stop();
    document.m_hasPendingAutosave = false;
    const WriteResult result = *saveInPlace(document, false, false);
    return result == WriteResult::Written || result == WriteResult::SavedElsewhere || result == WriteResult::Queued;
}

QString DocumentManager::suggestedSavePath(const OpenDocument& document)
{
    const QString& origin = !document.isUntitled() ? document.filePath() : document.m_recoveredFrom;
    if (origin.isEmpty())
        return QDir(startingFolder()).filePath(proposedFileName(document) + fileExtension);
    const QString path = writablePath(origin);
    const QFileInfo info(path);
    // The file's own folder first; all asked at once, so the click waits one bound at most.
    const QString folder = m_folders.firstAnswering({ info.absolutePath(), m_lastFolder, m_documentsFolder });
    if (folder == info.absolutePath())
        return path;
    return QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(info.fileName());
}

QString DocumentManager::writablePath(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (QFile::encodeName(name).size() <= longestWritableFileName)
        return path;
    const QString extension
        = name.endsWith(fileExtension, Qt::CaseInsensitive) ? name.right(fileExtension.size()) : QString();
    const QString stem = name.chopped(extension.size());
    return info.dir().filePath(
        sanitizedFileName(stem, longestWritableFileName - QFile::encodeName(extension).size()) + extension);
}

QString DocumentManager::proposedFileName(const OpenDocument& document)
{
    // The name it was made with, else its title's first line, as a file name can hold it.
    const QString title = !document.m_proposedName.isEmpty()
        ? document.m_proposedName
        : document.document().root()->text().section(QChar(0x2028), 0, 0).section(QLatin1Char('\n'), 0, 0);
    return sanitizedFileName(title, longestWritableFileName - fileExtension.toUtf8().size());
}

bool DocumentManager::saveAs(OpenDocument& document)
{
    if (document.isBusy())
        return false;
    return askWhereAndSave(document);
}

bool DocumentManager::askWhereAndSave(OpenDocument& document)
{
    storePendingEdits(document);
    // The dialog may stay open long: what is not yet kept is kept first, and autosave waits.
    if (document.m_hasPendingRecovery)
        keepUnsavedText(document);
    const bool wasBusy = std::exchange(document.m_isBusy, true);
    std::optional<QString> path;
    askOver(document, [this, &document, &path](QWidget* parent) {
        path = m_dialogs->chooseSavePath(parent, suggestedSavePath(document));
    });
    document.m_isBusy = wasBusy;
    const bool isSaved = path && !path->isEmpty() && saveTo(document, *path);
    // Cancelled, refused or not written: the text waits for its autosave in place as before.
    if (!isSaved && document.hasUnsavedChanges())
        documentChanged(document);
    return isSaved;
}

bool DocumentManager::isAnyOf(
    const QString& path, const std::vector<std::pair<QString, std::optional<FileIdentity>>>& files)
{
    const QFileInfo info(path);
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    const QString canonical = info.canonicalFilePath();
    const std::optional<FileIdentity> identity = FileIdentity::of(path);
    return std::any_of(files.begin(), files.end(), [&](const auto& file) {
        if (file.first == absolute || (!canonical.isEmpty() && file.first == canonical))
            return true;
        // As a window's file is told (documentWithIdentity): by what is there now.
        return identity && file.second == identity && FileIdentity::of(file.first) == identity;
    });
}

DocumentManager::WriteResult DocumentManager::landOpenElsewhere(
    OpenDocument& document, const SaveRequest& request, const QString& path)
{
    if (isLate(request))
        reportFailedSave(document, openElsewhereMessage(path));
    else
        reportOver(document, openElsewhereMessage(path));
    // The text waits for its autosave in place as before.
    if (document.hasUnsavedChanges())
        documentChanged(document);
    return WriteResult::Failed;
}

QString DocumentManager::openElsewhereMessage(const QString& path)
{
    return tr("“%1” is open in another window. Close that window first, "
              "or choose another name.")
        .arg(nativePath(path));
}

bool DocumentManager::saveTo(OpenDocument& document, const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // As spelled here; the write's job looks the file up, since its folder may not answer.
    if (claimantOf(absolute, &document)) {
        reportOver(document, openElsewhereMessage(absolute));
        return false;
    }
    document.m_autosaveTimer->stop();
    document.m_hasPendingAutosave = false;
    // The file is this window's from now: an open of it raises this window, not another.
    document.m_claimedPaths.append(absolute);
    SaveRequest request = requestFor(document, absolute);
    // At once, whatever the window's file is doing: after any write of the chosen file. A save
    // in place still waiting has older text, which this writes too.
    document.m_waitingSaves.clear();
    request.isSaveAs = true;
    const WriteResult result = *startSave(document, std::move(request));
    return result == WriteResult::Written || result == WriteResult::Queued;
}

std::optional<QByteArray> DocumentManager::savedContentsOf(const OpenDocument& document)
{
    // Recovered text counts as changed whatever it holds.
    if (document.m_isRecovered)
        return std::nullopt;
    return document.m_savedContents;
}

void DocumentManager::reportWriteWarning(OpenDocument& document, const QString& warning)
{
    DocumentWindow* window = document.window();
    if (warning.isEmpty() || !window || std::exchange(document.m_hasReportedOwnership, true))
        return;
    window->showNotice(ownershipNotice, tr("“%1” was saved, but %2.").arg(document.displayName(), warning), {});
}

void DocumentManager::markWritten(OpenDocument& document, const SaveRequest& request, DiskFingerprint fingerprint)
{
    document.m_fingerprint = std::move(fingerprint);
    document.m_savedContents = request.contents;
    document.m_isRecovered = false;
    document.m_isAutosaveHeld = false;
    document.m_hasReportedAutosaveFailure = false;
    document.m_hasReportedCopyFailure = false;
    hideSettledReports(document);
    settleAfterWrite(document, request);
    document.updateModified();
}

void DocumentManager::settleAfterWrite(OpenDocument& document, const SaveRequest& request)
{
    // Nothing changed since it was asked, and it was all the window held: the file holds the
    // window's whole text. Another write of the file under way may yet replace it.
    if (request.isWhole && document.m_changeCount == request.changeCount && !isFileBeingWritten(document)) {
        document.undoManager().setClean();
        discardRecoveryCopy(document);
        return;
    }
    // Keys came after the save was asked, or were still being typed: they stay edited, and in
    // the recovery folder. Undone back to where the file stood before, the text is not what
    // the file holds now either.
    document.undoManager().resetClean();
    keepUnsavedText(document);
}

DocumentManager::SaveRequest DocumentManager::requestFor(OpenDocument& document, const QString& path) const
{
    SaveRequest request;
    request.path = path;
    // Its bytes, and whether they are the whole, are made by the write's job: a long sermon's
    // text costs the keys nothing.
    request.text = document.currentText();
    request.changeCount = document.m_changeCount;
    return request;
}

void DocumentManager::markAsOnDisk(OpenDocument& document, DiskFingerprint fingerprint, const QByteArray& contents)
{
    SaveRequest request;
    request.contents = contents;
    request.changeCount = document.m_changeCount;
    markWritten(document, request, std::move(fingerprint));
}

void DocumentManager::saveAllWithoutAsking()
{
    // Nothing of the user's is left to keep: a stuck write need not hold the end.
    if (m_documents.empty())
        return;
    m_isEndingSession = true;
    // What is under way lands first; a writer stuck on one file leaves every write to the
    // recovery folder, written directly.
    bool isSettled = waitForWrites();
    const std::vector<OpenDocument*> documents = m_documents;
    std::vector<QPointer<OpenDocument>> written;
    for (OpenDocument* document : documents) {
        commitPendingEdits(*document);
        document->m_autosaveTimer->stop();
        document->m_hasPendingAutosave = false;
        recoveryCopyIsCurrent(*document);
        SaveRequest request = requestFor(*document, document->filePath());
        // Made here, the session ending: the job takes them as they are.
        request.contents = request.text->contents();
        if (!document->differsFromSaved(request.contents))
            continue;
        written.emplace_back(document);
        if (!isSettled)
            continue;
        // About to be written over, or left to whoever changed it: the file may not hold it next time.
        keepOpenedVersion(*document);
        // Not while the question about the file's change waits for its answer, whatever the
        // file holds by now; the write's job leaves a file changed on disk alone.
        const bool safeInPlace = !document->isUntitled() && !document->m_isAutosaveHeld
            && !document->m_isAskingAboutDiskChange && !isFileBeingWritten(*document);
        if (safeInPlace) {
            request.isSessionEnd = true;
            request.expected = document->m_fingerprint;
            startSave(*document, std::move(request));
            continue;
        }
        // No questions now: keep a copy that the next start offers back.
        document->m_hasReportedCopyFailure = true;
        writeRecoveryContents(*document, request.contents);
    }
    if (isSettled)
        isSettled = waitForWrites();
    if (!isSettled) {
        qWarning("Kestrion: %s is still being written; unsaved words are kept in the recovery folder.",
            qPrintable(QLocale().createSeparatedList(m_writeQueue.pendingLabels())));
        for (const QPointer<OpenDocument>& document : written) {
            if (document && document->hasUnsavedChanges())
                keepWordsNow(*document);
        }
    }
    m_isEndingSession = false;
}

} // namespace kestrion
