/*
 * Tests ContentView, the window content that switches between mind map, columns and delivery,
 * cycles the stored appearance, hosts the status bar with its zoom, and opens the File Settings
 * sheet. Each test builds a view over the fixture's sermon document and over preferences stored in
 * a temporary settings file. The tests drive the view through its buttons, setMode and keys sent
 * to whatever has focus. They then check the document, the undo stack, the focus, and the widgets
 * each mode makes, keeps or throws away.
 */
#include "app/ContentView.h"

#include "app/AppBackground.h"
#include "columns/ColumnCanvas.h"
#include "columns/ColumnEditorOverlay.h"
#include "delivery/DeliveryCanvas.h"
#include "delivery/DeliveryCanvasState.h"
#include "delivery/DeliveryCounterBlock.h"
#include "delivery/DeliveryMeasureKeeper.h"
#include "delivery/DeliveryTimer.h"
#include "delivery/DeliveryView.h"
#include "document/DocumentController.h"
#include "document/SermonDocument.h"
#include "mindmap/FocusedNodeActionsKey.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/StatusBarView.h"
#include "mindmap/ZoomControlsView.h"
#include "platform/CommandRouter.h"
#include "platform/PlainButton.h"
#include "platform/Preferences.h"
#include "platform/UndoManager.h"
#include "sheets/FileSettingsSheet.h"
#include "sheets/OccurrencesEditor.h"
#include "sheets/SermonDetailsForm.h"
#include "sheets/SingleLineField.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/WindowPlacement.h"
#include "support/RoomyScreen.h"
#include "support/TreeDump.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace kestrion;

namespace {

// Each test gets a new sermon document and preferences backed by a settings.ini in a fresh
// temporary folder, so stored appearance and delivery settings do not carry from one test to the
// next.
class ContentViewTest : public ::testing::Test {
protected:
    // m_folder is declared before m_preferences, so the folder exists by the time its path is
    // taken here.
    ContentViewTest()
        : m_preferences(std::make_unique<SettingsStore>(m_folder.filePath(QStringLiteral("settings.ini"))))
    {
    }

    // At a size where the map lays out every node.
    static void showLaidOut(ContentView& view)
    {
        // 1000 by 700 lies above the 800 by 600 minimum checked further down.
        view.resize(1000, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // The File Settings of a sermon with that many occasions, over the view on a small screen.
    QWidget* showFileSettingsOnSmallScreen(ContentView& view, const QRect& area, std::size_t occasions)
    {
        // WindowPlacement takes this rectangle as the available area, so the sheet is placed as on
        // a small screen whatever the real screen is.
        WindowPlacement::setAvailableAreaOverride(area);
        SermonMetadata metadata;
        metadata.occasions.resize(occasions);
        for (std::size_t i = 0; i < occasions; ++i)
            metadata.occasions[i].date = QDate(2024, 1, 7).addDays(7 * qint64(i));
        m_document.setMetadata(metadata);
        view.show();
        view.showFileSettings();
        QWidget* dialog = view.fileSettingsSheet()->window();
        // Lets the sheet's posted layout and placement work run before the dialog is measured.
        QCoreApplication::processEvents();
        return dialog;
    }

    RoomyScreen m_screen;
    QTemporaryDir m_folder;
    Preferences m_preferences;
    SermonDocument m_document;
};

TEST_F(ContentViewTest, AppearanceButtonCyclesSystemLightDarkAndBack)
{
    ContentView view(m_document, m_preferences);
    QToolButton* button = view.appearanceButton();
    EXPECT_EQ(view.appearance(), AppAppearance::System);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Appearance: System"));

    // The order each click moves to, with the raw string stored in the preferences and shown in
    // the tooltip; after Dark comes System again.
    const std::vector<std::pair<AppAppearance, QString>> expected { { AppAppearance::Light, QStringLiteral("Light") },
        { AppAppearance::Dark, QStringLiteral("Dark") }, { AppAppearance::System, QStringLiteral("System") } };
    for (const auto& [appearance, raw] : expected) {
        button->click();
        EXPECT_EQ(view.appearance(), appearance);
        // The stored value is the raw string as listed, e.g. "Dark".
        EXPECT_EQ(m_preferences.store().value(Preferences::appearanceKey).toString(), raw);
        EXPECT_EQ(button->toolTip(), QStringLiteral("Appearance: ") + raw);
    }
}

TEST_F(ContentViewTest, UnknownStoredAppearanceCountsAsSystemAndIsLeftAlone)
{
    // Lower-case "dark" is not a raw value the view knows. It counts as System, is not rewritten
    // when the view is made, and a cycle goes on from System to Light.
    m_preferences.store().setValue(Preferences::appearanceKey, QStringLiteral("dark"));
    ContentView view(m_document, m_preferences);
    EXPECT_EQ(view.appearanceButton()->toolTip(), QStringLiteral("Appearance: System"));
    EXPECT_EQ(m_preferences.store().value(Preferences::appearanceKey).toString(), QStringLiteral("dark"));
    view.cycleAppearance();
    EXPECT_EQ(view.appearance(), AppAppearance::Light);
}

TEST_F(ContentViewTest, ChangeFromAnotherWindowReachesTheButton)
{
    // Both views share one Preferences, so a change made through the first reaches the second's
    // tooltip with no call on the second.
    ContentView first(m_document, m_preferences);
    ContentView second(m_document, m_preferences);
    first.cycleAppearance();
    EXPECT_EQ(second.appearanceButton()->toolTip(), QStringLiteral("Appearance: Light"));
}

TEST_F(ContentViewTest, ModeSwitchOffersMindMapColumnsAndDeliveryAndStartsInTheMindMap)
{
    ContentView view(m_document, m_preferences);
    EXPECT_EQ(view.mode(), AppMode::Tree);
    EXPECT_EQ(
        ContentView::offeredModes(), std::vector<AppMode>({ AppMode::Tree, AppMode::Columns, AppMode::Delivery }));
    const std::vector<std::pair<AppMode, QString>> segments { { AppMode::Tree, QStringLiteral("Mind Map") },
        { AppMode::Columns, QStringLiteral("Columns") }, { AppMode::Delivery, QStringLiteral("Delivery") } };
    for (const auto& [mode, title] : segments) {
        ASSERT_NE(view.modeButton(mode), nullptr);
        EXPECT_EQ(view.modeButton(mode)->text(), title);
    }
    EXPECT_TRUE(view.modeButton(AppMode::Tree)->isChecked());

    QSignalSpy changed(&view, &ContentView::modeChanged);
    view.modeButton(AppMode::Delivery)->click();
    EXPECT_EQ(view.mode(), AppMode::Delivery);
    EXPECT_TRUE(view.modeButton(AppMode::Delivery)->isChecked());
    EXPECT_FALSE(view.modeButton(AppMode::Tree)->isChecked());
    // A click that changes the mode emits modeChanged exactly once.
    ASSERT_EQ(changed.count(), 1);

    // Clicking the segment that is on changes nothing.
    view.modeButton(AppMode::Delivery)->click();
    EXPECT_EQ(changed.count(), 1);
}

// One key must not cost a live sermon its timing: the delivery goes on while another mode is
// shown and comes back as it stands; only a reset or the window closing ends it.
TEST_F(ContentViewTest, ADeliveryUnderWayOutlastsAVisitToAnotherModeUntilTheWindowCloses)
{
    // Twelve points of sixty words each make a page taller than the window, so a scroll of 400
    // leaves scrollY above zero.
    for (int p = 0; p < 12; ++p)
        m_document.root()->addChild(QStringLiteral("Point %1").arg(p))->addChild(QStringLiteral("word ").repeated(60));
    ContentView view(m_document, m_preferences);
    showLaidOut(view);
    // No DeliveryView exists until delivery is first entered.
    EXPECT_EQ(view.findChild<DeliveryView*>(), nullptr);
    view.setMode(AppMode::Delivery);
    QPointer<DeliveryView> delivery = qobject_cast<DeliveryView*>(view.modeContent(AppMode::Delivery));
    ASSERT_TRUE(delivery);
    DeliveryTimer& timer = delivery->timer();
    DeliveryCanvasState& state = delivery->canvasState();
    timer.start();
    timer.adjust(5);
    // Kept to show that a visit elsewhere does not restart the timer.
    const std::optional<double> started = timer.firstStartedAt();
    state.setScrollY(state.clampedScrollY(400));
    ASSERT_GT(state.scrollY(), 0);
    const double place = state.scrollY();

    for (const AppMode other : { AppMode::Tree, AppMode::Columns }) {
        view.setMode(other);
        ASSERT_TRUE(delivery);
        EXPECT_EQ(timer.state(), TimerState::Running);
        EXPECT_TRUE(timer.isTicking());
        // Out of sight nothing redraws, and the wheel is the other mode's.
        EXPECT_FALSE(delivery->canvas()->isTicking());
        // A wheel of -240 goes to the window while the other mode shows. The scroll position
        // checked on return shows it never reached the hidden delivery canvas.
        QWheelEvent wheel(QPointF(400, 300), view.mapToGlobal(QPointF(400, 300)), QPoint(), QPoint(0, -240),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.windowHandle(), &wheel);
        // No room is kept for a column that is not shown.
        EXPECT_EQ(delivery->minimumWidth(), 0);

        // The layout count before returning; it is the same afterwards, so a return with no edits
        // lays nothing out again.
        const quint64 layouts = delivery->canvas()->layoutCount();
        view.setMode(AppMode::Delivery);
        EXPECT_EQ(view.modeContent(AppMode::Delivery), delivery.data());
        EXPECT_EQ(timer.state(), TimerState::Running);
        // adjust(5) moved the target 300 seconds past the planned one, and the visit kept that.
        EXPECT_EQ(timer.targetSeconds(), timer.plannedTargetSeconds() + 300);
        EXPECT_EQ(timer.firstStartedAt(), started);
        EXPECT_DOUBLE_EQ(state.scrollY(), place);
        EXPECT_TRUE(delivery->canvas()->isTicking());
        EXPECT_EQ(delivery->canvas()->layoutCount(), layouts);
    }

    // Edits made meanwhile are on the page on coming back, laid out once for all of them.
    timer.pause();
    view.setMode(AppMode::Tree);
    const quint64 layouts = delivery->canvas()->layoutCount();
    SermonNodePtr late;
    for (int i = 0; i < 3; ++i) {
        // recordUndo comes before each change, as an edit would. processEvents lets any document
        // notice reach the hidden canvas, and the count after shows it laid nothing out.
        m_document.recordUndo(std::nullopt);
        late = m_document.root()->addChild(QStringLiteral("A late thought %1").arg(i));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(delivery->canvas()->layoutCount(), layouts);
    view.setMode(AppMode::Delivery);
    EXPECT_EQ(timer.state(), TimerState::Paused);
    // Three edits made while away cost one layout on return, and that layout holds the last point
    // added.
    EXPECT_EQ(delivery->canvas()->layoutCount(), layouts + 1);
    EXPECT_TRUE(state.layout()->nodeYPositions.contains(late->id()));

    // Closing the window ends a delivery out of sight too.
    timer.start();
    view.setMode(AppMode::Tree);
    view.close();
    EXPECT_EQ(timer.state(), TimerState::Idle);
    EXPECT_FALSE(timer.isTicking());
}

TEST_F(ContentViewTest, BackInTheMindMapTheMapHasTheKeyboardAgain)
{
    // Else its keys and the menu's node commands do nothing until the map is clicked.
    ContentView view(m_document, m_preferences);
    view.show();
    QApplication::setActiveWindow(&view);
    MindMapCanvas* canvas = view.mindMapCanvas();
    // Each route ends on the map; the third passes through delivery and the columns first.
    const std::pair<const char*, std::vector<AppMode>> routes[] = {
        { "delivery", { AppMode::Delivery, AppMode::Tree } },
        { "columns", { AppMode::Columns, AppMode::Tree } },
        // The delivery shows for a moment as the columns' page goes: it must not take the
        // keyboard a turn later from the map that shows by then.
        { "delivery, then columns", { AppMode::Delivery, AppMode::Columns, AppMode::Tree } },
    };
    for (const auto& [name, route] : routes) {
        SCOPED_TRACE(name);
        // The map is given the keyboard before each route, so the check shows it comes back after
        // leaving.
        canvas->setFocus();
        for (const AppMode mode : route) {
            view.setMode(mode);
            // After each switch, any deferred focus request from the mode just left gets to run;
            // the third route is there for exactly that.
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(canvas->hasFocus());
    }
}

TEST_F(ContentViewTest, BackInTheMapAnOpenSearchHasTheKeyboardAndEscapeClosesItFromTheMapToo)
{
    m_document.root()->addChild(QStringLiteral("A long road home"));
    ContentView view(m_document, m_preferences);
    showLaidOut(view);
    QApplication::setActiveWindow(&view);
    MindMapCanvas* canvas = view.mindMapCanvas();
    canvas->openSearch();
    // The search field has the keyboard once the search opens, so "long" goes into it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("long"));
    view.setMode(AppMode::Columns);
    view.setMode(AppMode::Tree);
    // After the trip through the columns, the widget with the keyboard is the search field, and
    // typing there extends the query.
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral(" road"));
    EXPECT_EQ(canvas->controller().searchQuery(), QStringLiteral("long road"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(canvas->controller().isSearching());

    // A click on the map takes the keyboard from the field; Escape there still closes.
    canvas->openSearch();
    // setCanvasFocused(true) stands for a click on the map; Escape sent to the canvas must still
    // end the search.
    canvas->setCanvasFocused(true);
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_FALSE(canvas->controller().isSearching());
}

// What is typed after a key that adds a point goes into that point, on the map and in the
// columns alike: Return on the title (which has no siblings) and Tab on a quote (which holds
// no points) each add one where one can go.
TEST_F(ContentViewTest, WordsTypedAfterANewPointKeyGoIntoTheNewPoint)
{
    // Each case gives the key to press, whether it is pressed on the quote, and the shape
    // test::treeShape must give afterwards.
    struct Case {
        const char* name;
        bool onQuote;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* shape;
    };
    // In the first two shapes the new point comes after Home, as the title's last child. In the
    // third it stands between the quote and Home.
    const Case cases[] = {
        { "Return on the title", false, Qt::Key_Return, Qt::NoModifier,
            "The Father Who Runs:0|Far off:1q|Home:1|Opening story here:1|" },
        { "Shift+Return on the title", false, Qt::Key_Return, Qt::ShiftModifier,
            "The Father Who Runs:0|Far off:1q|Home:1|Opening story here:1|" },
        { "Tab on a quote", true, Qt::Key_Tab, Qt::NoModifier,
            "The Father Who Runs:0|Far off:1q|Opening story here:1|Home:1|" },
    };
    for (const AppMode mode : { AppMode::Tree, AppMode::Columns }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (mode == AppMode::Tree ? " on the map" : " in the columns"));
            const SermonNodePtr root = SermonNode::create(QStringLiteral("The Father Who Runs"));
            const SermonNodePtr quote = root->addChild(QStringLiteral("Far off"));
            quote->setQuote(true);
            root->addChild(QStringLiteral("Home"));
            // A fresh tree, document, undo manager and view for each case, so neither shapes nor
            // undo counts carry over.
            SermonDocument document(root);
            UndoManager undoManager;
            ContentView view(document, m_preferences, &undoManager);
            showLaidOut(view);
            QApplication::setActiveWindow(&view);
            view.setMode(mode);
            DocumentController& controller
                = mode == AppMode::Tree ? view.mindMapCanvas()->controller() : view.columnCanvas()->controller();
            controller.setSelectedNodeID(c.onQuote ? quote->id() : root->id());

            // Sent to whatever holds the keyboard, as a real key would be; the new point's editor
            // must hold it by the time the words come.
            QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(c.key), c.modifiers);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Opening story here"));
            // Return goes on to a further new point, which Escape takes away again.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_EQ(test::treeShape(root).toStdString(), c.shape);
            // Adding the point and typing into it make one undo step. The point that Return added
            // and Escape removed leaves none.
            EXPECT_EQ(document.undoStack().size(), 1u);
        }
    }
}

TEST_F(ContentViewTest, LeavingDeliveryInFullScreenBringsTheWindowAndToolbarBack)
{
    // Full screen while delivering is switched on before the view is made.
    m_preferences.setDeliveryFullscreen(true);
    ContentView view(m_document, m_preferences);
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setMode(AppMode::Delivery);
    auto* delivery = qobject_cast<DeliveryView*>(view.modeContent(AppMode::Delivery));
    ASSERT_TRUE(delivery);
    delivery->timer().start();
    // With delivery shown and its timer running, the window is in full screen with the toolbar
    // hidden.
    ASSERT_TRUE(view.isFullScreen());
    ASSERT_TRUE(view.toolbar()->isHidden());
    view.setMode(AppMode::Tree);
    EXPECT_FALSE(view.isFullScreen());
    EXPECT_FALSE(view.toolbar()->isHidden());
    // The setting switched meanwhile takes no window into full screen outside delivery.
    m_preferences.setDeliveryFullscreen(false);
    m_preferences.setDeliveryFullscreen(true);
    EXPECT_FALSE(view.isFullScreen());

    // Back to the delivery as it was left, in full screen.
    view.setMode(AppMode::Delivery);
    EXPECT_TRUE(view.isFullScreen());
    EXPECT_TRUE(view.toolbar()->isHidden());
    // Left out of full screen, it comes back out of it.
    delivery->escapeKey();
    view.setMode(AppMode::Tree);
    view.setMode(AppMode::Delivery);
    EXPECT_FALSE(view.isFullScreen());
    EXPECT_EQ(delivery->timer().state(), TimerState::Running);
}

TEST_F(ContentViewTest, WhileDeliveringTheWindowKeepsRoomForTheReadingColumn)
{
    // The view's minimum width is the stored column width plus 150, held to at least 800 and at
    // most the screen. For example, 1000 gives 1150, 900 gives 1050, and 600 gives 750, which the
    // 800 floor overrides.
    m_preferences.setDeliveryTextWidth(1000);
    QWidget window;
    // The view sits in the layout of a plain window, so its minimum must push that window wider.
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new ContentView(m_document, m_preferences);
    column->addWidget(view);
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Widened at once, and never narrower than the column with its gutter, as far as the
    // screen allows.
    const int screenWidth = window.screen()->availableGeometry().width();
    view->setMode(AppMode::Delivery);
    QCoreApplication::processEvents();
    // Taken with std::min, since on a screen narrower than 1150 the window can only grow to the
    // screen's width.
    EXPECT_GE(window.width(), std::min(1150, screenWidth));
    EXPECT_GE(window.minimumWidth(), std::min(1150, screenWidth));
    m_preferences.setDeliveryTextWidth(600);
    EXPECT_EQ(view->minimumSize(), QSize(800, 600));
    m_preferences.setDeliveryTextWidth(900);
    EXPECT_EQ(view->minimumWidth(), std::min(1050, screenWidth));

    view->setMode(AppMode::Tree);
    // Leaving delivery brings the minimum back to 800 by 600.
    EXPECT_EQ(view->minimumSize(), QSize(800, 600));
}

// The window keeps the measures of its texts for the page as delivery will lay it out, whatever
// room the window has for the stored reading column.
TEST_F(ContentViewTest, TheMeasuresAreKeptForThePageAsDeliveryWillLayItOut)
{
    struct Case {
        int viewWidth;
        double storedWidth;
        double fontSize;
    };
    // Pairs of view width and stored column width, some of which the view cannot fit, each with
    // its own font size.
    const Case cases[]
        = { { 1000, 700, 15 }, { 800, 700, 18 }, { 1000, 1000, 12 }, { 1300, 1000, 15 }, { 820, 400, 24 } };
    for (const Case& c : cases) {
        m_preferences.setDeliveryTextWidth(c.storedWidth);
        m_preferences.setDeliveryFontSize(c.fontSize);
        ContentView view(m_document, m_preferences);
        view.resize(c.viewWidth, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // The target is read before delivery exists and must equal what the canvas lays out once
        // it is made.
        const DeliveryMeasureKeeper::Target target = view.deliveryTarget();
        view.setMode(AppMode::Delivery);
        QCoreApplication::processEvents();
        const DeliveryCanvas& canvas = *qobject_cast<DeliveryView*>(view.modeContent(AppMode::Delivery))->canvas();
        EXPECT_EQ(target.textWidth, canvas.textWidth()) << c.viewWidth << " " << c.storedWidth;
        EXPECT_EQ(target.baseSize, canvas.baseFontSize()) << c.viewWidth << " " << c.storedWidth;
        // Once made, the page itself says, also of a size set since.
        m_preferences.setDeliveryFontSize(20);
        EXPECT_EQ(view.deliveryTarget().baseSize, canvas.baseFontSize());
        EXPECT_EQ(canvas.baseFontSize(), 20);
    }
}

// Closing a window while its texts are measured in the background leaves none of them held.
TEST_F(ContentViewTest, AWindowClosedWhileItsTextsAreMeasuredLeavesNothingBehind)
{
    // Document and view are held by unique_ptr, so the test can destroy the view first and the
    // document after it.
    auto document = std::make_unique<SermonDocument>();
    // Sixty points of twenty long lines each keep the background measuring busy when the window
    // closes.
    for (int p = 0; p < 60; ++p) {
        const SermonNodePtr point = document->root()->addChild(QStringLiteral("Point %1").arg(p));
        for (int l = 0; l < 20; ++l)
            point->addChild(QStringLiteral("The shepherd calls his own sheep by name %1 ").arg(l).repeated(4));
    }
    // This copy shares the last line's string data. isDetached becomes true only when every other
    // holder, the measuring included, has let go of it.
    const QString text = document->root()->children().back()->children().back()->text();
    auto view = std::make_unique<ContentView>(*document, m_preferences);
    showLaidOut(*view);
    view->deliveryMeasures().refresh();
    // The measuring must still be under way for the close to prove anything.
    ASSERT_FALSE(view->deliveryMeasures().isIdle());
    view->close();
    view.reset();
    document.reset();
    EXPECT_TRUE(text.isDetached());
}

TEST_F(ContentViewTest, ColumnsModeShowsANewColumnCanvasAboveTheStatusBarEachTime)
{
    ContentView view(m_document, m_preferences);
    view.resize(900, 700);
    view.show();
    // No column canvas exists until the columns are first entered.
    EXPECT_EQ(view.columnCanvas(), nullptr);
    view.modeButton(AppMode::Columns)->click();
    QPointer<ColumnCanvas> first = view.columnCanvas();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(view.modeContent(AppMode::Columns), first.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(view.modeContent(AppMode::Tree)->isVisible());
    EXPECT_TRUE(view.statusBarSlot()->isVisible());
    // The columns have no zoom: the map's buttons are not offered under them.
    EXPECT_FALSE(view.statusBar()->zoomControls()->isVisible());
    // The canvas ends no lower than the top of the status bar slot; the + 1 lets the two edges
    // meet.
    EXPECT_LT(
        first->mapTo(&view, QPoint(0, first->height())).y(), view.statusBarSlot()->mapTo(&view, QPoint()).y() + 1);

    EXPECT_TRUE(view.setMode(AppMode::Delivery));
    // Leaving the columns drops the canvas at once and deletes it later, as the deferred delete
    // sent next shows.
    EXPECT_EQ(view.columnCanvas(), nullptr);
    EXPECT_FALSE(view.statusBarSlot()->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(view.setMode(AppMode::Columns));
    ASSERT_NE(view.columnCanvas(), nullptr);
    EXPECT_TRUE(view.modeButton(AppMode::Columns)->isChecked());
    // The canvas made on return starts with the root selected.
    EXPECT_EQ(view.columnCanvas()->controller().selectedNodeID(), m_document.root()->id());
    EXPECT_TRUE(view.setMode(AppMode::Tree));
    EXPECT_TRUE(view.statusBar()->zoomControls()->isVisible());
}

TEST_F(ContentViewTest, ChangingModeKeepsWhatIsBeingTypedAndTheMapSeesColumnEdits)
{
    ContentView view(m_document, m_preferences);
    view.show();
    MindMapCanvas* map = view.mindMapCanvas();
    // The root is being edited on the map with text not yet committed.
    map->beginEditingNode(m_document.root()->id(), false);
    map->controller().setEditingText(QStringLiteral("Typed in the map"));
    view.setMode(AppMode::Columns);
    // Switching mode commits what was typed on the map and ends the edit there.
    EXPECT_EQ(m_document.root()->text(), QStringLiteral("Typed in the map"));
    EXPECT_FALSE(map->controller().editingNodeID());

    ColumnCanvas* columns = view.columnCanvas();
    ASSERT_NE(columns, nullptr);
    columns->keyCommands().addChildToEdit(m_document.root()->id());
    // Leading and trailing spaces are typed; the text is stored trimmed.
    columns->controller().setEditingText(QStringLiteral("  Typed in the columns "));
    view.setMode(AppMode::Tree);
    ASSERT_EQ(m_document.root()->children().size(), 1u);
    const SermonNodePtr added = m_document.root()->children().front();
    EXPECT_EQ(added->text(), QStringLiteral("Typed in the columns"));
    // The map has a layout for the point added in the columns.
    EXPECT_TRUE(map->cachedLayouts().contains(added->id()));

    // The map's selected point, deleted in the columns, hands its selection to what remains.
    map->controller().selectSingleNode(added->id());
    view.setMode(AppMode::Columns);
    view.columnCanvas()->controller().selectSingleNode(added->id());
    view.columnCanvas()->controller().deleteSelection();
    view.setMode(AppMode::Tree);
    EXPECT_FALSE(map->cachedLayouts().contains(added->id()));
    EXPECT_EQ(map->controller().selectedNodeID(), m_document.root()->id());
}

// Minutes typed into the counter block but not confirmed: every way out of the field that a
// point being typed takes commits them, as Return would.
TEST_F(ContentViewTest, DurationTypedInDeliveryIsKeptWhenTheModeChangesOrTheWindowSavesClosesOrQuits)
{
    // Each way is tried on a fresh view. The minutes grow by one per way (41, 42, 43), so each
    // check sees a value no earlier way wrote.
    const std::pair<const char*, std::function<void(ContentView&)>> ways[] = {
        { "mode change", [](ContentView& view) { view.setMode(AppMode::Tree); } },
        { "save", [](ContentView& view) { view.storePendingEdits(); } },
        { "close, quit or session end", [](ContentView& view) { view.commitPendingEdits(); } },
    };
    qint64 minutes = 40;
    for (const auto& [name, leave] : ways) {
        ContentView view(m_document, m_preferences);
        view.setMode(AppMode::Delivery);
        auto* delivery = qobject_cast<DeliveryView*>(view.modeContent(AppMode::Delivery));
        ASSERT_TRUE(delivery) << name;
        // The counter block's field is open with minutes typed but not confirmed.
        delivery->counterBlock()->beginDurationEdit();
        delivery->counterBlock()->durationField()->setText(QString::number(++minutes));
        leave(view);
        EXPECT_EQ(m_document.metadata().duration, minutes) << name;
    }
}

// Refused as Return refuses them: the window stays in delivery with the field open, the bound
// shown under it and the keyboard in it, instead of the minutes vanishing with the page.
TEST_F(ContentViewTest, ADurationBeyondTheDayTypedInDeliveryKeepsTheWindowDeliveringWithTheBound)
{
    ContentView view(m_document, m_preferences);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setMode(AppMode::Delivery);
    auto* delivery = qobject_cast<DeliveryView*>(view.modeContent(AppMode::Delivery));
    ASSERT_TRUE(delivery);
    DeliveryCounterBlock* block = delivery->counterBlock();
    block->beginDurationEdit();
    // 2000 minutes is more than the 1440 in a day.
    block->durationField()->setText(QStringLiteral("2000"));
    // modeKept is emitted for each refused switch: two clicks give two emissions.
    QSignalSpy kept(&view, &ContentView::modeKept);
    for (const AppMode mode : { AppMode::Tree, AppMode::Columns }) {
        view.modeButton(mode)->click();
        EXPECT_EQ(view.mode(), AppMode::Delivery);
        EXPECT_EQ(view.modeContent(AppMode::Delivery), delivery);
        EXPECT_TRUE(view.modeButton(AppMode::Delivery)->isChecked());
        EXPECT_FALSE(view.modeButton(mode)->isChecked());
        EXPECT_TRUE(block->isEditingDuration());
        EXPECT_TRUE(block->refusalHint()->isVisibleTo(&view));
        EXPECT_TRUE(block->durationField()->hasFocus());
    }
    EXPECT_EQ(kept.count(), 2);
    // Nothing is written to the document while the minutes are refused.
    EXPECT_FALSE(m_document.metadata().duration);
    // Mended, the minutes go in and the switch goes ahead.
    block->durationField()->setText(QStringLiteral("90"));
    // setMode returns true when the switch goes ahead.
    EXPECT_TRUE(view.setMode(AppMode::Tree));
    EXPECT_EQ(m_document.metadata().duration, 90);
}

TEST_F(ContentViewTest, RootViewIsAtLeastEightHundredBySixHundredOverTheBackdrop)
{
    ContentView view(m_document, m_preferences);
    EXPECT_EQ(view.minimumSize(), QSize(800, 600));
    EXPECT_NE(view.findChild<AppBackground*>(), nullptr);
    EXPECT_EQ(view.scale(), 1.0);
    // setScale returns whether the scale changed: true the first time it is set to 1.5, false when
    // set to 1.5 again.
    EXPECT_TRUE(view.setScale(1.5));
    EXPECT_FALSE(view.setScale(1.5));
}

TEST(AppearanceIndexTest, FindsByRawValueAndGivesNoneWhenAbsent)
{
    // The index is the position in the list given: System first at 0, Dark at 2, and nullopt for a
    // value the list lacks.
    EXPECT_EQ(appearanceIndex(AppAppearance::Dark, allAppAppearances), 2);
    EXPECT_EQ(appearanceIndex(AppAppearance::System, allAppAppearances), 0);
    const std::vector<AppAppearance> some { AppAppearance::Light };
    EXPECT_EQ(appearanceIndex(AppAppearance::Light, some), 0);
    EXPECT_EQ(appearanceIndex(AppAppearance::Dark, some), std::nullopt);
}

} // namespace

TEST_F(ContentViewTest, TabOnTheMapAddsANodeInsteadOfWalkingTheToolbar)
{
    ContentView view(m_document, m_preferences);
    // Something else in the window that takes the keyboard, as the status bar's fields will.
    auto* field = new QLineEdit(view.statusBarSlot());
    view.statusBarSlot()->layout()->addWidget(field);
    view.show();
    QApplication::setActiveWindow(&view);
    MindMapCanvas* canvas = view.mindMapCanvas();
    ASSERT_NE(canvas, nullptr);
    canvas->setFocus();
    canvas->controller().setSelectedNodeID(m_document.root()->id());
    ASSERT_TRUE(canvas->hasFocus());

    QTest::keyClick(canvas, Qt::Key_Tab);
    EXPECT_EQ(m_document.root()->children().size(), 1u);
    EXPECT_TRUE(canvas->controller().editingNodeID());
    // None of the mode segments took the keyboard either.
    for (AppMode mode : ContentView::offeredModes())
        EXPECT_FALSE(view.modeButton(mode)->hasFocus());
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(ContentViewTest, ColumnsOfferTheMenusNoNodeActions)
{
    ContentView view(m_document, m_preferences);
    view.show();
    // The router is shared. Its focus override stands in for the focused widget and is cleared at
    // the end, so it does not reach other tests.
    CommandRouter& router = CommandRouter::shared();
    router.setFocusOverride(view.mindMapCanvas());
    EXPECT_TRUE(router.value<FocusedNodeActionsKey>());
    view.setMode(AppMode::Columns);
    router.setFocusOverride(view.columnCanvas());
    EXPECT_FALSE(router.value<FocusedNodeActionsKey>());
    router.setFocusOverride(nullptr);
}

TEST_F(ContentViewTest, StatusBarUnderTheMapZoomsItAndShowsItsScale)
{
    ContentView view(m_document, m_preferences);
    StatusBarView* bar = view.statusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), view.statusBarSlot());
    // Before the map has handed its zoom steps over, the buttons do nothing.
    bar->zoomControls()->zoomInButton()->click();
    EXPECT_EQ(view.scale(), 1.0);

    view.show();
    MindMapCanvas* canvas = view.mindMapCanvas();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_GT(bar->mapTo(&view, QPoint()).y(), canvas->mapTo(&view, QPoint()).y());
    bar->zoomControls()->zoomInButton()->click();
    // Waited for, as the scale may change after the click returns; one step in takes 1.0 to 1.2,
    // shown as 120%.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.scale() == 1.2; }));
    EXPECT_EQ(bar->zoomControls()->percentageButton()->text(), "120%");
    EXPECT_EQ(canvas->scale(), 1.2);
    // A click on the percentage goes back to 100%.
    bar->zoomControls()->percentageButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.scale() == 1.0; }));
    EXPECT_EQ(bar->zoomControls()->percentageButton()->text(), "100%");

    // The map's reading-time badges follow the pace chosen here.
    bar->paceActions().back()->trigger();
    EXPECT_EQ(canvas->readingPaceWPM(), 160);
}

TEST_F(ContentViewTest, FileSettingsSheetOverTheWindowChangesTheTitleTheMapShowsAtOnce)
{
    UndoManager undoManager;
    ContentView view(m_document, m_preferences, &undoManager);
    showLaidOut(view);
    MindMapCanvas* canvas = view.mindMapCanvas();
    const QUuid rootID = m_document.root()->id();
    ASSERT_TRUE(canvas->cachedLayouts().contains(rootID));
    // The root's laid-out width before the title changes; the longer title must lay out wider at
    // once.
    const qreal widthBefore = canvas->cachedLayouts().value(rootID).size.width();

    EXPECT_EQ(view.fileSettingsButton()->toolTip(), QStringLiteral("File settings"));
    view.fileSettingsButton()->click();
    FileSettingsSheet* sheet = view.fileSettingsSheet();
    ASSERT_NE(sheet, nullptr);
    auto* dialog = qobject_cast<QDialog*>(sheet->window());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), view.window());
    // A second request raises the same sheet.
    view.showFileSettings();
    EXPECT_EQ(view.fileSettingsSheet(), sheet);

    sheet->form().titleField()->selectAll();
    sheet->form().titleField()->insert(QStringLiteral("A much longer title for this sermon"));
    // The action button writes the title, records an undo step through the undo manager, and
    // closes the sheet.
    sheet->form().actionButton()->click();
    EXPECT_EQ(m_document.root()->text(), QStringLiteral("A much longer title for this sermon"));
    EXPECT_GT(canvas->cachedLayouts().value(rootID).size.width(), widthBefore);
    EXPECT_TRUE(undoManager.canUndo());
    EXPECT_FALSE(undoManager.isClean());
    EXPECT_FALSE(dialog->isVisible());

    undoManager.undo();
    // One undo brings back the title the document had before.
    EXPECT_EQ(m_document.root()->text(), QStringLiteral("New Sermon"));
}

// Space is typed where the keyboard seems to be, never taken as a press of Done; adding an
// occurrence leaves the keyboard there.
TEST_F(ContentViewTest, FileSettingsOpenWithTheKeyboardInTheTitleWhichKeepsItWhenAnOccurrenceIsAdded)
{
    ContentView view(m_document, m_preferences);
    showLaidOut(view);
    QApplication::setActiveWindow(&view);
    view.showFileSettings();
    FileSettingsSheet* sheet = view.fileSettingsSheet();
    ASSERT_NE(sheet, nullptr);
    const QWidget* dialog = sheet->window();
    SermonDetailsForm& form = sheet->form();
    // Waited for, since the sheet gives the title field the keyboard only after it shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.titleField()->hasFocus(); }));
    // End puts the caret after the title, so the space goes at its end.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(form.titleField()->text(), m_document.title() + u' ');

    QApplication::processEvents();
    // A mouse press, so the button's focus behaviour on a real click applies.
    QTest::mouseClick(form.occurrences()->addButton(), Qt::LeftButton);
    ASSERT_TRUE(form.occurrences()->editingID());
    // The keys go to whatever has the keyboard. That is still the title, so the new occasion's
    // place stays empty.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" typed"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(form.titleField()->text(), m_document.title() + QStringLiteral("  typed"));
    EXPECT_TRUE(form.occurrences()->editPlace().isEmpty());
    // Cancel closes the sheet and leaves the document as it was.
    form.cancelButton()->click();
}

TEST_F(ContentViewTest, FileSettingsOnASmallScreenStayOnItAndScrollTheirOccasions)
{
    // An 800 by 476 area below a strip of 24 pixels. Thirty occasions would make the sheet far
    // taller, so its occasions must scroll.
    const QRect area(0, 24, 800, 476);
    ContentView view(m_document, m_preferences);
    QWidget* dialog = showFileSettingsOnSmallScreen(view, area, 30);
    // The dialog with its frame fits the height of the area.
    EXPECT_LE(dialog->height() + WindowPlacement::frameMargins(*dialog).top()
            + WindowPlacement::frameMargins(*dialog).bottom(),
        area.height());
    dialog->close();
}

// The sheet grows with each occasion added; standing low on a small screen, it must not grow
// past its foot.
TEST_F(ContentViewTest, FileSettingsGrowingWithAnAddedOccurrenceStayOnTheScreen)
{
    const QRect area(0, 0, 640, 400);
    ContentView view(m_document, m_preferences);
    QWidget* dialog = showFileSettingsOnSmallScreen(view, area, 1);
    // The margins of the window frame around the dialog; frameBottom is the frame's outer bottom
    // edge.
    const QMargins frame = WindowPlacement::frameMargins(*dialog);
    const auto frameBottom = [&] { return dialog->y() + dialog->height() + frame.top() + frame.bottom(); };
    // Moved so the outer edge sits on the area's foot; area.bottom() + 1 is 400 for an area
    // running from 0 to 399.
    dialog->move(dialog->x(), area.bottom() + 1 - (dialog->height() + frame.top() + frame.bottom()));
    ASSERT_EQ(frameBottom(), area.bottom() + 1);
    const int height = dialog->height();

    QTest::mouseClick(view.fileSettingsSheet()->form().occurrences()->addButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The sheet did grow, so to stay on screen it must have moved up, and not above the area's
    // top.
    ASSERT_GT(dialog->height(), height);
    EXPECT_LE(frameBottom(), area.bottom() + 1);
    EXPECT_GE(dialog->y(), area.top());
    dialog->close();
}

TEST_F(ContentViewTest, FileSettingsTakeInTheTitleStillBeingTypedOnTheMapOrInTheColumns)
{
    UndoManager undoManager;
    ContentView view(m_document, m_preferences, &undoManager);
    showLaidOut(view);
    // Both hosts are tried: on the map the text is set through its controller, in the columns it
    // is typed into the editor's text view.
    for (const AppMode mode : { AppMode::Tree, AppMode::Columns }) {
        view.setMode(mode);
        QApplication::processEvents();
        const QString typed = m_document.title() + QStringLiteral(" typed");
        QWidget* editorHost = nullptr;
        if (mode == AppMode::Tree) {
            MindMapCanvas* canvas = view.mindMapCanvas();
            canvas->beginEditingNode(m_document.root()->id(), false);
            canvas->controller().setEditingText(typed);
            editorHost = canvas;
        } else {
            ColumnCanvas* columns = view.columnCanvas();
            ASSERT_NE(columns, nullptr);
            columns->beginColumnEditing(m_document.root()->id(), false);
            ASSERT_NE(columns->editorOverlay(), nullptr);
            // The keys type " typed " with a trailing space, and the sheet shows the trimmed text,
            // the same as the map gives.
            QTest::keyClicks(columns->editorOverlay()->textView(), QStringLiteral(" typed "));
            editorHost = columns;
        }

        // The sheet shows the typed title, and its own title is not overwritten afterwards.
        view.showFileSettings();
        FileSettingsSheet* sheet = view.fileSettingsSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->form().titleField()->text(), typed) << int(mode);
        sheet->form().titleField()->selectAll();
        sheet->form().titleField()->insert(QStringLiteral("Typed in the sheet"));
        sheet->form().actionButton()->click();
        // The keyboard goes back to the host, which ends its edit; the check after shows its text
        // does not overwrite the sheet's title.
        editorHost->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(m_document.title(), QStringLiteral("Typed in the sheet")) << int(mode);
        // One undo gives back the typed title, so the host's text was in the document before the
        // sheet's change.
        undoManager.undo();
        EXPECT_EQ(m_document.title(), typed) << int(mode);
    }
}
