/*
 * Exercises KestrionApplication end to end under GoogleTest and Qt's test helpers. Each test makes
 * one or more applications through the fixture, and all of their settings, socket, recovery and
 * Documents paths lie in one temporary folder; the test launches them, then waits on the event
 * loop for what should follow. A second application built with the same socket name plays a later
 * launch, whose files reach the first through the hand-over, while raw QLocalSocket clients send
 * hand-over messages directly. Dialogs are replaced by a recorder that lists every error and
 * question, and stalling readers hold file reads open so tests can see what waits and what carries
 * on.
 */
#include "app/KestrionApplication.h"

#include "app/ContentView.h"
#include "app/SermonWindow.h"
#include "app/WindowSupervisor.h"
#include "columns/ColumnCanvas.h"
#include "document/DocumentController.h"
#include "document/SermonDocument.h"
#include "mindmap/MindMapCanvas.h"
#include "platform/DocumentManager.h"
#include "platform/DocumentWindow.h"
#include "platform/FileRead.h"
#include "platform/NoticeBar.h"
#include "platform/OpenDocument.h"
#include "platform/Preferences.h"
#include "platform/SingleInstance.h"
#include "platform/UndoManager.h"
#include "platform/Updater.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/WindowPlacement.h"
#include "support/HandOverMessage.h"
#include "support/RoomyScreen.h"
#include "support/StallingLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

using namespace kestrion;

namespace {

// A signal's exit() ends every loop until the application's own loop runs again: it runs
// once, so that the tests after this one run theirs.
void runApplicationLoopOnce()
{
    // The exit is queued on a zero timer, so it fires only once exec has started its loop; exec
    // then returns at once, having taken up the pending exit.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
}

// Stands in for every dialog so no window blocks a test: nothing is chosen, each question is
// answered with Cancel or false, and each message is appended to the fixture's error list.
class RecordingDialogs final : public DocumentDialogs {
public:
    // Questions are counted with the errors, as "?" entries.
    // onError runs while a report is open, as the loop of a message box would.
    RecordingDialogs(QStringList& errors, const std::function<void()>& onError)
        : m_errors(errors)
        , m_onError(onError)
    {
    }
    // An empty list and nullopt mean the user picked nothing, so any Save As here ends without
    // writing.
    QStringList chooseFilesToOpen(QWidget*, const QString&) override { return {}; }
    std::optional<QString> chooseSavePath(QWidget*, const QString&) override { return std::nullopt; }
    SaveChoice askToSaveChanges(QWidget*, const QString&, const QString&) override
    {
        // Recorded as "?" so that a test expecting an empty error list also fails if any question
        // was asked; Cancel leaves the document as it was.
        m_errors.append(QStringLiteral("?"));
        return SaveChoice::Cancel;
    }
    ConflictChoice askAboutDiskChange(QWidget*, const QString&, DiskChange, bool) override
    {
        m_errors.append(QStringLiteral("?"));
        return ConflictChoice::Cancel;
    }
    bool askToRevert(QWidget*, const QString&) override
    {
        m_errors.append(QStringLiteral("?"));
        return false;
    }
    void showError(QWidget*, const QString& message) override
    {
        // Recorded before the hook runs, so the hook already sees this message counted; an empty
        // hook is skipped.
        m_errors.append(message);
        if (m_onError)
            m_onError();
    }
    // Messages shown beside the windows are recorded and run the hook just as errors do, so tests
    // count both the same way.
    void showMessageAside(const QString& message) override { showError(nullptr, message); }

private:
    QStringList& m_errors;
    // A reference to the fixture's m_onError rather than a copy, so a test may assign the hook
    // after make() and every recorder already made sees it.
    const std::function<void()>& m_onError;
};

class KestrionApplicationTest : public ::testing::Test {
protected:
    // The settings file lives in this test's own temporary folder, so each test starts from its
    // own settings.
    KestrionApplicationTest()
        : m_preferences(std::make_unique<SettingsStore>(m_folder.filePath(QStringLiteral("settings.ini"))))
    {
    }

    ~KestrionApplicationTest() override
    {
        // Applications are destroyed first, while the preferences, error list and folder they
        // point at still exist; sending DeferredDelete then runs any deleteLater still queued, so
        // no such object lingers into the next test.
        m_applications.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString path(const QString& name) const { return m_folder.filePath(name); }

    // Builds the launch mode as main would: the program name is put in front of the arguments, the
    // environment is empty except for the test-run variable when asked, and the Documents path
    // inside the temporary folder is handed to detect, where the fixture test later finds its
    // sample.
    LaunchMode mode(const QStringList& arguments, bool testRun = false) const
    {
        QProcessEnvironment environment;
        if (testRun)
            environment.insert(LaunchMode::testRunVariable, QStringLiteral("/x"));
        return LaunchMode::detect(
            QStringList { QStringLiteral("kestrion") } + arguments, environment, path(QStringLiteral("Documents")));
    }

    KestrionApplication& make(const LaunchMode& launchMode, bool showsWindows = false)
    {
        KestrionApplication::Setup setup;
        setup.mode = launchMode;
        setup.preferences = &m_preferences;
        // With a server problem set the socket name is left empty, as if no place for it was
        // found, and the problem text is passed on for the application to tell.
        setup.serverName = m_serverProblem.isEmpty() ? path(QStringLiteral("instance.socket")) : QString();
        setup.serverProblem = m_serverProblem;
        setup.recoveryFolder = path(QStringLiteral("recovery"));
        setup.dialogs = std::make_unique<RecordingDialogs>(m_errors, m_onError);
        setup.showsWindows = showsWindows;
        // Taken when make runs, so a test must set m_fileReader before calling make for a stalling
        // reader to reach the launch's reads.
        setup.fileReader = m_fileReader;
        // The fixture owns every application, so each lives to the end of the test; the returned
        // reference stays valid as the vector grows because only the unique_ptrs move.
        m_applications.push_back(std::make_unique<KestrionApplication>(std::move(setup)));
        return *m_applications.back();
    }

    // Launches, then runs the loop until the files named have opened or been reported.
    static std::optional<int> launched(KestrionApplication& app, const QStringList& files)
    {
        // In these tests nullopt means this process goes on as the running instance, and a number
        // means the launch ends here with that exit code; the wait then covers files still opening
        // after launch returned, for up to ten seconds.
        const std::optional<int> exitCode = app.launch(files);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !app.isOpeningLaunchFiles(); }, 10000));
        return exitCode;
    }

    QString writeSermon(const QString& name)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // A title heading and one point: enough for the parser to give a root titled "A Sermon".
        file.write("# A Sermon\n\nA point\n");
        file.close();
        // The canonical path is returned because the tests compare it with OpenDocument::filePath,
        // which the fixture test shows to be canonical.
        return QFileInfo(file).canonicalFilePath();
    }

    // Declared first, so it is destroyed last, after the preferences and applications that write
    // inside it.
    QTemporaryDir m_folder;
    Preferences m_preferences;
    QStringList m_errors;
    std::function<void()> m_onError;
    FileReader m_fileReader;
    // Set: no private place was found for the hand-over's name, for this reason.
    QString m_serverProblem;
    // Every application made in the test, in order; earlier ones keep running, and listening,
    // while later ones launch against them.
    std::vector<std::unique_ptr<KestrionApplication>> m_applications;
};

// The fixture argument writes the sample into the Documents folder and opens it with its root
// titled "Test Sermon", makes no single instance, and leaves quitOnLastWindowClosed on.
TEST_F(KestrionApplicationTest, FixtureModeWritesTheSampleAndOpensItWithoutHandOver)
{
    KestrionApplication& app = make(mode({ LaunchMode::uiTestFixtureArgument }));
    // nullopt: the launch carries on in this process; nothing is handed over.
    EXPECT_EQ(app.launch({}), std::nullopt);
    const QString fixture = path(QStringLiteral("Documents/kestrion-ui-test.md"));
    QFile file(fixture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), uiTestFixtureContents());
    ASSERT_NE(app.documentManager(), nullptr);
    ASSERT_EQ(app.documentManager()->documents().size(), 1u);
    OpenDocument* document = app.documentManager()->documents().front();
    EXPECT_EQ(document->filePath(), QFileInfo(fixture).canonicalFilePath());
    EXPECT_EQ(document->document().root()->text(), QStringLiteral("Test Sermon"));
    EXPECT_EQ(app.singleInstance(), nullptr);
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(KestrionApplicationTest, FixtureThatCannotBeWrittenEndsTheLaunch)
{
    // A plain file named Documents takes the folder's place, so the sample cannot be written
    // there; the launch ends with code 1 and one error naming the sample.
    QFile blocker(path(QStringLiteral("Documents")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    KestrionApplication& app = make(mode({ LaunchMode::uiTestFixtureArgument }));
    EXPECT_EQ(app.launch({}), 1);
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.front().contains(QStringLiteral("kestrion-ui-test.md")));
}

// 2x scaling on a 1600 by 1000 screen leaves 800 by 500, a panel less.
TEST_F(KestrionApplicationTest, ASermonWindowFitsASmallScreenWholeAndCanShrinkToIt)
{
    // 1600 by 1000 at 2x scaling is 800 by 500; taking a 24-pixel panel off the top leaves an area
    // starting at y 24 and 476 high.
    const QRect area(0, 24, 800, 476);
    WindowPlacement::setAvailableAreaOverride(area);
    KestrionApplication& app = make(mode({}));
    EXPECT_EQ(launched(app, { writeSermon(QStringLiteral("small.md")) }), std::nullopt);
    auto* window = dynamic_cast<SermonWindow*>(app.documentManager()->documents().front()->window());
    // boundedTo returns the same size only when both sides already fit within the content room, so
    // equality means the window was made to fit.
    ASSERT_NE(window, nullptr);
    // Made to fit, and kept on the screen when placed off it.
    EXPECT_EQ(window->size().boundedTo(WindowPlacement::contentRoom(*window)), window->size());
    // Placed partly off the top left; once shown and events are processed, the window with its
    // frame margins must lie within the 800 by 476 area.
    window->move(-300, -200);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
    const QMargins frame = WindowPlacement::frameMargins(*window);
    EXPECT_TRUE(area.contains(QRect(window->pos(), window->size().grownBy(frame)))) << window->pos().x();
    // Its smallest size fits too, with the status bar inside the window.
    window->resize(300, 200);
    // Asked for 300 by 200, less than it allows, the window stops at its smallest size, which with
    // the frame added must still fit the area.
    QCoreApplication::processEvents();
    EXPECT_LE(window->height() + frame.top() + frame.bottom(), area.height());
    EXPECT_LE(window->width() + frame.left() + frame.right(), area.width());
    ContentView* view = window->contentView();
    // The content view's bottom edge, mapped into window coordinates, must not pass the window's
    // height.
    EXPECT_LE(view->mapTo(window, QPoint(0, view->height())).y(), window->height());
    window->hide();
    // The override is set for the whole program, not for this window, so it is cleared for the
    // tests that follow.
    WindowPlacement::setAvailableAreaOverride(std::nullopt);
}

// Even with the fixture argument and a file given, a test run makes no document manager and no
// single instance, and writes no sample.
TEST_F(KestrionApplicationTest, TestRunStaysHiddenAndWritesNothing)
{
    const QString file = writeSermon(QStringLiteral("a.md"));
    KestrionApplication& app = make(mode({ LaunchMode::uiTestFixtureArgument }, true));
    EXPECT_EQ(launched(app, { file }), std::nullopt);
    EXPECT_EQ(app.documentManager(), nullptr);
    EXPECT_EQ(app.singleInstance(), nullptr);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Documents/kestrion-ui-test.md"))));
}

TEST_F(KestrionApplicationTest, NormalLaunchOpensItsFilesAndTakesLaterLaunchesFiles)
{
    // RoomyScreen gives room enough for the default 1200 by 800 window checked below.
    const RoomyScreen screen;
    const QString first = writeSermon(QStringLiteral("first.md"));
    const QString second = writeSermon(QStringLiteral("second.md"));
    KestrionApplication& running = make(mode({}));
    EXPECT_EQ(launched(running, { first }), std::nullopt);
    ASSERT_NE(running.singleInstance(), nullptr);
    EXPECT_TRUE(running.singleInstance()->isListening());
    ASSERT_EQ(running.documentManager()->documents().size(), 1u);
    auto* window = dynamic_cast<SermonWindow*>(running.documentManager()->documents().front()->window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->contentView()->mode(), AppMode::Tree);
    EXPECT_EQ(window->size(), QSize(1200, 800));
    // The window cannot be made smaller than its root view allows.
    window->show();
    // Asked for 300 by 200, the content view still keeps at least 800 by 600.
    window->resize(300, 200);
    EXPECT_GE(window->contentView()->width(), 800);
    EXPECT_GE(window->contentView()->height(), 600);
    window->hide();

    KestrionApplication& later = make(mode({}));
    // second is new and first already open: the later launch makes no manager of its own and ends
    // with 0.
    EXPECT_EQ(later.launch({ second, first }), 0);
    EXPECT_EQ(later.documentManager(), nullptr);
    // The running instance opened the new file and kept one window for the old.
    ASSERT_TRUE(QTest::qWaitFor([&] { return running.documentManager()->documents().size() == 2u; }, 2000));
    // Only two documents in all: first did not get a second window, and second was added last.
    EXPECT_EQ(running.documentManager()->documents().back()->filePath(), second);
}

TEST_F(KestrionApplicationTest, EveryLaterLaunchHasItsFilesOpenedNotOnlyTheFirst)
{
    // Three later launches in turn; each waits until its file is the last document before the next
    // begins, so the server must answer every hand-over, not only the first.
    const RoomyScreen screen;
    KestrionApplication& running = make(mode({}));
    ASSERT_EQ(launched(running, { writeSermon(QStringLiteral("first.md")) }), std::nullopt);
    // A reference to the manager's own vector, so the waits below see documents as they are added.
    const std::vector<OpenDocument*>& documents = running.documentManager()->documents();
    // One after the other, each once the one before was answered and its file opened.
    for (const QString& name :
        { QStringLiteral("second.md"), QStringLiteral("third.md"), QStringLiteral("fourth.md") }) {
        // Names the file in any failure, so a stalled round is told apart from the others.
        SCOPED_TRACE(name.toStdString());
        const QString later = writeSermon(name);
        EXPECT_EQ(make(mode({})).launch({ later }), 0);
        // The empty check comes first so back() is never called on an empty vector.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !documents.empty() && documents.back()->filePath() == later; }, 3000));
    }
    EXPECT_EQ(documents.size(), 4u);
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(KestrionApplicationTest, HandedOverFilesThatCannotBeOpenedAreReportedEachOnItsOwnAndNothingGoes)
{
    const QString open = writeSermon(QStringLiteral("open.md"));
    const QString good = writeSermon(QStringLiteral("good.md"));
    const QString third = writeSermon(QStringLiteral("third.md"));
    // An empty file, a missing path and a folder named like a sermon: three different ways an open
    // fails.
    QFile empty(path(QStringLiteral("empty.md")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("folder.md")));
    KestrionApplication& running = make(mode({}));
    ASSERT_EQ(running.launch({}), std::nullopt);
    const std::vector<OpenDocument*>& documents = running.documentManager()->documents();
    // True when a document with exactly this path is open.
    const auto isOpen = [&documents](const QString& file) {
        return std::any_of(documents.begin(), documents.end(),
            [&file](const OpenDocument* document) { return document->filePath() == file; });
    };
    // With no window of a document to say it in, a failure is a message of its own beside the
    // windows; once one has opened, a notice in the window in front.
    const auto reportsOf = [&](const char* name) {
        // Counts reports naming the file in both places a failure can appear, the recorded
        // messages and every window's notice bars, so a report made in both places counts as two
        // and fails the later check of one each.
        qsizetype reports = m_errors.filter(QLatin1String(name)).size();
        for (const OpenDocument* document : documents) {
            for (const NoticeBar* notice : document->window()->findChildren<NoticeBar*>())
                reports += notice->text().contains(QLatin1String(name)) ? 1 : 0;
        }
        return reports;
    };

    // The first report is done only after another launch came and went and deferred deletions
    // ran; that launch's file opens meanwhile, on its own.
    std::optional<int> thirdLaunch;
    // Set only if third was open while the first report was still being shown, which shows that a
    // report holds no other open.
    bool isThirdOpenDuringReport = false;
    // Runs during each report; only the first one makes the third launch, and every report then
    // flushes deferred deletions from inside it.
    m_onError = [&] {
        if (!thirdLaunch) {
            thirdLaunch = make(mode({})).launch({ third });
            isThirdOpenDuringReport = QTest::qWaitFor([&] { return isOpen(third); }, 3000);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Sent as launches in processes of their own do, which are gone once they have their answer.
    const char* const failing[] = { "empty.md", "missing.md", "folder.md" };
    // Two raw hand-overs: the three failing paths, then two good files; the second waits for three
    // documents in all, third, open and good.
    for (const QStringList& files : { QStringList { path(QStringLiteral("empty.md")),
                                          path(QStringLiteral("missing.md")), path(QStringLiteral("folder.md")) },
             QStringList { open, good } }) {
        QLocalSocket launch;
        // Disconnects as soon as the answer arrives, as a later launch's process would by exiting,
        // so the server must cope with the client having gone.
        QObject::connect(&launch, &QLocalSocket::readyRead, &launch, [&] { launch.disconnectFromServer(); });
        launch.connectToServer(path(QStringLiteral("instance.socket")));
        ASSERT_TRUE(launch.waitForConnected(1000));
        launch.write(handOverMessage(files));
        // Each round waits until all three failures have been reported, and the second round also
        // until it has three documents.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return std::all_of(std::begin(failing), std::end(failing), [&](const char* name) {
                    return reportsOf(name) > 0;
                }) && (files.front() != open || documents.size() == 3u);
            },
            3000));
    }

    // 0: the third launch was answered and handed its file over, even while a report was open.
    EXPECT_EQ(thirdLaunch, 0);
    EXPECT_TRUE(isThirdOpenDuringReport);
    for (const char* name : failing)
        EXPECT_EQ(reportsOf(name), 1) << name;
    for (const QString& file : { open, good, third })
        EXPECT_TRUE(isOpen(file)) << file.toStdString();
    // Still listening after clients that left straight after their answer.
    EXPECT_TRUE(running.singleInstance()->isListening());
}

TEST_F(KestrionApplicationTest, ALaterLaunchsFileThatCannotBeOpenedIsSaidInTheWindowInFrontWithoutTakingItsKeys)
{
    KestrionApplication& running = make(mode({}));
    ASSERT_EQ(launched(running, { writeSermon(QStringLiteral("open.md")) }), std::nullopt);
    const std::vector<OpenDocument*>& documents = running.documentManager()->documents();
    ASSERT_EQ(documents.size(), 1u);
    DocumentWindow* window = documents.front()->window();
    QLocalSocket launch;
    QObject::connect(&launch, &QLocalSocket::readyRead, &launch, [&] { launch.disconnectFromServer(); });
    launch.connectToServer(path(QStringLiteral("instance.socket")));
    ASSERT_TRUE(launch.waitForConnected(1000));
    const QString missing = path(QStringLiteral("missing.md"));
    launch.write(handOverMessage({ missing }));
    NoticeBar* notice = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (notice = window->findChild<NoticeBar*>()) != nullptr; }, 3000));
    // The notice is keyed by the open-failed prefix plus its text, so looking it up by that key
    // must find this very bar.
    EXPECT_EQ(window->notice(DocumentManager::openFailedNotice + notice->text()), notice);
    // The path appears in the platform's native separators.
    EXPECT_TRUE(notice->text().contains(QDir::toNativeSeparators(missing))) << notice->text().toStdString();
    // Told in the window's notice bar only, not through the dialogs.
    EXPECT_TRUE(m_errors.isEmpty());
}

// Each handed-over file opens on its own, as soon as it answers: one on storage that stopped
// answering holds no other.
TEST_F(KestrionApplicationTest, ALaterLaunchsFileOpensWhileAnEarlierLaunchsFileWaitsForItsStorage)
{
    KestrionApplication& running = make(mode({}));
    ASSERT_EQ(launched(running, { writeSermon(QStringLiteral("open.md")) }), std::nullopt);
    DocumentManager& manager = *running.documentManager();
    // Reads through this reader wait until released; its state counts stalled reads and reads made
    // on the main thread, and release lets a waiting read go on.
    test::Stalling<FileRead> reader;
    // Set on the manager only after the first file opened, so only later reads stall.
    manager.setFileReader(reader.with(&FileRead::of));
    const QString stalled = writeSermon(QStringLiteral("stalled.md"));
    const QString next = writeSermon(QStringLiteral("next.md"));
    const std::vector<OpenDocument*>& documents = manager.documents();

    // The launch is answered while the read waits, and the loop keeps running.
    EXPECT_EQ(make(mode({})).launch({ stalled }), 0);
    // One read now waits, not on the main thread, while the manager still reports an open in
    // progress.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state->stalled == 1; }, 3000));
    EXPECT_EQ(reader.state->onMainThread, 0);
    EXPECT_TRUE(manager.isOpening());
    EXPECT_EQ(make(mode({})).launch({ next }), 0);
    // next becomes the second document, ahead of stalled, while stalled's read still waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return documents.size() == 2u; }, 3000));
    EXPECT_EQ(documents[1]->filePath(), next);
    EXPECT_TRUE(manager.isOpening());

    // With its read let go, stalled opens as the third document.
    reader.state->release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return documents.size() == 3u; }, 3000));
    EXPECT_EQ(documents[2]->filePath(), stalled);
    EXPECT_EQ(reader.state->onMainThread, 0);
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(KestrionApplicationTest, ALaunchsFileWhoseReadNeverAnswersHoldsNothingAndTheWelcomeWindowWaitsForIt)
{
    test::Stalling<FileRead> reader;
    // Set before make, so the launch's own first reads stall.
    m_fileReader = reader.with(&FileRead::of);
    const QString stalled = writeSermon(QStringLiteral("stalled.md"));
    KestrionApplication& app = make(mode({}));
    // One file whose read waits and one missing; launch returns nullopt without waiting for
    // either.
    EXPECT_EQ(app.launch({ stalled, path(QStringLiteral("missing.md")) }), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state->stalled == 1; }, 3000));
    // The launch's other file is reported meanwhile, and a later launch's file opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_errors.size() == 1; }, 3000));
    EXPECT_TRUE(m_errors.front().contains(QStringLiteral("missing.md")));
    const QString next = writeSermon(QStringLiteral("next.md"));
    EXPECT_EQ(make(mode({})).launch({ next }), 0);
    const std::vector<OpenDocument*>& documents = app.documentManager()->documents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return documents.size() == 1u; }, 3000));
    EXPECT_EQ(documents[0]->filePath(), next);
    // With one read still waiting, the launch and the supervisor stay in launching, and no welcome
    // window is made although only a later launch's file has opened.
    EXPECT_TRUE(app.isOpeningLaunchFiles());
    EXPECT_TRUE(app.supervisor()->isLaunching());
    EXPECT_EQ(app.supervisor()->welcomeWindow(), nullptr);

    // Once released, stalled opens as the second document, no further error comes, and launching
    // ends.
    reader.state->release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return documents.size() == 2u; }, 3000));
    EXPECT_EQ(documents[1]->filePath(), stalled);
    EXPECT_EQ(m_errors.size(), 1);
    EXPECT_FALSE(app.isOpeningLaunchFiles());
    EXPECT_FALSE(app.supervisor()->isLaunching());
    EXPECT_EQ(reader.state->onMainThread, 0);
}

// Told on the terminal, which a start from the desktop never shows: the first window says it
// too, once.
TEST_F(KestrionApplicationTest, AStartWithoutAPlaceForItsNameSaysSoInItsFirstWindow)
{
    // The text is only checked to be shown once, word for word, in a notice.
    m_serverProblem = QStringLiteral("Kestrion found no folder of this user's own for its running program's name "
                                     "(“/run/user/1000” is a link, which Kestrion does not follow there).");
    KestrionApplication& app = make(mode({}));
    ASSERT_EQ(
        launched(app, { writeSermon(QStringLiteral("a.md")), writeSermon(QStringLiteral("b.md")) }), std::nullopt);
    const std::vector<OpenDocument*>& documents = app.documentManager()->documents();
    ASSERT_EQ(documents.size(), 2u);
    QStringList told;
    // Gathers the launch notice from each window; of the two documents, exactly one must carry it.
    for (const OpenDocument* document : documents) {
        if (const NoticeBar* notice = document->window()->notice(KestrionApplication::launchNotice))
            told.append(notice->text());
    }
    EXPECT_EQ(told, QStringList { m_serverProblem });
}

TEST_F(KestrionApplicationTest, LaunchWithoutFilesShowsTheWelcomeWindowInsteadOfADocument)
{
    KestrionApplication& app = make(mode({}));
    // Once what a crash may have left has been looked for.
    EXPECT_EQ(launched(app, {}), std::nullopt);
    // No files and nothing to recover: no document, and a visible welcome window instead.
    EXPECT_TRUE(app.documentManager()->documents().empty());
    ASSERT_NE(app.supervisor(), nullptr);
    // The shared supervisor is this application's own.
    EXPECT_EQ(WindowSupervisor::shared(), app.supervisor());
    EXPECT_FALSE(app.supervisor()->isLaunching());
    ASSERT_NE(app.supervisor()->welcomeWindow(), nullptr);
    EXPECT_TRUE(app.supervisor()->welcomeWindow()->isVisible());
    // The welcome window ends the process, through the document machinery.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}

TEST_F(KestrionApplicationTest, RecoveredDocumentsComeBackBeforeTheWelcomeWindowIsConsidered)
{
    {
        // The first application stands for one that crashed: it is destroyed without quitting,
        // after saving a changed untitled document.
        KestrionApplication& crashed = make(mode({}));
        ASSERT_EQ(crashed.launch({}), std::nullopt);
        // One undoable change to a new document; saving it without asking writes its text where
        // the next launch recovers it.
        OpenDocument* draft = crashed.documentManager()->newDocument();
        draft->document().recordUndo(std::nullopt, &draft->undoManager());
        draft->document().root()->setText(QStringLiteral("Half-written"));
        crashed.documentManager()->saveAllWithoutAsking();
        // Destroying the application without quitting plays the crash; flushing deferred deletions
        // ensures nothing of it remains.
        m_applications.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Set up by hand with the same socket, recovery folder, preferences and dialogs as make,
    // leaving showsWindows and fileReader unset.
    KestrionApplication::Setup setup;
    setup.mode = mode({});
    setup.preferences = &m_preferences;
    setup.serverName = path(QStringLiteral("instance.socket"));
    setup.recoveryFolder = path(QStringLiteral("recovery"));
    setup.dialogs = std::make_unique<RecordingDialogs>(m_errors, m_onError);
    m_applications.push_back(std::make_unique<KestrionApplication>(std::move(setup)));
    KestrionApplication& app = *m_applications.back();
    EXPECT_EQ(launched(app, {}), std::nullopt);
    ASSERT_EQ(app.documentManager()->documents().size(), 1u);
    EXPECT_TRUE(app.documentManager()->documents().front()->window()->isVisible());
    const QWidget* welcome = app.supervisor()->welcomeWindow();
    // The welcome window was either never made or is hidden, since a recovered document is shown.
    EXPECT_TRUE(!welcome || !welcome->isVisible());
}

TEST_F(KestrionApplicationTest, OnlyANormalLaunchChecksForUpdates)
{
    QFile feed(path(QStringLiteral("feed.xml")));
    ASSERT_TRUE(feed.open(QIODevice::WriteOnly));
    feed.close();
    const auto launched = [&](const LaunchMode& launchMode, const QUrl& url) -> KestrionApplication& {
        KestrionApplication::Setup setup;
        setup.mode = launchMode;
        setup.preferences = &m_preferences;
        // Each application gets its own socket name, numbered by how many exist already, so none
        // hands over to another and each runs its own launch.
        setup.serverName = path(QStringLiteral("instance-%1.socket").arg(m_applications.size()));
        setup.recoveryFolder = path(QStringLiteral("recovery"));
        setup.dialogs = std::make_unique<RecordingDialogs>(m_errors, m_onError);
        setup.showsWindows = false;
        setup.updateFeed = url;
        m_applications.push_back(std::make_unique<KestrionApplication>(std::move(setup)));
        EXPECT_EQ(m_applications.back()->launch({}), std::nullopt);
        return *m_applications.back();
    };
    // An empty local feed file is enough for a normal launch to be able to check.
    const QUrl url = QUrl::fromLocalFile(feed.fileName());
    // A normal launch can check; a fixture launch has an updater that cannot; a test run has no
    // updater at all.
    EXPECT_TRUE(launched(mode({}), url).updater()->canCheckForUpdates());
    EXPECT_FALSE(launched(mode({ LaunchMode::uiTestFixtureArgument }), url).updater()->canCheckForUpdates());
    EXPECT_EQ(launched(mode({}, true), url).updater(), nullptr);
    // A build without a feed never checks.
    EXPECT_FALSE(launched(mode({}), QUrl()).updater()->canCheckForUpdates());
}

TEST_F(KestrionApplicationTest, LaunchWhoseFilesAllFailReportsThemAndShowsTheWelcomeWindow)
{
    // A file that moved since the file manager listed it: the error, then the welcome window.
    KestrionApplication& app = make(mode({}));
    // A missing file: one error naming it, then the welcome window.
    EXPECT_EQ(launched(app, { path(QStringLiteral("missing.md")) }), std::nullopt);
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.front().contains(QStringLiteral("missing.md")));
    ASSERT_NE(app.supervisor(), nullptr);
    ASSERT_NE(app.supervisor()->welcomeWindow(), nullptr);
    EXPECT_TRUE(app.supervisor()->welcomeWindow()->isVisible());
}

TEST_F(KestrionApplicationTest, LaunchOffersBackWhatACrashLeft)
{
    {
        KestrionApplication& crashed = make(mode({}));
        ASSERT_EQ(crashed.launch({}), std::nullopt);
        // An untitled draft with one recorded change, saved without asking and then abandoned by
        // destroying the application.
        OpenDocument* draft = crashed.documentManager()->newDocument();
        SermonDocument& sermon = draft->document();
        sermon.recordUndo(std::nullopt, &draft->undoManager());
        sermon.root()->setText(QStringLiteral("Half-written"));
        crashed.documentManager()->saveAllWithoutAsking();
        m_applications.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    KestrionApplication& app = make(mode({}));
    EXPECT_EQ(launched(app, {}), std::nullopt);
    ASSERT_EQ(app.documentManager()->documents().size(), 1u);
    // The recovered document keeps its unsaved title.
    EXPECT_EQ(app.documentManager()->documents().front()->document().root()->text(), QStringLiteral("Half-written"));
}

// The version each window opened outlives a crash until the next start, which clears what no
// window takes.
TEST_F(KestrionApplicationTest, LaunchClearsTheOpenedVersionsACrashLeft)
{
    // The folder, under the temporary folder, where the version each window first opened is kept.
    const QDir versions(path(QStringLiteral("Opened Versions")));
    {
        KestrionApplication& crashed = make(mode({}));
        // Two files opened, each saved over once so each keeps its first-opened version.
        ASSERT_EQ(launched(crashed, { writeSermon(QStringLiteral("a.md")), writeSermon(QStringLiteral("b.md")) }),
            std::nullopt);
        ASSERT_EQ(crashed.documentManager()->documents().size(), 2u);
        for (OpenDocument* document : crashed.documentManager()->documents()) {
            document->document().recordUndo(std::nullopt, &document->undoManager());
            document->document().root()->setText(QStringLiteral("Saved over"));
            ASSERT_TRUE(crashed.documentManager()->save(*document));
        }
        ASSERT_TRUE(crashed.documentManager()->waitForWrites());
        // Once writes are done, one version per saved window: two.
        ASSERT_EQ(versions.entryList({ QStringLiteral("*.md") }, QDir::Files).size(), 2);
        m_applications.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Destroying the application without quitting left both versions in place.
    ASSERT_EQ(versions.entryList({ QStringLiteral("*.md") }, QDir::Files).size(), 2);
    KestrionApplication& app = make(mode({}));
    EXPECT_EQ(launched(app, {}), std::nullopt);
    // Cleared off the main thread.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return versions.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty(); }));
}

TEST_F(KestrionApplicationTest, RestartWithAFileACrashLeftTextForOpensOneWindowHoldingIt)
{
    const QString file = writeSermon(QStringLiteral("crash.md"));
    {
        KestrionApplication& crashed = make(mode({}));
        ASSERT_EQ(launched(crashed, { file }), std::nullopt);
        OpenDocument* document = crashed.documentManager()->documents().front();
        MindMapCanvas* canvas = qobject_cast<SermonWindow*>(document->window())->contentView()->mindMapCanvas();
        // The title is typed into the mind map editor but not committed; autosave keeps it for the
        // restart.
        canvas->beginEditingNode(document->document().root()->id(), false);
        canvas->controller().setEditingText(QStringLiteral("Typed before the crash"));
        crashed.documentManager()->autosave(*document);
        m_applications.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    KestrionApplication& app = make(mode({}));
    // The restart opens the file, then a later launch hands the same file over; still one window,
    // holding the crash's text with the recovered-changes notice, and no question asked.
    ASSERT_EQ(launched(app, { file }), std::nullopt);
    KestrionApplication& later = make(mode({}));
    EXPECT_EQ(later.launch({ file }), 0);
    const std::vector<OpenDocument*>& documents = app.documentManager()->documents();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents.front()->filePath(), file);
    EXPECT_EQ(documents.front()->document().root()->text(), QStringLiteral("Typed before the crash"));
    EXPECT_NE(documents.front()->window()->notice(DocumentManager::recoveredChangesNotice), nullptr);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char(' ')).toStdString();
}

TEST_F(KestrionApplicationTest, TextACrashLeftForAFileWhoseReadNeverAnswersHoldsNeitherTheStartNorItsOtherText)
{
    const QString file = writeSermon(QStringLiteral("stalled.md"));
    {
        KestrionApplication& crashed = make(mode({}));
        ASSERT_EQ(launched(crashed, { file }), std::nullopt);
        DocumentManager& manager = *crashed.documentManager();
        OpenDocument* document = manager.documents().front();
        // Written over once: the version first opened is kept beside the safety copies.
        document->document().recordUndo(std::nullopt, &document->undoManager());
        document->document().root()->setText(QStringLiteral("Saved over"));
        ASSERT_TRUE(manager.save(*document));
        ASSERT_TRUE(manager.waitForWrites());
        MindMapCanvas* canvas = qobject_cast<SermonWindow*>(document->window())->contentView()->mindMapCanvas();
        canvas->beginEditingNode(document->document().root()->id(), false);
        canvas->controller().setEditingText(QStringLiteral("Typed before the crash"));
        // The editor's uncommitted text is kept for this file; a new draft is then autosaved, so
        // the crash leaves text for both a file and an untitled document.
        manager.keepUnsavedText(*document);
        OpenDocument* draft = manager.newDocument();
        draft->document().recordUndo(std::nullopt, &draft->undoManager());
        draft->document().root()->setText(QStringLiteral("Never saved"));
        manager.autosave(*draft);
        ASSERT_TRUE(manager.waitForWrites());
        m_applications.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    test::Stalling<FileRead> reader;
    m_fileReader = reader.with(&FileRead::of);
    // showsWindows is true for this application.
    KestrionApplication& app = make(mode({}), true);
    EXPECT_EQ(app.launch({}), std::nullopt);
    const std::vector<OpenDocument*>& documents = app.documentManager()->documents();
    // The draft needs no file read and comes back at once, before the stalled file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return documents.size() == 1u; }));
    EXPECT_EQ(documents.front()->document().root()->text(), QStringLiteral("Never saved"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state->stalled == 1; }, 3000));
    // The start goes on without it, after a short wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.isOpeningLaunchFiles(); }, 5000));
    // After the launch gave up waiting on the stalled read, the supervisor is no longer launching.
    EXPECT_FALSE(app.supervisor()->isLaunching());

    reader.state->release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return documents.size() == 2u; }, 3000));
    // When the read answers late, the file opens with the crash's text and notice, and its
    // first-opened version, one file, was still kept for it.
    EXPECT_EQ(documents.back()->filePath(), file);
    EXPECT_EQ(documents.back()->document().root()->text(), QStringLiteral("Typed before the crash"));
    EXPECT_NE(documents.back()->window()->notice(DocumentManager::recoveredChangesNotice), nullptr);
    // The version its file had when first opened waited for it.
    EXPECT_EQ(QDir(path(QStringLiteral("Opened Versions"))).entryList({ QStringLiteral("*.md") }).size(), 1);
    // No read happened on the main thread.
    EXPECT_EQ(reader.state->onMainThread, 0);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char(' ')).toStdString();
}

TEST_F(KestrionApplicationTest, TerminationSignalKeepsEverythingAndEndsWithoutAQuestion)
{
    KestrionApplication& app = make(mode({}));
    ASSERT_EQ(app.launch({}), std::nullopt);
    OpenDocument* draft = app.documentManager()->newDocument();
    SermonDocument& sermon = draft->document();
    sermon.recordUndo(std::nullopt, &draft->undoManager());
    sermon.root()->setText(QStringLiteral("Unsaved at shutdown"));
    // Only shown windows are asked to close when the application quits.
    draft->window()->show();

    // SIGTERM is raised only once the loop is running; the five-second exit guards against an
    // ending that waits forever.
    QTimer::singleShot(0, &app, [] { ::raise(SIGTERM); });
    // An ending that waits on a question would never come by itself.
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(2); });
    // 0 means the termination ended the loop; 2 would mean the guard had to.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char(' ')).toStdString();

    // The unsaved draft was kept as exactly one recovery copy holding its title as a heading.
    const QStringList copies = QDir(path(QStringLiteral("recovery"))).entryList({ QStringLiteral("*.md") });
    ASSERT_EQ(copies.size(), 1);
    QFile copy(path(QStringLiteral("recovery/")) + copies.front());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().contains("# Unsaved at shutdown\n"));
}

TEST_F(KestrionApplicationTest, ATerminationWhileTheLaunchReportsAFileEndsTheProcessInOrder)
{
    // Its storage answers only after the end.
    test::Stalling<FileRead> reader;
    // The launch's second file reads through this stalling reader, so its read is still waiting
    // when termination comes.
    m_fileReader = reader.with(&FileRead::of);
    const QString later = writeSermon(QStringLiteral("stalled.md"));
    std::optional<int> reportEnded;
    m_onError = [&] {
        // As a message box's loop: open until answered, or until the application ends.
        QEventLoop loop;
        // Termination arrives while this nested loop, playing a message box, is running.
        QTimer::singleShot(0, &loop, [] { ::raise(SIGTERM); });
        QTimer::singleShot(5000, &loop, [&] { loop.exit(2); });
        // 0 means the application's end closed this loop; 2 would mean the five-second guard did.
        reportEnded = loop.exec();
    };
    KestrionApplication& app = make(mode({}));
    // missing.md is reported at once, opening the nested loop; stalled.md's read still waits.
    EXPECT_EQ(app.launch({ path(QStringLiteral("missing.md")), later }), std::nullopt);
    // The loop main() runs, in which the report comes.
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(2); });
    // Exit code 0 from the loop the termination ended.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(reportEnded, 0);
    // Nothing more after the report: the file still being read opens nothing when it answers,
    // and no welcome window comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state->stalled == 1; }, 3000));
    // The read answers only after the end, and a short wait gives it time to act.
    reader.state->release.release();
    QTest::qWait(100);
    // Still only the one report, no document opened, and no welcome window.
    EXPECT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(app.documentManager()->documents().empty());
    EXPECT_EQ(app.supervisor()->welcomeWindow(), nullptr);
    // Its name is given back, as at every orderly end.
    m_applications.clear();
    // Destroying the application removes its socket file.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("instance.socket"))));
    // The termination's exit is used up here, so the loops of the tests after this one run.
    runApplicationLoopOnce();
}

TEST_F(KestrionApplicationTest, ATerminationWhileTheLaunchWaitsForABusyInstanceEndsItWithoutTakingTheName)
{
    // The running instance takes connections and never answers.
    QLocalServer busy;
    // Holds the socket name as a running instance would, taking connections without ever
    // answering.
    ASSERT_TRUE(busy.listen(path(QStringLiteral("instance.socket"))));
    // Termination arrives 300 ms into the launch, while it waits for that instance's answer.
    QTimer::singleShot(300, &busy, [] { ::raise(SIGTERM); });
    KestrionApplication& app = make(mode({}));
    // The launch ends with 0 and opens nothing in this process.
    EXPECT_EQ(launched(app, { writeSermon(QStringLiteral("a.md")) }), 0);
    EXPECT_EQ(app.documentManager(), nullptr);
    // This application never listened; the busy server still listens and its socket file stays.
    EXPECT_FALSE(app.singleInstance()->isListening());
    EXPECT_TRUE(busy.isListening());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("instance.socket"))));
    // Uses up the termination's exit so later tests' loops run.
    runApplicationLoopOnce();
}

} // namespace

TEST_F(KestrionApplicationTest, WordsStillBeingTypedAreSavedAndClosedWithTheDocument)
{
    const QString file = writeSermon(QStringLiteral("typing.md"));
    KestrionApplication& app = make(mode({}));
    ASSERT_EQ(launched(app, { file }), std::nullopt);
    DocumentManager& manager = *app.documentManager();
    ASSERT_EQ(manager.documents().size(), 1u);
    OpenDocument* document = manager.documents().front();
    auto* window = qobject_cast<SermonWindow*>(document->window());
    ASSERT_NE(window, nullptr);
    MindMapCanvas* canvas = window->contentView()->mindMapCanvas();
    ASSERT_NE(canvas, nullptr);
    const auto readFile = [&] {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    };

    // Save while the title is still open in the editor: written, and the typing goes on, so
    // the next keys (a Backspace among them) reach the text and not the nodes.
    const QUuid rootID = document->document().root()->id();
    // The title is opened in the mind map editor and given a trailing space before saving.
    canvas->beginEditingNode(rootID, false);
    canvas->controller().setEditingText(QStringLiteral("A Better Title "));
    ASSERT_TRUE(manager.save(*document));
    ASSERT_TRUE(manager.waitForWrites());
    // The saved heading has no trailing space: "A Better Title " is written as "# A Better Title".
    EXPECT_TRUE(readFile().startsWith(QStringLiteral("# A Better Title\n")));
    EXPECT_EQ(canvas->controller().editingNodeID(), rootID);
    // The editor is still on the title, yet the document counts as unmodified after the save.
    EXPECT_FALSE(document->isModified());
    // Save As too, the first save of a new sermon among them.
    EXPECT_FALSE(manager.saveAs(*document));
    // saveAs returns false, since the recorder chooses no path, and the editor still holds the
    // title.
    EXPECT_EQ(canvas->controller().editingNodeID(), rootID);
    canvas->controller().setEditingText(QStringLiteral("A Better Title, Longer"));
    canvas->endEditing(true);
    // Each state has its step: the saved title, then the one before it.
    document->undoManager().undo();
    // Ending the edit committed "A Better Title, Longer"; two undos step back to the saved title
    // and then to "A Sermon".
    EXPECT_EQ(document->document().root()->text(), QStringLiteral("A Better Title"));
    document->undoManager().undo();
    EXPECT_EQ(document->document().root()->text(), QStringLiteral("A Sermon"));
    // Redo returns to the saved title, on which the next steps build.
    document->undoManager().redo();

    // Words in the editor reach autosave without being committed to the document.
    QSignalSpy typing(window, &DocumentWindow::pendingEditsChanged);
    // The signal must fire at least once while typing, and the file contents with pending edits
    // carry the typed title while the document itself keeps the saved one.
    canvas->beginEditingNode(document->document().root()->id(), false);
    canvas->controller().setEditingText(QStringLiteral("Still Typing"));
    EXPECT_GE(typing.count(), 1);
    const std::optional<QByteArray> typed = window->contentsWithPendingEdits();
    ASSERT_TRUE(typed);
    EXPECT_TRUE(typed->startsWith("# Still Typing\n"));
    EXPECT_EQ(document->document().root()->text(), QStringLiteral("A Better Title"));
    canvas->endEditing(false);
    // Ending without committing leaves no pending edits, so nothing is returned.
    EXPECT_FALSE(window->contentsWithPendingEdits());

    // The text of a new node has no undo step of its own (its creation's covers it), yet
    // autosave must hear of it.
    canvas->controller().setSelectedNodeID(document->document().root()->id());
    // addChild puts the new node straight into the editor, which the assert below checks.
    canvas->controller().addChild();
    ASSERT_TRUE(canvas->controller().editingNodeID());
    canvas->controller().setEditingText(QStringLiteral("Typed after the last autosave"));
    // Committing the new node's text must emit contentEdited exactly once.
    QSignalSpy edited(&document->document(), &SermonDocument::contentEdited);
    window->commitPendingEdits();
    EXPECT_EQ(edited.count(), 1);

    // Close while a new node is still open in the editor.
    canvas->controller().addChild();
    // A second new child, typed into but not committed, while the document is closed.
    ASSERT_TRUE(canvas->controller().editingNodeID());
    canvas->controller().setEditingText(QStringLiteral("Typed just before closing"));
    // Gone once the save it asked for has landed.
    manager.close(*document);
    // Closing saves first; the document leaves the list only after that save lands, which can take
    // up to ten seconds here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager.documents().empty(); }, 10000));
    // The typed line appears as a line of its own in the saved file.
    EXPECT_TRUE(readFile().contains(QStringLiteral("\nTyped just before closing\n")));
}

TEST_F(KestrionApplicationTest, WordsTypedInTheColumnsAreSavedAndClosedWithTheDocument)
{
    const QString file = writeSermon(QStringLiteral("columns.md"));
    KestrionApplication& app = make(mode({}));
    ASSERT_EQ(launched(app, { file }), std::nullopt);
    DocumentManager& manager = *app.documentManager();
    OpenDocument* document = manager.documents().front();
    auto* window = qobject_cast<SermonWindow*>(document->window());
    ASSERT_NE(window, nullptr);
    window->contentView()->setMode(AppMode::Columns);
    ColumnCanvas* canvas = window->contentView()->columnCanvas();
    ASSERT_NE(canvas, nullptr);
    const auto readFile = [&] {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    };
    const QUuid title = document->document().root()->id();

    // Every keystroke is in the document at once, and autosave hears of it.
    QSignalSpy edited(&document->document(), &SermonDocument::contentEdited);
    // In Columns mode each keystroke reaches the document at once, so contentEdited fires while
    // typing.
    canvas->beginColumnEditing(title, false);
    // Two trailing spaces, dropped from the heading when saved.
    canvas->controller().setEditingText(QStringLiteral("A Column Title  "));
    EXPECT_GE(edited.count(), 1);
    ASSERT_TRUE(manager.save(*document));
    ASSERT_TRUE(manager.waitForWrites());
    // Written as "# A Column Title", trimmed of both spaces.
    EXPECT_TRUE(readFile().startsWith(QStringLiteral("# A Column Title\n")));
    // The typing goes on, and the saved text is one step of its own.
    EXPECT_EQ(canvas->controller().editingNodeID(), title);
    canvas->controller().setEditingText(QStringLiteral("A Column Title, Longer"));
    // Committing makes "Longer" its own step, so undo goes back first to the saved title and then
    // to "A Sermon".
    canvas->commitPendingEdit();
    document->undoManager().undo();
    EXPECT_EQ(document->document().root()->text(), QStringLiteral("A Column Title"));
    document->undoManager().undo();
    EXPECT_EQ(document->document().root()->text(), QStringLiteral("A Sermon"));
    document->undoManager().redo();

    // Close while a new node is still open in the column editor.
    canvas->keyCommands().addChildToEdit(title);
    // addChildToEdit leaves the new node open in the column editor, typed into and not committed,
    // while the document closes.
    ASSERT_TRUE(canvas->controller().editingNodeID());
    canvas->controller().setEditingText(QStringLiteral("Typed in a column just before closing"));
    manager.close(*document);
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager.documents().empty(); }, 10000));
    // The column typing appears as a line of its own in the saved file.
    EXPECT_TRUE(readFile().contains(QStringLiteral("\nTyped in a column just before closing\n")));
}

TEST_F(KestrionApplicationTest, UnreadableDetailsAreNoticedInTheWindowAndKeptUntilReplaced)
{
    // The series value contains a second colon, so the front matter cannot be read as YAML, as the
    // notice's text below confirms.
    const QByteArray block = "---\nseries: Gospel of John: Signs\n---";
    const QString file = path(QStringLiteral("signs.md"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The block, a newline, then a one-line title.
        out.write(block + "\n# Signs\n");
    }
    KestrionApplication& app = make(mode({}));
    ASSERT_EQ(launched(app, { file }), std::nullopt);
    OpenDocument* document = app.documentManager()->documents().front();
    auto* window = qobject_cast<SermonWindow*>(document->window());
    ASSERT_NE(window, nullptr);
    // The notice is found by its key, and its text must carry the parser's own message.
    const NoticeBar* notice = window->notice(QStringLiteral("unreadableFrontMatter"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().contains(QStringLiteral("line 2: mapping values are not allowed in this context")))
        << notice->text().toStdString();

    // Words still being typed reach autosave with the block kept.
    MindMapCanvas* canvas = window->contentView()->mindMapCanvas();
    canvas->beginEditingNode(document->document().root()->id(), false);
    canvas->controller().setEditingText(QStringLiteral("Seven Signs"));
    // The unreadable block is kept word for word, followed by a blank line and the typed heading.
    EXPECT_EQ(window->contentsWithPendingEdits(), block + "\n\n# Seven Signs\n");
    canvas->endEditing(false);

    // New details replace it, and the notice goes; undo brings both back.
    SermonDocument& sermon = document->document();
    // New details with only a series set.
    SermonMetadata details;
    details.series = QStringLiteral("Signs");
    sermon.recordUndo(std::nullopt, &document->undoManager());
    // Setting the details under a recorded undo step replaces the block and removes its notice.
    sermon.setMetadata(details);
    EXPECT_EQ(window->notice(QStringLiteral("unreadableFrontMatter")), nullptr);
    document->undoManager().undo();
    // Undo brings back both the notice and the unreadable block.
    EXPECT_NE(window->notice(QStringLiteral("unreadableFrontMatter")), nullptr);
    EXPECT_TRUE(sermon.unreadableFrontMatter());
}
