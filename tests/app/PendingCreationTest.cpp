/*
 * Tests that a creation left pending with a title and details is used up by the next new document,
 * and that createNewSermon makes an untitled sermon holding them. The shared PendingCreation is
 * process-wide, so each test relies on it being empty at the start and leaves it empty at the end.
 * The later put replaces the earlier one, since "Older" never comes out. The second test also
 * checks that such a sermon counts as unsaved from the start, while a plain new document does not.
 */
#include "app/PendingCreation.h"

#include "document/SermonDocument.h"
#include "platform/DocumentManager.h"
#include "platform/DocumentWindow.h"
#include "platform/OpenDocument.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrion;

namespace {

const SermonMetadata& details()
{
    // Built once, so every call returns the same occasion UUID; a fresh createUuid on each call
    // would make the metadata comparisons below fail.
    static const SermonMetadata metadata = [] {
        SermonMetadata m;
        m.scripture = QStringLiteral("John 10:11");
        m.duration = 25;
        m.occasions.push_back({ QUuid::createUuid(), QStringLiteral("Chapel"), QDate(2025, 4, 20) });
        return m;
    }();
    return metadata;
}

TEST(PendingCreationTest, EachItemIsTakenExactlyOnce)
{
    // The queue is shared across the process; anything left over here would be taken by the
    // makeNewDocument below instead.
    ASSERT_FALSE(PendingCreation::shared().take());
    PendingCreation::shared().put({ QStringLiteral("Older"), {} });
    PendingCreation::shared().put({ QStringLiteral("Easter/Morning"), details() });

    // Creation from a pending item is not an undoable step, hence the empty undo stack.
    const std::unique_ptr<SermonDocument> first = makeNewDocument();
    EXPECT_EQ(first->root()->text(), QStringLiteral("Easter/Morning"));
    EXPECT_EQ(first->root()->depth(), 0);
    EXPECT_EQ(first->metadata(), details());
    EXPECT_TRUE(first->undoStack().empty());

    // Nothing is pending any more, so the default title and empty metadata are used.
    const std::unique_ptr<SermonDocument> second = makeNewDocument();
    EXPECT_EQ(second->root()->text(), QStringLiteral("New Sermon"));
    EXPECT_EQ(second->metadata(), SermonMetadata());
}

TEST(PendingCreationTest, ANewSermonIsAnUnsavedUntitledDocumentNamedAfterItsTitle)
{
    QTemporaryDir folder;
    SettingsStore settings(folder.filePath(QStringLiteral("settings.ini")));
    auto owned = std::make_unique<test::ScriptedDialogs>();
    test::ScriptedDialogs& dialogs = *owned;
    DocumentManager manager(settings, std::move(owned));
    // Keeps the test off-screen. The recovery folder sits in the temporary folder so its copies
    // can be counted below.
    manager.setShowsWindows(false);
    manager.setRecoveryFolder(folder.filePath(QStringLiteral("recovery")));

    OpenDocument* document = createNewSermon(manager, QStringLiteral("Easter/Morning"), details());
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(PendingCreation::shared().take());
    EXPECT_TRUE(document->isUntitled());
    // The title keeps its slash; the name cannot.
    EXPECT_EQ(document->document().root()->text(), QStringLiteral("Easter/Morning"));
    // The slash is dropped for the name: "Easter/Morning" becomes "EasterMorning".
    EXPECT_EQ(document->displayName(), QStringLiteral("EasterMorning"));
    EXPECT_EQ(document->document().metadata(), details());

    // What the user entered is kept from the start and never dropped without a question.
    EXPECT_TRUE(document->hasUnsavedChanges());
    // Writes land in the background; counting before they finish could find no recovery copy.
    ASSERT_TRUE(manager.waitForWrites());
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("recovery"))).entryList({ QStringLiteral("*.md") }).size(), 1);
    // The close is refused here, and the one save question names the document by its display name.
    EXPECT_FALSE(manager.close(*document));
    EXPECT_EQ(dialogs.saveQuestions, QStringList { QStringLiteral("EasterMorning") });
    EXPECT_FALSE(manager.saveAs(*document));
    ASSERT_EQ(dialogs.suggestedPaths.size(), 1);
    // The suggested file name is built from the display name, not from the slashed title.
    EXPECT_TRUE(dialogs.suggestedPaths.front().endsWith(QStringLiteral("/EasterMorning.md")));

    // A plain new sermon holds nothing the user entered.
    OpenDocument* blank = manager.newDocument();
    // Nothing was entered, so the close goes through without a question.
    EXPECT_FALSE(blank->hasUnsavedChanges());
    EXPECT_TRUE(manager.close(*blank));
}

} // namespace
