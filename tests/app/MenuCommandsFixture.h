/*
 * Fixture for menu-command tests: it builds preferences, settings and a document manager with
 * scripted dialogs, wires a fake updater into the check-for-updates view model, and opens a small
 * sermon in a focused window. Helpers find nodes by their text, select them on the canvas and
 * report which node commands the Edit menu enables. Teardown closes every window and flushes
 * deferred deletes before the members are destroyed.
 */
#pragma once

#include "app/CheckForUpdatesViewModel.h"
#include "app/ContentView.h"
#include "app/EditMenuCommands.h"
#include "app/MenuCommands.h"
#include "app/SermonWindow.h"
#include "document/DocumentController.h"
#include "document/SermonDocument.h"
#include "mindmap/MindMapCanvas.h"
#include "platform/DocumentManager.h"
#include "platform/OpenDocument.h"
#include "platform/Preferences.h"
#include "platform/TextFieldKeyGuard.h"
#include "platform/Updater.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace kestrion::test {

// Counts update checks and lets a test switch availability on and off.
class FakeUpdater final : public Updater {
public:
    bool canCheckForUpdates() const override { return m_canCheck; }
    void checkForUpdates() override { ++checks; }
    void setCanCheck(bool canCheck)
    {
        m_canCheck = canCheck;
        // Emitting the signal lets listeners such as the view model see the new availability.
        Q_EMIT canCheckForUpdatesChanged(canCheck);
    }
    int checks = 0;

private:
    bool m_canCheck = true;
};

// A sermon open in its window with the application's menus, the map at the keyboard:
//   Title
//     A: A1, (red marker) A2, A3
//     B: "First sentence. Second sentence", a quote
class MenuCommandsTest : public ::testing::Test {
protected:
    // Members initialise in declaration order, so m_folder exists before its paths are used, and
    // m_updater exists before m_updates takes its address.
    MenuCommandsTest()
        : m_preferences(std::make_unique<SettingsStore>(m_folder.filePath(QStringLiteral("preferences.ini"))))
        , m_settings(m_folder.filePath(QStringLiteral("settings.ini")))
        , m_manager(m_settings, std::make_unique<test::ScriptedDialogs>())
        , m_updates(&m_updater)
    {
        TextFieldKeyGuard::install();
        m_manager.setRecoveryFolder(m_folder.filePath(QStringLiteral("recovery")));
        m_manager.setWindowFactory(
            [this](OpenDocument& document) { return new SermonWindow(document, m_preferences, &m_updates); });
        openSermon();
    }

    // Opens the sermon afresh, in a file of its own, its window in front with the map at the
    // keyboard.
    void openSermon()
    {
        // The pre-increment gives each call its own file, e.g. sermon-1.md and then sermon-2.md,
        // so reopening never reuses an earlier file.
        QFile file(m_folder.filePath(QStringLiteral("sermon-%1.md").arg(++m_opened)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "# Title\n\n## A\n\nA1\n\U0001F534 A2\nA3\n\n## B\n\nFirst sentence. Second sentence\n\n> A quote\n");
        file.close();
        m_document = m_manager.open(file.fileName());
        m_window = qobject_cast<SermonWindow*>(m_document->window());
        m_window->show();
        m_window->activateWindow();
        // Menu state is read from the active window, so the test waits until this one is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window));
        m_canvas = m_window->contentView()->mindMapCanvas();
        m_canvas->setCanvasFocused(true);
        QCoreApplication::processEvents();
    }

    ~MenuCommandsTest() override
    {
        closeAll();
        // Windows released with deleteLater are destroyed here, while the manager and preferences
        // they use still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every window closed, once what they write has landed; none while a sheet is open.
    void closeAll()
    {
        const std::vector<OpenDocument*>& documents = m_manager.documents();
        // A window with an open sheet refuses to close, and waiting for it would only time out.
        const bool isRefused = std::any_of(documents.begin(), documents.end(),
            [](const OpenDocument* document) { return document->window()->openSheet(); });
        // When closeAll does not finish at once and nothing refused it, the fixture waits up to 10
        // seconds for every document to go.
        if (!m_manager.closeAll() && !isRefused) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return m_manager.documents().empty(); }, 10000));
        }
    }

    MenuCommands& menus() const { return m_window->menus(); }

    QUuid node(const QString& text) const
    {
        // Depth-first search from the root that returns the first node whose text matches. With no
        // match it records a test failure and returns a null id.
        std::vector<SermonNodePtr> pending { m_document->document().root() };
        while (!pending.empty()) {
            const SermonNodePtr n = pending.back();
            pending.pop_back();
            if (n->text() == text)
                return n->id();
            pending.insert(pending.end(), n->children().begin(), n->children().end());
        }
        ADD_FAILURE() << "no node " << text.toStdString();
        return {};
    }

    void select(const QStringList& texts)
    {
        QSet<QUuid> ids;
        for (const QString& text : texts)
            ids.insert(node(text));
        // texts must be non-empty, because the first entry's node is passed as the second
        // argument.
        m_canvas->controller().setSelection(ids, node(texts.front()), std::nullopt);
    }

    std::set<NodeCommand> enabledNodeItems() const
    {
        std::set<NodeCommand> enabled;
        // Checks every command from the first value up to RemoveMarker and skips any command that
        // has no action.
        for (int c = 0; c <= int(NodeCommand::RemoveMarker); ++c) {
            if (QAction* action = menus().edit().action(NodeCommand(c)); action && action->isEnabled())
                enabled.insert(NodeCommand(c));
        }
        // SetMarker has no single action, so it counts as enabled when the mark submenu is
        // enabled.
        if (menus().edit().markMenu()->menuAction()->isEnabled())
            enabled.insert(NodeCommand::SetMarker);
        return enabled;
    }

    QTemporaryDir m_folder;
    Preferences m_preferences;
    SettingsStore m_settings;
    DocumentManager m_manager;
    FakeUpdater m_updater;
    CheckForUpdatesViewModel m_updates;
    OpenDocument* m_document = nullptr;
    SermonWindow* m_window = nullptr;
    MindMapCanvas* m_canvas = nullptr;
    int m_opened = 0;
};

} // namespace kestrion::test
