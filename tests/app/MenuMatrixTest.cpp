/*
 * Checks every menu item against each window state in a table. For each state it opens the sermon
 * afresh and arranges the window. Then it checks that each item is enabled exactly when the
 * state's row offers the item's group. It chooses each enabled item and presses each item's key,
 * comparing a snapshot of what can be seen before and after. SentKeys watches the whole
 * application meanwhile, counting and eating key presses and shortcuts the test did not cause
 * itself. arrange records the snapshot of a fresh state, and rearrange rebuilds the state only
 * when that snapshot has changed, so the items run one after another from the same state.
 */
#include "MenuCommandsFixture.h"

#include "app/FocusContentView.h"
#include "app/FocusWindow.h"
#include "app/WindowSupervisor.h"
#include "columns/ColumnCanvas.h"
#include "delivery/DeliveryCanvas.h"
#include "delivery/DeliveryCounterBlock.h"
#include "delivery/DeliveryView.h"
#include "document/MarkdownCodec.h"
#include "platform/UndoManager.h"
#include "sheets/FileSettingsSheet.h"
#include "support/FakeClipboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <cctype>

using namespace kestrion;

namespace {

// Every state a sermon window can be in when a menu item is chosen or its key pressed.
enum class WindowState {
    Map,
    MapEditing,
    MapSearching,
    Columns,
    ColumnsEditing,
    ReadingPage,
    MinutesEditing,
    FocusWindow,
    BehindWelcome,
};

// Which items each state offers, a point (A2, a leaf with a marker, under A) being selected.
struct StateRow {
    // Picks the branch arrange takes to build the state.
    WindowState state;
    // Printed for the parameter and, with every character that is not a letter or digit turned
    // into an underscore, used as the test's name.
    const char* name;
    bool clipboard; // Cut, Copy, Paste
    bool selectAll;
    bool nodes; // the node items that a plain leaf allows
    bool map; // zoom and Find
    bool window; // the modes and File Settings
    bool focusMode;
    // The mode the state shows; its mode item is counted as having nothing to do there.
    AppMode mode;
};

// Lets the test framework print a parameter by its name instead of its raw bytes.
void PrintTo(const StateRow& row, std::ostream* os)
{
    *os << row.name;
}

const std::vector<StateRow>& stateRows()
{
    using S = WindowState;
    // Fields run state, name, clipboard, selectAll, nodes, map, window, focusMode, mode; for
    // example, columns offers the clipboard and window items but no Select All, node, zoom, Find
    // or focus-mode item.
    static const std::vector<StateRow> rows {
        { S::Map, "the map", true, true, true, true, true, true, AppMode::Tree },
        { S::MapEditing, "the map, a point edited in place", true, true, false, true, true, true, AppMode::Tree },
        { S::MapSearching, "the map, the search field at the keyboard", true, true, false, true, true, true,
            AppMode::Tree },
        // The columns take cut, copy and paste of points, and have no Select All.
        { S::Columns, "columns", true, false, false, false, true, false, AppMode::Columns },
        { S::ColumnsEditing, "columns, a point edited", true, true, false, false, true, false, AppMode::Columns },
        // Nothing on the reading page takes the clipboard items.
        { S::ReadingPage, "the reading page", false, false, false, false, true, false, AppMode::Delivery },
        { S::MinutesEditing, "delivery, the minutes edited", true, true, false, false, true, false, AppMode::Delivery },
        { S::FocusWindow, "the focus-mode window", true, true, true, true, false, true, AppMode::Tree },
        { S::BehindWelcome, "behind the welcome window", false, false, false, false, false, false, AppMode::Tree },
    };
    // Built once and returned by reference, so ValuesIn reads the same rows on every call.
    return rows;
}

// Revert to Opened Version is the window's own, whatever is in front: the sermon always
// differs from its opened version here.
enum class Group { Clipboard, SelectAll, Node, NotForALeaf, Map, Window, FocusMode, WindowList, Always, Revert };

// command keeps its SetMarker default for items that are not node commands; it is read only for
// the Clipboard and SelectAll groups.
struct MenuItem {
    QAction* action;
    Group group;
    NodeCommand command = NodeCommand::SetMarker;
};

// Takes what a menu item could reach itself through: a key press that was not typed, and a
// shortcut beyond the one a typed key may fire. A typed key passed on to a parent no longer
// counts as typed, so the one being typed is known by its address; the modifiers the test
// presses around a key are not typed either.
class SentKeys : public QObject {
public:
    // Filters every event of the application for as long as this object lives; the destructor
    // removes the filter.
    SentKeys() { qApp->installEventFilter(this); }
    ~SentKeys() override { qApp->removeEventFilter(this); }

    // allowedShortcuts is 1 when a key is pressed, for the one shortcut that press may fire, and 0
    // when the item is triggered directly; both counters start again.
    void begin(int allowedShortcuts)
    {
        m_allowedShortcuts = allowedShortcuts;
        m_shortcuts = 0;
        count = 0;
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The shortcut counter only rises for Shortcut events, since the && stops first; any
        // shortcut past the allowed number is counted and eaten, so it never acts.
        if (event->type() == QEvent::Shortcut && ++m_shortcuts > m_allowedShortcuts) {
            ++count;
            return true;
        }
        // A release ends the typed press, so a later press with the same address is not taken for
        // it.
        if (event->type() == QEvent::KeyRelease)
            m_typed = nullptr;
        if (event->type() != QEvent::KeyPress)
            return false;
        // A spontaneous press is the typed one; the same event object handed on to a parent widget
        // still passes, because it is recognised by its address.
        if (event->spontaneous())
            m_typed = event;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (event == m_typed || key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt)
            return false;
        // Any other press, such as one the code posts itself, is counted and swallowed.
        ++count;
        return true;
    }

private:
    const QEvent* m_typed = nullptr;
    int m_allowedShortcuts = 0;
    int m_shortcuts = 0;
};

// Reads the text of the three edit kinds; any other widget gives an empty string.
QString fieldText(const QWidget* field)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (const auto* text = qobject_cast<const QTextEdit*>(field))
        return text->toPlainText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return plain->toPlainText();
    return {};
}

// The same three edit kinds as fieldText, giving the selected text, or an empty string for any
// other widget.
QString fieldSelection(const QWidget* field)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->selectedText();
    if (const auto* text = qobject_cast<const QTextEdit*>(field))
        return text->textCursor().selectedText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return plain->textCursor().selectedText();
    return {};
}

// Selects the field's last character.
void selectLastCharacter(QWidget* field)
{
    // For a text of three characters, end is 3 and the selection covers the third.
    const int end = int(fieldText(field).size());
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        // A negative length selects backwards from end, leaving the cursor before the last
        // character.
        line->setSelection(end, -1);
        return;
    }
    // Generic, so one body serves QTextEdit and QPlainTextEdit: the anchor is put at the end and
    // the position moved back one.
    const auto select = [end](auto* edit) {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(end);
        cursor.setPosition(end - 1, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    };
    if (auto* text = qobject_cast<QTextEdit*>(field))
        select(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        select(plain);
}

// What can be seen of the application: the part in front (the text field at the keyboard, or
// the sermon and the nodes selected in the view at the keyboard), the clipboards, and the rest.
struct Seen {
    // The text of the field at the keyboard, or the sermon serialised as Markdown when no text
    // field has focus.
    QString front;
    QString selected;
    // True when a non-empty field is wholly selected, or when the canvas selection holds every
    // node.
    bool isAllSelected = false;
    // The fake clipboard and the system clipboard joined by a newline, so a change to either
    // shows.
    QString clipboard;
    // The rest of the application: sermon, mode, scale, focus mode, sheet, update checks, each
    // canvas's selection, search and edit state, and the titles of the visible windows.
    QStringList rest;

    // Compares every field, so a change anywhere counts as something done.
    friend bool operator==(const Seen&, const Seen&) = default;
};

class MenuMatrixTest : public test::MenuCommandsTest, public ::testing::WithParamInterface<StateRow> {
protected:
    // Put on both clipboards by arrange; a paste is recognised by this text appearing once more.
    static constexpr auto pasted = "pasted";

    // Clears the shared supervisor before m_supervisor, which it points to, is destroyed.
    ~MenuMatrixTest() override { WindowSupervisor::setShared(nullptr); }

    ContentView& view() const { return *m_window->contentView(); }
    // Null when the delivery mode's content is not a DeliveryView.
    DeliveryView* delivery() const { return qobject_cast<DeliveryView*>(view().modeContent(AppMode::Delivery)); }
    QUuid a2() const { return node(QStringLiteral("\U0001F534 A2")); }

    // The sermon opened afresh in the state, A2 selected, the zoom off its actual size.
    void arrange(WindowState state)
    {
        // An open sheet keeps its window, with what was typed there.
        for (OpenDocument* document : m_manager.documents()) {
            // Closed first, as the comment above says, so no typed text survives into the next
            // state.
            if (QWidget* sheet = document->window()->openSheet())
                sheet->close();
        }
        closeAll();
        m_supervisor.reset();
        // Runs the pending deferred deletions, so the windows just closed are gone before the
        // sermon is opened again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        openSermon();
        SermonDocument& sermon = m_document->document();
        // An undo step and a changed series make the sermon differ from its opened version, which
        // gives Revert to Opened Version something to do.
        sermon.recordUndo(std::nullopt, &m_document->undoManager());
        SermonMetadata details = sermon.metadata();
        details.series = QStringLiteral("Edited since opened");
        sermon.setMetadata(details);
        m_supervisor = std::make_unique<WindowSupervisor>(m_manager);
        // A quit callback that does nothing.
        m_supervisor->setQuit([] {});
        WindowSupervisor::setShared(m_supervisor.get());
        // Both clipboards hold the same known text, so Paste can be checked by it.
        m_clipboard.setText(QString::fromLatin1(pasted));
        QApplication::clipboard()->setText(QString::fromLatin1(pasted));
        m_canvas->setClipboard(&m_clipboard);
        // Off the actual size, so Zoom In, Zoom Out and Actual Size each change the scale.
        view().setScale(1.5);
        m_canvas->controller().selectSingleNode(a2());
        QWidget* field = nullptr;
        switch (state) {
        case WindowState::Map:
            break;
        case WindowState::MapEditing:
            m_canvas->beginEditingNode(a2(), false);
            field = waitForTextField();
            break;
        case WindowState::MapSearching:
            m_canvas->openSearch();
            field = waitForTextField();
            // Gives the search field text of its own to select, cut and copy.
            QTest::keyClicks(field, QStringLiteral("zz9"));
            break;
        case WindowState::Columns:
        case WindowState::ColumnsEditing:
            view().setMode(AppMode::Columns);
            // The columns get their own clipboard, selection and focus, as the map has.
            view().columnCanvas()->setClipboard(&m_clipboard);
            view().columnCanvas()->controller().selectSingleNode(a2());
            view().columnCanvas()->setCanvasFocused(true);
            if (state == WindowState::ColumnsEditing) {
                view().columnCanvas()->beginColumnEditing(a2(), false);
                field = waitForTextField();
            }
            break;
        case WindowState::ReadingPage:
        case WindowState::MinutesEditing:
            view().setMode(AppMode::Delivery);
            delivery()->canvas()->setFocus();
            if (state == WindowState::MinutesEditing) {
                delivery()->counterBlock()->beginDurationEdit();
                field = waitForTextField();
                // A minutes value, so the field has text to select.
                delivery()->counterBlock()->durationField()->setText(QStringLiteral("45"));
            }
            break;
        case WindowState::FocusWindow: {
            // The window behind keeps no selection: what acts on it acts on nothing.
            m_canvas->controller().selectSingleNode(std::nullopt);
            view().toggleFocusMode();
            MindMapCanvas* canvas = view().focusCanvas();
            // A fatal assertion here leaves only arrange; callers check HasFatalFailure.
            ASSERT_NE(canvas, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(canvas->window()));
            canvas->setClipboard(&m_clipboard);
            canvas->controller().selectSingleNode(a2());
            canvas->setCanvasFocused(true);
            break;
        }
        case WindowState::BehindWelcome:
            m_supervisor->showWelcome();
            ASSERT_TRUE(QTest::qWaitForWindowActive(m_supervisor->welcomeWindow()));
            break;
        }
        // A selection not found on the clipboard: the last character of "zz9" is "9", and "pasted"
        // holds no "9".
        if (field)
            selectLastCharacter(field);
        QCoreApplication::processEvents();
        // The snapshot that rearrange compares against.
        m_arranged = seen();
    }

    // Back to the state when what was done left it.
    void rearrange(const StateRow& row)
    {
        // Rebuilds only when the last item changed something, which keeps most items from
        // reopening the sermon.
        if (seen() != m_arranged)
            arrange(row.state);
    }

    QWidget* waitForTextField() const
    {
        // Polls until focus reaches a text field; on a timeout it records a failure but still
        // returns whatever has focus.
        EXPECT_TRUE(QTest::qWaitFor([] { return TextFieldKeyGuard::isTextField(QApplication::focusWidget()); }));
        return QApplication::focusWidget();
    }

    // The items of every menu of the window but the document machinery's own, Revert to
    // Opened Version aside.
    std::vector<MenuItem> items() const
    {
        using C = NodeCommand;
        std::vector<MenuItem> result;
        // Commands a leaf cannot take; A2 is a leaf, so isOffered rejects them in every state.
        const std::set<NodeCommand> notForALeaf { C::Fold, C::Unfold, C::Split, C::SplitSentences, C::Join };
        // Walks every NodeCommand value before SetMarker and skips those with no item in the Edit
        // menu.
        for (int c = 0; c < int(NodeCommand::SetMarker); ++c) {
            const auto command = NodeCommand(c);
            QAction* action = menus().edit().action(command);
            if (!action)
                continue;
            Group group = notForALeaf.contains(command) ? Group::NotForALeaf : Group::Node;
            // The clipboard and Select All commands are moved out of the node groups into their
            // own.
            if (command == C::Cut || command == C::Copy || command == C::Paste)
                group = Group::Clipboard;
            else if (command == C::SelectAll)
                group = Group::SelectAll;
            result.push_back({ action, group, command });
        }
        // The Mark menu's items, separators left out; their command stays at the default.
        for (QAction* mark : menus().edit().markMenu()->actions()) {
            if (!mark->isSeparator())
                result.push_back({ mark, Group::Node });
        }
        for (QAction* action :
            { menus().zoomInAction(), menus().zoomOutAction(), menus().actualSizeAction(), menus().findAction() })
            result.push_back({ action, Group::Map });
        for (QAction* action : { menus().mindMapAction(), menus().deliveryAction(), menus().columnsAction(),
                 menus().fileSettingsAction() })
            result.push_back({ action, Group::Window });
        result.push_back({ menus().focusModeAction(), Group::FocusMode });
        // Rebuilt before it is read, so the list matches the windows open now.
        menus().fillWindowMenu();
        for (QAction* action : menus().windowMenu()->actions()) {
            // The welcome item is kept out of the window list and goes with the items always
            // offered.
            if (action != menus().welcomeAction() && !action->isSeparator())
                result.push_back({ action, Group::WindowList });
        }
        for (QAction* action : { menus().welcomeAction(), menus().newSermonAction(), menus().aboutAction(),
                 menus().checkForUpdatesAction() })
            result.push_back({ action, Group::Always });
        // Taken from the sermon window, whatever is in front.
        result.push_back({ m_window->revertAction(), Group::Revert });
        return result;
    }

    static bool isOffered(const StateRow& row, Group group)
    {
        switch (group) {
        case Group::Clipboard:
            return row.clipboard;
        case Group::SelectAll:
            return row.selectAll;
        case Group::Node:
            return row.nodes;
        case Group::NotForALeaf:
            return false;
        case Group::Map:
            return row.map;
        case Group::Window:
            return row.window;
        case Group::FocusMode:
            return row.focusMode;
        case Group::WindowList:
        case Group::Always:
        case Group::Revert:
            return true;
        }
        return false;
    }

    // An offered item with nothing to do: the mode shown, Find with its field at the keyboard,
    // the window in front, the welcome window over it.
    bool hasNothingToDo(const StateRow& row, const MenuItem& item) const
    {
        // Choosing the mode already shown changes nothing.
        if (item.action == menus().modeAction(row.mode))
            return true;
        if (item.action == menus().findAction())
            return row.state == WindowState::MapSearching;
        if (item.action == menus().welcomeAction() || item.group == Group::WindowList)
            return (item.group == Group::WindowList) != (row.state == WindowState::BehindWelcome);
        return false;
    }

    QString sermonText() const
    {
        const SermonDocument& sermon = m_document->document();
        // Serialising nodes and metadata together means any change to either shows up in the text.
        return MarkdownCodec::serializeDocument(sermon.root(), sermon.metadata());
    }

    Seen seen() const
    {
        Seen s;
        QWidget* focus = QApplication::focusWidget();
        const SermonNodePtr root = m_document->document().root();
        if (TextFieldKeyGuard::isTextField(focus)) {
            s.front = fieldText(focus);
            s.selected = fieldSelection(focus);
            s.isAllSelected = !s.front.isEmpty() && s.selected == s.front;
        } else {
            s.front = sermonText();
            const DocumentController* front = nullptr;
            // Climbs from the focus widget to the first map or columns canvas, whose controller
            // holds the selection.
            for (QWidget* w = focus; w && !front; w = w->parentWidget()) {
                if (auto* map = qobject_cast<MindMapCanvas*>(w))
                    front = &map->controller();
                else if (auto* columns = qobject_cast<ColumnCanvas*>(w))
                    front = &columns->controller();
            }
            if (front) {
                QStringList texts;
                // A node no longer found gives an empty string; sorting makes the result
                // independent of selection order.
                for (const QUuid& id : front->effectiveSelection())
                    texts.append(root->findNode(id) ? root->findNode(id)->text() : QString());
                texts.sort();
                s.selected = texts.join(u'\n');
                s.isAllSelected = texts.size() == qsizetype(root->allNodes().size());
            }
        }
        // Joining the two clipboards means a copy to either one shows.
        s.clipboard = m_clipboard.text().value_or(QString()) + u'\n' + QApplication::clipboard()->text();
        s.rest << sermonText() << rawValue(view().mode()) << QString::number(view().scale())
               << QString::number(view().isFocusMode()) << QString::number(view().fileSettingsSheet() != nullptr)
               << QString::number(m_updater.checks);
        for (const MindMapCanvas* canvas : view().mindMapCanvases()) {
            const DocumentController& c = canvas->controller();
            s.rest << QString::number(c.effectiveSelection().size()) << QString::number(c.isSearching())
                   << QString::number(c.editingNodeID().has_value());
        }
        // A hidden or missing window counts as an empty title, so a window shown or closed shows
        // up in the snapshot.
        for (const QWidget* window : { m_supervisor->welcomeWindow(), m_supervisor->newSermonWindow(),
                 m_supervisor->aboutWindow(), QApplication::activeWindow() })
            s.rest << (window && window->isVisible() ? window->windowTitle() : QString());
        return s;
    }

    // What Cut, Copy, Paste and Select All must have done to what is in front.
    static void expectTextItemDone(NodeCommand command, const Seen& before, const Seen& after)
    {
        // Without a selection that is not yet on the clipboard, Copy could pass without copying
        // anything.
        ASSERT_FALSE(before.selected.isEmpty());
        ASSERT_FALSE(before.clipboard.contains(before.selected));
        const QString paste = QString::fromLatin1(pasted);
        switch (command) {
        case NodeCommand::Cut:
            // Cut must also change what is in front before the Copy check applies.
            EXPECT_NE(after.front, before.front);
            [[fallthrough]];
        case NodeCommand::Copy:
            EXPECT_TRUE(after.clipboard.contains(before.selected)) << after.clipboard.toStdString();
            break;
        case NodeCommand::Paste:
            EXPECT_GT(after.front.count(paste), before.front.count(paste));
            break;
        // Only Select All reaches here.
        default:
            EXPECT_TRUE(after.isAllSelected);
            break;
        }
    }

    // Chooses the item, or presses its key where the keyboard is; then checks what it did.
    void use(const StateRow& row, size_t index, bool byKey)
    {
        rearrange(row);
        // arrange may have stopped on a fatal assertion; nothing more can be checked then.
        if (HasFatalFailure())
            return;
        // The window's items: a window opened anew has its own.
        const MenuItem item = items()[index];
        const bool isNothingToDo = hasNothingToDo(row, item);
        const Seen before = seen();
        // The scripted dialogs choose to revert, so Revert to Opened Version goes through.
        static_cast<test::ScriptedDialogs&>(m_manager.dialogs()).revertChoice = true;
        // One shortcut is allowed for a key press, none for a direct trigger.
        m_sentKeys.begin(byKey ? 1 : 0);
        if (byKey) {
            // Only the first key combination of the shortcut is pressed.
            const QKeyCombination key = item.action->shortcut()[0];
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
            QTest::keyClick(target, key.key(), key.keyboardModifiers());
        } else {
            item.action->trigger();
        }
        QCoreApplication::processEvents();
        // Checked for every item, offered or not.
        EXPECT_EQ(m_sentKeys.count, 0) << "a key was sent";
        // A disabled item must do nothing here, and the sent-key check above is the only thing
        // this test verifies for it.
        if (!isOffered(row, item.group))
            return;
        // Zooming and focus mode settle over a few frames.
        (void)QTest::qWaitFor([&] { return seen() != before; }, isNothingToDo ? 0 : 1000);
        const Seen after = seen();
        if (isNothingToDo) {
            EXPECT_TRUE(after == before) << "did something";
            return;
        }
        EXPECT_FALSE(after == before) << "did nothing";
        if (item.group == Group::Clipboard || item.group == Group::SelectAll)
            expectTextItemDone(item.command, before, after);
    }

    test::FakeClipboard m_clipboard;
    std::unique_ptr<WindowSupervisor> m_supervisor;
    // Watches the application for the whole life of the test object.
    SentKeys m_sentKeys;
    Seen m_arranged;
};

TEST_P(MenuMatrixTest, EveryItemIsOfferedAsTheStateAllowsAndDoesWhatItSays)
{
    const StateRow& row = GetParam();
    arrange(row.state);
    ASSERT_FALSE(HasFatalFailure());
    // Each mode item's check mark must match the mode button of the view.
    for (AppMode mode : allAppModes)
        EXPECT_EQ(menus().modeAction(mode)->isChecked(), view().modeButton(mode)->isChecked());
    // Only the count is kept: each pass fetches the items again, because a rebuilt window has new
    // actions.
    const size_t count = items().size();
    for (size_t i = 0; i < count; ++i) {
        rearrange(row);
        ASSERT_FALSE(HasFatalFailure());
        const MenuItem item = items()[i];
        SCOPED_TRACE(item.action->text().toStdString());
        // Enabled exactly when the state offers the item's group.
        EXPECT_EQ(item.action->isEnabled(), isOffered(row, item.group));
        const bool hasKey = !item.action->shortcut().isEmpty();
        if (item.action->isEnabled())
            use(row, i, false);
        // With another window in front, the keys are that window's.
        if (hasKey && row.state != WindowState::BehindWelcome)
            use(row, i, true);
        // Stops at the first fatal failure, since later items would start from a broken state.
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(
    WindowStates, MenuMatrixTest, ::testing::ValuesIn(stateRows()), [](const ::testing::TestParamInfo<StateRow>& info) {
        std::string name;
        for (const char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

} // namespace
