#include "platform/DocumentManager.h"

#include "platform/DocumentWindow.h"
#include "platform/OpenDocument.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace kestrion {

// Closing windows and quitting: nothing unsaved goes without a question.

bool DocumentManager::prepareToClose(OpenDocument& document)
{
    if (!askBeforeClosing(document))
        return false;
    finishClose(document);
    return true;
}

bool DocumentManager::mayBeginClosing(const OpenDocument& document) const
{
    if (document.isBusy())
        return false;
    QWidget* sheet = document.window() ? document.window()->openSheet() : nullptr;
    if (!sheet)
        return true;
    // What is typed there is the user's to finish or cancel; the sheet shows why nothing closed.
    sheet->raise();
    sheet->activateWindow();
    return false;
}

bool DocumentManager::askBeforeClosing(OpenDocument& document)
{
    if (!mayBeginClosing(document))
        return false;
    document.m_isAskingToClose = true;
    QPointer<OpenDocument> guard(&document);
    const bool mayClose = mayCloseAfterAsking(document);
    if (!guard)
        return false;
    document.m_isAskingToClose = false;
    if (!mayClose) {
        // Back to editing: changes made before the question still get saved.
        if (document.hasUnsavedChanges())
            documentChanged(document);
        return false;
    }
    return true;
}

bool DocumentManager::mayCloseAfterAsking(OpenDocument& document)
{
    commitPendingEdits(document);
    document.m_autosaveTimer->stop();
    document.m_hasPendingAutosave = false;
    // Answered already, while quitting: asked again only when the text changed since.
    if (document.m_contentsToDrop && *document.m_contentsToDrop == document.currentContents())
        return true;
    document.m_contentsToDrop.reset();
    document.m_isLeftWithWordsKept = false;
    // What is being written lands first: it may fail, or find the file changed.
    if ((!document.m_writesInFlight.isEmpty() || document.hasUnsavedChanges())
        && ((m_isLeavingUnwritten && !areWritesIdle()) || !settleWrites(document)))
        return leaveOrWait(document);

    bool mayClose = true;
    if (document.hasUnsavedChanges()) {
        bool askToSave = document.isUntitled();
        QString reason = tr("Your changes will be lost if you don't save them.");
        if (!document.isUntitled()) {
            const std::shared_ptr<WriteResult> result = saveInPlace(document, false, true);
            if (*result == WriteResult::Queued && !settleWrites(document))
                return leaveOrWait(document);
            switch (*result) {
            case WriteResult::Queued:
            case WriteResult::Written:
            case WriteResult::SavedElsewhere:
                break;
            case WriteResult::Discarded:
                document.m_contentsToDrop = document.currentContents();
                break;
            case WriteResult::Declined:
                mayClose = false;
                break;
            case WriteResult::Failed:
                askToSave = true;
                reason = document.m_failedCloseSaveError.isEmpty()
                    ? tr("It could not be saved in place. Save it under another name, or your changes will be lost.")
                    : tr("It could not be saved in place: %1. Save it under another name, or your changes will be "
                         "lost.")
                          .arg(std::exchange(document.m_failedCloseSaveError, {}));
                break;
            }
        }
        if (askToSave) {
            writeRecoveryCopy(document);
            DocumentDialogs::SaveChoice choice = DocumentDialogs::SaveChoice::Cancel;
            askOver(document, [this, &document, &reason, &choice](QWidget* parent) {
                choice = m_dialogs->askToSaveChanges(parent, document.displayName(), reason);
            });
            switch (choice) {
            case DocumentDialogs::SaveChoice::Save:
                mayClose = askWhereAndSave(document);
                break;
            case DocumentDialogs::SaveChoice::DontSave:
                document.m_contentsToDrop = document.currentContents();
                break;
            case DocumentDialogs::SaveChoice::Cancel:
                mayClose = false;
                break;
            }
        }
    }
    // A save chosen above lands before the window goes; one that failed was reported and the
    // window stays.
    if (mayClose && !document.m_contentsToDrop) {
        if (!settleWrites(document))
            return leaveOrWait(document);
        mayClose = !document.hasUnsavedChanges();
    }
    return mayClose;
}

bool DocumentManager::settleWrites(OpenDocument& document)
{
    // Its own writes only: another file's storage may have stopped answering.
    const QPointer<OpenDocument> guard(&document);
    return m_writeQueue.waitUntil([&guard] { return !guard || guard->m_writesInFlight.isEmpty(); });
}

bool DocumentManager::leaveOrWait(OpenDocument& document)
{
    bool isLeaving = m_isLeavingUnwritten;
    if (!isLeaving) {
        const QString beingWritten
            = DocumentManager::beingWritten(m_isQuitting ? m_documents : std::vector<OpenDocument*> { &document });
        askOver(document, [this, &beingWritten, &isLeaving](QWidget* parent) {
            isLeaving = m_dialogs->askToLeaveUnwritten(parent, beingWritten, m_isQuitting);
        });
    }
    if (!isLeaving) {
        // Once the write has landed, the close or quit is asked again.
        if (m_isQuitting)
            m_quitsWhenWritten = true;
        else
            document.m_closesWhenWritten = true;
        // It may have landed while the question was open.
        resumeAfterWrites(&document);
        return false;
    }
    if (m_isQuitting)
        m_isLeavingUnwritten = true;
    if (document.hasUnsavedChanges()) {
        keepWordsNow(document);
        document.m_isLeftWithWordsKept = true;
        document.m_contentsToDrop = document.currentContents();
    }
    return true;
}

void DocumentManager::finishClose(OpenDocument& document)
{
    // Refused while a dialog over the window is open: its loop would delete the window.
    Q_ASSERT(document.m_openDialogs == 0);
    document.m_isClosing = true;
    // Left with a write stuck: the copies stay for the next start.
    if (!document.m_isLeftWithWordsKept) {
        discardRecoveryCopy(document);
        dropOpenedVersion(document);
    }
    m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), &document), m_documents.end());
    Q_EMIT documentClosing(&document);
    // The window is still inside its close event.
    document.deleteLater();
}

bool DocumentManager::close(OpenDocument& document)
{
    QPointer<OpenDocument> guard(&document);
    if (DocumentWindow* window = document.window())
        window->close();
    else if (!prepareToClose(document))
        return false;
    return !guard || guard->m_isClosing;
}

bool DocumentManager::closeAll()
{
    // One window that cannot close now keeps them all, before any has gone.
    if (!std::all_of(m_documents.begin(), m_documents.end(),
            [this](const OpenDocument* document) { return mayBeginClosing(*document); }))
        return false;
    const std::vector<QPointer<OpenDocument>> documents(m_documents.begin(), m_documents.end());
    const auto keepOpen = [this, &documents] {
        for (const QPointer<OpenDocument>& document : documents) {
            if (!document || document->m_isClosing)
                continue;
            document->m_contentsToDrop.reset();
            document->m_isLeftWithWordsKept = false;
            if (document->hasUnsavedChanges())
                documentChanged(*document);
        }
        return false;
    };
    // Every question before any window closes, so that a Cancel at the last one leaves them
    // all; and again for text typed while another question waited, until no answer is stale.
    const auto needsAsking = [this](OpenDocument& document) {
        commitPendingEdits(document);
        const QByteArray contents = document.currentContents();
        return document.differsFromSaved(contents) && document.m_contentsToDrop != contents;
    };
    for (bool asked = true; asked;) {
        asked = false;
        for (const QPointer<OpenDocument>& document : documents) {
            if (!document || document->m_isClosing || !needsAsking(*document))
                continue;
            asked = true;
            // Answered and still unsettled would ask for ever: it stays, and so do the rest.
            if (!askBeforeClosing(*document) || !document || needsAsking(*document))
                return keepOpen();
        }
    }
    for (const QPointer<OpenDocument>& document : documents) {
        if (document && !document->m_isClosing && !close(*document))
            return keepOpen();
    }
    // A window that opened while a question waited (a later launch's file) was never asked
    // about: it stays, and so the program does.
    return m_documents.empty();
}

void DocumentManager::quit()
{
    m_quitsWhenWritten = false;
    m_isQuitting = true;
    // Writes under way land first, for a short bound; then the user chooses once for all.
    if (!waitForWrites() && !m_documents.empty()) {
        OpenDocument& over = **std::max_element(
            m_documents.begin(), m_documents.end(), [](const OpenDocument* a, const OpenDocument* b) {
                return a->m_writesInFlight.size() < b->m_writesInFlight.size();
            });
        if (!mayBeginClosing(over) || !leaveOrWait(over)) {
            m_isQuitting = false;
            return;
        }
    }
    if (closeAll()) {
        QCoreApplication::quit();
        return;
    }
    m_isQuitting = false;
    m_isLeavingUnwritten = false;
}

} // namespace kestrion
