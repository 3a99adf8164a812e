/*
 * Checks how the window supervisor decides which of the welcome, About and new-sermon windows are
 * shown as documents are created, minimised, closed and opened, and when closing a window counts
 * as quitting. The fixture puts a settings store in a temporary folder, builds a document manager
 * on scripted dialogs that answer Don't Save, and sets the supervisor over that manager with
 * quitting replaced by a counter. Most tests run a table of steps: each step acts, settle() turns
 * the event loop, and what is shown is compared with the row. Further tests cover window sizes on
 * small screens, the new-sermon form, and the welcome window's recent list, including a lookup
 * that never answers.
 */
#include "app/WindowSupervisor.h"

#include "app/RecentSermonsStore.h"
#include "app/WelcomeView.h"
#include "delivery/DeliveryTimer.h"
#include "delivery/DeliveryView.h"
#include "document/SermonDocument.h"
#include "platform/DocumentManager.h"
#include "platform/DocumentWindow.h"
#include "platform/OpenDocument.h"
#include "platform/Preferences.h"
#include "platform/RecentDocuments.h"
#include "platform/WindowPlacement.h"
#include "sheets/NewSermonSheet.h"
#include "sheets/OccurrencesEditor.h"
#include "sheets/SectionBlock.h"
#include "sheets/SermonDetailsForm.h"
#include "sheets/SingleLineField.h"
#include "support/ScriptedDialogs.h"
#include "support/StallingLookup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrion;

namespace {

class WindowSupervisorTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the folder exists before the settings path is
    // taken from it, and the manager exists before the supervisor that watches it.
    WindowSupervisorTest()
        : m_settings(m_folder.filePath(QStringLiteral("settings.ini")))
        , m_manager(m_settings, makeDialogs())
        , m_supervisor(m_manager)
    {
        // Recovery copies are kept inside the temporary folder along with everything else the test
        // writes.
        m_manager.setRecoveryFolder(m_folder.filePath(QStringLiteral("recovery")));
        // Counting in place of quitting lets a test assert how often the supervisor would have
        // quit, without ending the process.
        m_supervisor.setQuit([this] { ++m_quits; });
    }

    ~WindowSupervisorTest() override
    {
        // Closing may wait for writes in progress, so the loop is turned until every document is
        // gone before the manager and the supervisor are destroyed.
        m_manager.closeAll();
        waitUntilClosed();
        settle();
    }

    // A close goes on as what is being written lands: the loop turns until every window is gone.
    void waitUntilClosed()
    {
        // The wait gives up after ten seconds and fails the test instead of hanging.
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_manager.documents().empty(); }, 10000));
    }

    // Closing an unsaved document drops it.
    static std::unique_ptr<test::ScriptedDialogs> makeDialogs()
    {
        auto dialogs = std::make_unique<test::ScriptedDialogs>();
        // Each close of an unsaved document takes one answer from the front of this queue; eight
        // is more than any test here closes.
        dialogs->saveChoices.assign(8, DocumentDialogs::SaveChoice::DontSave);
        return dialogs;
    }

    // Runs what waits for the next turn of the loop: window activation, the close rule.
    static void settle()
    {
        // Three passes let events posted while earlier events were handled run as well, such as an
        // activation that then leads to a refresh.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // A minimised window counts as not shown, which is why minimising the only document brings the
    // welcome window back.
    static bool isShown(const QWidget* window) { return window && window->isVisible() && !window->isMinimized(); }

    // The new-sermon form given a title, then Create pressed; null when the window has no form.
    NewSermonSheet* createFromForm(const QString& title)
    {
        m_supervisor.showNewSermon();
        // findChild returns null when the window holds no form, and the helper passes that null on
        // to the caller.
        auto* sheet = m_supervisor.newSermonWindow()->findChild<NewSermonSheet*>();
        if (sheet) {
            sheet->form().titleField()->setText(title);
            // Calling create() directly does what pressing Create would, using the title just set.
            sheet->create();
        }
        settle();
        return sheet;
    }

    QTemporaryDir m_folder;
    SettingsStore m_settings;
    DocumentManager m_manager;
    WindowSupervisor m_supervisor;
    int m_quits = 0;
};

TEST_F(WindowSupervisorTest, WhichWindowShowsAfterWhichEvent)
{
    // One row per event: the visibility expected for both windows after the act, and the total
    // number of quits so far.
    struct Step {
        const char* event;
        std::function<void()> act;
        bool welcome;
        bool newSermon;
        int quits;
    };
    OpenDocument* created = nullptr;
    const std::vector<Step> steps {
        { "launch ends without documents", [&] { m_supervisor.finishLaunching(); }, true, false, 0 },
        { "New Sermon", [&] { m_supervisor.showNewSermon(); }, false, true, 0 },
        { "Cancel with no document", [&] { m_supervisor.cancelNewSermon(); }, true, false, 0 },
        { "Create",
            [&] {
                m_supervisor.showNewSermon();
                settle();
                // Creates the document straight from a title, without going through the form.
                m_supervisor.finishNewSermon(QStringLiteral("Easter"), {});
                ASSERT_EQ(m_manager.documents().size(), 1u);
                created = m_manager.documents().front();
            },
            false, false, 0 },
        // Minimised windows are not on screen.
        { "the only document minimised", [&] { created->window()->showMinimized(); }, true, false, 0 },
        { "the document back on screen",
            [&] {
                created->window()->showNormal();
                // The welcome window is asked to decide again now that a document is back on
                // screen.
                m_supervisor.refreshWelcome();
            },
            false, false, 0 },
        { "the last document closed",
            [&] {
                m_manager.close(*created);
                waitUntilClosed();
            },
            true, false, 0 },
        { "About opened", [&] { m_supervisor.showAbout(); }, true, false, 0 },
        { "About closed", [&] { m_supervisor.aboutWindow()->close(); }, true, false, 0 },
        { "welcome closed while the new-sermon window is open",
            [&] {
                m_supervisor.showNewSermon();
                settle();
                m_supervisor.showWelcome();
                settle();
                // The new-sermon window is still open, so closing the welcome window here quits
                // nothing and leaves the new-sermon window shown.
                m_supervisor.welcomeWindow()->close();
            },
            false, true, 0 },
        { "Cancel again", [&] { m_supervisor.cancelNewSermon(); }, true, false, 0 },
        { "welcome closed with nothing open", [&] { m_supervisor.welcomeWindow()->close(); }, false, false, 1 },
    };
    // The act runs before the trace is set, so a failure inside the act itself carries no step
    // name.
    for (const Step& step : steps) {
        step.act();
        settle();
        SCOPED_TRACE(step.event);
        EXPECT_EQ(isShown(m_supervisor.welcomeWindow()), step.welcome);
        EXPECT_EQ(isShown(m_supervisor.newSermonWindow()), step.newSermon);
        EXPECT_EQ(m_quits, step.quits);
        // An ASSERT inside an act only returns from its lambda; stopping here keeps later steps
        // from using a null created.
        if (HasFatalFailure())
            return;
    }
}

// Asked for from the Window menu while a sermon is open, the welcome window stays until it is
// closed or used.
TEST_F(WindowSupervisorTest, TheWelcomeWindowAskedForStaysBesideOpenSermonsUntilClosedOrUsed)
{
    m_supervisor.finishLaunching();
    OpenDocument* open = m_manager.newDocument();
    settle();
    const QString sermon = m_folder.filePath(QStringLiteral("hope.md"));
    QFile file(sermon);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# Hope\n");
    // A readable sermon file that a later step opens from the recent list.
    file.close();
    struct Step {
        const char* event;
        std::function<void()> act;
        bool welcome;
    };
    // Once closed or used, it is the rule's again: shown with no sermon open, hidden by the next.
    const auto closeSermons = [&] {
        // Closes every document and waits until it is gone, so the welcome rule sees no sermon
        // open.
        m_manager.closeAll();
        waitUntilClosed();
    };
    const auto newSermon = [&] { m_manager.newDocument(); };
    const std::vector<Step> steps {
        { "asked for", [&] { m_supervisor.showWelcome(); }, true },
        { "the sermon window in front again", [&] { open->window()->activateWindow(); }, true },
        { "closed", [&] { m_supervisor.welcomeWindow()->close(); }, false },
        { "the sermons closed", closeSermons, true },
        { "a new sermon from the menu", newSermon, false },
        { "asked again, a file that cannot be read",
            [&] {
                m_supervisor.showWelcome();
                // Opening a missing file leaves no new window, so the welcome window stays.
                m_supervisor.openRecent(m_folder.filePath(QStringLiteral("missing.md")));
            },
            true },
        { "a sermon opened from it", [&] { m_supervisor.openRecent(sermon); }, false },
        { "asked again, then New Sermon and Cancel",
            [&] {
                m_supervisor.showWelcome();
                settle();
                m_supervisor.showNewSermon();
                settle();
                m_supervisor.cancelNewSermon();
            },
            false },
        { "the sermons closed again", closeSermons, true },
        { "another new sermon from the menu", newSermon, false },
    };
    for (const Step& step : steps) {
        step.act();
        // A recent sermon opens once read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_manager.isOpening(); }, 5000));
        settle();
        SCOPED_TRACE(step.event);
        EXPECT_EQ(isShown(m_supervisor.welcomeWindow()), step.welcome);
        // None of these steps quits, whichever window is closed.
        EXPECT_EQ(m_quits, 0);
    }
}

TEST_F(WindowSupervisorTest, TheWelcomeWindowNeverCoversTheAboutWindowJustOpened)
{
    m_supervisor.finishLaunching();
    settle();
    ASSERT_TRUE(isShown(m_supervisor.welcomeWindow()));
    m_supervisor.showAbout();
    settle();
    // About, just opened, holds the keyboard rather than the welcome window behind it.
    EXPECT_EQ(QApplication::activeWindow(), m_supervisor.aboutWindow());

    // Shown again while the About window has the keyboard, the welcome window stays behind.
    m_supervisor.welcomeWindow()->hide();
    // The About window is given the keyboard before the welcome window is shown again, so the
    // refresh has to show it without taking focus.
    m_supervisor.aboutWindow()->activateWindow();
    settle();
    m_supervisor.refreshWelcome();
    settle();
    EXPECT_TRUE(isShown(m_supervisor.welcomeWindow()));
    EXPECT_EQ(QApplication::activeWindow(), m_supervisor.aboutWindow());
}

// Records, for each showing of the welcome window, whether it asked to take the keyboard. The
// offscreen platform activates whatever it shows, so the request is what a test can see.
class WelcomeShowings : public QObject {
public:
    // A filter on the application sees the events of every object; the destructor removes it so it
    // cannot outlive the test.
    WelcomeShowings() { qApp->installEventFilter(this); }
    ~WelcomeShowings() override { qApp->removeEventFilter(this); }
    std::vector<bool> takesKeyboard;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only Show events of top-level widgets with the welcome identifier are recorded; the
        // attribute being unset means the showing asked for the keyboard.
        if (event->type() == QEvent::Show && widget && widget->isWindow()
            && widget->objectName() == WindowSupervisor::welcomeIdentifier)
            takesKeyboard.push_back(!widget->testAttribute(Qt::WA_ShowWithoutActivating));
        // Returning false lets every event go on to its target unchanged.
        return false;
    }
};

TEST_F(WindowSupervisorTest, TheWelcomeWindowTakesTheKeyboardWhenNoWindowHasIt)
{
    // Ctrl+N and Return work at once, without a click into the window first.
    WelcomeShowings showings;
    m_supervisor.finishLaunching();
    settle();
    OpenDocument* document = m_manager.newDocument();
    settle();
    ASSERT_FALSE(isShown(m_supervisor.welcomeWindow()));
    // Minimised, the last document leaves no window with the keyboard.
    document->window()->showMinimized();
    settle();
    EXPECT_TRUE(isShown(m_supervisor.welcomeWindow()));
    // Two showings, one after launching and one after the minimise, and both asked for the
    // keyboard.
    EXPECT_EQ(showings.takesKeyboard, (std::vector<bool> { true, true }));
}

TEST_F(WindowSupervisorTest, TheWelcomeWindowStaysMinimisedWhenTheUserMinimisesIt)
{
    m_supervisor.finishLaunching();
    settle();
    QWidget* welcome = m_supervisor.welcomeWindow();
    welcome->showMinimized();
    settle();
    // The supervisor leaves a welcome window the user minimised as it is, instead of raising it
    // again.
    EXPECT_TRUE(welcome->isMinimized());
    // Asked for again, it comes back.
    m_supervisor.handleReopen();
    EXPECT_TRUE(isShown(welcome));
}

TEST_F(WindowSupervisorTest, NothingHappensWhileLaunchingButClosingTheWelcomeWindowStillQuits)
{
    OpenDocument* document = m_manager.newDocument();
    settle();
    m_manager.close(*document);
    waitUntilClosed();
    settle();
    // Nothing was launched, so closing the last document made no welcome window.
    EXPECT_EQ(m_supervisor.welcomeWindow(), nullptr);
    m_supervisor.showWelcome();
    // Closing a welcome window shown on request still quits once, even before launching has
    // finished.
    m_supervisor.welcomeWindow()->close();
    settle();
    EXPECT_EQ(m_quits, 1);
}

TEST_F(WindowSupervisorTest, WindowsAreMadeOnceWithTheirIdentifiersSizesAndTitles)
{
    m_supervisor.finishLaunching();
    m_supervisor.showAbout();
    m_supervisor.showNewSermon();
    QWidget* welcome = m_supervisor.welcomeWindow();
    QWidget* about = m_supervisor.aboutWindow();
    QWidget* newSermon = m_supervisor.newSermonWindow();
    EXPECT_EQ(welcome->objectName(), QStringLiteral("welcome"));
    EXPECT_EQ(welcome->windowTitle(), QStringLiteral("Welcome to Kestrion"));
    EXPECT_EQ(welcome->size(), QSize(500, 520));
    EXPECT_EQ(about->objectName(), QStringLiteral("about"));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Kestrion"));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(about->minimumSize(), about->maximumSize());
    EXPECT_EQ(newSermon->objectName(), QStringLiteral("new-sermon"));
    EXPECT_EQ(newSermon->size(), QSize(620, 520));
    EXPECT_EQ(newSermon->minimumSize(), newSermon->maximumSize());

    about->close();
    m_supervisor.cancelNewSermon();
    settle();
    m_supervisor.showAbout();
    m_supervisor.showNewSermon();
    // After a close and a cancel, showing again hands back the same window objects rather than
    // making new ones.
    EXPECT_EQ(m_supervisor.aboutWindow(), about);
    EXPECT_EQ(m_supervisor.newSermonWindow(), newSermon);
    EXPECT_EQ(m_supervisor.welcomeWindow(), welcome);
}

TEST_F(WindowSupervisorTest, TheNewSermonFormCreatesTheDocumentAndShowsTheSameInputsNextTime)
{
    m_supervisor.finishLaunching();
    // The spaces around the title are trimmed in the document's root but kept in the form for the
    // next showing.
    NewSermonSheet* sheet = createFromForm(QStringLiteral("  Pentecost  "));
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(m_manager.documents().size(), 1u);
    EXPECT_EQ(m_manager.documents().front()->document().root()->text(), QStringLiteral("Pentecost"));
    EXPECT_FALSE(isShown(m_supervisor.newSermonWindow()));
    EXPECT_FALSE(isShown(m_supervisor.welcomeWindow()));

    // Pending deferred deletions run first, so the form found next has survived them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_supervisor.showNewSermon();
    auto* next = m_supervisor.newSermonWindow()->findChild<NewSermonSheet*>();
    ASSERT_EQ(next, sheet);
    EXPECT_EQ(next->form().titleField()->text(), QStringLiteral("  Pentecost  "));
}

// A preacher who saw 35 in the form meets a 35-minute countdown in the pulpit.
TEST_F(WindowSupervisorTest, ANewSermonGetsTheDurationItsUntouchedRowShowedInItsFileAndItsCountdown)
{
    m_supervisor.finishLaunching();
    ASSERT_NE(createFromForm(QStringLiteral("Advent Hope")), nullptr);
    ASSERT_EQ(m_manager.documents().size(), 1u);
    OpenDocument* created = m_manager.documents().front();
    // The new document's metadata carries 35 minutes, the value the untouched duration row showed.
    EXPECT_EQ(created->document().metadata().duration, 35);

    const QString path = m_folder.filePath(QStringLiteral("advent.md"));
    // The cast holds because makeDialogs installed ScriptedDialogs; the queued path answers the
    // first save's question about where to save.
    static_cast<test::ScriptedDialogs&>(m_manager.dialogs()).savePaths.push_back(path);
    ASSERT_TRUE(m_manager.save(*created));
    ASSERT_TRUE(m_manager.waitForWrites());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The duration is written as front matter at the head of the saved file.
    EXPECT_TRUE(file.readAll().startsWith("---\nduration: 35\n---\n"));

    Preferences preferences(std::make_unique<SettingsStore>(m_folder.filePath(QStringLiteral("preferences.ini"))));
    // In a window, as a document window holds it.
    QWidget window;
    // The null arguments are passed as they stand; the parent widget owns the view and deletes it
    // with the window.
    auto* delivery = new DeliveryView(created->document(), preferences, nullptr, nullptr, nullptr, &window);
    delivery->resize(1000, 700);
    window.show();
    // 35 minutes times 60 gives 2100 seconds, both for the plan and for what is left before the
    // countdown starts.
    EXPECT_EQ(delivery->timer().plannedTargetSeconds(), 35 * 60);
    EXPECT_EQ(delivery->timer().remainingSeconds(), 35 * 60);
}

TEST_F(WindowSupervisorTest, WelcomeButtonsAndShortcutReachTheSupervisor)
{
    m_supervisor.finishLaunching();
    settle();
    WelcomeView* view = m_supervisor.welcomeView();
    ASSERT_NE(view, nullptr);
    // The button's shortcut clicks it, visibly, a moment later.
    QTest::keyClick(m_supervisor.welcomeWindow(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return isShown(m_supervisor.newSermonWindow()); }, 2000));
    settle();
    // Showing the new-sermon window hides the welcome window.
    EXPECT_FALSE(isShown(m_supervisor.welcomeWindow()));
}

} // namespace

TEST_F(WindowSupervisorTest, OnASmallScreenEachWindowStandsWholeOnIt)
{
    // 2.5x scaling on a 1600 by 1000 screen, a panel less.
    const QRect area(0, 24, 640, 376);
    // The override is cleared at the end; only EXPECTs follow it, so the reset is always reached.
    WindowPlacement::setAvailableAreaOverride(area);
    m_supervisor.finishLaunching();
    m_supervisor.showAbout();
    m_supervisor.showNewSermon();
    m_supervisor.showWelcome();
    settle();
    for (QWidget* window :
        { m_supervisor.welcomeWindow(), m_supervisor.aboutWindow(), m_supervisor.newSermonWindow() }) {
        // The window's outer frame is its position plus its size grown by the frame margins; the
        // whole frame must fit in the area running from y 24 to 399.
        const QRect frame(window->pos(), window->size().grownBy(WindowPlacement::frameMargins(*window)));
        EXPECT_TRUE(area.contains(frame))
            << window->objectName().toStdString() << " at " << frame.y() << " to " << frame.bottom();
    }
    // The welcome window's height is never below its minimum, so it was fitted by shrinking and
    // not by cutting it off.
    EXPECT_LE(m_supervisor.welcomeWindow()->minimumHeight(), m_supervisor.welcomeWindow()->height());
    WindowPlacement::setAvailableAreaOverride(std::nullopt);
}

// 2x scaling on a 1280 by 800 screen, under a window manager's title bar and borders.
TEST_F(WindowSupervisorTest, OnASmallScreenTheNewSermonWindowStandsWholeOnItWithRoomForItsForm)
{
    const QRect area(0, 0, 640, 400);
    // Margins of 2, 28, 2 and 6 leave at most 636 by 366 pixels for the window inside the 640 by
    // 400 area.
    const QMargins frame(2, 28, 2, 6);
    WindowPlacement::setAvailableAreaOverride(area);
    WindowPlacement::setFrameMarginsOverride(frame);
    m_supervisor.finishLaunching();
    m_supervisor.showNewSermon();
    QWidget* window = m_supervisor.newSermonWindow();
    // Occurrences enough to scroll, one of them being edited.
    auto* occurrences = window->findChild<OccurrencesEditor*>();
    ASSERT_NE(occurrences, nullptr);
    // Four more occasions make the occurrences list too tall for the window, so it must scroll.
    for (int i = 0; i < 4; ++i)
        occurrences->addOccasion();
    settle();
    const QRect framed(window->pos(), window->size().grownBy(frame));
    EXPECT_TRUE(area.contains(framed)) << framed.y() << " to " << framed.bottom();
    // Nothing in the form is squeezed below the least room it needs, and the fields not at all:
    // the occurrences scroll instead, and where even that leaves too little room, the form.
    const NewSermonSheet* sheet = window->findChild<NewSermonSheet*>();
    const SermonDetailsForm& form = sheet->form();
    // The form as a whole gets at least the height its minimum size hint asks for.
    EXPECT_GE(form.height(), form.minimumSizeHint().height());
    // The fields card gets exactly the height it prefers, so the squeezing falls on the
    // occurrences instead.
    EXPECT_EQ(form.fieldsCard()->height(), form.fieldsCard()->sizeHint().height());
    // All of it can be brought into view, none of it beside the scroll bar.
    const QScrollArea* scrollArea = sheet->scrollArea();
    // A form wider than the viewport would run under the vertical scroll bar.
    EXPECT_LE(form.width(), scrollArea->viewport()->width());
    scrollArea->verticalScrollBar()->setValue(scrollArea->verticalScrollBar()->maximum());
    const QWidget* foot = form.occurrences();
    // Scrolled to the end, the bottom edge of the occurrences, mapped into viewport coordinates,
    // lies inside the viewport.
    EXPECT_LE(foot->mapTo(scrollArea->viewport(), QPoint(0, foot->height())).y(), scrollArea->viewport()->height());
    WindowPlacement::setAvailableAreaOverride(std::nullopt);
    WindowPlacement::setFrameMarginsOverride(std::nullopt);
}

namespace {

// The recent list as the welcome window shows it, whatever happened while it was hidden.
class WelcomeRecentsTest : public WindowSupervisorTest {
protected:
    // The cast holds because the fixture always installs ScriptedDialogs.
    test::ScriptedDialogs& dialogs() { return static_cast<test::ScriptedDialogs&>(m_manager.dialogs()); }

    QString writeSermon(const QString& name, const QByteArray& text)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, because googletest's ASSERT macros can only be used in
        // functions that return void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    void openAndClose(const QString& path)
    {
        OpenDocument* document = m_manager.open(path);
        ASSERT_NE(document, nullptr);
        settle();
        // Opening and then closing puts the file at the head of the recent list.
        m_manager.close(*document);
        waitUntilClosed();
    }

    // A new sermon from the welcome window, saved under the name and closed, through Save or
    // through Close's question.
    void createSaveAndClose(const QString& title, const QString& name, bool savedByClose)
    {
        ASSERT_NE(createFromForm(title), nullptr);
        ASSERT_EQ(m_manager.documents().size(), 1u);
        OpenDocument* document = m_manager.documents().front();
        dialogs().savePaths.push_back(m_folder.filePath(name));
        if (savedByClose) {
            // Putting Save at the front of the queue makes the close question answer Save, which
            // then takes the queued path.
            dialogs().saveChoices.push_front(DocumentDialogs::SaveChoice::Save);
        } else {
            // Saved before closing, the document raises no question when it is closed.
            ASSERT_TRUE(m_manager.save(*document));
        }
        m_manager.close(*document);
        waitUntilClosed();
    }

    // The file names of the rows a user can see whole, each scrolled to in turn, once the list
    // is read; the newest must be in sight without scrolling.
    std::string rowsInSight()
    {
        settle();
        WelcomeView* view = m_supervisor.welcomeView();
        // A marker string takes the place of row names, so a missing window shows up in the step's
        // comparison.
        if (!view || !isShown(m_supervisor.welcomeWindow()))
            return "(no welcome window)";
        // The list is read in the background; the rows are looked at only once it has finished.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->recents().isRefreshing(); }, 5000));
        settle();
        auto* scroll = view->findChild<QScrollArea*>();
        const auto inSight = [&](const QAbstractButton* row) {
            const QRect shown(row->mapTo(scroll->viewport(), QPoint()), row->size());
            // A row counts as in sight only when its full hinted height and a non-zero width lie
            // inside the visible viewport.
            return row->isVisible() && scroll->isVisible() && scroll->viewport()->rect().contains(shown)
                && shown.height() >= row->sizeHint().height() && shown.width() > 0;
        };
        // Given all the height it asks for, the list shows every row without scrolling.
        if (scroll->height() == scroll->maximumHeight() && scroll->verticalScrollBar()->maximum() > 0)
            return "(scrolls though it has room)";
        const QList<QAbstractButton*> rows = view->recentRows();
        scroll->verticalScrollBar()->setValue(0);
        if (!rows.isEmpty() && !inSight(rows.front()))
            return "(the newest row out of sight)";
        QStringList names;
        for (QAbstractButton* row : rows) {
            // Zero margins scroll just far enough to bring the row into view.
            scroll->ensureWidgetVisible(row, 0, 0);
            if (inSight(row))
                names.append(QFileInfo(row->toolTip()).fileName());
        }
        // Scrolled back to the top, so the next step starts from the view a user first sees.
        scroll->verticalScrollBar()->setValue(0);
        return names.join(u", ").toStdString();
    }
};

TEST_F(WelcomeRecentsTest, TheWelcomeWindowShowsEveryRecentSermonWhateverHappenedWhileItWasHidden)
{
    const QString alpha = writeSermon(QStringLiteral("alpha.md"), "# Alpha\n");
    const QString beta = writeSermon(QStringLiteral("beta.md"), "# Beta\n");
    m_supervisor.finishLaunching();
    struct Step {
        const char* event;
        std::function<void()> act;
        std::string inSight;
        QString newestTitle;
    };
    // Another window opened and closed: the welcome window comes back and reads the list again.
    const auto comeBack = [&] { openAndClose(alpha); };
    // Expected rows run newest first; the newest row's title is checked separately after each
    // step.
    const std::vector<Step> steps {
        { "two sermons opened and closed",
            [&] {
                openAndClose(alpha);
                openAndClose(beta);
            },
            "beta.md, alpha.md", QStringLiteral("Beta") },
        { "a new sermon saved, then closed", [&] { createSaveAndClose(QStringLiteral("Gamma"), "gamma.md", false); },
            "gamma.md, beta.md, alpha.md", QStringLiteral("Gamma") },
        { "a new sermon saved through Close's question",
            [&] { createSaveAndClose(QStringLiteral("Delta"), "delta.md", true); },
            "delta.md, gamma.md, beta.md, alpha.md", QStringLiteral("Delta") },
        { "Save As to a new name",
            [&] {
                OpenDocument* document = m_manager.open(beta);
                dialogs().savePaths.push_back(m_folder.filePath(QStringLiteral("beta-2.md")));
                // Opening beta moves it to the head of the list, and Save As then puts beta-2
                // above it.
                ASSERT_TRUE(m_manager.saveAs(*document));
                m_manager.close(*document);
                waitUntilClosed();
            },
            "beta-2.md, beta.md, delta.md, gamma.md, alpha.md", QStringLiteral("Beta") },
        { "a file named at start or by a second launch",
            [&] {
                m_manager.startOpening(writeSermon(QStringLiteral("epsilon.md"), "# Epsilon\n"));
                ASSERT_TRUE(QTest::qWaitFor([&] { return !m_manager.isOpening(); }, 5000));
                m_manager.closeAll();
                waitUntilClosed();
            },
            "epsilon.md, beta-2.md, beta.md, delta.md, gamma.md, alpha.md", QStringLiteral("Epsilon") },
        { "a listed file renamed, another deleted, a third made unreadable",
            [&] {
                QFile::rename(beta, m_folder.filePath(QStringLiteral("beta-renamed.md")));
                QFile::remove(m_folder.filePath(QStringLiteral("gamma.md")));
                // Written a minute later, so that it is read again.
                QFile delta(writeSermon(QStringLiteral("delta.md"), "# Delta \xff\xfe\n"));
                ASSERT_TRUE(delta.open(QIODevice::ReadWrite));
                delta.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
                // Opening alpha brings it to the head; the renamed, removed and unreadable files
                // leave the list, giving alpha.md, epsilon.md, beta-2.md.
                comeBack();
            },
            "alpha.md, epsilon.md, beta-2.md", QStringLiteral("Alpha") },
        { "more sermons than the window has room for",
            [&] {
                QStringList paths;
                // Ten sermons opened in order, s0 to s9, so s9 is the newest; every row must still
                // be reachable by scrolling.
                for (int i = 0; i < 10; ++i)
                    paths.append(writeSermon(QStringLiteral("s%1.md").arg(i), "# Sermon\n"));
                // One after another, as a launch opens them.
                for (const QString& path : paths) {
                    m_manager.startOpening(path);
                    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_manager.isOpening(); }, 5000));
                }
                m_manager.closeAll();
                waitUntilClosed();
            },
            "s9.md, s8.md, s7.md, s6.md, s5.md, s4.md, s3.md, s2.md, s1.md, s0.md", QStringLiteral("Sermon") },
        { "a listed file moved away, then its row clicked",
            [&] {
                QFile::rename(m_folder.filePath(QStringLiteral("s0.md")), m_folder.filePath(QStringLiteral("s0.txt")));
                for (QAbstractButton* row : m_supervisor.welcomeView()->recentRows()) {
                    // Only the row for s0.md, whose file has just been moved away, is clicked.
                    if (row->toolTip().endsWith(QStringLiteral("/s0.md")))
                        row->click();
                }
                // The row's file is read on a thread of its own: its answer may take a while on a busy machine.
                QDeadlineTimer deadline(10000);
                while (dialogs().errors.empty() && !deadline.hasExpired())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                settle();
                // The failed open reports one error and takes the s0 row out of the list.
                EXPECT_EQ(dialogs().errors.size(), 1);
            },
            "s9.md, s8.md, s7.md, s6.md, s5.md, s4.md, s3.md, s2.md, s1.md", QStringLiteral("Sermon") },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.event);
        step.act();
        // An ASSERT inside an act only leaves its lambda, so the step's failure is checked here.
        if (HasFatalFailure())
            return;
        EXPECT_EQ(rowsInSight(), step.inSight);
        const QList<QAbstractButton*> rows = m_supervisor.welcomeView()->recentRows();
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.front()->text(), step.newestTitle);
    }
}

TEST_F(WelcomeRecentsTest, ARecentSermonOnAShareThatNeverAnswersHoldsNeitherTheWelcomeWindowNorASave)
{
    // Canonical paths are used because they are written straight into the recent list's settings
    // below.
    const QString alpha = QFileInfo(writeSermon(QStringLiteral("alpha.md"), "# Alpha\n")).canonicalFilePath();
    // Its rows are read by the welcome list's own reader; only the list's lookup stalls.
    const QString onShare = QFileInfo(writeSermon(QStringLiteral("stalled.md"), "# Stalled\n")).canonicalFilePath();
    test::Stalling<bool> lookup;
    // Every lookup blocks until it is released and then answers true.
    m_manager.recentDocuments().setLookup(lookup.with([](const QString&) { return true; }));
    // The recent list is seeded through the settings instead of by opening the files.
    m_settings.setValue(RecentDocuments::settingsKey, QStringList({ alpha, onShare }));

    m_supervisor.finishLaunching();
    // Both rows are shown while the lookup for the file on the share is still blocked.
    EXPECT_EQ(rowsInSight(), "alpha.md, stalled.md");
    // Exactly one lookup is blocked when the open and the save below run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lookup.state->stalled == 1; }, 5000));

    OpenDocument* document = m_manager.open(alpha);
    ASSERT_NE(document, nullptr);
    document->document().root()->setText(QStringLiteral("Alpha and omega"));
    // The save goes through while the lookup stays blocked.
    ASSERT_TRUE(m_manager.save(*document));
    m_manager.close(*document);
    waitUntilClosed();
    EXPECT_EQ(rowsInSight(), "alpha.md, stalled.md");
    // The blocked lookup never ran on the main thread.
    EXPECT_EQ(lookup.state->onMainThread, 0);
    // Releasing the lookup lets the blocked thread finish before the fixture is destroyed.
    lookup.state->release.release();
}

} // namespace
