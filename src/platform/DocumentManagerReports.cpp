#include "platform/DocumentManager.h"

#include "platform/DocumentWindow.h"
#include "platform/NoticeBar.h"
#include "platform/OpenDocument.h"

#include <QApplication>
#include <QPointer>

namespace kestrion {

// What went wrong while nobody asked: a timer's save or safety copy, a later launch's file.
// The user may be typing just then, and a box would take the next keys: these go into the
// window's notice bar, which never takes the keyboard.

namespace {

// The window's notice bar is in sight: no other window of the document (focus mode) covers it.
DocumentWindow* noticeWindow(const OpenDocument& document)
{
    DocumentWindow* window = document.window();
    return window && window->frontWindow() == window ? window : nullptr;
}

} // namespace

void DocumentManager::reportUnasked(OpenDocument& document, const QString& key, const QString& message)
{
    if (document.m_isClosing)
        return;
    if (DocumentWindow* window = noticeWindow(document)) {
        window->showNotice(key, message, {});
        return;
    }
    askOver(document, [this, &message](QWidget* parent) { m_dialogs->showUnaskedError(parent, message); });
}

void DocumentManager::reportTimedSaveFailure(OpenDocument& document, const QString& message)
{
    DocumentWindow* window = noticeWindow(document);
    if (!window || document.m_isClosing) {
        reportUnasked(document, saveFailedNotice, message);
        return;
    }
    const QPointer<OpenDocument> guard(&document);
    window->showNotice(saveFailedNotice, message, { NoticeAction { tr("Save As…"), [this, guard] {
                                                                      if (guard)
                                                                          saveAs(*guard);
                                                                  } } });
}

void DocumentManager::hideSettledReports(OpenDocument& document)
{
    if (DocumentWindow* window = document.window()) {
        for (const QString& key : { recoveredChangesNotice, saveFailedNotice, copyFailedNotice })
            window->hideNotice(key);
    }
}

void DocumentManager::reportOpenFailure(const QString& message, OpenRequest request)
{
    if (request == OpenRequest::ByUser) {
        m_dialogs->showError(nullptr, message);
        return;
    }
    // The window the user is in, else the newest.
    DocumentWindow* window = qobject_cast<DocumentWindow*>(QApplication::activeWindow());
    if (!window && !m_documents.empty())
        window = m_documents.back()->window();
    if (window && noticeWindow(window->document()) && !window->document().m_isClosing) {
        window->showNotice(openFailedNotice + message, message, {});
        return;
    }
    m_dialogs->showUnaskedError(nullptr, message);
}

} // namespace kestrion
