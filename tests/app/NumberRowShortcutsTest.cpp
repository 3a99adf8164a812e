#include "MenuCommandsFixture.h"

#include "app/AppMode.h"
#include "mindmap/NodeMarkers.h"
#include "platform/NumberRowShortcuts.h"
#include "support/KeyboardLayouts.h"

#include <QApplication>
#include <QMenuBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kestrion;
using namespace kestrion::test;

namespace {

class NumberRowShortcutsTest : public MenuCommandsTest {
protected:
    NumberRowShortcutsTest() { NumberRowShortcuts::install(); }

    // A press of the number row's key for a digit with Ctrl (and Shift), as Qt delivers it on X11.
    void press(const NumberRowLayout& layout, int digit, bool shift)
    {
        deliverXPress(numberRowKey(layout, digit), shift);
    }

    QString textOf(const QString& original) const
    {
        const SermonNodePtr found = m_document->document().root()->findNode(m_ids.value(original));
        return found ? found->text() : QString();
    }

    // Each item a digit key with Shift may act through.
    QList<QAction*> markItems() const
    {
        QList<QAction*> items { menus().edit().removeMarkerAction() };
        for (const QString& marker : NodeMarkers::markerEmoji())
            items.append(menus().edit().markAction(marker));
        return items;
    }

    const X11KeyCodes m_codes;
    QHash<QString, QUuid> m_ids { { QStringLiteral("A1"), node(QStringLiteral("A1")) } };
};

int triggers(const std::vector<std::unique_ptr<QSignalSpy>>& spies)
{
    int count = 0;
    for (const auto& spy : spies)
        count += int(spy->size());
    return count;
}

std::vector<std::unique_ptr<QSignalSpy>> spiesOn(const QList<QAction*>& actions)
{
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAction* action : actions)
        spies.push_back(std::make_unique<QSignalSpy>(action, &QAction::triggered));
    return spies;
}

} // namespace

TEST_F(NumberRowShortcutsTest, CtrlWithTheNumberRowsOneToThreeSwitchesModesOnEveryLayout)
{
    const std::pair<int, AppMode> keys[] = { { 2, AppMode::Delivery }, { 3, AppMode::Columns }, { 1, AppMode::Tree } };
    for (const NumberRowLayout& layout : numberRowLayouts()) {
        for (const auto& [digit, mode] : keys) {
            SCOPED_TRACE(testing::Message() << layout.name << " " << digit);
            QSignalSpy triggered(menus().modeAction(mode), &QAction::triggered);
            press(layout, digit, false);
            EXPECT_EQ(m_window->contentView()->mode(), mode);
            EXPECT_EQ(triggered.size(), 1);
            QCoreApplication::processEvents();
        }
    }
}

// On the map the key table sets the marker; the Mark menu's item does not set it a second
// time, which would take it off again.
TEST_F(NumberRowShortcutsTest, CtrlShiftWithTheNumberRowSetsItsMarkerOnceOnEveryLayout)
{
    const auto& markers = NodeMarkers::markerEmoji();
    select({ QStringLiteral("A1") });
    for (const NumberRowLayout& layout : numberRowLayouts()) {
        for (const int digit : { 6, 8 }) {
            SCOPED_TRACE(testing::Message() << layout.name << " " << digit);
            QSignalSpy triggered(menus().edit().markAction(markers[size_t(digit - 1)]), &QAction::triggered);
            press(layout, digit, true);
            EXPECT_EQ(textOf(QStringLiteral("A1")), markers[size_t(digit - 1)] + QStringLiteral(" A1"));
            EXPECT_EQ(triggered.size(), 0);
        }
    }
}

TEST_F(NumberRowShortcutsTest, CtrlWithTheNumberRowsZeroGivesTheActualSizeOnEveryLayout)
{
    for (const NumberRowLayout& layout : numberRowLayouts()) {
        SCOPED_TRACE(layout.name);
        m_canvas->setScale(2.0);
        ASSERT_NE(m_canvas->scale(), 1.0);
        press(layout, 0, false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_canvas->scale() == 1.0; }));
    }
}

// German has "+" on a key of its own and "=" on Shift+0; French has "-" on the number row's 6.
// The digit keys with Shift stay marker keys by their place, the others keep their characters.
TEST_F(NumberRowShortcutsTest, EachZoomKeyZoomsAndEachMarkerKeyMarksOnEveryLayout)
{
    const auto& markers = NodeMarkers::markerEmoji();
    select({ QStringLiteral("A1") });
    for (const NumberRowLayout& layout : numberRowLayouts()) {
        for (const ZoomKey& zoom : zoomKeys(layout)) {
            SCOPED_TRACE(
                testing::Message() << layout.name << " " << zoom.key.name << (zoom.shift ? " with Shift" : ""));
            const auto zooms = spiesOn({ menus().zoomInAction(), menus().zoomOutAction(), menus().actualSizeAction() });
            const auto marks = spiesOn(markItems());
            deliverXPress(zoom.key, zoom.shift);
            EXPECT_EQ(zooms[0]->size(), zoom.zoomsIn ? 1 : 0);
            EXPECT_EQ(zooms[1]->size(), zoom.zoomsIn ? 0 : 1);
            EXPECT_EQ(zooms[2]->size(), 0);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !m_canvas->isScrollAnimationRunning(); }));
            EXPECT_DOUBLE_EQ(m_canvas->scale(), zoom.zoomsIn ? 1.2 : 0.8);
            m_canvas->setScale(1.0);
            EXPECT_EQ(triggers(marks), 0);
            EXPECT_EQ(textOf(QStringLiteral("A1")), QStringLiteral("A1"));
        }
        for (const int digit : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 0 }) {
            SCOPED_TRACE(testing::Message() << layout.name << " Ctrl+Shift+" << digit);
            const auto zooms = spiesOn({ menus().zoomInAction(), menus().zoomOutAction(), menus().actualSizeAction() });
            press(layout, digit, true);
            const QString marked = digit == 0 ? QString() : markers[size_t(digit - 1)] + QLatin1Char(' ');
            EXPECT_EQ(textOf(QStringLiteral("A1")), marked + QStringLiteral("A1"));
            EXPECT_EQ(triggers(zooms), 0);
            EXPECT_EQ(m_canvas->scale(), 1.0);
        }
        EXPECT_EQ(m_window->contentView()->mode(), AppMode::Tree);
    }
}

// Where the map does not take the press, the item the key's place names acts, or nothing when it
// is disabled; never the item of the digit AZERTY gives with Shift (Ctrl+Shift+1 is not Ctrl+1).
TEST_F(NumberRowShortcutsTest, CtrlShiftWithTheFrenchRowOutsideTheMapActsAsItsMarkerKeyOnly)
{
    const NumberRowLayout& french = numberRowLayouts()[2];
    const auto& markers = NodeMarkers::markerEmoji();
    select({ QStringLiteral("A1") });
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString marked;
        AppMode mode;
    };
    const Case cases[] = {
        // The map's items stay with the map while the menu bar is walked with the keys.
        { "the menu bar walked with the keys", [&] { m_window->menuBar()->setFocus(Qt::MenuBarFocusReason); },
            markers[0] + QStringLiteral(" A1"), AppMode::Tree },
        // The Mark menu's items are disabled there: the marker stays.
        { "columns", [&] { m_window->contentView()->setMode(AppMode::Columns); }, markers[0] + QStringLiteral(" A1"),
            AppMode::Columns },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        QCoreApplication::processEvents();
        ASSERT_FALSE(m_canvas->hasFocus());
        const auto modes = spiesOn({ menus().modeAction(AppMode::Tree), menus().modeAction(AppMode::Delivery),
            menus().modeAction(AppMode::Columns) });
        press(french, 1, true);
        EXPECT_EQ(textOf(QStringLiteral("A1")), c.marked);
        EXPECT_EQ(m_window->contentView()->mode(), c.mode);
        EXPECT_EQ(triggers(modes), 0);
    }
}

// An item with the digit that is disabled or hidden neither acts nor keeps the press from the
// enabled item with the same digit.
TEST_F(NumberRowShortcutsTest, OnlyAnEnabledItemActsOnItsDigit)
{
    QAction disabled(QStringLiteral("Disabled"));
    disabled.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_3));
    disabled.setEnabled(false);
    QAction hidden(QStringLiteral("Hidden"));
    hidden.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_3));
    hidden.setVisible(false);
    for (QAction* first : { &disabled, &hidden }) {
        SCOPED_TRACE(first->text().toStdString());
        m_window->contentView()->setMode(AppMode::Tree);
        m_canvas->setCanvasFocused(true);
        m_window->addAction(first);
        QSignalSpy triggered(first, &QAction::triggered);
        press(numberRowLayouts()[2], 3, false);
        EXPECT_EQ(triggered.size(), 0);
        EXPECT_EQ(m_window->contentView()->mode(), AppMode::Columns);
        m_window->removeAction(first);
        QCoreApplication::processEvents();
    }
}

// A menu that is open takes the keys as Qt gives them to it: none of the window's items acts by
// a key's place behind it.
TEST_F(NumberRowShortcutsTest, AnOpenMenuKeepsItsKeys)
{
    QMenu* view = menus().viewMenu();
    view->popup(m_window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == view; }));
    const auto modes = spiesOn({ menus().modeAction(AppMode::Tree), menus().modeAction(AppMode::Delivery),
        menus().modeAction(AppMode::Columns) });
    const auto marks = spiesOn(markItems());
    select({ QStringLiteral("A1") });
    press(numberRowLayouts()[2], 2, false);
    EXPECT_EQ(triggers(modes), 0);
    EXPECT_EQ(triggers(marks), 0);
    EXPECT_EQ(m_window->contentView()->mode(), AppMode::Tree);
    EXPECT_EQ(textOf(QStringLiteral("A1")), QStringLiteral("A1"));
    view->close();
}
