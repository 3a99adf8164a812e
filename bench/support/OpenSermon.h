/*
 * Writes a sermon tree to a markdown file in a temporary folder and opens it through a
 * DocumentManager whose windows are SermonWindows sharing one Preferences. It then shows and
 * activates the window and gives focus to its mind map canvas. Benchmarks reach the document,
 * window and canvas through the fields, and the destructor closes every document through the
 * manager.
 */
#pragma once

#include "app/ContentView.h"
#include "app/SermonWindow.h"
#include "document/SermonNode.h"
#include "mindmap/MindMapCanvas.h"
#include "platform/DocumentManager.h"
#include "platform/OpenDocument.h"
#include "platform/Preferences.h"
#include "platform/WidgetDocumentDialogs.h"
#include "support/SermonTrees.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace kestrion::bench {

// A sermon open in its window at the window's own size, the menus attached as the application
// attaches them, read from its file as a user's sermon is.
struct OpenSermon {
    explicit OpenSermon(const SermonNodePtr& root)
        : preferences(std::make_unique<SettingsStore>(folder.filePath(QStringLiteral("p.ini"))))
        , settings(folder.filePath(QStringLiteral("s.ini")))
        , manager(settings, std::make_unique<WidgetDocumentDialogs>())
    {
        const QString path = folder.filePath(QStringLiteral("sermon.md"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(sermonFile(root));
        file.close();
        manager.setRecoveryFolder(folder.filePath(QStringLiteral("recovery")));
        // The factory captures this to hand each window the fixture's preferences, so it must be
        // set before open.
        manager.setWindowFactory([this](OpenDocument& d) { return new SermonWindow(d, preferences); });
        document = manager.open(path);
        // The cast holds because the factory above makes only SermonWindows.
        window = static_cast<SermonWindow*>(document->window());
        window->show();
        window->activateWindow();
        // Delivers the events posted by show and activation before the canvas is taken and
        // focused.
        QCoreApplication::processEvents();
        canvas = window->contentView()->mindMapCanvas();
        canvas->setCanvasFocused(true);
    }
    ~OpenSermon() { manager.closeAll(); }

    // Declared first because the members after it are built from paths inside it, and members are
    // initialized in declaration order.
    QTemporaryDir folder;
    Preferences preferences;
    SettingsStore settings;
    DocumentManager manager;
    OpenDocument* document = nullptr;
    SermonWindow* window = nullptr;
    MindMapCanvas* canvas = nullptr;
};

} // namespace kestrion::bench
