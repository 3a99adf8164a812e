#include "platform/DocumentManager.h"

#include "platform/DocumentWindow.h"
#include "platform/OpenDocument.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace kestrion {

// Closing windows and quitting: nothing unsaved goes without a question. A close or quit that
// must wait for writes waits on the event loop, the windows live meanwhile: it goes on when the
// writes land, and once a bound from when it was asked has passed, the user is asked whether
// to wait or to leave with the words in the recovery folder.

bool DocumentManager::prepareToClose(OpenDocument& document)
{
    const CloseStep step = askBeforeClosing(document);
    if (step == CloseStep::Waits) {
        ClosingWait& wait = closingWaitFor(document);
        wait.isWaiting = true;
        // The bound counts from the close that was asked, however often it waits again.
        if (!wait.askAt)
            wait.askAt = QDeadlineTimer(m_closeWaitBound);
        askAboutLateWritesWhen(*wait.askAt);
        // It may have landed while a question was open.
        resumeAfterWrites(&document);
    }
    if (step != CloseStep::Closes)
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

DocumentManager::CloseStep DocumentManager::askBeforeClosing(OpenDocument& document)
{
    if (!mayBeginClosing(document))
        return CloseStep::Stays;
    document.m_isAskingToClose = true;
    QPointer<OpenDocument> guard(&document);
    const CloseStep step = closeStepAfterAsking(document);
    if (!guard)
        return CloseStep::Stays;
    document.m_isAskingToClose = false;
    if (step == CloseStep::Stays) {
        dropClosingWait(document);
        // Back to editing: changes made before the question still get saved.
        if (document.hasUnsavedChanges())
            documentChanged(document);
    }
    return step;
}

DocumentManager::CloseStep DocumentManager::closeStepAfterAsking(OpenDocument& document)
{
    commitPendingEdits(document);
    document.m_autosaveTimer->stop();
    document.m_hasPendingAutosave = false;
    // Answered already, while quitting: asked again only when the text changed since.
    if (document.m_contentsToDrop && *document.m_contentsToDrop == document.currentContents())
        return CloseStep::Closes;
    document.m_contentsToDrop.reset();
    document.m_isLeftWithWordsKept = false;
    if ((isBeingWritten(document) || document.hasUnsavedChanges()) && m_isLeavingUnwritten && !areWritesIdle())
        return leaveUnwritten(document);
    // What is being written lands first: it may fail, or find the file changed.
    if (isBeingWritten(document))
        return waitOrLeave(document);

    bool mayClose = true;
    if (document.hasUnsavedChanges()) {
        bool askToSave = document.isUntitled();
        QString reason = tr("Your changes will be lost if you don't save them.");
        if (!document.isUntitled()) {
            // The save this close asked for, once it has landed; another when keys came after it.
            std::shared_ptr<WriteResult> result = takeCloseSave(document);
            if (!result || *result == WriteResult::Queued || *result == WriteResult::Written
                || *result == WriteResult::SavedElsewhere)
                result = saveInPlace(document, false, true);
            if (*result == WriteResult::Queued) {
                closingWaitFor(document).save = result;
                return waitOrLeave(document);
            }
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
    // A save chosen above lands before the window goes; one that failed was reported, and the
    // close asks again.
    if (mayClose && !document.m_contentsToDrop) {
        if (isBeingWritten(document))
            return waitOrLeave(document);
        mayClose = !document.hasUnsavedChanges();
    }
    return mayClose ? CloseStep::Closes : CloseStep::Stays;
}

DocumentManager::CloseStep DocumentManager::waitOrLeave(OpenDocument& document)
{
    const ClosingWait* wait = closingWaitOf(document);
    return wait && wait->isLeaving ? leaveUnwritten(document) : CloseStep::Waits;
}

DocumentManager::CloseStep DocumentManager::leaveUnwritten(OpenDocument& document)
{
    if (document.hasUnsavedChanges()) {
        keepWordsNow(document);
        document.m_isLeftWithWordsKept = true;
        document.m_contentsToDrop = document.currentContents();
    }
    return CloseStep::Closes;
}

bool DocumentManager::isBeingWritten(const OpenDocument& document)
{
    return !document.m_writesInFlight.isEmpty();
}

bool DocumentManager::isWaitingToClose() const
{
    return m_allWaitEnds || m_closesAllWhenWritten
        || std::any_of(m_closingWaits.begin(), m_closingWaits.end(),
            [](const ClosingWait& wait) { return wait.document && !wait.document->m_isClosing; });
}

bool DocumentManager::isBeingClosed(const OpenDocument& document) const
{
    return document.m_isClosing || document.m_isAskingToClose
        || std::any_of(m_closingWaits.begin(), m_closingWaits.end(),
            [&document](const ClosingWait& wait) { return wait.document == &document; });
}

DocumentManager::ClosingWait* DocumentManager::closingWaitOf(const OpenDocument& document)
{
    const auto place = std::find_if(m_closingWaits.begin(), m_closingWaits.end(),
        [&document](const ClosingWait& wait) { return wait.document == &document; });
    return place != m_closingWaits.end() ? &*place : nullptr;
}

DocumentManager::ClosingWait& DocumentManager::closingWaitFor(OpenDocument& document)
{
    if (ClosingWait* wait = closingWaitOf(document))
        return *wait;
    std::erase_if(m_closingWaits, [](const ClosingWait& wait) { return !wait.document; });
    ClosingWait& wait = m_closingWaits.emplace_back();
    wait.document = &document;
    return wait;
}

void DocumentManager::dropClosingWait(const OpenDocument& document)
{
    std::erase_if(m_closingWaits, [&document](const ClosingWait& wait) { return wait.document == &document; });
}

std::shared_ptr<DocumentManager::WriteResult> DocumentManager::takeCloseSave(const OpenDocument& document)
{
    ClosingWait* wait = closingWaitOf(document);
    return wait ? std::exchange(wait->save, nullptr) : nullptr;
}

void DocumentManager::resumeAfterWrites(const QPointer<OpenDocument>& document)
{
    // Asked again on a later turn, never inside the landing.
    if (document && !isBeingWritten(*document)) {
        ClosingWait* wait = closingWaitOf(*document);
        if (wait && std::exchange(wait->isWaiting, false)) {
            QTimer::singleShot(0, this, [this, document] {
                if (document && !document->m_isClosing)
                    close(*document);
            });
        }
    }
    if (m_closesAllWhenWritten && areWritesIdle()) {
        m_closesAllWhenWritten = false;
        QTimer::singleShot(0, this, [this] { closeAllWindows(); });
    }
}

void DocumentManager::askAboutLateWritesWhen(const QDeadlineTimer& due)
{
    if (due.isForever())
        return;
    QTimer::singleShot(static_cast<int>(std::max<qint64>(due.remainingTime(), 0)), Qt::PreciseTimer, this,
        [this] { askAboutLateWrites(); });
}

void DocumentManager::askAboutLateWrites()
{
    // One question at a time; the next is looked for once it is answered.
    if (m_isAskingToLeave)
        return;
    // A question or sheet of its own is open over the window: this one comes after it.
    const auto isAnswering = [](const OpenDocument& document) {
        return document.isBusy() || (document.window() && document.window()->openSheet());
    };
    const auto ask = [this](OpenDocument& over, bool isQuitting) {
        // For a quit, every window's writes; for a close, the window's own.
        const QString beingWritten
            = DocumentManager::beingWritten(isQuitting ? m_documents : std::vector<OpenDocument*> { &over });
        bool isLeaving = false;
        m_isAskingToLeave = true;
        askOver(over, [this, &beingWritten, &isLeaving, isQuitting](QWidget* parent) {
            isLeaving = m_dialogs->askToLeaveUnwritten(parent, beingWritten, isQuitting);
        });
        m_isAskingToLeave = false;
        return isLeaving;
    };
    if (m_closesAllWhenWritten && m_allWaitEnds && m_allWaitEnds->hasExpired() && !areWritesIdle()) {
        const auto written = std::find_if(m_documents.begin(), m_documents.end(),
            [](const OpenDocument* document) { return isBeingWritten(*document); });
        OpenDocument* over = written != m_documents.end() ? *written
            : !m_documents.empty()                        ? m_documents.front()
                                                          : nullptr;
        if (over && isAnswering(*over)) {
            QTimer::singleShot(closeQuestionRetry, this, [this] { askAboutLateWrites(); });
            return;
        }
        // Not resumed under the question: the answer says how it goes on.
        m_closesAllWhenWritten = false;
        if (over && ask(*over, m_quitsOnceClosed)) {
            m_isLeavingUnwritten = true;
            QTimer::singleShot(0, this, [this] { closeAllWindows(); });
        } else {
            // Waiting for as long as it takes, the windows working meanwhile: it goes on once
            // every write has landed, with a bound of its own.
            m_isQuitting = false;
            m_allWaitEnds.reset();
            m_closesAllWhenWritten = true;
            resumeAfterWrites(nullptr);
        }
    }
    for (std::size_t i = 0; i < m_closingWaits.size(); ++i) {
        const QPointer<OpenDocument> document = m_closingWaits[i].document;
        const std::optional<QDeadlineTimer> askAt = m_closingWaits[i].askAt;
        if (!document || !m_closingWaits[i].isWaiting || !askAt || !askAt->hasExpired() || !isBeingWritten(*document))
            continue;
        if (isAnswering(*document)) {
            QTimer::singleShot(closeQuestionRetry, this, [this] { askAboutLateWrites(); });
            continue;
        }
        m_closingWaits[i].isWaiting = false;
        const bool isLeaving = ask(*document, false);
        // The list may have changed under the question.
        ClosingWait* wait = document ? closingWaitOf(*document) : nullptr;
        if (!wait)
            return askAboutLateWrites();
        if (isLeaving) {
            wait->isLeaving = true;
            QTimer::singleShot(0, this, [this, document] {
                if (document && !document->m_isClosing)
                    close(*document);
            });
        } else {
            wait->isWaiting = true;
            wait->askAt = QDeadlineTimer(QDeadlineTimer::Forever);
            resumeAfterWrites(document);
        }
        return askAboutLateWrites();
    }
}

void DocumentManager::finishClose(OpenDocument& document)
{
    // Refused while a dialog over the window is open: its loop would delete the window.
    Q_ASSERT(document.m_openDialogs == 0);
    document.m_isClosing = true;
    dropClosingWait(document);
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
    return closeAllWindows();
}

void DocumentManager::quit()
{
    m_isQuitting = true;
    m_quitsOnceClosed = true;
    closeAllWindows();
}

bool DocumentManager::closeAllWindows()
{
    // One bound for all the windows, however many wait for their writes.
    if (!m_allWaitEnds)
        m_allWaitEnds = QDeadlineTimer(m_closeWaitBound);
    m_closesAllWhenWritten = false;
    const CloseStep step = closeEvery();
    if (step != CloseStep::Waits)
        m_closingAllDocuments.reset();
    switch (step) {
    case CloseStep::Closes:
        m_allWaitEnds.reset();
        if (m_quitsOnceClosed)
            QCoreApplication::quit();
        else
            m_isLeavingUnwritten = false;
        return true;
    case CloseStep::Waits:
        // The windows work on meanwhile, and close as the writes land.
        m_closesAllWhenWritten = true;
        askAboutLateWritesWhen(*m_allWaitEnds);
        // They may have landed while a question was open.
        resumeAfterWrites(nullptr);
        return false;
    case CloseStep::Stays:
        break;
    }
    m_allWaitEnds.reset();
    m_isQuitting = false;
    m_quitsOnceClosed = false;
    m_isLeavingUnwritten = false;
    return false;
}

DocumentManager::CloseStep DocumentManager::closeEvery()
{
    // One window that cannot close now keeps them all, before any has gone.
    if (!std::all_of(m_documents.begin(), m_documents.end(),
            [this](const OpenDocument* document) { return mayBeginClosing(*document); }))
        return CloseStep::Stays;
    // The windows open when it began, however often it waits: one that opens meanwhile stays.
    if (!m_closingAllDocuments)
        m_closingAllDocuments.emplace(m_documents.begin(), m_documents.end());
    const std::vector<QPointer<OpenDocument>> documents = *m_closingAllDocuments;
    const auto keepOpen = [this, &documents] {
        for (const QPointer<OpenDocument>& document : documents) {
            if (!document || document->m_isClosing)
                continue;
            document->m_contentsToDrop.reset();
            document->m_isLeftWithWordsKept = false;
            dropClosingWait(*document);
            if (document->hasUnsavedChanges())
                documentChanged(*document);
        }
        return CloseStep::Stays;
    };
    // Every question before any window closes, so that a Cancel at the last one leaves them
    // all; and again for text typed while another question waited, until no answer is stale.
    const auto needsAsking = [this](OpenDocument& document) {
        commitPendingEdits(document);
        const QByteArray contents = document.currentContents();
        return (isBeingWritten(document) || document.differsFromSaved(contents))
            && document.m_contentsToDrop != contents;
    };
    // Each one's writes start before any is waited for, so that they are waited for together.
    bool waits = false;
    for (bool asked = true; asked && !waits;) {
        asked = false;
        for (const QPointer<OpenDocument>& document : documents) {
            if (!document || document->m_isClosing || !needsAsking(*document))
                continue;
            asked = true;
            const CloseStep step = askBeforeClosing(*document);
            if (step == CloseStep::Waits && document) {
                waits = true;
                continue;
            }
            // Answered and still unsettled would ask for ever: it stays, and so do the rest.
            if (step == CloseStep::Stays || !document || needsAsking(*document))
                return keepOpen();
        }
    }
    // Writes under way land first, also those of windows gone: the program ends after them.
    if (waits || (m_quitsOnceClosed && !m_isLeavingUnwritten && !areWritesIdle() && !documents.empty()))
        return CloseStep::Waits;
    for (const QPointer<OpenDocument>& document : documents) {
        if (document && !document->m_isClosing && !close(*document))
            return document && closingWaitOf(*document) ? CloseStep::Waits : keepOpen();
    }
    // A window that opened while a question waited (a later launch's file) was never asked
    // about: it stays, and so the program does.
    return m_documents.empty() ? CloseStep::Closes : CloseStep::Stays;
}

} // namespace kestrion
