#include "MenuCommandsFixture.h"

#include "app/AppMode.h"
#include "mindmap/NodeMarkers.h"
#include "platform/NumberRowShortcuts.h"
#include "support/KeyboardLayouts.h"

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kestrion;
using namespace kestrion::test;

namespace {

class NumberRowShortcutsTest : public MenuCommandsTest {
protected:
    NumberRowShortcutsTest() { NumberRowShortcuts::install(); }

    // A press of the number row's key for a digit with Ctrl (and Shift), sent as the window
    // system sends it to the widget with the keyboard: its shortcut override first.
    void press(const NumberRowLayout& layout, int digit, bool shift)
    {
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : m_window;
        const auto override = numberRowPress(layout, digit, shift, QEvent::ShortcutOverride);
        override->ignore();
        QApplication::sendEvent(focus, override.get());
        // Taken from Qt's matching by characters, which AZERTY's "&" would not match.
        EXPECT_TRUE(override->isAccepted());
        const auto event = numberRowPress(layout, digit, shift);
        QApplication::sendEvent(focus, event.get());
    }

    const X11KeyCodes m_codes;
};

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
    const QUuid a1 = node(QStringLiteral("A1"));
    for (const NumberRowLayout& layout : numberRowLayouts()) {
        for (const int digit : { 6, 8 }) {
            SCOPED_TRACE(testing::Message() << layout.name << " " << digit);
            QSignalSpy triggered(menus().edit().markAction(markers[size_t(digit - 1)]), &QAction::triggered);
            press(layout, digit, true);
            const SermonNodePtr found = m_document->document().root()->findNode(a1);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->text(), markers[size_t(digit - 1)] + QStringLiteral(" A1"));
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
