/*
 * Opens sermon files into windows, keeping one window per file, and makes new untitled sermons. A
 * file to open is first matched against the open windows by spelled or claimed path, then by
 * identity and by recovery copy, then against leftover unsaved text from an ended session; only
 * when none of these applies is it turned into a new document from its bytes. Every new document
 * passes through adopt, which lists it in m_documents, gives it its autosave and recovery timers,
 * ties its sermon's change signals to documentChanged and makes and shows its window. The setters
 * are meant for configuration before the first document opens, since adopt reads the factories and
 * delays they set.
 */
#include "platform/DocumentManager.h"

#include "document/SermonDocument.h"
#include "platform/DocumentWindow.h"
#include "platform/FileIdentity.h"
#include "platform/OpenDocument.h"
#include "platform/OpeningWindow.h"
#include "platform/RecoveryCopy.h"
#include "platform/UndoManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>

namespace kestrion {

// The absolute path with the platform's separators, as file paths are shown in messages.
QString DocumentManager::nativePath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

DocumentManager::DocumentManager(SettingsStore& settings, std::unique_ptr<DocumentDialogs> dialogs, QObject* parent)
    : QObject(parent)
    , m_dialogs(std::move(dialogs))
    , m_recentDocuments(settings)
    , m_timerFactory(&AutosaveTimer::create)
    , m_writer(&writeFileAtomically)
    , m_clock([] {
        // A steady clock, so a change to the wall clock does not shorten or stretch the autosave
        // and recovery delays.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    })
    , m_recoveryFolder(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                           .filePath(QStringLiteral("Unsaved Sermons")))
    , m_documentsFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
{
    // Asked ahead so that the first file dialog may find whether Documents answers already known,
    // rather than waiting for it.
    m_folders.askAhead(m_documentsFolder);
    // Dropped or newly read recent paths both reach listeners as the one recentDocumentsChanged
    // signal.
    connect(&m_recentDocuments, &RecentDocuments::pathsDropped, this, &DocumentManager::recentDocumentsChanged);
    connect(&m_recentDocuments, &RecentDocuments::pathsRead, this, &DocumentManager::recentDocumentsChanged);
}

DocumentManager::~DocumentManager()
{
    // Whatever is still open at this point (a signal ended the application, for example)
    // keeps its recovery copy; nothing is deleted on disk here.
    const std::vector<OpenDocument*> documents = std::exchange(m_documents, {});
    for (OpenDocument* document : documents)
        delete document;
    // Reads nobody will take end at their next chunk.
    m_readsStop->store(true);
    // Each pending open owns its waiting window: its read is told to stop, since its answer would
    // reach a manager that is gone.
    for (const PendingOpen& open : m_pendingOpens) {
        open.stop->store(true);
        delete open.window;
    }
    // Reloads are only stopped: their documents went in the loop above.
    for (const PendingReload& reload : m_pendingReloads)
        reload.stop->store(true);
}

void DocumentManager::setWindowFactory(DocumentWindowFactory factory)
{
    m_windowFactory = std::move(factory);
}

void DocumentManager::setAutosaveTimerFactory(AutosaveTimerFactory factory)
{
    m_timerFactory = std::move(factory);
}

void DocumentManager::setFileWriter(FileWriter writer)
{
    m_writer = std::move(writer);
}

void DocumentManager::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void DocumentManager::setAutosaveDelay(std::chrono::milliseconds delay, std::chrono::milliseconds maximumDelay)
{
    // The delay is never negative and the maximum never below it: a delay of 3000 ms with a
    // maximum of 1000 ms gives 3000 ms for both.
    m_autosaveDelay = std::max(delay, std::chrono::milliseconds(0));
    m_autosaveMaximumDelay = std::max(maximumDelay, m_autosaveDelay);
}

void DocumentManager::setRecoveryDelay(std::chrono::milliseconds delay, std::chrono::milliseconds maximumDelay)
{
    m_recoveryDelay = std::max(delay, std::chrono::milliseconds(0));
    m_recoveryMaximumDelay = std::max(maximumDelay, m_recoveryDelay);
}

void DocumentManager::setRecoveryFolder(const QString& folder)
{
    m_recoveryFolder = folder;
}

QString DocumentManager::openedVersionsFolder() const
{
    // A sibling of the recovery folder, not inside it: for ".../Unsaved Sermons" this gives
    // ".../Opened Versions".
    return QFileInfo(m_recoveryFolder).dir().filePath(QStringLiteral("Opened Versions"));
}

std::chrono::milliseconds DocumentManager::now() const
{
    return m_clock();
}

OpenDocument* DocumentManager::documentForPath(const QString& path) const
{
    // By identity, not spelling: a hard link, a linked folder or a name in another case on a
    // stick that ignores case is the same file.
    // Only the file asked about is looked up: the windows' identities were taken when their
    // files were read or written.
    return documentWithIdentity(QFileInfo(path).canonicalFilePath(), FileIdentity::of(path));
}

OpenDocument* DocumentManager::documentWithIdentity(
    const QString& canonical, const std::optional<FileIdentity>& identity, const OpenDocument* except) const
{
    // Untitled documents have no file and are skipped. The first match in window order wins; an
    // empty canonical path, as for a missing file, matches by identity only.
    for (OpenDocument* document : m_documents) {
        if (document->isUntitled() || document == except)
            continue;
        if (!canonical.isEmpty() && document->filePath() == canonical)
            return document;
        // A deleted file's inode may have gone to a new one since: the window's file is looked
        // up anew, but only when it seems to be the one asked about, so on the same device,
        // which has just answered.
        if (identity && document->m_fileIdentity == identity && FileIdentity::of(document->filePath()) == identity)
            return document;
    }
    return nullptr;
}

OpenDocument* DocumentManager::claimantOf(const QString& absolutePath, const OpenDocument* except) const
{
    // Only the spelling is tidied ("a/./b" becomes "a/b"); nothing on disk is looked up, so a path
    // on a stalled share cannot block here.
    const QString path = QDir::cleanPath(absolutePath);
    for (OpenDocument* document : m_documents) {
        if (document != except && (document->filePath() == path || document->m_claimedPaths.contains(path)))
            return document;
    }
    return nullptr;
}

QWidget* DocumentManager::parentFor(const OpenDocument& document) const
{
    DocumentWindow* window = document.window();
    return window ? window->frontWindow() : nullptr;
}

void DocumentManager::askOver(OpenDocument& document, const std::function<void(QWidget* parent)>& ask)
{
    // A document on its way out gets no dialog at all: ask is not called.
    if (document.m_isClosing)
        return;
    // The dialog runs a nested event loop in which the document may be deleted; the guard keeps
    // the count from being touched afterwards.
    const QPointer<OpenDocument> guard(&document);
    ++document.m_openDialogs;
    ask(parentFor(document));
    if (guard)
        --guard->m_openDialogs;
}

void DocumentManager::reportOver(OpenDocument& document, const QString& message)
{
    askOver(document, [this, &message](QWidget* parent) { m_dialogs->showError(parent, message); });
}

OpenDocument* DocumentManager::open(const QString& path, OpenRequest request)
{
    return openRead(path, FileRead::of(path), request);
}

OpenDocument* DocumentManager::openRead(const QString& path, const FileRead& read, OpenRequest request)
{
    // A read given up has already been dealt with by whoever stopped it, so nothing is reported.
    if (read.status == FileRead::Status::Stopped)
        return nullptr;
    // A file a Save As is being written to is that window's already, whether or not it is
    // there yet and whatever it holds meanwhile.
    OpenDocument* existing = claimantOf(QFileInfo(path).absoluteFilePath());
    if (!existing && !read.canonicalPath.isEmpty())
        existing = claimantOf(read.canonicalPath);
    if (existing) {
        if (DocumentWindow* window = existing->window())
            present(*window);
        return existing;
    }
    // Checked only after claims, so that a path a window claims is never reported as missing.
    if (!read.isFile()) {
        reportOpenFailure(openFailure(path, read), request);
        return nullptr;
    }
    const QString& canonical = read.canonicalPath;
    // A safety copy or an opened version opened by hand is the text of the window that keeps
    // it: two windows on one file would have one delete what the other saves.
    existing = documentWithIdentity(canonical, read.identity);
    if (!existing)
        existing = documentForRecoveryCopy(canonical);
    if (existing) {
        if (DocumentWindow* window = existing->window())
            present(*window);
        return existing;
    }

    // Unsaved text an ended session left for this file goes back into its window.
    OpenDocument* opened = nullptr;
    // Leftover text is taken before the read's status is checked, so it may still open when the
    // file's bytes were not read. Every leftover is recovered; the first that lands in this very
    // file's window is the one returned.
    for (std::unique_ptr<RecoveryCopy>& copy : RecoveryCopy::takeLeftovers(m_recoveryFolder, canonical)) {
        OpenDocument* recovered = recover(std::move(copy), read);
        if (recovered && recovered->filePath() == canonical && !opened)
            opened = recovered;
    }
    if (opened)
        return opened;
    if (read.status != FileRead::Status::Read) {
        reportOpenFailure(openFailure(path, read), request);
        return nullptr;
    }
    return adoptRead(read, request);
}

QString DocumentManager::openFailure(const QString& path, const FileRead& read)
{
    // An unreadable file gives the system's error; every other failure gives the read's own
    // wording.
    if (read.status == FileRead::Status::Unreadable)
        return tr("The file “%1” could not be opened: %2.").arg(nativePath(path), read.error);
    return tr("“%1” could not be opened because %2.").arg(nativePath(path), read.failure());
}

std::optional<QByteArray> DocumentManager::readBytes(const QString& path, QString* error)
{
    FileRead read = FileRead::bytesOf(path);
    // The error is written only on failure, and error must then be a valid pointer.
    if (read.status != FileRead::Status::Read) {
        *error = read.failure();
        return std::nullopt;
    }
    return std::move(read.contents);
}

QString DocumentManager::noSermonReason(SermonDocument::ReadError error)
{
    const QLocale locale;
    // None and CorruptFile both fall through to the generic reason after the switch.
    switch (error) {
    case SermonDocument::ReadError::TextTooLong:
        return tr("it holds a text (a title, a point or a detail) longer than %1 characters, more than a sermon "
                  "window can show")
            .arg(locale.toString(SermonNode::longestText));
    case SermonDocument::ReadError::TooManyLines:
        return tr("it has more than %1 lines, more than any sermon").arg(locale.toString(SermonDocument::mostLines));
    case SermonDocument::ReadError::None:
    case SermonDocument::ReadError::CorruptFile:
        break;
    }
    return tr("it is empty or not UTF-8 text");
}

std::unique_ptr<OpenDocument> DocumentManager::documentOf(
    const QString& canonical, const QByteArray& contents, const DiskFingerprint& fingerprint, OpenRequest request)
{
    SermonDocument::ReadError error = SermonDocument::ReadError::None;
    std::unique_ptr<SermonDocument> sermon = SermonDocument::readDocument(contents, &error);
    if (!sermon) {
        reportOpenFailure(
            tr("The file “%1” could not be opened because %2.").arg(nativePath(canonical), noSermonReason(error)),
            request);
        return nullptr;
    }

    // The sermon is read before the document is made, so bytes that are no sermon leave no
    // half-made window behind.
    std::unique_ptr<OpenDocument> document(new OpenDocument(*this, std::move(sermon)));
    document->m_filePath = canonical;
    document->m_fingerprint = fingerprint;
    // Compared with what the writer would produce, not with the bytes read: a file written by
    // hand is not rewritten just because it was opened and closed.
    document->m_savedContents = document->currentContents();
    // The raw bytes are kept for Revert to Opened Version; the writer's form of them is what the
    // opened text is compared with.
    document->m_openedVersion = contents;
    document->m_openedContents = document->m_savedContents;
    return document;
}

OpenDocument* DocumentManager::adoptRead(const FileRead& read, OpenRequest request)
{
    const QString& canonical = read.canonicalPath;
    std::unique_ptr<OpenDocument> document = documentOf(canonical, read.contents, read.fingerprint, request);
    if (!document)
        return nullptr;
    // Kept so that documentWithIdentity can later match this window through a hard link or another
    // spelling.
    document->m_fileIdentity = read.identity;
    // Taken before adopt, so a version an ended session kept is in place before the window shows.
    takeOpenedVersion(*document);
    setLastFolder(QFileInfo(canonical).absolutePath());
    OpenDocument* opened = adopt(std::move(document));
    m_recentDocuments.add(canonical);
    Q_EMIT recentDocumentsChanged();
    return opened;
}

void DocumentManager::setLastFolder(const QString& folder)
{
    m_lastFolder = folder;
    m_folders.askAhead(folder);
}

QString DocumentManager::startingFolder()
{
    // m_lastFolder is empty until a file is opened or saved, which leaves Documents and then home.
    const QString folder = m_folders.firstAnswering({ m_lastFolder, m_documentsFolder });
    return folder.isEmpty() ? QDir::homePath() : folder;
}

bool DocumentManager::showOpenDialog(QWidget* parent)
{
    return openChosenFiles(parent);
}

bool DocumentManager::showOpenDialog(OpenDocument& over)
{
    // A busy document gets no dialog, and the call reports that nothing was opened.
    if (over.isBusy())
        return false;
    bool isOpened = false;
    askOver(over, [this, &isOpened](QWidget* parent) { isOpened = openChosenFiles(parent); });
    return isOpened;
}

bool DocumentManager::openChosenFiles(QWidget* parent)
{
    const QString folder = startingFolder();
    const QStringList paths = m_dialogs->chooseFilesToOpen(parent, folder);
    // Each chosen file is read on its own thread, so true means only that files were chosen, not
    // that they opened.
    for (const QString& path : paths)
        startOpening(path);
    return !paths.isEmpty();
}

void DocumentManager::clearRecentDocuments()
{
    m_recentDocuments.clear();
    Q_EMIT recentDocumentsChanged();
}

int DocumentManager::nextUntitledNumber() const
{
    // The smallest number no listed untitled document holds; recovered ones hold none. With 1 and
    // 3 in use, the loop tries 1, then 2, and returns 2.
    int number = 1;
    for (;;) {
        const bool taken = std::any_of(m_documents.begin(), m_documents.end(), [number](const OpenDocument* document) {
            return document->isUntitled() && document->m_recoveredFrom.isEmpty()
                && document->m_untitledNumber == number;
        });
        if (!taken)
            return number;
        ++number;
    }
}

OpenDocument* DocumentManager::newDocument(std::unique_ptr<SermonDocument> sermon, const QString& name)
{
    const bool isBlank = !sermon;
    if (isBlank)
        sermon = std::make_unique<SermonDocument>();
    std::unique_ptr<OpenDocument> document(new OpenDocument(*this, std::move(sermon)));
    document->m_untitledNumber = nextUntitledNumber();
    document->m_proposedName = name;
    // A blank sermon counts as saved as it stands; a given one is compared with an empty sermon's
    // contents, so what the user entered shows as unsaved at once.
    document->m_savedContents
        = isBlank ? document->currentContents() : SermonDocument::fileContents(SermonDocument().snapshot());
    OpenDocument* adopted = adopt(std::move(document));
    // A blank sermon holds nothing to keep.
    if (!isBlank)
        writeRecoveryCopy(*adopted);
    return adopted;
}

OpenDocument* DocumentManager::adopt(std::unique_ptr<OpenDocument> owned, const DocumentWindow* replacing)
{
    // From here on the document is owned through m_documents, by its raw pointer.
    OpenDocument* document = owned.release();
    m_documents.push_back(document);

    document->m_autosaveTimer = m_timerFactory(AutosaveTimer::Purpose::SaveInPlace);
    document->m_recoveryTimer = m_timerFactory(AutosaveTimer::Purpose::RecoveryCopy);
    // The timers may fire after the document has gone; the guard turns such a timeout into
    // nothing.
    QPointer<OpenDocument> guard(document);
    document->m_autosaveTimer->onTimeout = [this, guard] {
        if (guard)
            autosave(*guard);
    };
    document->m_recoveryTimer->onTimeout = [this, guard] {
        if (guard)
            keepUnsavedText(*guard);
    };
    SermonDocument* sermon = &document->document();
    // The raw pointer is safe to capture here because each connection uses the document as its
    // context and is cut when the document goes.
    const auto changed = [this, document] { documentChanged(*document); };
    connect(sermon, &SermonDocument::undoStackChanged, document, changed);
    connect(sermon, &SermonDocument::redoStackChanged, document, changed);
    connect(sermon, &SermonDocument::metadataChanged, document, changed);
    connect(sermon, &SermonDocument::rootChanged, document, changed);
    connect(sermon, &SermonDocument::contentEdited, document, changed);
    connect(&document->undoManager(), &UndoManager::cleanChanged, document, [document] { document->updateModified(); });

    DocumentWindow* window = m_windowFactory ? m_windowFactory(*document) : new DocumentWindow(*document);
    document->m_window = window;
    connect(window, &DocumentWindow::pendingEditsChanged, document, changed);
    // Closing the window must not delete it by itself.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Set to the opposite of the current state, so that updateModified finds a change and applies
    // the edited mark to the new window at once.
    document->m_lastModified = !document->isModified();
    document->updateModified();
    // A window that replaces another takes its place and state, so it opens where the old one was.
    if (replacing) {
        window->setGeometry(replacing->geometry());
        window->setWindowState(replacing->windowState());
    }
    present(*window);
    Q_EMIT documentOpened(document);
    return document;
}

} // namespace kestrion
