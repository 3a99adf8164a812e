#include "platform/DocumentManager.h"

#include "document/SermonDocument.h"
#include "platform/DocumentWindow.h"
#include "platform/NoticeBar.h"
#include "platform/OpenDocument.h"
#include "platform/RecoveryCopy.h"
#include "platform/UndoManager.h"

namespace kestrion {

// Other versions of a document's text: the file as its window opened it (Revert to Opened
// Version). The file as another program left it (Reload) is read in DocumentManagerReloading.

void DocumentManager::takeOpenedVersion(OpenDocument& document)
{
    if (document.isUntitled())
        return;
    // A session that ended with the file's window open left the version it opened: older
    // than the file as read now, which that session may have saved over. Newest first. Taken
    // already at a start that takes back what a crash left.
    auto taken = m_takenOpenedVersions.extract(document.filePath());
    std::vector<std::unique_ptr<RecoveryCopy>> left = !taken.empty()
        ? std::move(taken.mapped())
        : RecoveryCopy::takeLeftovers(openedVersionsFolder(), document.filePath());
    for (auto copy = left.rbegin(); copy != left.rend(); ++copy) {
        const std::unique_ptr<SermonDocument> sermon = SermonDocument::readDocument((*copy)->contents());
        // Unreadable now, it is left as it is, for a person.
        if (!sermon)
            continue;
        if (document.m_openedVersionCopy) {
            (*copy)->remove();
            continue;
        }
        document.m_openedVersion = (*copy)->contents();
        document.m_openedContents = SermonDocument::fileContents(sermon->snapshot());
        document.m_openedVersionCopy = std::move(*copy);
    }
    document.m_mayDifferFromOpened = document.m_isRecovered || document.m_openedContents != document.m_savedContents;
    document.m_isOpenedComparisonStale = document.m_isRecovered;
}

void DocumentManager::clearLeftoverOpenedVersions()
{
    // The windows' own copies, and those of another running instance, are locked and left.
    // Off this thread: each is locked before it goes, and making a lock syncs it. Those taken
    // at the start for windows that did not take them go too.
    auto unclaimed = std::make_shared<std::vector<std::unique_ptr<RecoveryCopy>>>();
    for (auto& [origin, copies] : std::exchange(m_takenOpenedVersions, {})) {
        for (std::unique_ptr<RecoveryCopy>& copy : copies)
            unclaimed->push_back(std::move(copy));
    }
    const auto clear = [folder = openedVersionsFolder(), unclaimed] {
        for (const std::unique_ptr<RecoveryCopy>& copy : *unclaimed)
            copy->remove();
        for (const std::unique_ptr<RecoveryCopy>& copy : RecoveryCopy::takeLeftovers(folder))
            copy->remove();
        return true;
    };
    const auto cleared = [this](bool) { Q_EMIT leftoverOpenedVersionsCleared(); };
    if (!m_readers.run<bool>(DetachedThreads::Priority::Background, clear, cleared))
        cleared(clear());
}

bool DocumentManager::keepOpenedVersion(OpenDocument& document)
{
    if (document.isUntitled() || !document.hasOpenedVersion())
        return true;
    // Written once; the note follows the file when Save As moves the document. A copy that
    // could not be written is tried again before the file is next written over.
    if (document.m_openedVersionKeptFor == document.filePath())
        return true;
    if (!document.m_openedVersionCopy)
        document.m_openedVersionCopy = RecoveryCopy::create(openedVersionsFolder());
    const QString path = document.filePath();
    document.m_openedVersionKeptFor = path;
    const QString label = tr("the opened version of “%1”").arg(document.displayName());
    const QPointer<OpenDocument> guard = beginWrite(document, label);
    // In the file's lane: written before the file is.
    m_writeQueue.post<CopyOutcome>(
        path, label,
        [copy = document.m_openedVersionCopy, writer = m_writer, version = document.m_openedVersion, path] {
            CopyOutcome outcome;
            outcome.isWritten = copy->write(writer, version, path, {}, &outcome.error);
            return outcome;
        },
        [this, guard, path, label](const CopyOutcome& outcome) {
            if (guard && !outcome.isWritten && guard->m_openedVersionKeptFor == path) {
                guard->m_openedVersionKeptFor.clear();
                if (!std::exchange(guard->m_hasReportedVersionFailure, true))
                    reportUnasked(*guard, versionFailedNotice,
                        tr("“%1” as it was opened could not be kept on disk: %2. Revert to Opened Version still has "
                           "it while this window stays open.")
                            .arg(guard->displayName(), outcome.error));
            }
            endWrite(guard, label);
        });
    return true;
}

void DocumentManager::dropOpenedVersion(OpenDocument& document)
{
    document.m_openedVersionKeptFor.clear();
    if (!document.m_openedVersionCopy)
        return;
    const QString label = tr("the opened version of “%1”").arg(document.displayName());
    const QPointer<OpenDocument> guard = beginWrite(document, label);
    // After its writes, in the lane of the file it was last kept for.
    m_writeQueue.post(
        document.filePath(), label, [copy = std::move(document.m_openedVersionCopy)] { copy->remove(); },
        [this, guard, label] { endWrite(guard, label); });
}

void DocumentManager::replaceText(OpenDocument& document, std::unique_ptr<SermonDocument> text)
{
    // Typing goes into the history first: the one Undo brings back all the user had.
    commitPendingEdits(document);
    document.document().replaceContents(std::move(text), &document.undoManager());
}

bool DocumentManager::revertToOpenedVersion(OpenDocument& document)
{
    if (document.isBusy() || !document.compareWithOpenedVersion())
        return false;
    // The question may wait long: what is unsaved is kept meanwhile.
    keepUnsavedText(document);
    document.m_isBusy = true;
    bool isConfirmed = false;
    askOver(document, [this, &document, &isConfirmed](QWidget* parent) {
        isConfirmed = m_dialogs->askToRevert(parent, document.displayName());
    });
    document.m_isBusy = false;
    if (!isConfirmed) {
        // An autosave that fell due while the question was open was left for now.
        if (document.hasUnsavedChanges())
            documentChanged(document);
        return false;
    }
    std::unique_ptr<SermonDocument> opened = SermonDocument::readDocument(document.m_openedVersion);
    if (!opened)
        return false;
    replaceText(document, std::move(opened));
    document.compareWithOpenedVersion();
    return true;
}

} // namespace kestrion
