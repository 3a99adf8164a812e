/*
 * Tests the widget dialogs a user answers about documents, each driven from inside its own event
 * loop. A 5 ms timer polls for the active modal dialog while the asking call blocks, then acts on
 * it: clicks a button, sends keys with chosen time stamps, or deletes the parent window. One
 * fixture holds a table of cases, giving for each dialog how to ask, what comes back when its
 * parent goes and how the user answers. A second fixture builds a document manager over these
 * dialogs and answers, in turn, the several dialogs that one command puts up.
 */
#include "platform/WidgetDocumentDialogs.h"

#include "platform/DocumentManagerFixture.h"
#include "platform/UserInput.h"
#include "support/PathLookups.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kestrion;

namespace {

using Choice = std::function<void(QDialog& dialog)>;

// A key pressed before a dialog is on screen answers nothing: the user's come once it is.
bool waitUntilOnScreen(QDialog& dialog)
{
    // The handle is checked before isExposed because it stays null until the native window exists;
    // qWaitFor keeps processing events and returns false if its timeout passes first.
    return QTest::qWaitFor([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); });
}

// Asks over parent and says what came back, as text.
using Ask = std::function<QString(WidgetDocumentDialogs& dialogs, QWidget* parent)>;

// One row of the table that three tests share; name only labels the row in SCOPED_TRACE.
struct Case {
    const char* name;
    Ask ask;
    // What it answers when its window goes before the user does.
    QString whenGone;
    // How the user answers, and what that gives.
    Choice choose;
    QString chosen;
};

// The index is int(choice), so names must follow the order of the enum's values, one name for each
// value.
QString answer(DocumentDialogs::SaveChoice choice)
{
    static const char* const names[] = { "Save", "DontSave", "Cancel" };
    return QString::fromLatin1(names[int(choice)]);
}

QString answer(DocumentDialogs::ConflictChoice choice)
{
    static const char* const names[] = { "Overwrite", "SaveAs", "Reload", "DontSave", "Cancel" };
    return QString::fromLatin1(names[int(choice)]);
}

// The match is on the exact text, ellipsis included, and only the first match is clicked. With no
// match, rejecting the dialog still ends its loop, so the asking call returns instead of waiting.
Choice clickButton(const QString& text)
{
    return [text](QDialog& dialog) {
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        dialog.reject();
    };
}

class WidgetDocumentDialogsTest : public ::testing::Test {
protected:
    // An existing grace.md lets the open case select a real file.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_file = m_folder.filePath(QStringLiteral("grace.md"));
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Grace\n");
    }

    // Runs act on the dialog once it is up, from inside its loop.
    QString askAndAct(const Ask& ask, QWidget* parent, const std::function<void(QDialog&)>& act)
    {
        // wasOver is read before act runs, because act may delete the parent it is compared with.
        bool wasOver = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before act so the dialog is acted on once, even when act spins its own event
            // loop and the timer could fire again.
            poll.stop();
            wasOver = dialog->parentWidget() == parent;
            act(*dialog);
        });
        poll.start(5);
        // Blocks in the dialog's loop; the timer above fires from inside it.
        const QString result = ask(m_dialogs, parent);
        EXPECT_TRUE(wasOver);
        return result;
    }

    std::vector<Case> cases() const
    {
        // Copied out so that each lambda holds its own paths and needs no fixture.
        const QString file = m_file;
        const QString saved = m_folder.filePath(QStringLiteral("hope.md"));
        return {
            { "open",
                [folder = m_folder.path()](WidgetDocumentDialogs& dialogs, QWidget* parent) {
                    // Nothing chosen gives an empty list, which joins to the empty whenGone of
                    // this row.
                    return dialogs.chooseFilesToOpen(parent, folder).join(u'|');
                },
                {},
                [file](QDialog& dialog) {
                    static_cast<QFileDialog&>(dialog).selectFile(file);
                    dialog.accept();
                },
                file },
            { "save as",
                [saved](WidgetDocumentDialogs& dialogs, QWidget* parent) {
                    // Accepting at once gives the proposed hope.md path back; nullopt shows as
                    // "none".
                    return dialogs.chooseSavePath(parent, saved).value_or(QStringLiteral("none"));
                },
                QStringLiteral("none"), [](QDialog& dialog) { dialog.accept(); }, saved },
            { "save changes",
                [](WidgetDocumentDialogs& dialogs, QWidget* parent) {
                    return answer(dialogs.askToSaveChanges(parent, QStringLiteral("Grace"), {}));
                },
                QStringLiteral("Cancel"), clickButton(QStringLiteral("Don't Save")), QStringLiteral("DontSave") },
            { "disk change",
                [file](WidgetDocumentDialogs& dialogs, QWidget* parent) {
                    return answer(
                        dialogs.askAboutDiskChange(parent, file, DocumentDialogs::DiskChange::Modified, false));
                },
                QStringLiteral("Cancel"), clickButton(QStringLiteral("Reload")), QStringLiteral("Reload") },
            { "revert",
                [](WidgetDocumentDialogs& dialogs, QWidget* parent) {
                    // The bool prints as "0" or "1", so Revert clicked reads "1" and a cancel
                    // reads "0".
                    return QString::number(dialogs.askToRevert(parent, QStringLiteral("Grace")));
                },
                QStringLiteral("0"), clickButton(QStringLiteral("Revert")), QStringLiteral("1") },
            { "failed save",
                [](WidgetDocumentDialogs& dialogs, QWidget* parent) {
                    return QString::number(dialogs.offerSaveAs(parent, QStringLiteral("Could not")));
                },
                QStringLiteral("0"), clickButton(QStringLiteral("Save As…")), QStringLiteral("1") },
            { "error",
                [](WidgetDocumentDialogs& dialogs, QWidget* parent) {
                    dialogs.showError(parent, QStringLiteral("Could not"));
                    return QStringLiteral("shown");
                },
                QStringLiteral("shown"), [](QDialog& dialog) { dialog.accept(); }, QStringLiteral("shown") },
        };
    }

    // Declared before m_file and m_dialogs, so the folder exists before the file path is made from
    // it and is removed after both.
    QTemporaryDir m_folder;
    QString m_file;
    WidgetDocumentDialogs m_dialogs;
};

// The manager with the dialogs the user sees, over windows on screen.
class WidgetDialogsOverDocumentsTest : public kestrion::test::DocumentManagerTest {
protected:
    void SetUp() override
    {
        DocumentManagerTest::SetUp();
        // The manager is built over the real widget dialogs, and its document windows are shown so
        // the test can check they stay visible.
        makeManager(std::make_unique<WidgetDocumentDialogs>());
        m_manager->setShowsWindows(true);
    }

    // Runs command, answering the dialogs it puts up in turn from inside their loops; says
    // how many were answered.
    static size_t answerInTurn(const std::function<void()>& command, const std::vector<Choice>& answers)
    {
        // Unlike askAndAct, the timer keeps running so each dialog the command opens is answered
        // in order. A dialog beyond the list, or one left open by its answer, is rejected with a
        // failure so that command can still return.
        size_t answered = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (answered == answers.size()) {
                ADD_FAILURE() << "unexpected dialog " << dialog->windowTitle().toStdString();
                dialog->reject();
                return;
            }
            answers[answered++](*dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "still open after its answer: " << dialog->windowTitle().toStdString();
                dialog->reject();
            }
        });
        poll.start(5);
        command();
        // The caller compares this with answers.size() to see that every expected dialog came.
        return answered;
    }

    std::string sermonFiles() const
    {
        // The .md files of the folder, one string, to show before and after that nothing was
        // written.
        return QDir(m_folder.path()).entryList({ QStringLiteral("*.md") }, QDir::Files).join(u'|').toStdString();
    }
};

// Escape is sent only once the dialog is exposed, since keys sent earlier are ignored. The failed
// ASSERT returns from this function alone.
void pressEscape(QDialog& dialog)
{
    ASSERT_TRUE(waitUntilOnScreen(dialog));
    // The focus widget gets the key, as a real key press would reach it.
    QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Escape);
}

void clickCancel(QDialog& dialog)
{
    // If there is no standard Cancel button the ASSERT returns with the dialog still open, and
    // answerInTurn then reports it and rejects it.
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QAbstractButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
}

} // namespace

TEST_F(WidgetDialogsOverDocumentsTest, ACancelledFileDialogChoosesNothingAndLeavesTheWindowAsItWas)
{
    // Opened from here, so that the dialogs start in this folder.
    ASSERT_NE(m_manager->open(writeFile(QStringLiteral("hope.md"), "# Hope\n")), nullptr);
    const QString other = writeFile(QStringLiteral("other.md"), "# Other\n");
    // Each command comes with the dialogs it is expected to open, in the order they come.
    const struct {
        const char* name;
        std::function<bool(DocumentManager& manager, OpenDocument& document)> command;
        std::vector<Choice> answers;
    } cases[] {
        { "save as", [](DocumentManager& manager, OpenDocument& document) { return manager.saveAs(document); },
            { pressEscape } },
        { "close, save", [](DocumentManager& manager, OpenDocument& document) { return manager.close(document); },
            { clickButton(QStringLiteral("Save…")), clickCancel } },
        { "open", [](DocumentManager& manager, OpenDocument& document) { return manager.showOpenDialog(document); },
            { [other](QDialog& dialog) {
                // A file picked, then the dialog cancelled all the same.
                static_cast<QFileDialog&>(dialog).selectFile(other);
                pressEscape(dialog);
            } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh untitled document for each row, so no row is affected by what an earlier row
        // did.
        OpenDocument* document = m_manager->newDocument();
        ASSERT_NE(document, nullptr);
        // A name of its own, which Save As proposes.
        edit(*document, QString::fromLatin1(c.name));
        // Snapshots taken before the command, so that each can be compared with its state
        // afterwards.
        const QByteArray text = contentsOf(*document);
        const std::vector<OpenDocument*> documents = m_manager->documents();
        const std::string files = sermonFiles();
        // QPointer goes null if the document or its window is deleted, where a plain pointer would
        // dangle.
        const QPointer<OpenDocument> guard(document);
        const QPointer<DocumentWindow> window(document->window());

        // Starts true so that the false checked below can only come from the command.
        bool isDone = true;
        EXPECT_EQ(answerInTurn([&] { isDone = c.command(*m_manager, *document); }, c.answers), c.answers.size());
        // Objects queued with deleteLater are deleted now, so the guards below see them gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_FALSE(isDone);
        EXPECT_EQ(m_manager->documents(), documents);
        EXPECT_EQ(sermonFiles(), files);
        ASSERT_FALSE(guard.isNull());
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(document->isUntitled());
        EXPECT_EQ(contentsOf(*document), text);
        EXPECT_TRUE(document->isModified());
    }
}

TEST_F(WidgetDocumentDialogsTest, EachDialogGivesTheUsersAnswer)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // A fresh parent for each row; askAndAct checks that the dialog sits over it.
        QWidget window;
        EXPECT_EQ(askAndAct(c.ask, &window, c.choose), c.chosen);
    }
}

TEST_F(WidgetDocumentDialogsTest, NoBoxTakesAKeyTypedBeforeItWasOnScreen)
{
    // The window system's clock, as the time stamps of the keys tell it, running with ours.
    const qint64 start = UserInput::now();
    const auto stampAt = [start](qint64 time) { return 1000000 + ulong(time - start); };
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    first.setTimestamp(stampAt(start));
    // This first key sets the stamp clock against ours, as UserInput takes the quickest delivery
    // for that.
    UserInput::shared().happenedAt(first);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Taken before the wait, so this stamp is at least 20 ms older than the dialog.
        const ulong typedOn = stampAt(UserInput::now());
        // The box comes some time after the command.
        QTest::qWait(20);
        QWidget window;
        bool stayedOpen = false;
        const QString answered = askAndAct(c.ask, &window, [&](QDialog& dialog) {
            QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
            const auto send = [target](QEvent::Type type, Qt::Key key, ulong at, bool isRepeat = false) {
                QKeyEvent event(type, key, Qt::NoModifier, QString(), isRepeat);
                event.setTimestamp(at);
                QApplication::sendEvent(target, &event);
            };
            // Typed on after the command, still in the queue when the box came.
            for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape }) {
                // Pressed and released before the box existed, as if still queued: none of these
                // may answer it.
                send(QEvent::KeyPress, key, typedOn);
                send(QEvent::KeyRelease, key, typedOn + 1);
            }
            // Held down from before: neither its repeats nor its release answer.
            for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Space }) {
                // The press is stamped before the box; its repeat and release are stamped now but
                // belong to that earlier press.
                send(QEvent::KeyPress, key, typedOn + 2);
                send(QEvent::KeyPress, key, stampAt(UserInput::now()), true);
                send(QEvent::KeyRelease, key, stampAt(UserInput::now()));
            }
            // Read after every early key, so a dialog closed by any of them shows here.
            stayedOpen = dialog.isVisible();
            // Typed at the box once it is seen: it answers.
            ASSERT_TRUE(waitUntilOnScreen(dialog));
            // Stamped after exposure, this Escape must close the box.
            send(QEvent::KeyPress, Qt::Key_Escape, stampAt(UserInput::now()));
            send(QEvent::KeyRelease, Qt::Key_Escape, stampAt(UserInput::now()));
            if (dialog.isVisible()) {
                ADD_FAILURE() << "Escape typed at the box left it open";
                dialog.reject();
            }
        });
        EXPECT_TRUE(stayedOpen);
        // Escape rejects the box, which gives the same answer as a parent that goes, so whenGone
        // serves for both.
        EXPECT_EQ(answered, c.whenGone);
    }
}

TEST_F(WidgetDocumentDialogsTest, ADialogWhoseWindowGoesWhileItWaitsGoesWithItAndAnswersCancel)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Made with new because act deletes it while the dialog is still waiting.
        auto* window = new QWidget;
        QPointer<QDialog> shown;
        EXPECT_EQ(askAndAct(c.ask, window,
                      [&](QDialog& dialog) {
                          shown = &dialog;
                          // Deleting the parent deletes the dialog, which is its child; the asking
                          // call must then still return whenGone.
                          delete window;
                      }),
            c.whenGone);
        EXPECT_TRUE(shown.isNull());
    }
}

// A file dialog looks at the folder it is given, not at the one an earlier dialog was in:
// that storage may have stopped answering since, and the window would wait with it.
TEST_F(WidgetDocumentDialogsTest, AFileDialogLooksAtNoFolderAnEarlierOneWasIn)
{
    // The earlier folder has a name that appears in no other path here, so PathLookups can watch
    // for it.
    const QString visited = m_folder.filePath(QStringLiteral("earlier/visited-share"));
    const QString given = m_folder.filePath(QStringLiteral("given/folder"));
    ASSERT_TRUE(QDir().mkpath(visited));
    ASSERT_TRUE(QDir().mkpath(given));
    const auto open = [](const QString& folder) -> Ask {
        return [folder](WidgetDocumentDialogs& dialogs, QWidget* parent) {
            return dialogs.chooseFilesToOpen(parent, folder).join(u'|');
        };
    };
    const auto saveIn = [](const QString& folder) -> Ask {
        return [folder](WidgetDocumentDialogs& dialogs, QWidget* parent) {
            return dialogs.chooseSavePath(parent, folder + QStringLiteral("/Easter.md")).value_or(QString());
        };
    };
    const auto cancel = [](QDialog& dialog) { dialog.reject(); };
    for (const bool isSave : { false, true }) {
        SCOPED_TRACE(isSave ? "save as" : "open");
        const auto ask = isSave ? saveIn : open;
        QWidget window;
        askAndAct(ask(visited), &window, cancel);
        // Created between the two dialogs, so only the second one can add to its count.
        const test::PathLookups lookups(QStringLiteral("visited-share"));
        askAndAct(ask(given), &window, cancel);
        EXPECT_EQ(lookups.count(), 0);
    }
}

// What is in the file's place now is said; what a link leads to is never offered for reloading.
TEST_F(WidgetDocumentDialogsTest, AFileReplacedSaysWhatIsThereNow)
{
    const QString notes = m_folder.filePath(QStringLiteral("notes.md"));
    // Each row gives a kind of replacement, text the message must contain, and whether Reload is
    // offered.
    struct Replacement {
        DocumentDialogs::DiskChange change;
        QString says;
        bool offersReload;
    };
    for (const Replacement& c :
        { Replacement { DocumentDialogs::DiskChange::replaced(notes),
              QStringLiteral("is now a link to “%1”").arg(QDir::toNativeSeparators(notes)), false },
            Replacement {
                DocumentDialogs::DiskChange::replaced(), QStringLiteral("Another file was put in place of"), true } }) {
        SCOPED_TRACE(c.says.toStdString());
        QWidget window;
        QString text;
        QStringList buttons;
        const QString chosen = askAndAct(
            [this, &c](WidgetDocumentDialogs& dialogs, QWidget* parent) {
                return answer(dialogs.askAboutDiskChange(parent, m_file, c.change, false));
            },
            &window,
            [&](QDialog& dialog) {
                text = static_cast<QMessageBox&>(dialog).text();
                for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
                    buttons.append(button->text());
                // Replace yields Overwrite, as the check below expects.
                clickButton(QStringLiteral("Replace"))(dialog);
            });
        EXPECT_EQ(chosen, QStringLiteral("Overwrite"));
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        // The message names the document's own path in native separators, whatever replaced it.
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(m_file))) << text.toStdString();
        EXPECT_EQ(buttons.contains(QStringLiteral("Reload")), c.offersReload) << buttons.join(u',').toStdString();
    }
}

// What no window of a document could say waits beside the window being typed in, which keeps
// the keyboard.
TEST_F(WidgetDocumentDialogsTest, AMessageAsideTakesNoKeyboard)
{
    QWidget window;
    // Shown and active first, so that a message that took the keyboard would show as a change of
    // the active window.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Returns without a modal loop, so the box is found among the top-level widgets rather than
    // from a timer.
    m_dialogs.showMessageAside(QStringLiteral("“hope.md” could not be opened."));
    QMessageBox* box = nullptr;
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (auto* message = qobject_cast<QMessageBox*>(shown); message && message->isVisible())
            box = message;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("“hope.md” could not be opened."));
    // Not modal: the window stays usable while the message waits.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Gives a late activation by the window system time to land before the check below.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), &window);
    // Closed so that the box does not outlive this test.
    box->close();
}
