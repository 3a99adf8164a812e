#include "app/ContentView.h"
#include "app/FocusContentView.h"
#include "app/FocusWindow.h"
#include "app/SermonWindow.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/NodeEditorOverlay.h"
#include "platform/DocumentManagerFixture.h"
#include "platform/Preferences.h"
#include "platform/WidgetDocumentDialogs.h"
#include "support/StallingLookup.h"

#include <QApplication>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace kestrion;

namespace {

// A sermon window with the dialogs the user sees, typed into in place while the program finds
// something to report.
class UnaskedReportsTest : public test::DocumentManagerTest {
protected:
    void SetUp() override
    {
        DocumentManagerTest::SetUp();
        preferences = std::make_unique<Preferences>(std::make_unique<SettingsStore>(path(QStringLiteral("prefs.ini"))));
        file = writeFile(QStringLiteral("grace.md"), "# Grace\n\nOpening story\n");
        openSermon();
    }

    // A manager with the dialogs the user sees, and the sermon's window in front.
    void openSermon()
    {
        makeManager(std::make_unique<WidgetDocumentDialogs>());
        m_manager->setWindowFactory(
            [this](OpenDocument& document) { return new SermonWindow(document, *preferences); });
        document = m_manager->open(file);
        ASSERT_NE(document, nullptr);
        window = qobject_cast<SermonWindow*>(document->window());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    MindMapCanvas& canvas()
    {
        FocusContentView* focus = window->contentView()->focusWindow().window();
        return focus ? *focus->canvas() : *window->contentView()->mindMapCanvas();
    }

    FocusContentView* enterFocusMode()
    {
        window->contentView()->toggleFocusMode();
        FocusContentView* focus = window->contentView()->focusWindow().window();
        EXPECT_NE(focus, nullptr);
        if (focus) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(focus));
        }
        return focus;
    }

    // The notice under the key, where the user looks: in the focus window while it covers
    // the document window.
    NoticeBar* shownNotice(const QString& key) const
    {
        FocusContentView* focus = window->contentView()->focusWindow().window();
        NoticeBar* notice = focus ? focus->notice(key) : window->notice(key);
        return notice && notice->isVisible() ? notice : nullptr;
    }

    // Each key goes where the keyboard is, as the user's keys do: into a box once one is up.
    static void type(const QString& text)
    {
        for (const QChar character : text) {
            QWidget* box = QApplication::activeModalWidget();
            QWidget* target = box ? box->focusWidget() : QApplication::focusWidget();
            QTest::keyClick(target ? target : box, character.toLatin1());
        }
    }

    // The files of the folder the sermon is in, its settings aside.
    std::string files() const
    {
        QStringList names = QDir(m_folder.path()).entryList(QDir::Files);
        names.removeIf([](const QString& name) {
            return name.startsWith(QLatin1String("settings.ini")) || name.startsWith(QLatin1String("prefs.ini"));
        });
        return names.join(u'|').toStdString();
    }

    // Types into the point being edited, runs command, types on, and raises the report between
    // two keys; says whether every key landed there and no file was made.
    void typeAcrossReport(const std::function<void()>& raiseReport, const std::function<void()>& command = {})
    {
        const std::string filesBefore = files();
        canvas().beginEditingNode(document->document().root()->id(), false);
        ASSERT_NE(canvas().nodeEditor(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas().nodeEditor()->isAncestorOf(QApplication::focusWidget()); }));
        type(QStringLiteral("zebra"));
        if (command)
            command();
        type(QStringLiteral(" alpha"));
        // The rest as they come, whatever stands in front then.
        bool isTyped = false;
        QTimer::singleShot(0, [&] {
            type(QStringLiteral(" beta gamma"));
            isTyped = true;
            // A box the keys did not answer is left for the test to fail on, not to wait for.
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        // Nor one a key did answer by opening another (Save As's dialog), nor one that comes
        // later: each would wait for ever for keys that were all typed.
        QObject::connect(&boxCloser, &QTimer::timeout, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        boxCloser.start(2000);
        raiseReport();
        ASSERT_TRUE(QTest::qWaitFor([&] { return isTyped; }, 5000));
        ASSERT_NE(canvas().nodeEditor(), nullptr);
        EXPECT_TRUE(canvas().nodeEditor()->text().contains(QStringLiteral("zebra alpha beta gamma")))
            << canvas().nodeEditor()->text().toStdString();
        EXPECT_EQ(files(), filesBefore);
    }

    QTimer boxCloser;
    std::unique_ptr<Preferences> preferences;
    QString file;
    OpenDocument* document = nullptr;
    SermonWindow* window = nullptr;
};

// A file that opens by itself (a later launch's, or one the user asked for and went on from)
// while the user types in another sermon: its window, and the one saying it waits for its
// storage, come without the keyboard, and every key lands where the user types. The window
// being typed in says the file has opened, with a way to it.
TEST_F(UnaskedReportsTest, AFileThatOpensWhileTheUserTypesElsewhereTakesNoKey)
{
    using Request = DocumentManager::OpenRequest;
    for (const Request request : { Request::FromLaterLaunch, Request::ByUser }) {
        SCOPED_TRACE(int(request));
        m_manager->setShowsWindows(true);
        m_manager->setOpeningWindowDelay(std::chrono::milliseconds(0));
        test::Stalling<FileRead> reader;
        m_manager->setFileReader(reader.with(&FileRead::of));
        const QString other = writeFile(QStringLiteral("stalled.md"), "# Hope\n");
        OpenDocument* opened = nullptr;
        typeAcrossReport(
            [&] {
                // What the user typed before the file answered goes on into the point once it has.
                ASSERT_TRUE(QTest::qWaitFor([&] {
                    const QWidget* waiting = m_manager->openingWindow(other);
                    return waiting && waiting->isVisible();
                }));
                EXPECT_EQ(QApplication::activeWindow(), window);
                reader.state->release.release();
                ASSERT_TRUE(QTest::qWaitFor([&] { return m_manager->documents().size() == 2; }));
                opened = m_manager->documents().back();
            },
            [&] { m_manager->startOpening(other, {}, request); });
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(opened->window()->isVisible());
        EXPECT_EQ(QApplication::activeWindow(), window);
        NoticeBar* notice = window->notice(DocumentManager::openedBehindNotice + opened->filePath());
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->trigger(QStringLiteral("Show")));
        EXPECT_TRUE(QTest::qWaitForWindowActive(opened->window()));
        TearDown();
        SetUp();
    }
}

// A later launch's file that comes while the user pauses in their typing: neither its Opening
// window nor its own takes the keyboard, and the keys typed once it is there land in the point.
TEST_F(UnaskedReportsTest, ALaterLaunchsFileTakesNoKeyDuringAPauseInTheTyping)
{
    m_manager->setShowsWindows(true);
    m_manager->setOpeningWindowDelay(std::chrono::milliseconds(0));
    test::Stalling<FileRead> reader;
    m_manager->setFileReader(reader.with(&FileRead::of));
    const QString other = writeFile(QStringLiteral("stalled.md"), "# Hope\n");
    canvas().beginEditingNode(document->document().root()->id(), false);
    ASSERT_NE(canvas().nodeEditor(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas().nodeEditor()->isAncestorOf(QApplication::focusWidget()); }));
    type(QStringLiteral("zebra"));
    m_manager->startOpening(other, {}, DocumentManager::OpenRequest::FromLaterLaunch);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QWidget* waiting = m_manager->openingWindow(other);
        return waiting && waiting->isVisible();
    }));
    // Handed over once more meanwhile.
    m_manager->startOpening(other, {}, DocumentManager::OpenRequest::FromLaterLaunch);
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), window);
    reader.state->release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_manager->documents().size() == 2; }));
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), window);
    EXPECT_NE(window->notice(DocumentManager::openedBehindNotice + m_manager->documents().back()->filePath()), nullptr);
    type(QStringLiteral(" alpha"));
    ASSERT_NE(canvas().nodeEditor(), nullptr);
    EXPECT_TRUE(canvas().nodeEditor()->text().contains(QStringLiteral("zebra alpha")))
        << canvas().nodeEditor()->text().toStdString();
}

// A sermon restored from what a crash left, whose file answers only once the user works in
// another sermon, comes behind it, and the keys typed in a pause before land in the point.
TEST_F(UnaskedReportsTest, ARestoredSermonTakesNoKeyFromTheSermonBeingTypedIn)
{
    crashWhileTyping(writeFile(QStringLiteral("stalled.md"), "# Hope\n"), "# Hope\n\nTyped before the crash\n");
    openSermon();
    m_manager->setShowsWindows(true);
    test::Stalling<FileRead> reader;
    m_manager->setFileReader(reader.with(&FileRead::of));
    canvas().beginEditingNode(document->document().root()->id(), false);
    ASSERT_NE(canvas().nodeEditor(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas().nodeEditor()->isAncestorOf(QApplication::focusWidget()); }));
    type(QStringLiteral("zebra"));
    m_manager->recoverUnsavedDocuments();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state->stalled == 1; }));
    reader.state->release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_manager->isRecovering(); }));
    ASSERT_EQ(m_manager->documents().size(), 2u);
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), window);
    type(QStringLiteral(" alpha"));
    ASSERT_NE(canvas().nodeEditor(), nullptr);
    EXPECT_TRUE(canvas().nodeEditor()->text().contains(QStringLiteral("zebra alpha")))
        << canvas().nodeEditor()->text().toStdString();
}

// A file the user waits for, or a later launch's while no sermon window has the keyboard (the
// user opened it from another program): its window comes forward with the keyboard, as a
// desktop brings a file the user opened.
TEST_F(UnaskedReportsTest, AFileThatOpensWhileTheUserWaitsComesForwardWithTheKeyboard)
{
    using Request = DocumentManager::OpenRequest;
    for (const Request request : { Request::ByUser, Request::FromLaterLaunch }) {
        SCOPED_TRACE(int(request));
        m_manager->setShowsWindows(true);
        // Where a later launch's file is opened from.
        QWidget elsewhere;
        if (request == Request::FromLaterLaunch) {
            elsewhere.show();
            elsewhere.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
        }
        const QString other = writeFile(QStringLiteral("hope.md"), "# Hope\n");
        m_manager->startOpening(other, {}, request);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_manager->documents().size() == 2; }));
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_manager->documents().back()->window()));
        EXPECT_EQ(
            window->notice(DocumentManager::openedBehindNotice + m_manager->documents().back()->filePath()), nullptr);
        TearDown();
        SetUp();
    }
}

enum class Report {
    CopyFailed,
    SaveFailed,
    ChangedOnDisk,
    // Save answered after the user typed on (storage that takes its time).
    LateSaveChangedOnDisk,
    LateSaveFailed,
};

struct ReportCase {
    const char* name;
    Report report;
    bool inFocusMode;
};

class TypingThroughReportsTest : public UnaskedReportsTest, public ::testing::WithParamInterface<ReportCase> { };

// What the program finds by itself while the user types, in the sermon window and in focus
// mode, and an answer that comes after the keys went on: each is said in a notice, and the
// keys go on into the point.
TEST_P(TypingThroughReportsTest, EveryKeyLandsInThePointAndTheReportIsANotice)
{
    const Report report = GetParam().report;
    if (GetParam().inFocusMode) {
        ASSERT_NE(enterFocusMode(), nullptr);
    }
    // The file's storage is slow to answer: a save's turn comes once the gate opens.
    QSemaphore gate;
    std::atomic<bool> isOpen = false;
    const bool isLate = report == Report::LateSaveChangedOnDisk || report == Report::LateSaveFailed;
    if (isLate) {
        m_manager->setWritesOnCallingThread(false);
        const QString versions = m_manager->openedVersionsFolder();
        const QString failing = report == Report::LateSaveFailed ? file : QString();
        m_manager->setFileWriter(
            [&gate, &isOpen, versions, failing](const QString& target, const QByteArray& contents, QString* error) {
                if (target.startsWith(versions) && !isOpen)
                    isOpen = gate.tryAcquire(1, 10000);
                if (target == failing) {
                    *error = QStringLiteral("disk full");
                    return false;
                }
                return writeFileAtomically(target, contents, error);
            });
    }
    QString notice = DocumentManager::diskChangeNotice;
    switch (report) {
    case Report::CopyFailed:
        // A file stands where the folder of the copies should be.
        writeFile(QStringLiteral("recovery"), "not a folder");
        notice = DocumentManager::copyFailedNotice;
        break;
    case Report::SaveFailed:
        edit(*document, QStringLiteral("Mercy"));
        failWritesTo(file);
        notice = DocumentManager::saveFailedNotice;
        break;
    case Report::LateSaveFailed:
        notice = DocumentManager::saveFailedNotice;
        break;
    case Report::ChangedOnDisk:
        edit(*document, QStringLiteral("Mercy"));
        writeFile(QStringLiteral("grace.md"), "# Theirs\n");
        break;
    case Report::LateSaveChangedOnDisk:
        writeFile(QStringLiteral("grace.md"), "# Theirs\n");
        break;
    }
    const auto raise = [&] {
        switch (report) {
        case Report::CopyFailed:
            recoveryTimerOf(*document).fire();
            break;
        case Report::SaveFailed:
        case Report::ChangedOnDisk:
            timerOf(*document).fire();
            break;
        case Report::LateSaveChangedOnDisk:
        case Report::LateSaveFailed:
            gate.release();
            EXPECT_TRUE(m_manager->waitForWrites());
            break;
        }
    };
    const auto save = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier); };
    typeAcrossReport(raise, isLate ? std::function<void()>(save) : std::function<void()>());
    // Said once what was found has landed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownNotice(notice) != nullptr; }, 10000));
    if (report == Report::ChangedOnDisk || report == Report::LateSaveChangedOnDisk) {
        EXPECT_EQ(readFile(file), "# Theirs\n");
    }
    gate.release();
    m_manager->waitForWrites();
}

INSTANTIATE_TEST_SUITE_P(Reports, TypingThroughReportsTest,
    ::testing::Values(ReportCase { "CopyFailed", Report::CopyFailed, false },
        ReportCase { "SaveFailed", Report::SaveFailed, false },
        ReportCase { "ChangedOnDisk", Report::ChangedOnDisk, false },
        ReportCase { "CopyFailedInFocusMode", Report::CopyFailed, true },
        ReportCase { "SaveFailedInFocusMode", Report::SaveFailed, true },
        ReportCase { "ChangedOnDiskInFocusMode", Report::ChangedOnDisk, true },
        ReportCase { "LateSaveChangedOnDisk", Report::LateSaveChangedOnDisk, false },
        ReportCase { "LateSaveFailed", Report::LateSaveFailed, false },
        ReportCase { "LateSaveFailedInFocusMode", Report::LateSaveFailed, true }),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

} // namespace
