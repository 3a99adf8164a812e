#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kestrion {

// Every question and message of the document machinery goes through this, so that tests run
// headless and a dialog never blocks them. Each question answers a command the user has just
// given; what the program finds by itself goes in the document window's notices instead.
class DocumentDialogs {
public:
    enum class SaveChoice {
        Save,
        DontSave,
        Cancel,
    };

    // What another program did to a file since it was read or saved here.
    struct DiskChange {
        enum class Kind {
            Modified, // it wrote the file
            Removed, // the file is gone or was moved away
            Replaced, // the path leads elsewhere now: a link or another file is in its place
        };
        Kind kind = Kind::Modified;
        // Replaced by a link: where the link leads, as the link says it. Empty for another file.
        QString linkTarget;

        bool operator==(const DiskChange&) const = default;
        static const DiskChange Modified;
        static const DiskChange Removed;
        static DiskChange replaced(const QString& linkTarget = {}) { return { Kind::Replaced, linkTarget }; }
    };

    enum class ConflictChoice {
        Overwrite,
        SaveAs,
        // Take the file's text into the window instead; offered only for a file that was
        // changed, not removed, and while the document stays open.
        Reload,
        DontSave, // offered only while the document closes
        Cancel,
    };

    virtual ~DocumentDialogs() = default;

    // Files to open; empty when cancelled.
    virtual QStringList chooseFilesToOpen(QWidget* parent, const QString& folder) = 0;
    // Where to save; none when cancelled.
    virtual std::optional<QString> chooseSavePath(QWidget* parent, const QString& suggestedPath) = 0;
    // Closing a document whose changes are kept nowhere else. reason says why it is asked.
    virtual SaveChoice askToSaveChanges(QWidget* parent, const QString& displayName, const QString& reason) = 0;
    // The file changed on disk behind our back; saving now would overwrite that. While the
    // document closes, DontSave is offered too, otherwise Reload when a file is there that is
    // not a link. The question says what is there now.
    virtual ConflictChoice askAboutDiskChange(QWidget* parent, const QString& path, DiskChange change, bool isClosing)
        = 0;
    // Whether to put back the text the window opened, in place of what it holds now: true for
    // Revert, false for Cancel.
    virtual bool askToRevert(QWidget* parent, const QString& displayName) = 0;
    virtual void showError(QWidget* parent, const QString& message) = 0;
    // What went wrong while no window of a document could say it (a later launch's file could
    // not be opened while none is open): shown beside the windows, without a loop of its own
    // and without taking the keyboard from where the user may be typing.
    virtual void showMessageAside(const QString& message) = 0;
    // A save that failed, with Save As offered as the way on: true when the user chose it.
    virtual bool offerSaveAs(QWidget* parent, const QString& message)
    {
        showError(parent, message);
        return false;
    }
    // A write is still under way after closing or quitting waited for it: what names it
    // (a file's path in quotes, or its safety copy). True to leave with the words kept in the
    // recovery folder, false to wait for the write.
    virtual bool askToLeaveUnwritten(QWidget*, const QString&, bool) { return true; }

protected:
    DocumentDialogs() = default;
    DocumentDialogs(const DocumentDialogs&) = default;
    DocumentDialogs& operator=(const DocumentDialogs&) = default;
};

inline const DocumentDialogs::DiskChange DocumentDialogs::DiskChange::Modified { Kind::Modified, {} };
inline const DocumentDialogs::DiskChange DocumentDialogs::DiskChange::Removed { Kind::Removed, {} };

} // namespace kestrion
