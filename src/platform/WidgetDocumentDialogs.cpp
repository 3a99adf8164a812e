/*
 * Shows the editor's file choosers and question boxes, and turns each answer into the value the
 * document code expects. Every function but showMessageAside runs its dialog through ModalDialog,
 * which builds the dialog on the heap and holds it only through a QPointer. It keeps a BoxKeyGuard
 * on the dialog while exec() runs, and reports a dialog destroyed with its window as having no
 * answer. Each function sets the texts, buttons, default and escape, runs the dialog, and maps the
 * result or clicked button to its return value. showMessageAside is the one box that does not wait
 * for an answer.
 */
#include "platform/WidgetDocumentDialogs.h"

#include "platform/BoxKeyGuard.h"
#include "platform/UnaskedWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <optional>
#include <type_traits>
#include <utility>

namespace kestrion {

namespace {

// One translation context for every string here, so these free functions translate as the class's
// own would.
QString tr(const char* text)
{
    return QCoreApplication::translate("kestrion::WidgetDocumentDialogs", text);
}

// The text before the parentheses is what the user sees; the patterns inside are what the file
// dialog matches.
QString sermonFilter()
{
    return tr("Sermons (*.md *.markdown)");
}

QString allFilesFilter()
{
    return tr("All Files (*)");
}

// A dialog is its parent window's child, and the loop of exec() runs deferred deletes: should
// the window go meanwhile, it takes the dialog along, which on the stack would be freed twice.
// Made on the heap and held weakly, it goes with the window, and exec() answers as Cancel.
// Every box answers a command the user just gave, but keys typed on before it was on screen
// were meant for the sermon: they answer nothing.
template <typename Dialog> class ModalDialog {
public:
    template <typename... Arguments>
    explicit ModalDialog(Arguments&&... arguments)
        : m_dialog(new Dialog(std::forward<Arguments>(arguments)...))
    {
    }
    ~ModalDialog()
    {
        if constexpr (std::is_same_v<Dialog, QFileDialog>) {
            // Qt makes each file dialog look first at the folder the last one was in, on this
            // thread, before the folder it is given: one on storage that stopped answering
            // since would hold the window. What this one leaves for the next names none.
            if (m_dialog)
                m_dialog->setDirectory(QString());
        }
        // When the window already took the dialog along, the QPointer is null and this delete does
        // nothing.
        delete m_dialog.data();
    }
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;

    Dialog* operator->() const { return m_dialog.data(); }
    // None when the dialog went with its window before it was answered.
    std::optional<int> exec()
    {
        // The guard lives only as long as this exec(), covering exactly the time the box waits for
        // an answer.
        const BoxKeyGuard guard(m_dialog);
        const int result = m_dialog->exec();
        // Read after the loop ends: if the dialog was destroyed meanwhile, whatever exec()
        // returned is dropped.
        return m_dialog ? std::optional<int>(result) : std::nullopt;
    }

private:
    QPointer<Dialog> m_dialog;
};

} // namespace

QStringList WidgetDocumentDialogs::chooseFilesToOpen(QWidget* parent, const QString& folder)
{
    ModalDialog<QFileDialog> dialog(parent, tr("Open Sermon"), folder);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters({ sermonFilter(), allFilesFilter() });
    // A dialog gone with its window gives an empty optional, which is unequal to Accepted, so that
    // case returns an empty list just like Cancel.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles();
}

std::optional<QString> WidgetDocumentDialogs::chooseSavePath(QWidget* parent, const QString& suggestedPath)
{
    ModalDialog<QFileDialog> dialog(parent, tr("Save Sermon"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({ sermonFilter(), allFilesFilter() });
    // Added when the typed name has no suffix: for example, Easter is saved as Easter.md.
    dialog->setDefaultSuffix(QStringLiteral("md"));
    const QFileInfo suggested(suggestedPath);
    // Split so the dialog opens in the suggested file's folder with its name already filled in:
    // /home/a/Notes/Easter.md opens /home/a/Notes with Easter.md selected.
    dialog->setDirectory(suggested.absolutePath());
    dialog->selectFile(suggested.fileName());
    // An accepted dialog with nothing selected counts as cancelled, so the caller never gets an
    // empty path.
    if (dialog.exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().constFirst();
}

DocumentDialogs::SaveChoice WidgetDocumentDialogs::askToSaveChanges(
    QWidget* parent, const QString& displayName, const QString& reason)
{
    // Save, Don't Save and Cancel are standard buttons, so their roles and platform order come
    // from QMessageBox; only two of their labels are changed below.
    ModalDialog<QMessageBox> box(QMessageBox::Warning, tr("Save Changes"),
        tr("Do you want to save the changes you made to “%1”?").arg(displayName),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box->setInformativeText(reason);
    box->button(QMessageBox::Discard)->setText(tr("Don't Save"));
    box->button(QMessageBox::Save)->setText(tr("Save…"));
    box->setDefaultButton(QMessageBox::Save);
    box->setEscapeButton(QMessageBox::Cancel);
    // A box that went with its window counts as Cancel, so nothing is saved or discarded.
    switch (box.exec().value_or(QMessageBox::Cancel)) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::DontSave;
    default:
        return SaveChoice::Cancel;
    }
}

DocumentDialogs::ConflictChoice WidgetDocumentDialogs::askAboutDiskChange(
    QWidget* parent, const QString& path, DiskChange change, bool isClosing)
{
    const QString name = QDir::toNativeSeparators(path);
    ModalDialog<QMessageBox> box(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(tr("File Changed on Disk"));
    // Only a replacement that reports a link target is treated as a link; the other kinds ignore
    // linkTarget.
    const bool isLink = change.kind == DiskChange::Kind::Replaced && !change.linkTarget.isEmpty();
    switch (change.kind) {
    case DiskChange::Kind::Modified:
        box->setText(tr("“%1” was changed by another program since Kestrion last opened or saved it.").arg(name));
        box->setInformativeText(tr("Saving here replaces that version with the one in this window."));
        break;
    case DiskChange::Kind::Removed:
        box->setText(tr("“%1” was moved or deleted by another program.").arg(name));
        box->setInformativeText(tr("Saving here writes the version in this window back to that place."));
        break;
    case DiskChange::Kind::Replaced:
        if (isLink) {
            box->setText(tr("“%1” is now a link to “%2”, put in its place since Kestrion last opened or saved it.")
                             .arg(name, QDir::toNativeSeparators(change.linkTarget)));
            box->setInformativeText(tr("Replacing puts a new file with the version in this window where the link "
                                       "is; what the link leads to is left as it is."));
        } else {
            box->setText(tr("Another file was put in place of “%1” since Kestrion last opened or saved it.").arg(name));
            box->setInformativeText(tr("Replacing puts the version in this window in its place."));
        }
        break;
    }
    // Never the text of what a link leads to: it may be anyone's file.
    const bool offersReload = change.kind != DiskChange::Kind::Removed && !isLink && !isClosing;
    // When Reload is offered, this wording covers both choices and replaces the informative text
    // set in the switch above.
    if (offersReload)
        box->setInformativeText(tr("Saving here replaces that version with the one in this window. Reloading shows "
                                   "that version here instead; Undo brings yours back."));
    // For a removed file this button writes the file back rather than replacing anything, hence
    // its label.
    QPushButton* overwrite = box->addButton(
        change.kind == DiskChange::Kind::Removed ? tr("Save Here") : tr("Replace"), QMessageBox::AcceptRole);
    QPushButton* saveAs = box->addButton(tr("Save As…"), QMessageBox::ActionRole);
    QPushButton* reload = offersReload ? box->addButton(tr("Reload"), QMessageBox::ActionRole) : nullptr;
    QPushButton* dontSave = isClosing ? box->addButton(tr("Don't Save"), QMessageBox::DestructiveRole) : nullptr;
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    // Save As is the default because it is the choice that leaves the file at this path as it is.
    box->setDefaultButton(saveAs);
    box->setEscapeButton(cancel);
    // This tests only whether an answer came: the optional is true whenever the box survived,
    // whatever button was clicked.
    if (!box.exec())
        return ConflictChoice::Cancel;
    const QAbstractButton* clicked = box->clickedButton();
    if (clicked == overwrite)
        return ConflictChoice::Overwrite;
    if (clicked == saveAs)
        return ConflictChoice::SaveAs;
    // Reload and Don't Save are null when they are not offered; checking them first keeps a null
    // clickedButton from matching an absent button.
    if (reload && clicked == reload)
        return ConflictChoice::Reload;
    if (dontSave && clicked == dontSave)
        return ConflictChoice::DontSave;
    // Cancel, and any end not matched above, lands here.
    return ConflictChoice::Cancel;
}

bool WidgetDocumentDialogs::askToRevert(QWidget* parent, const QString& displayName)
{
    ModalDialog<QMessageBox> box(parent);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(tr("Revert to Opened Version"));
    box->setText(tr("Do you want to put back “%1” as it was when you opened it?").arg(displayName));
    box->setInformativeText(tr("The text and details of this window go back to that version. Undo brings your "
                               "current version back."));
    QPushButton* revert = box->addButton(tr("Revert"), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(revert);
    box->setEscapeButton(cancel);
    // Closing the box any other way, or losing it with its window, counts as not reverting.
    return box.exec() && box->clickedButton() == revert;
}

void WidgetDocumentDialogs::showError(QWidget* parent, const QString& message)
{
    ModalDialog<QMessageBox> box(
        QMessageBox::Warning, QCoreApplication::applicationName(), message, QMessageBox::Ok, parent);
    // The answer is not read, since Ok is the only button.
    box.exec();
}

void WidgetDocumentDialogs::showMessageAside(const QString& message)
{
    // Beside the windows, not over them: it waits to be read, and takes the keyboard only when
    // the user clicks it.
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), message, QMessageBox::Ok);
    // No one holds this box, so it frees itself when closed; having no parent, it goes with no
    // window.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // False: the box goes where the desktop puts it, not behind the window that has the keyboard.
    UnaskedWindow::show(*box, false);
}

bool WidgetDocumentDialogs::offerSaveAs(QWidget* parent, const QString& message)
{
    ModalDialog<QMessageBox> box(
        QMessageBox::Warning, QCoreApplication::applicationName(), message, QMessageBox::Ok, parent);
    box->setInformativeText(tr("Save As saves it under another name or in another place."));
    QPushButton* saveAs = box->addButton(tr("Save As…"), QMessageBox::ActionRole);
    // Ok is both the default and the escape button, so Return or Escape only dismiss the box and
    // Save As has to be chosen on purpose.
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    return box.exec() && box->clickedButton() == saveAs;
}

bool WidgetDocumentDialogs::askToLeaveUnwritten(QWidget* parent, const QString& beingWritten, bool isQuitting)
{
    ModalDialog<QMessageBox> box(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QCoreApplication::applicationName());
    box->setText(tr("Kestrion is still writing %1.").arg(beingWritten));
    box->setInformativeText(tr("The storage is slow or does not answer. You can wait for the write to finish, "
                               "or leave now: your words are kept as a safety copy and offered back at the next "
                               "start."));
    // Wait has the reject role and is both the default and the escape button, so Return, Escape or
    // closing the box all mean waiting.
    QPushButton* wait = box->addButton(tr("Wait"), QMessageBox::RejectRole);
    QPushButton* leave = box->addButton(isQuitting ? tr("Quit Anyway") : tr("Close Anyway"), QMessageBox::AcceptRole);
    box->setDefaultButton(wait);
    box->setEscapeButton(wait);
    box.exec();
    // True only when the leave button was clicked; every other way of ending the box counts as
    // Wait.
    return box->clickedButton() == leave;
}

} // namespace kestrion
