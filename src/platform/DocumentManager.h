#pragma once

#include "document/SermonDocument.h"
#include "platform/AutosaveTimer.h"
#include "platform/DetachedThreads.h"
#include "platform/DiskFingerprint.h"
#include "platform/DocumentDialogs.h"
#include "platform/FileIdentity.h"
#include "platform/FileRead.h"
#include "platform/FileWriteQueue.h"
#include "platform/FileWriter.h"
#include "platform/FolderAnswers.h"
#include "platform/FolderTrouble.h"
#include "platform/NoticeAction.h"
#include "platform/RecentDocuments.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace kestrion {

class DocumentWindow;
class FileTextSnapshot;
class OpenDocument;
class OpeningWindow;
class RecoveryCopy;

// Makes the window of a document; the manager owns what it returns and shows it.
using DocumentWindowFactory = std::function<DocumentWindow*(OpenDocument& document)>;

// The document machinery: opening, saving, autosave, windows and the recent list. One window
// per file; nothing the user wrote is dropped without being asked.
//
// Files are written through one writer (a new file beside the old, synced, renamed into
// place), so a failed write leaves the old file whole; the document then stays edited and the
// failure is reported. Every write (sermons, recovery copies and their notes, opened versions)
// runs on one writer thread, in the order asked, on the text as it was when asked, so the
// window keeps working while a stick or a share is slow or stops answering. The edited mark,
// the saved state, the file's fingerprint and the recent list change when a write lands, and
// only as far as it wrote: keys typed after the save was asked leave the document edited. One
// write of a file at a time: a save asked meanwhile waits its turn. The check that nobody else
// changed the file runs in the write's job, just before it writes. Closing, quitting and the
// end of the session wait a short bound for writes under way, then name the file still being
// written and let the user wait for it or leave with the words in the recovery folder, which
// is on the local disk and then written directly. A titled document is saved in place a few
// seconds after its last change and when it closes; before that, the file is compared with
// what we last read or wrote, and if someone else changed it, the user is asked instead. Text
// that no file holds yet (an untitled document, words still being typed, a save that failed)
// is kept in the recovery folder within about a second, however fast the keys come, and
// offered back after a crash: into its own file's window when that file exists. Because saving
// is automatic, each window keeps its file as it opened it until it closes, for Revert to
// Opened Version: in memory, and beside the recovery folder once the file no longer holds it,
// so a crash does not take it either.
class DocumentManager : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultAutosaveDelay { 3000 };
    // Saving waits for a pause in the editing, but never longer than this.
    static constexpr std::chrono::milliseconds defaultAutosaveMaximumDelay { 30000 };
    // Unsaved words reach the recovery folder after a short pause in the typing, and while the
    // keys keep coming at least this often: a crash costs at most the last second.
    static constexpr std::chrono::milliseconds defaultRecoveryDelay { 300 };
    static constexpr std::chrono::milliseconds defaultRecoveryMaximumDelay { 1000 };
    // The key of the notice in a window that holds text restored after a crash.
    static inline const QString recoveredChangesNotice = QStringLiteral("recoveredChanges");
    // The key of the notice saying that a save could not keep the file's owner or group.
    static inline const QString ownershipNotice = QStringLiteral("ownershipNotKept");
    // The keys of the notices that report what the program found while the user may be
    // typing: a save that failed, a safety copy that could not be written, a file changed on
    // disk by another program, a later launch's file that could not be opened (followed by
    // the message), a file that opened in a window behind the one being typed in (followed by
    // its path).
    static inline const QString saveFailedNotice = QStringLiteral("saveFailed");
    static inline const QString copyFailedNotice = QStringLiteral("copyFailed");
    static inline const QString diskChangeNotice = QStringLiteral("diskChanged");
    static inline const QString openFailedNotice = QStringLiteral("openFailed:");
    // The key of the notice saying that a file's text is being read into its window, with Stop.
    static inline const QString reloadingNotice = QStringLiteral("reloading");
    static inline const QString openedBehindNotice = QStringLiteral("openedBehind:");
    // The key of the notice saying a file's text could not be read into its window, when that
    // came after the user went on working.
    static inline const QString reloadFailedNotice = QStringLiteral("reloadFailed");
    // The key of the notice saying that the version a window opened could not be kept on disk.
    static inline const QString versionFailedNotice = QStringLiteral("versionFailed");
    // Who asked for a file to open: the user here, or a later launch while the user may be
    // typing, whose failure must not take their keys.
    enum class OpenRequest {
        ByUser,
        FromLaterLaunch,
    };
    using Clock = std::function<std::chrono::milliseconds()>;

    // The settings hold the recent list and must outlive the manager.
    DocumentManager(SettingsStore& settings, std::unique_ptr<DocumentDialogs> dialogs, QObject* parent = nullptr);
    ~DocumentManager() override;

    // Configuration, before the first document opens.
    void setWindowFactory(DocumentWindowFactory factory);
    void setAutosaveTimerFactory(AutosaveTimerFactory factory);
    // Every file the manager writes, sermons and recovery copies, goes through this one, on
    // the writer thread.
    void setFileWriter(FileWriter writer);
    // For tests: writes run and land at once, on the thread that asks for them.
    void setWritesOnCallingThread(bool onCallingThread);
    // Waits up to the bound, without an event loop, for every write asked so far to land;
    // true when none is left.
    bool waitForWrites(std::chrono::milliseconds bound = FileWriteQueue::waitBound);
    // How long a close or a quit waits for writes under way before asking whether to wait
    // for them or to leave; tests shorten it.
    void setCloseWaitBound(std::chrono::milliseconds bound) { m_closeWaitBound = bound; }
    void setClock(Clock clock);
    void setAutosaveDelay(std::chrono::milliseconds delay, std::chrono::milliseconds maximumDelay);
    void setRecoveryDelay(std::chrono::milliseconds delay, std::chrono::milliseconds maximumDelay);
    // Where text that no file holds yet is kept; the application data folder by default.
    void setRecoveryFolder(const QString& folder);
    QString recoveryFolder() const { return m_recoveryFolder; }
    // Beside it: where each window keeps the file as it opened it, for Revert to Opened
    // Version. Nothing there is ever taken for unsaved text.
    QString openedVersionsFolder() const;
    // A hidden application makes windows but does not show them.
    void setShowsWindows(bool shows) { m_showsWindows = shows; }

    DocumentDialogs& dialogs() const { return *m_dialogs; }
    RecentDocuments& recentDocuments() { return m_recentDocuments; }
    void clearRecentDocuments();

    // Opens a file in a window of its own, or brings its window forward when it is open
    // already. A file that cannot be read is reported and nothing opens. Unsaved text that an
    // ended session kept for the file opens in its window instead, marked edited.
    // Reads on the calling thread: for a file known to be at hand.
    OpenDocument* open(const QString& path, OpenRequest request = OpenRequest::ByUser);
    // Opens a file as open() does, its read on a thread of its own, so that a share that stops
    // answering holds nothing else. A read that has not answered after a moment shows a window
    // saying so, which gives the open up on Stop, Escape or its close; an answer that comes
    // after that, or during a quit, is dropped. done gets the document, or null when none
    // opened. A file already being read is not read twice: its waiting window comes forward.
    // The request says how a file that cannot be opened is reported.
    void startOpening(
        const QString& path, std::function<void(OpenDocument*)> done = {}, OpenRequest request = OpenRequest::ByUser);
    // Some read started by startOpening has neither answered nor been given up.
    bool isOpening() const { return !m_pendingOpens.empty(); }
    // Gives up every read under way, as Stop does: what answers later opens nothing.
    void giveUpOpening();
    // Tests put their own in; the default is FileRead::of.
    void setFileReader(FileReader reader) { m_fileReader = std::move(reader); }
    // Tells why the recovery folder takes no safety copy; folderTroubleOf by default.
    void setFolderTroubleLookup(std::function<FolderTrouble(const QString& folder)> lookup)
    {
        m_folderTroubleLookup = std::move(lookup);
    }
    // Tells whether a folder the file dialogs would start in is there; it runs on a thread of
    // its own and is waited for briefly (FolderAnswers).
    void setFolderLookup(FolderAnswers::Lookup lookup) { m_folders.setLookup(std::move(lookup)); }
    void setOpeningWindowDelay(std::chrono::milliseconds delay) { m_openingWindowDelay = delay; }
    // The window of a read under way, once shown; null otherwise.
    QWidget* openingWindow(const QString& path) const;
    // A new untitled document; with none given, a new sermon. A document given holds what the
    // user entered for it (a title, details): it counts as unsaved from the start, so it is
    // kept in the recovery folder at once and closing it asks. The name, when given, is the
    // window's title and the file name proposed on the first save.
    OpenDocument* newDocument(std::unique_ptr<SermonDocument> document = nullptr, const QString& name = {});
    // Opens what an ended session left in the recovery folder. Text of a file that still
    // exists goes back into that file's window, marked edited, with a notice saying so;
    // the rest opens as untitled documents named after where it came from. Each file is read
    // off this thread, so its window may come later; recoveryFinished() follows the last.
    void recoverUnsavedDocuments();
    bool isRecovering() const { return m_recoveriesUnderWay > 0; }
    // Removes the opened versions that ended sessions left and no window has taken: called at
    // start, once the recovered text has its windows, so a crash leaves no copy for ever. They
    // go off this thread, a little later.
    void clearLeftoverOpenedVersions();
    // The notice's choices for restored text in a file's window. Discarding shows the file as
    // it is on disk in the same window once it is read, with the restored text one Undo away
    // (a file that cannot be read is reported: the restored text stays). Keeping lets the next
    // save replace a file changed on disk since, once the file has been looked at. Both read
    // the file off this thread.
    void discardRecoveredChanges(OpenDocument& document);
    void keepRecoveredChanges(OpenDocument& document);
    // The file's text is being read into the document's window (Reload, Discard Restored
    // Changes), or the file looked at for Keep Restored Changes: the read has neither answered
    // nor been given up.
    bool isReloading(const OpenDocument& document) const;

    const std::vector<OpenDocument*>& documents() const { return m_documents; }
    OpenDocument* documentForPath(const QString& path) const;
    // The titled document whose file has that path or identity.
    OpenDocument* documentWithIdentity(const QString& canonical, const std::optional<FileIdentity>& identity,
        const OpenDocument* except = nullptr) const;
    // The document whose file has that path as spelled, or that a Save As under way puts there.
    // Nothing is looked up: the path may lie on storage that stopped answering.
    OpenDocument* claimantOf(const QString& absolutePath, const OpenDocument* except = nullptr) const;

    // The commands of the File menu. Each returns whether it did what was asked: for the open
    // dialog, whether files were chosen; each opens once read (startOpening); for a save,
    // whether it was written or is on its way (a write that fails later is reported then).
    // None of them asks anything
    // of a document that is busy (OpenDocument::isBusy()).
    bool showOpenDialog(QWidget* parent);
    // The open dialog over a document's window, which stays open until it and every file
    // chosen in it are dealt with.
    bool showOpenDialog(OpenDocument& over);
    bool save(OpenDocument& document);
    bool saveAs(OpenDocument& document);
    // Asks, then puts back the text and details as the window opened its file, as one step
    // that Undo takes back. False when there is nothing to put back or the user cancelled.
    bool revertToOpenedVersion(OpenDocument& document);
    // Closes the document's window, saving or asking first. False when the user cancelled or
    // saving failed and the window stays, and while the close waits for the document's writes:
    // the window works on meanwhile and closes once they have landed (asked again then). When
    // they have not landed a short bound after the close was asked, the user may wait for them
    // or leave with the words in the recovery folder.
    bool close(OpenDocument& document);
    // Closes every window as close() does, once every question has been answered; when one
    // of them must stay, they all do. Nothing closes while any document is busy. While any is
    // being written, nothing closes yet (false): the windows close once the writes have landed,
    // and when they have not a short bound after, the user is asked as for quit(). Only the
    // windows open when it began are closed: one that opens during its questions stays, and
    // the result is false.
    bool closeAll();
    // Closes every window, then quits the application. Each window's questions are asked and
    // its save started first; then the quit waits for the writes on the event loop, the windows
    // working meanwhile, and goes on as they land. When they have not all landed a short bound
    // after the quit was asked, the user is asked once: wait for them (the quit goes on once
    // they land) or leave with the words in the recovery folder. A window that opened during
    // its questions stays, and the application with it.
    void quit();
    // A quit is under way: its windows are closing, or all have closed and the application
    // is about to end.
    bool isQuitting() const { return m_isQuitting; }
    // A close, closeAll() or quit() waits for writes to land before it goes on.
    bool isWaitingToClose() const;

    // What the autosave timer runs: saves a titled document in place (asking first when the
    // file changed on disk), and keeps an untitled one in the recovery folder.
    void autosave(OpenDocument& document);
    // What the recovery timer runs: keeps what no file holds yet, words being typed included,
    // in the recovery folder, and drops the copy once the file holds it all. A write that
    // fails is tried again.
    void keepUnsavedText(OpenDocument& document);
    // For an ending session or a signal: no questions. Saves titled documents in place where
    // that is safe and puts everything else in the recovery folder.
    void saveAllWithoutAsking();

    // Called by the window on a close request; false keeps the window open, as it does while
    // the document is busy.
    bool prepareToClose(OpenDocument& document);
    // Whether a close asked for now would go on to its questions: not while the document is
    // busy, nor while a sheet is open over its window, which is then brought forward.
    bool mayBeginClosing(const OpenDocument& document) const;

Q_SIGNALS:
    void documentOpened(OpenDocument* document);
    // The document is leaving; its window is gone with it on the next turn of the loop.
    void documentClosing(OpenDocument* document);
    void recentDocumentsChanged();
    // A read started by startOpening answered or was given up, or recovered text opened.
    void openingFinished();
    // Everything recoverUnsavedDocuments() found has its window.
    void recoveryFinished();
    // What clearLeftoverOpenedVersions() took away has gone.
    void leftoverOpenedVersionsCleared();

private:
    enum class WriteResult {
        Written,
        Failed, // reported already
        Declined, // the user chose not to save over a file changed on disk, for now
        Discarded, // the user chose, while closing, to drop the changes
        SavedElsewhere, // the user chose Save As in the conflict question, and it succeeded
        Queued, // the write is under way; it lands later
    };
    // A write of the sermon's file, as asked: the job and its landing work from this alone.
    struct SaveRequest {
        QString path;
        // The text as asked, made into bytes by the job: contents hold them from the landing on.
        std::shared_ptr<const FileTextSnapshot> text;
        QByteArray contents;
        // What the file held as we last read or wrote it, for the job to tell whether the text
        // changed (hasChanges); none when it counts as changed all the same.
        std::optional<QByteArray> savedContents;
        // OpenDocument::m_changeCount when asked.
        quint64 changeCount = 0;
        // The contents are all the window held when asked, the words being typed included:
        // once written, and nothing changed since, no safety copy is needed. Told by the job
        // for a text it made.
        bool isWhole = true;
        bool hasChanges = true;
        bool isTimed = false;
        bool isClosing = false;
        bool isSessionEnd = false;
        bool isSaveAs = false;
        // Save As: the recovery folder, where nothing is written.
        QString recoveryFolder;
        // Save As: the other windows' files with their identities, and the paths their own Save
        // As claim, none of which is written over.
        std::vector<std::pair<QString, std::optional<FileIdentity>>> otherFiles;
        // In place: the file as we last read or wrote it, checked before writing over it.
        std::optional<DiskFingerprint> expected;
        // The changed version the user chose to replace.
        std::optional<DiskFingerprint> accepted;
        // The user's presses when it was asked (UserInput): an answer that lands after more
        // goes in a notice, never in a box that would take the keys being typed.
        std::optional<quint64> inputSerial;
    };
    struct SaveOutcome {
        enum class Kind { Written, NothingToWrite, ChangedOnDisk, Failed, InRecoveryFolder, OpenElsewhere };
        Kind kind = Kind::Failed;
        DiskFingerprint::Comparison disk = DiskFingerprint::Comparison::Unchanged;
        // Written: the file written. ChangedOnDisk: the file as seen. Failed: the file when
        // it holds the text all the same (its folder could not be synced after), else invalid.
        DiskFingerprint fingerprint;
        QString canonicalPath;
        std::optional<FileIdentity> identity;
        QString error;
        // The bytes of the request's text, and whether they are all the window held.
        QByteArray contents;
        bool isWhole = true;
    };
    struct CopyOutcome {
        bool isWritten = false;
        // Nothing written: the file holds the text already.
        bool isSameAsFile = false;
        // The hash of the file that the note names, made for it.
        QByteArray originHash;
        QString error;
        FolderTrouble trouble = FolderTrouble::None;
    };

    // Makes the window and lists the document; a replaced window passes on its place.
    OpenDocument* adopt(std::unique_ptr<OpenDocument> document, const DocumentWindow* replacing = nullptr);
    // The document of a file's contents; null, reported, when they are no sermon.
    std::unique_ptr<OpenDocument> documentOf(const QString& canonicalPath, const QByteArray& contents,
        const DiskFingerprint& fingerprint, OpenRequest request);
    // Opens what a read found for the path, or brings the file's window forward.
    OpenDocument* openRead(const QString& path, const FileRead& read, OpenRequest request);
    // Shows the window of a sermon read from its file, and lists the file as recent; null,
    // reported, when the file holds no sermon.
    OpenDocument* adoptRead(const FileRead& read, OpenRequest request);
    // The file's bytes, read as a file to open is; none, and why, when they are not there.
    static std::optional<QByteArray> readBytes(const QString& path, QString* error);
    // What recoverUnsavedDocuments() found, once taken off this thread; askedAt: the user's
    // input when it was asked for.
    void recoverCopies(std::vector<std::unique_ptr<RecoveryCopy>> leftovers, quint64 askedAt);
    // What opening a file that was not read says.
    static QString openFailure(const QString& path, const FileRead& read);
    // Why a file's bytes are no sermon, said for the user as the end of a sentence.
    static QString noSermonReason(SermonDocument::ReadError error);
    // origin: the copy's file as read now; Missing when the copy names none.
    OpenDocument* recover(std::unique_ptr<RecoveryCopy> copy, const FileRead& origin);
    OpenDocument* recoverIntoFile(
        std::unique_ptr<RecoveryCopy> copy, std::unique_ptr<SermonDocument> sermon, const FileRead& origin);
    void showRecoveredChangesNotice(OpenDocument& document, bool changedOnDisk);
    void showNeverSavedNotice(OpenDocument& document);
    void documentChanged(OpenDocument& document);
    // The version the window keeps as opened: the one an ended session kept for the file if
    // there is one (it was opened first then), else the file as just read.
    void takeOpenedVersion(OpenDocument& document);
    // Keeps the opened version on disk, unless it is kept already: called before the file is
    // written over, and once someone else is found to have changed it, so that only the file
    // itself holds it until then. False when it could not be written.
    bool keepOpenedVersion(OpenDocument& document);
    void dropOpenedVersion(OpenDocument& document);
    // Puts another text in the document as one undoable step, what is being typed first
    // committed into the history.
    void replaceText(OpenDocument& document, std::unique_ptr<SermonDocument> text);
    // Reads the file's text as it is on disk now off this thread, then takes it into the
    // window as one step, ours (with what was typed meanwhile) one Undo away. Autosave leaves
    // the file alone meanwhile. A read that has not answered after a moment is said in the
    // window, whose Stop gives it up; a file that cannot be read is reported. Either way the
    // window keeps its text, not written over the file unasked.
    void startReloading(OpenDocument& document);
    // A file read for a document off this thread: its text to take in (Reload), or only its
    // fingerprint (Keep Restored Changes).
    struct PendingReload {
        enum class Purpose { TakeText, TakeFingerprint };
        quint64 id = 0;
        QPointer<OpenDocument> document;
        Purpose purpose = Purpose::TakeText;
        // The document's file as last read or written when asked: a save that lands meanwhile
        // makes the read stale.
        DiskFingerprint fingerprint;
        std::optional<FileRead> read;
        // The user's presses when it was asked: a failure found after more is a notice.
        quint64 inputSerial = 0;
        // Tells the read that nobody waits for it any more.
        std::shared_ptr<std::atomic_bool> stop = std::make_shared<std::atomic_bool>(false);
    };
    void startReading(OpenDocument& document, PendingReload::Purpose purpose);
    void showReloadingNotice(quint64 id);
    // The read answered, or with none, was given up.
    void finishReloading(quint64 id, std::optional<FileRead> read);
    void takeReadText(OpenDocument& document, const FileRead& read, quint64 inputSerial);
    // Restarts a timer that waits for a pause in a run of changes, but never longer than the
    // maximum after the first change it has not yet run for.
    void restartAfterChange(AutosaveTimer& timer, bool& isPending, std::chrono::milliseconds& firstChange,
        std::chrono::milliseconds delay, std::chrono::milliseconds maximumDelay) const;
    // The recovery copy is as the document stands.
    void recoveryCopyIsCurrent(OpenDocument& document);
    void retryRecoveryCopy(OpenDocument& document);
    // Asks for the document to be saved in place. The result is known once it has landed,
    // at once when writes run on the calling thread; Queued until then.
    std::shared_ptr<WriteResult> saveInPlace(OpenDocument& document, bool isTimed, bool isClosing);
    std::shared_ptr<WriteResult> startSave(
        OpenDocument& document, SaveRequest request, std::shared_ptr<WriteResult> result = nullptr);
    // The next save that waited for the file's write, once that has landed.
    void startWaitingSave(OpenDocument& document);
    // On the writer thread: checks the file is as expected, then writes it.
    static SaveOutcome writeSermon(const FileWriter& writer, const SaveRequest& request);
    WriteResult landSave(OpenDocument& document, const SaveRequest& request, const SaveOutcome& outcome,
        const std::shared_ptr<WriteResult>& result);
    WriteResult landChangeOnDisk(OpenDocument& document, const SaveRequest& request, const SaveOutcome& outcome,
        const std::shared_ptr<WriteResult>& result);
    WriteResult landFailedSave(OpenDocument& document, const SaveRequest& request, const SaveOutcome& outcome);
    // A Save As onto a file another window has: nothing of the window changes.
    WriteResult landOpenElsewhere(OpenDocument& document, const SaveRequest& request, const QString& path);
    static QString openElsewhereMessage(const QString& path);
    // The question about a file changed on disk. Replace writes only over the version asked
    // about: the write's job asks again when it changed once more meanwhile.
    DocumentDialogs::ConflictChoice askAboutDiskChange(
        OpenDocument& document, const DocumentDialogs::DiskChange& change, bool isClosing);
    // What the question says changed, from what the write's job found; nowThere is what the
    // path holds now, to say what a file was replaced by.
    static DocumentDialogs::DiskChange diskChangeOf(
        const QString& path, DiskFingerprint::Comparison disk, const DiskFingerprint& nowThere);
    // Writes the document over the version of its file seen changed, which the user chose to
    // replace.
    void overwriteChangedFile(OpenDocument& document, SaveRequest request, const DiskFingerprint& seen,
        const std::shared_ptr<WriteResult>& result = nullptr);
    bool saveTo(OpenDocument& document, const QString& path);
    // The file now holds contents as the request asked for them: the document is clean unless
    // it changed since, and its recovery copy goes once nothing else is left in it.
    void markWritten(OpenDocument& document, const SaveRequest& request, DiskFingerprint fingerprint);
    // The file holds what the request wrote, or found there already: the window is as saved
    // when that is all it holds, words being typed included, and its safety copy goes;
    // otherwise the window stays edited and the copy keeps the rest.
    void settleAfterWrite(OpenDocument& document, const SaveRequest& request);
    // A request for the document's text as it stands: what is being typed is noted, not written.
    SaveRequest requestFor(OpenDocument& document, const QString& path) const;
    // The file is described by the fingerprint and the document's text is contents.
    // A write succeeded but said what of the old file it could not keep (its owner or group):
    // the window says so, once.
    void reportWriteWarning(OpenDocument& document, const QString& warning);
    void markAsOnDisk(OpenDocument& document, DiskFingerprint fingerprint, const QByteArray& contents);
    // What a save's job compares its text with to tell whether it changed (differsFromSaved).
    static std::optional<QByteArray> savedContentsOf(const OpenDocument& document);
    // Counts a job posted for the document, and its landing; the label names what it writes.
    QPointer<OpenDocument> beginWrite(OpenDocument& document, const QString& label);
    void endWrite(const QPointer<OpenDocument>& document, const QString& label);
    // A write is under way that may change the window's file, or move the window to another:
    // saves in place wait for it, and the safety copy stays until it has landed.
    static bool isFileBeingWritten(const OpenDocument& document);
    // What the documents' writes under way write, for the user; empty when nothing is.
    static QString beingWritten(const std::vector<OpenDocument*>& documents);
    // How a close goes on after its questions: the window goes, stays, or waits for writes.
    enum class CloseStep { Closes, Stays, Waits };
    // A close that waits for the document's writes, or the save a closing asked for.
    struct ClosingWait {
        QPointer<OpenDocument> document;
        // Until it has landed.
        std::shared_ptr<WriteResult> save;
        // When the user is asked whether to wait or leave; none before the close first waits,
        // never once the user chose to wait.
        std::optional<QDeadlineTimer> askAt;
        // The window closes once the document's writes have landed.
        bool isWaiting = false;
        // The user chose to leave with the words in the recovery folder.
        bool isLeaving = false;
    };
    // Goes on with a close or quit that waits for writes, once they have landed.
    void resumeAfterWrites(const QPointer<OpenDocument>& document);
    // A write of the document is under way and has not landed.
    static bool isBeingWritten(const OpenDocument& document);
    // Its close is asking, waiting for its writes or under way: what goes wrong meanwhile is
    // said by the close's question, not reported by itself.
    bool isBeingClosed(const OpenDocument& document) const;
    // A write of the document is under way while it closes: the close waits, unless the user
    // chose to leave, which keeps the words in the recovery folder.
    CloseStep waitOrLeave(OpenDocument& document);
    CloseStep leaveUnwritten(OpenDocument& document);
    ClosingWait* closingWaitOf(const OpenDocument& document);
    ClosingWait& closingWaitFor(OpenDocument& document);
    void dropClosingWait(const OpenDocument& document);
    std::shared_ptr<WriteResult> takeCloseSave(const OpenDocument& document);
    // Asks about the writes that closes and the quit have waited for too long, once due.
    void askAboutLateWritesWhen(const QDeadlineTimer& due);
    void askAboutLateWrites();
    // The document's text into the recovery folder now, on this thread: the last resort when
    // the writer is stuck on another file. The folder is on the local disk.
    void keepWordsNow(OpenDocument& document);
    // Keeps the document's whole text in the recovery folder while it differs from the file,
    // and drops the copy once it does not. False when the copy could not be written: it is
    // reported once, and tried again shortly.
    bool writeRecoveryCopy(OpenDocument& document);
    bool writeRecoveryContents(OpenDocument& document, const QByteArray& contents);
    // goesOnceSavedAt: the document's change count when the text was taken, for a text that
    // needs no copy once the file holds it; the job then writes none, and the copy goes.
    bool writeRecoveryText(OpenDocument& document, std::shared_ptr<const FileTextSnapshot> text,
        std::optional<quint64> goesOnceSavedAt = std::nullopt);
    void postRecoveryCopy(
        OpenDocument& document, std::shared_ptr<const FileTextSnapshot> text, std::optional<quint64> goesOnceSavedAt);
    void recoveryCopyFailed(OpenDocument& document, const QString& error, FolderTrouble trouble);
    // The file and its fingerprint that a recovery copy's note names.
    std::pair<QString, DiskFingerprint> recoveryNote(OpenDocument& document);
    // The hash of the file's kept contents for the note, made once: run off the main thread,
    // a long sermon takes a while to hash.
    static QByteArray recoveryNoteHash(DiskFingerprint& fingerprint);
    void discardRecoveryCopy(OpenDocument& document);
    // Whether the file would be in the recovery folder, which holds nothing but copies. Looks
    // both up: run where storage may be waited for.
    static bool isInRecoveryFolder(const QString& path, const QString& recoveryFolder);
    // Whether the path leads to one of the files, by spelling or identity. May block.
    static bool isAnyOf(const QString& path, const std::vector<std::pair<QString, std::optional<FileIdentity>>>& files);
    // The open document whose unsaved text, or opened version, that file holds.
    OpenDocument* documentForRecoveryCopy(const QString& canonicalPath) const;
    // Asks and saves what closing the document needs, but leaves it open.
    CloseStep askBeforeClosing(OpenDocument& document);
    CloseStep closeStepAfterAsking(OpenDocument& document);
    CloseStep closeEvery();
    // closeAll(), and quit() once they have closed, going on as writes land.
    bool closeAllWindows();
    void commitPendingEdits(OpenDocument& document);
    // For a save the user asked for: what is being typed goes in, and the typing goes on.
    void storePendingEdits(OpenDocument& document);
    void finishClose(OpenDocument& document);
    QString suggestedSavePath(const OpenDocument& document);
    // The path with its name shortened, when too long for the writer, to one that fits.
    static QString writablePath(const QString& path);
    // Where the file dialogs start: the folder last used while it exists, else Documents while
    // it exists, else home; a folder that does not answer at once is passed over.
    QString startingFolder();
    // The folder of the file last opened or saved, asked ahead whether it answers.
    void setLastFolder(const QString& folder);
    // The name Save As proposes for a document never saved, without the extension.
    static QString proposedFileName(const OpenDocument& document);
    // Every dialog, question and message over a document's window goes through here: nothing
    // is shown over a window on its way out, and the window cannot close until ask has
    // returned.
    void askOver(OpenDocument& document, const std::function<void(QWidget* parent)>& ask);
    void reportOver(OpenDocument& document, const QString& message);
    // Whether what answers a command asked with that serial lands after the user went on
    // working: it is then shown in a notice, not in a box. Not for a command without one,
    // which is answered at once.
    static bool isLate(const std::optional<quint64>& inputSerial);
    static bool isLate(const SaveRequest& request);
    // What went wrong while nobody asked (a timer's save or copy, or an answer that came
    // late): shown in the document's window under the key, never taking the keyboard from
    // where the user types. Nothing while the document closes: the close question says it.
    void reportUnasked(
        OpenDocument& document, const QString& key, const QString& message, std::vector<NoticeAction> actions = {});
    // A save that failed, with Save As offered.
    void reportFailedSave(OpenDocument& document, const QString& message);
    // The file changed on disk behind a save: the notice's buttons answer as the question's
    // would, and autosave waits for them.
    void reportDiskChange(
        OpenDocument& document, const DocumentDialogs::DiskChange& change, const DiskFingerprint& seen);
    // Takes the file's text into the window, ours one Undo away: how every button that reloads
    // starts the read.
    void reloadChangedFile(OpenDocument& document);
    // A safety copy could not be written: why, and what to do.
    QString copyFailureMessage(const OpenDocument& document, FolderTrouble trouble, const QString& error) const;
    // The file holds the document now: what the notices said went wrong is over.
    void hideSettledReports(OpenDocument& document);
    // A file that could not be opened: over the user's own request as a message; for a later
    // launch or once the user went on working, in the window the user is in, else beside the
    // windows.
    void reportOpenFailure(const QString& message, OpenRequest request);
    // The document window of the window that has the keyboard; null when another has it.
    DocumentWindow* activeDocumentWindow() const;
    // A window of a file that opened by itself (a later launch's, a restored one, one read
    // after the user went on working): it comes forward with the keyboard, unless the user is
    // working in another window of ours, which then keeps it and says the file has opened.
    void present(DocumentWindow& window);
    // Whether a window that opens now leaves the keyboard where it is: the user went on
    // working since asking, or nobody asked here and a sermon window has it.
    bool leavesKeyboard(const QWidget& opening, const std::optional<quint64>& askedAt, bool isUnasked) const;
    QWidget* parentFor(const OpenDocument& document) const;
    bool openChosenFiles(QWidget* parent);
    // Save As without the check for a busy document, for the questions that offer it.
    bool askWhereAndSave(OpenDocument& document);
    int nextUntitledNumber() const;
    std::chrono::milliseconds now() const;
    static QString nativePath(const QString& path);
    // Nothing waits, runs or is still to land.
    bool areWritesIdle() const;

    std::unique_ptr<DocumentDialogs> m_dialogs;
    // The user's presses when what is opening now was asked for; none for a command that
    // opens at once.
    std::optional<quint64> m_openAskedAt;
    // What is opening now nobody asked for here (a later launch's file, a restored sermon): it
    // never takes the keyboard from a sermon window, however long the user has paused.
    bool m_isOpeningUnasked = false;
    std::function<FolderTrouble(const QString& folder)> m_folderTroubleLookup = &folderTroubleOf;
    // Each sermon's file has a lane of its own, where the version its window opened is kept
    // before the file is first written over, then its saves, in the order asked. The safety
    // copies have one, on the local disk: never held behind a sermon's write to storage that
    // stopped answering, so that words typed meanwhile are kept all the same.
    FileWriteQueue m_writeQueue;
    // No file's path is empty.
    static inline const QString safetyCopiesLane;
    RecentDocuments m_recentDocuments;
    DocumentWindowFactory m_windowFactory;
    AutosaveTimerFactory m_timerFactory;
    FileWriter m_writer;
    Clock m_clock;
    std::chrono::milliseconds m_autosaveDelay = defaultAutosaveDelay;
    std::chrono::milliseconds m_autosaveMaximumDelay = defaultAutosaveMaximumDelay;
    std::chrono::milliseconds m_recoveryDelay = defaultRecoveryDelay;
    std::chrono::milliseconds m_recoveryMaximumDelay = defaultRecoveryMaximumDelay;
    QString m_recoveryFolder;
    QString m_lastFolder;
    // The Documents folder, as the session named it when the manager was made.
    QString m_documentsFolder;
    FolderAnswers m_folders;
    bool m_showsWindows = true;
    bool m_isQuitting = false;
    // The user chose to quit while a write was stuck: the rest leave their words in the
    // recovery folder without waiting again.
    bool m_isLeavingUnwritten = false;
    // Closing every window (closeAll() or quit()) waits for writes: it goes on once every
    // write has landed.
    bool m_closesAllWhenWritten = false;
    // Once every window has closed, the program ends.
    bool m_quitsOnceClosed = false;
    // When closing every window asks about writes that have not landed: one bound for them
    // all, from when it was asked.
    std::optional<QDeadlineTimer> m_allWaitEnds;
    std::optional<std::vector<QPointer<OpenDocument>>> m_closingAllDocuments;
    std::chrono::milliseconds m_closeWaitBound = FileWriteQueue::waitBound;
    // A question about writes that have not landed is open.
    bool m_isAskingToLeave = false;
    // A question that cannot be asked yet, over another, is looked for again after this.
    static constexpr std::chrono::milliseconds closeQuestionRetry { 250 };
    std::vector<ClosingWait> m_closingWaits;
    bool m_isEndingSession = false;
    std::vector<OpenDocument*> m_documents;

    // A file being read by startOpening.
    struct PendingOpen {
        quint64 id = 0;
        QString path;
        std::vector<std::function<void(OpenDocument*)>> done;
        OpeningWindow* window = nullptr;
        OpenRequest request = OpenRequest::ByUser;
        quint64 inputSerial = 0;
        // Tells the read that nobody waits for it any more.
        std::shared_ptr<std::atomic_bool> stop;
    };
    void showOpeningWindow(quint64 id);
    // The read answered, or with none, was given up.
    void finishOpening(quint64 id, std::optional<FileRead> read);
    std::vector<PendingOpen> m_pendingOpens;
    quint64 m_lastOpenId = 0;
    FileReader m_fileReader = &FileRead::of;
    // Ends the reads of files whose safety copies wait for them, when this goes.
    std::shared_ptr<std::atomic_bool> m_readsStop = std::make_shared<std::atomic_bool>(false);
    // Files whose recovered text waits for their read.
    int m_recoveriesUnderWay = 0;
    // The opened versions ended sessions left, taken at the start with what a crash left, by the
    // path of their file, until the window of that file takes them or they are cleared.
    std::map<QString, std::vector<std::unique_ptr<RecoveryCopy>>> m_takenOpenedVersions;
    std::chrono::milliseconds m_openingWindowDelay { 400 };
    std::vector<PendingReload> m_pendingReloads;
    quint64 m_lastReloadId = 0;
    // Last: the answers stop before anything they reach goes.
    DetachedThreads m_readers { this };
};

} // namespace kestrion
