#include "platform/DocumentManager.h"

#include "platform/DocumentWindow.h"
#include "platform/NoticeBar.h"
#include "platform/OpenDocument.h"
#include "platform/UnaskedWindow.h"
#include "platform/UserInput.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

namespace kestrion {

// What the program finds by itself (a timer's save or safety copy, a later launch's file) and
// answers that land after the user went on working. The user may be typing just then, and a
// box would take the next keys: these go into the window's notices, which never take the
// keyboard, and whose buttons are the choices. Only the direct answer to a command the user
// has just given is a box.

bool DocumentManager::isLate(const std::optional<quint64>& inputSerial)
{
    return inputSerial && UserInput::shared().hasActedSince(*inputSerial);
}

bool DocumentManager::isLate(const SaveRequest& request)
{
    return request.isTimed || isLate(request.inputSerial);
}

void DocumentManager::reportUnasked(
    OpenDocument& document, const QString& key, const QString& message, std::vector<NoticeAction> actions)
{
    if (isBeingClosed(document))
        return;
    if (DocumentWindow* window = document.window())
        window->showNotice(key, message, std::move(actions));
}

void DocumentManager::reportFailedSave(OpenDocument& document, const QString& message)
{
    const QPointer<OpenDocument> guard(&document);
    reportUnasked(document, saveFailedNotice, message, { NoticeAction { tr("Save As…"), [this, guard] {
                                                                           if (guard)
                                                                               saveAs(*guard);
                                                                       } } });
}

void DocumentManager::reportDiskChange(
    OpenDocument& document, const DocumentDialogs::DiskChange& change, const DiskFingerprint& seen)
{
    using Kind = DocumentDialogs::DiskChange::Kind;
    // Held until the user chooses: autosave neither writes over the file nor asks again.
    document.m_isAutosaveHeld = true;
    const QPointer<OpenDocument> guard(&document);
    // A choice that did not go through (a cancelled Save As, a file that cannot be read now)
    // leaves the question standing.
    const auto askAgain = [this, guard, change, seen] {
        if (guard && guard->m_isAutosaveHeld)
            reportDiskChange(*guard, change, seen);
    };
    const QString name = nativePath(document.filePath());
    const bool isLink = change.kind == Kind::Replaced && !change.linkTarget.isEmpty();
    QString what;
    switch (change.kind) {
    case Kind::Modified:
        what = tr("“%1” was changed by another program.").arg(name);
        break;
    case Kind::Removed:
        what = tr("“%1” was moved or deleted by another program.").arg(name);
        break;
    case Kind::Replaced:
        what = isLink ? tr("“%1” is now a link to “%2”, put in its place by another program.")
                            .arg(name, QDir::toNativeSeparators(change.linkTarget))
                      : tr("Another file was put in place of “%1”.").arg(name);
        break;
    }
    QString choices;
    std::vector<NoticeAction> actions;
    // Never the text of what a link leads to: it may be anyone's file.
    if (change.kind != Kind::Removed && !isLink) {
        choices = tr("The version in this window is not saved there until you choose: Reload shows that version "
                     "here (Undo brings yours back), Replace saves yours in its place, Save As keeps both.");
        // The question stands until the file's text is in: a read that fails leaves it.
        actions.push_back({ tr("Reload"), [this, guard, askAgain] {
                               if (guard && !guard->isBusy())
                                   reloadChangedFile(*guard);
                               askAgain();
                           } });
    } else if (change.kind == Kind::Removed) {
        choices = tr("The version in this window is not saved until you choose: Save Here writes it back to that "
                     "place, Save As puts it elsewhere.");
    } else {
        choices = tr("The version in this window is not saved until you choose: Replace puts a new file with it "
                     "where the link is (what the link leads to is left as it is), Save As puts it elsewhere.");
    }
    actions.push_back({ change.kind == Kind::Removed ? tr("Save Here") : tr("Replace"), [this, guard, seen] {
                           if (guard && !guard->isBusy())
                               overwriteChangedFile(*guard, {}, seen);
                       } });
    actions.push_back({ tr("Save As…"), [this, guard, askAgain] {
                           if (guard && !saveAs(*guard))
                               askAgain();
                       } });
    reportUnasked(document, diskChangeNotice, what + u' ' + choices, std::move(actions));
}

void DocumentManager::reloadChangedFile(OpenDocument& document)
{
    startReloading(document);
}

QString DocumentManager::copyFailureMessage(
    const OpenDocument& document, FolderTrouble trouble, const QString& error) const
{
    const QString folder = nativePath(m_recoveryFolder);
    QString why;
    switch (trouble) {
    case FolderTrouble::Full:
        why = tr("the disk that holds “%1” is full. Free some space on it.").arg(folder);
        break;
    case FolderTrouble::ReadOnly:
        why = tr("“%1” is read-only. Make it writable for your account, or free its disk if it was made read-only.")
                  .arg(folder);
        break;
    case FolderTrouble::Missing:
        why = tr("“%1” is missing and cannot be made: a folder on its way is missing or is a file. Put the folder "
                 "back.")
                  .arg(folder);
        break;
    case FolderTrouble::None:
        // A reason that names the folder already is not followed by its name again.
        why = error.contains(folder)
            ? tr("%1.").arg(error)
            : tr("%1 (in “%2”).").arg(error.isEmpty() ? tr("the folder cannot be used") : error, folder);
        break;
    }
    const QString then = document.isUntitled()
        ? tr("Until then this sermon is nowhere but in this window: save it to keep it in a file.")
        : tr("Until then the words you type reach only the file, with each save.");
    return tr("A safety copy of “%1” could not be written: %2 Kestrion tries again by itself. %3")
        .arg(document.displayName(), why, then);
}

void DocumentManager::hideSettledReports(OpenDocument& document)
{
    if (DocumentWindow* window = document.window()) {
        for (const QString& key :
            { recoveredChangesNotice, saveFailedNotice, copyFailedNotice, diskChangeNotice, reloadFailedNotice })
            window->hideNotice(key);
    }
}

DocumentWindow* DocumentManager::activeDocumentWindow() const
{
    const QWidget* active = QApplication::activeWindow();
    if (!active)
        return nullptr;
    for (OpenDocument* document : m_documents) {
        DocumentWindow* window = document->window();
        if (window && !document->m_isClosing && (window == active || window->frontWindow() == active))
            return window;
    }
    return nullptr;
}

void DocumentManager::reportOpenFailure(const QString& message, OpenRequest request)
{
    if (request == OpenRequest::ByUser && !isLate(m_openAskedAt)) {
        m_dialogs->showError(nullptr, message);
        return;
    }
    // The window the user is in, else the newest.
    DocumentWindow* window = activeDocumentWindow();
    for (auto document = m_documents.rbegin(); !window && document != m_documents.rend(); ++document) {
        if (!(*document)->m_isClosing)
            window = (*document)->window();
    }
    if (window) {
        window->showNotice(openFailedNotice + message, message, {});
        return;
    }
    m_dialogs->showMessageAside(message);
}

bool DocumentManager::leavesKeyboard(
    const QWidget& opening, const std::optional<quint64>& askedAt, bool isUnasked) const
{
    const QWidget* active = QApplication::activeWindow();
    if (!active || active == &opening)
        return false;
    // A pause in the typing is no sign the user is done with that window.
    const DocumentWindow* typedIn = activeDocumentWindow();
    return isLate(askedAt) || (isUnasked && typedIn && typedIn != &opening);
}

void DocumentManager::present(DocumentWindow& window)
{
    if (!m_showsWindows)
        return;
    if (!leavesKeyboard(window, m_openAskedAt, m_isOpeningUnasked)) {
        if (window.isMinimized())
            window.showNormal();
        window.show();
        window.raise();
        window.activateWindow();
        return;
    }
    // As a desktop shows what opens while the user types in another window: behind it, asking
    // to be seen. The window being typed in says so, with a way to it.
    if (!window.isVisible())
        UnaskedWindow::show(window, true);
    QApplication::alert(&window);
    DocumentWindow* typedIn = activeDocumentWindow();
    if (!typedIn)
        return;
    const QString path = window.document().filePath();
    const QPointer<DocumentWindow> opened(&window);
    typedIn->showNotice(openedBehindNotice + path,
        tr("“%1” has opened in a window of its own.").arg(window.document().displayName()),
        { NoticeAction { tr("Show"), [opened] {
                            if (!opened)
                                return;
                            if (opened->isMinimized())
                                opened->showNormal();
                            opened->raise();
                            opened->activateWindow();
                        } } });
    const QPointer<DocumentWindow> notifying(typedIn);
    connect(&window, &QObject::destroyed, typedIn, [notifying, path] {
        if (notifying)
            notifying->hideNotice(openedBehindNotice + path);
    });
}

} // namespace kestrion
