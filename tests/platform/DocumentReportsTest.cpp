/*
 * Tests where the document manager reports what went wrong: a file that could not be opened, a
 * safety copy that could not be written, and a Save As into the recovery folder. Each test swaps
 * in a stalling file reader, a refusing file writer or a folder-trouble lookup, drives the manager
 * through the fixture, then counts error boxes (m_dialogs->errors) and asides
 * (m_dialogs->messagesAside) and looks for a notice bar on a document's window. A key sent by
 * typeAKey between the request and its failure is what turns a box into a notice in these cases.
 */
#include "DocumentManagerFixture.h"
#include "support/StallingLookup.h"

#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kestrion;
using namespace kestrion::test;

// Where the document machinery says what it found: the direct answer to a command in a box,
// anything that comes after the user went on working in a notice, with a way on where one helps.

namespace {

// Box is counted in m_dialogs->errors, Aside in m_dialogs->messagesAside, and Notice is a notice
// bar whose key starts with openFailedNotice; each case expects exactly one of the three.
enum class Said { Box, Notice, Aside };

// A key the user types somewhere in the program.
void typeAKey()
{
    // A throwaway widget outside any document window: the key need not reach a sermon to count as
    // the user going on.
    QWidget somewhere;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // sendEvent delivers at once, so the key press has happened before the stalled read is
    // released.
    QCoreApplication::sendEvent(&somewhere, &key);
}

} // namespace

TEST_F(DocumentManagerTest, AFileThatCannotBeOpenedIsABoxOnlyWhileTheUserWaitsForIt)
{
    const struct {
        const char* name;
        DocumentManager::OpenRequest request;
        // True when a key is typed while the read is held.
        bool typesOn;
        // Without an open window there is nowhere for a notice, so a report that would be a notice
        // goes aside instead.
        bool hasWindow;
        // Where it is said.
        Said said;
    } cases[] {
        { "asked, waited for", DocumentManager::OpenRequest::ByUser, false, true, Said::Box },
        { "asked, typed on", DocumentManager::OpenRequest::ByUser, true, true, Said::Notice },
        { "asked, typed on, no window", DocumentManager::OpenRequest::ByUser, true, false, Said::Aside },
        { "a later launch's", DocumentManager::OpenRequest::FromLaterLaunch, false, true, Said::Notice },
        { "a later launch's, no window", DocumentManager::OpenRequest::FromLaterLaunch, false, false, Said::Aside },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manager per case, so dialog counts from an earlier case never add to this one's.
        makeManager();
        OpenDocument* document = nullptr;
        if (c.hasWindow) {
            document = m_manager->open(writeFile(QStringLiteral("grace.md"), sermonText));
            ASSERT_NE(document, nullptr);
        }
        // The reader holds each read until release, leaving room to type between the request and
        // its failure.
        Stalling<FileRead> reader;
        m_manager->setFileReader(reader.with(&FileRead::of));
        const QString missing = path(QStringLiteral("stalled-missing.md"));
        bool isDone = false;
        m_manager->startOpening(
            missing, [&isDone](OpenDocument*) { isDone = true; }, c.request);
        // Waits until the read of the missing file is actually held, so any key lands while the
        // open is still under way.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state->stalled == 1; }));
        if (c.typesOn)
            typeAKey();
        // The held read goes on, finds no file and fails, and the callback then sets isDone.
        reader.state->release.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return isDone; }));

        EXPECT_EQ(m_dialogs->errors.size(), c.said == Said::Box ? 1 : 0);
        EXPECT_EQ(m_dialogs->messagesAside.size(), c.said == Said::Aside ? 1 : 0);
        if (document) {
            const NoticeBar* notice = nullptr;
            // Keys are matched by prefix, since the notice's key may carry more than
            // openFailedNotice; the last match wins.
            for (const QString& key : document->window()->noticeKeys()) {
                if (key.startsWith(DocumentManager::openFailedNotice))
                    notice = document->window()->notice(key);
            }
            ASSERT_EQ(notice != nullptr, c.said == Said::Notice);
            if (notice) {
                EXPECT_TRUE(notice->text().contains(QStringLiteral("stalled-missing.md")));
            }
        }
        // Puts back the plain reader so nothing stalls outside this case.
        m_manager->setFileReader(&FileRead::of);
    }
}

// The notice of a safety copy that could not be written says why and what to do; a sermon that
// is nowhere but in its window is offered Save As, which leaves nothing for the copy to keep.
TEST_F(DocumentManagerTest, TheSafetyCopyNoticeSaysWhyAndWhatToDo)
{
    const struct {
        FolderTrouble trouble;
        const char* says;
    } troubles[] {
        { FolderTrouble::Full, "is full. Free some space on it." },
        { FolderTrouble::ReadOnly, "is read-only. Make it writable" },
        { FolderTrouble::Missing, "is missing and cannot be made" },
        { FolderTrouble::None, "refused (in “" },
    };
    for (const auto& t : troubles) {
        for (const bool isUntitled : { true, false }) {
            SCOPED_TRACE(std::string(t.says) + (isUntitled ? ", untitled" : ", saved"));
            makeManager();
            const QString recovery = QFileInfo(m_manager->recoveryFolder()).absoluteFilePath();
            // Only writes into the recovery folder are refused, so a sermon's own file, such as
            // Save As at nowhere-else.md, is still written.
            m_manager->setFileWriter([&recovery](const QString& target, const QByteArray& contents, QString* error) {
                if (QFileInfo(target).absolutePath() == recovery) {
                    *error = QStringLiteral("refused");
                    return false;
                }
                return writeFileAtomically(target, contents, error);
            });
            QString lookedAt;
            // Records the folder asked about; it is checked against the recovery folder once the
            // copy has failed.
            m_manager->setFolderTroubleLookup([&lookedAt, trouble = t.trouble](const QString& folder) {
                lookedAt = folder;
                return trouble;
            });
            OpenDocument* document = isUntitled ? m_manager->newDocument()
                                                : m_manager->open(writeFile(QStringLiteral("grace.md"), sermonText));
            ASSERT_NE(document, nullptr);
            edit(*document, QStringLiteral("Nowhere else"));
            // Firing the recovery timer asks for the safety copy; landWrites lets its refused
            // write come back before the notice is read.
            recoveryTimerOf(*document).fire();
            landWrites();
            EXPECT_EQ(lookedAt, m_manager->recoveryFolder());
            const NoticeBar* notice = document->window()->notice(DocumentManager::copyFailedNotice);
            ASSERT_NE(notice, nullptr);
            EXPECT_TRUE(notice->text().contains(QString::fromUtf8(t.says))) << notice->text().toStdString();
            EXPECT_TRUE(notice->text().contains(QDir::toNativeSeparators(recovery))) << notice->text().toStdString();
            EXPECT_TRUE(notice->text().contains(QStringLiteral("tries again by itself")));
            // Only an untitled sermon, with no file of its own, is offered Save As.
            EXPECT_EQ(notice->actionTitles(), isUntitled ? QStringList { QStringLiteral("Save As…") } : QStringList {});
            if (isUntitled) {
                m_dialogs->savePaths = { path(QStringLiteral("nowhere-else.md")) };
                EXPECT_TRUE(
                    document->window()->notice(DocumentManager::copyFailedNotice)->trigger(QStringLiteral("Save As…")));
                landWrites();
                EXPECT_TRUE(readFile(path(QStringLiteral("nowhere-else.md"))).contains("# Nowhere else\n"));
                // Once saved to nowhere-else.md the words are in a file, so nothing is left
                // unsaved for the copy to keep.
                EXPECT_FALSE(document->hasUnsavedChanges());
            }
        }
    }
}

// Save As into the folder of the safety copies is refused once the write's job has looked: over
// the command while the user waits, in a notice once they typed on.
TEST_F(DocumentManagerTest, SaveAsIntoTheRecoveryFolderIsRefusedWhereTheUserLooks)
{
    for (const bool typesOn : { false, true }) {
        SCOPED_TRACE(typesOn);
        makeManager();
        // Writes run off the calling thread, so saveAs returns before the write's job has looked
        // at the target and a key can come in between.
        m_manager->setWritesOnCallingThread(false);
        const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
        OpenDocument* document = m_manager->open(file);
        ASSERT_NE(document, nullptr);
        edit(*document, QStringLiteral("Ours"));
        // The recovery folder must exist for the chosen path to lie inside it.
        ASSERT_TRUE(QDir().mkpath(m_manager->recoveryFolder()));
        m_dialogs->savePaths = { path(QStringLiteral("recovery/chosen.md")) };
        // saveAs still returns true: the refusal comes later, from the write's job.
        EXPECT_TRUE(m_manager->saveAs(*document));
        if (typesOn)
            typeAKey();
        ASSERT_TRUE(m_manager->waitForWrites());
        const QString notice = noticeText(*document, DocumentManager::saveFailedNotice);
        // Waited for, the refusal is one error box; typed on, it is a notice that starts with the
        // refusal's own words.
        EXPECT_EQ(m_dialogs->errors.size(), typesOn ? 0 : 1);
        EXPECT_EQ(notice.startsWith(QStringLiteral("Sermons cannot be saved in")), typesOn) << notice.toStdString();
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("recovery/chosen.md"))));
        EXPECT_TRUE(document->hasUnsavedChanges());
        // Cleared so the next pass counts only its own boxes.
        m_dialogs->errors.clear();
    }
}
