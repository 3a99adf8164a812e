#pragma once

#include "sheets/OccurrencesEditor.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kestrion::test {

// A sheet shown and active, with its occurrences editor.
struct ShownSheet {
    std::unique_ptr<QWidget> sheet;
    OccurrencesEditor* occurrences = nullptr;
};

// From each state the row being added can be in, a click on its date opens the calendar and
// the edit goes on: what was typed is still pending, not written. Each case gets a sheet of its
// own: the test platform leaves no window active once a popup has closed.
inline void expectADateClickOpensTheCalendarFromAnyState(const std::function<ShownSheet()>& makeSheet)
{
    struct Case {
        const char* name;
        QString typed;
        bool removeButtonHasKeyboard;
    };
    const Case cases[] = {
        { "the place has the keyboard", QString(), false },
        { "a letter typed in the place", QStringLiteral("H"), false },
        { "the remove button has the keyboard", QStringLiteral("H"), true },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ShownSheet shown = makeSheet();
        QApplication::setActiveWindow(shown.sheet.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown.sheet.get()));
        OccurrencesEditor* occurrences = shown.occurrences;
        QTest::mouseClick(occurrences->addButton(), Qt::LeftButton);
        ASSERT_TRUE(occurrences->editingID());
        const QUuid edited = *occurrences->editingID();
        const std::vector<SermonOccasion> before = occurrences->occasions();
        // The pointer comes to the place and the chip once the row is laid out.
        QApplication::processEvents();
        QTest::mouseClick(occurrences->placeField(), Qt::LeftButton);
        ASSERT_TRUE(occurrences->placeField()->hasFocus());
        QTest::keyClicks(occurrences->placeField(), row.typed);
        if (row.removeButtonHasKeyboard)
            OccurrencesEditor::removeButton(occurrences->placeField()->parentWidget())->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(occurrences->dateChip(), Qt::LeftButton);
        EXPECT_TRUE(occurrences->isDatePopoverOpen());
        EXPECT_EQ(occurrences->editingID(), edited);
        EXPECT_EQ(occurrences->editPlace(), row.typed);
        EXPECT_EQ(occurrences->occasions(), before);
        occurrences->setDatePopoverOpen(false);
    }
}

} // namespace kestrion::test
