/*
 * Tests an OccurrencesEditor placed in a window between two line edits, so the keyboard can be
 * seen entering and leaving it. Today is pinned to 15 May 2024, which makes 19 May the date of a
 * new occasion. Most tests follow the edit cycle: beginEditing opens one occasion, setEditPlace
 * and setEditDate change only its pending values, and commitEdit writes them. Return, leaving the
 * row, editing another row or adding also write them, and occasionsEdited fires only on a real
 * change. Other tests check the display order, painting, tab order, and the calendar popover's
 * placement, contrast and keyboard use.
 */
#include "sheets/OccurrencesEditor.h"

#include "platform/Appearance.h"
#include "sheets/CalendarGrid.h"
#include "sheets/SectionBlock.h"
#include "sheets/SingleLineField.h"
#include "support/ContrastRatio.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace kestrion;

namespace {

// Builds an occasion with only its place and date set; the other fields keep SermonOccasion's
// defaults.
SermonOccasion occasion(const QString& place, const QDate& date)
{
    SermonOccasion result;
    result.place = place;
    result.date = date;
    return result;
}

class OccurrencesEditorTest : public ::testing::Test {
protected:
    OccurrencesEditorTest()
    {
        // The order m_before, editor, m_other sets the tab chain around the editor, which the Tab
        // test relies on. m_other also gives the keyboard somewhere to go when leaving the editor.
        auto* layout = new QVBoxLayout(&m_window);
        m_before = new QLineEdit(&m_window);
        m_editor = new OccurrencesEditor(&m_window);
        m_other = new QLineEdit(&m_window);
        layout->addWidget(m_before);
        layout->addWidget(m_editor);
        layout->addWidget(m_other);
        // A Wednesday: the coming Sunday is May 19.
        m_editor->setToday([] { return QDate(2024, 5, 15); });
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        (void)QTest::qWaitForWindowActive(&m_window);
    }

    // Reads the rows in display order. A row whose place is a QLabel gives its text; any other row
    // gives a marker, as the edited row does because its place is a field.
    std::vector<QString> shownPlaces() const
    {
        std::vector<QString> places;
        for (QWidget* row : m_editor->rows()) {
            if (auto* label = row->findChild<QLabel*>(QStringLiteral("place")))
                places.push_back(label->text());
            else
                places.push_back(QStringLiteral("[editing]"));
        }
        return places;
    }

    // m_window is declared first, so it is destroyed last. It owns the editor and both line edits
    // through their parents, so the raw pointers need no deletion.
    QWidget m_window;
    QLineEdit* m_before = nullptr;
    OccurrencesEditor* m_editor = nullptr;
    QLineEdit* m_other = nullptr;
};

} // namespace

TEST_F(OccurrencesEditorTest, AddingAppendsOneForTheComingSundayAndEditsIt)
{
    // With no occasions, the empty label is shown.
    EXPECT_TRUE(m_editor->emptyLabel()->isVisible());
    QSignalSpy edited(m_editor, &OccurrencesEditor::occasionsEdited);
    // One click both appends the occasion and starts editing it, and the signal fires once.
    m_editor->addButton()->click();
    ASSERT_EQ(edited.count(), 1);
    ASSERT_EQ(m_editor->occasions().size(), 1u);
    const SermonOccasion& added = m_editor->occasions().front();
    EXPECT_EQ(added.date, QDate(2024, 5, 19));
    EXPECT_TRUE(added.place.isEmpty());
    EXPECT_EQ(m_editor->editingID(), added.id);
    EXPECT_FALSE(m_editor->emptyLabel()->isVisible());
    ASSERT_NE(m_editor->placeField(), nullptr);
}

// The keys typed right after a click on a row, before the loop turns again, belong to its
// place, wherever the keyboard was.
TEST_F(OccurrencesEditorTest, AfterAClickOnARowTheNextKeysGoToItsPlace)
{
    // The trailing space shows where typing goes: Chapel is appended at the end, giving Grace
    // Chapel.
    m_editor->setOccasions({ occasion(QStringLiteral("Grace "), QDate(2024, 3, 3)) });
    // The keyboard starts in the field below the editor, so the click has to take it from there.
    m_other->setFocus();
    QTest::mouseClick(m_editor->rows().back(), Qt::LeftButton);
    // The keys are sent at once, before the event loop turns, to whatever has focus at that
    // moment.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Chapel"));
    ASSERT_NE(m_editor->placeField(), nullptr);
    EXPECT_TRUE(m_editor->placeField()->hasFocus());
    EXPECT_TRUE(m_other->text().isEmpty());
    m_editor->commitEdit();
    EXPECT_EQ(m_editor->occasions().front().place, QStringLiteral("Grace Chapel"));
}

// Only the widget with the keyboard shows a caret. Adding leaves the keyboard where it was (on
// the edited occasion's row once that edit is committed), and the new place shows no caret and
// takes no keys until the user goes to it.
TEST_F(OccurrencesEditorTest, AddingLeavesTheKeyboardWhereItWasAndTheNewPlaceWithoutACaret)
{
    const SermonOccasion edited = occasion(QStringLiteral("A"), QDate(2024, 1, 7));
    // Whether the field draws its caret: it looks otherwise once told it lost the keyboard.
    const auto drawsCaret = [](QLineEdit* field) {
        // Laid out first: a new row has no size before the loop turns.
        QApplication::processEvents();
        const QImage shown = field->grab().toImage();
        QFocusEvent lost(QEvent::FocusOut, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(field, &lost);
        return field->grab().toImage() != shown;
    };
    // The edited occasion is dated 7 January and the new one 19 May. Rows are shown newest first,
    // so the edited row is the last one.
    const auto editedRow = [&] { return m_editor->rows().back(); };
    const auto editEdited = [&] {
        m_editor->beginEditing(edited);
        QTest::keyClicks(m_editor->placeField(), QStringLiteral("2"));
    };
    const auto clickAdd = [&] { QTest::mouseClick(m_editor->addButton(), Qt::LeftButton); };
    // before puts the keyboard somewhere, add triggers the adding, and keeper gives the widget
    // that must still hold the keyboard afterwards.
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> add;
        std::function<QWidget*()> keeper;
    };
    const Case cases[] = {
        { "a field beside the editor, a click", [&] { m_other->setFocus(); }, clickAdd, [&] { return m_other; } },
        { "the add button, Space", [&] { m_editor->addButton()->setFocus(Qt::TabFocusReason); },
            [&] { QTest::keyClick(m_editor->addButton(), Qt::Key_Space); }, [&] { return m_editor->addButton(); } },
        { "the place being typed, a click", editEdited, clickAdd, editedRow },
        { "the date being edited, a click",
            [&] {
                editEdited();
                m_editor->dateChip()->setFocus(Qt::BacktabFocusReason);
            },
            clickAdd, editedRow },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts fresh: any open edit is committed, the list is reset to the single
        // occasion A, and the side field is emptied.
        m_editor->commitEdit();
        m_editor->setOccasions({ edited });
        m_other->clear();
        c.before();
        c.add();
        ASSERT_EQ(m_editor->occasions().size(), 2u);
        ASSERT_NE(m_editor->placeField(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), c.keeper());
        // The typed x must reach the keeper. The new place's pending text stays empty and it draws
        // no caret.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        EXPECT_TRUE(m_editor->editPlace().isEmpty());
        EXPECT_FALSE(drawsCaret(m_editor->placeField()));
    }
    // The last case typed 2 into A's place before adding, and adding committed it, giving A2.
    EXPECT_EQ(m_editor->occasions().front().place, QStringLiteral("A2"));
}

TEST_F(OccurrencesEditorTest, CommitWritesOnlyWhatChangedAndBothFieldsTogether)
{
    const SermonOccasion first = occasion(QStringLiteral("Grace Chapel"), QDate(2024, 3, 3));
    m_editor->setOccasions({ first });
    QSignalSpy edited(m_editor, &OccurrencesEditor::occasionsEdited);

    // Beginning and committing without a change emits nothing but still ends the edit.
    m_editor->beginEditing(first);
    m_editor->commitEdit();
    EXPECT_EQ(edited.count(), 0);
    EXPECT_FALSE(m_editor->editingID());

    // Edited and edited back counts as unchanged.
    m_editor->beginEditing(first);
    m_editor->setEditPlace(QStringLiteral("Elsewhere"));
    m_editor->setEditPlace(first.place);
    m_editor->commitEdit();
    EXPECT_EQ(edited.count(), 0);

    // Changing only the date emits once. The place and id stay as they were.
    m_editor->beginEditing(first);
    m_editor->setEditDate(QDate(2024, 3, 10));
    m_editor->commitEdit();
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(m_editor->occasions().front().date, QDate(2024, 3, 10));
    EXPECT_EQ(m_editor->occasions().front().place, first.place);
    EXPECT_EQ(m_editor->occasions().front().id, first.id);

    // Spaces only are stored as typed.
    m_editor->beginEditing(m_editor->occasions().front());
    // Unlike the sheet's title, a place of only spaces is stored as typed.
    m_editor->setEditPlace(QStringLiteral("   "));
    m_editor->commitEdit();
    EXPECT_EQ(m_editor->occasions().front().place, QStringLiteral("   "));
}

TEST_F(OccurrencesEditorTest, ReturnOrLeavingThePlaceCommitsButMovingIntoTheCalendarDoesNot)
{
    const SermonOccasion first = occasion(QString(), QDate(2024, 3, 3));
    m_editor->setOccasions({ first });
    m_editor->beginEditing(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_editor->placeField() && m_editor->placeField()->hasFocus(); }));
    QTest::keyClicks(m_editor->placeField(), QStringLiteral("Hope Hall"));
    // Typed text stays pending until Return commits it.
    EXPECT_TRUE(m_editor->occasions().front().place.isEmpty());
    QTest::keyClick(m_editor->placeField(), Qt::Key_Return);
    EXPECT_EQ(m_editor->occasions().front().place, QStringLiteral("Hope Hall"));
    EXPECT_FALSE(m_editor->editingID());

    m_editor->beginEditing(m_editor->occasions().front());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_editor->placeField() && m_editor->placeField()->hasFocus(); }));
    m_editor->placeField()->selectAll();
    QTest::keyClicks(m_editor->placeField(), QStringLiteral("Town Hall"));
    // Opening the calendar moves the keyboard away from the place field, but it must not count as
    // leaving the edit.
    m_editor->setDatePopoverOpen(true);
    ASSERT_NE(m_editor->calendar(), nullptr);
    EXPECT_TRUE(m_editor->editingID());
    // Picking a day closes the calendar and changes only the pending date.
    m_editor->calendar()->selectDay(QDate(2024, 3, 17));
    EXPECT_FALSE(m_editor->isDatePopoverOpen());
    EXPECT_EQ(m_editor->editDate(), QDate(2024, 3, 17));
    EXPECT_EQ(m_editor->occasions().front().date, QDate(2024, 3, 3));

    // Moving the keyboard out of the editor commits the pending date and place together.
    m_other->setFocus();
    EXPECT_FALSE(m_editor->editingID());
    EXPECT_EQ(m_editor->occasions().front().date, QDate(2024, 3, 17));
    EXPECT_EQ(m_editor->occasions().front().place, QStringLiteral("Town Hall"));
}

// Clicks on the edited row's own chip and remove button act on the row; they do not first
// end the edit by taking the keyboard from the place being typed.
TEST_F(OccurrencesEditorTest, ClickingTheEditedRowsChipOrRemoveButtonActsOnThatRow)
{
    const SermonOccasion a = occasion(QStringLiteral("A"), QDate(2024, 1, 7));
    const SermonOccasion b = occasion(QStringLiteral("B"), QDate(2024, 2, 4));
    m_editor->setOccasions({ a, b });
    m_editor->beginEditing(a);
    ASSERT_TRUE(m_editor->placeField() && m_editor->placeField()->hasFocus());
    // Gives A a pending place, A2, which the clicks below must not commit or lose.
    QTest::keyClicks(m_editor->placeField(), QStringLiteral("2"));
    // The pointer comes to the chip once the row is laid out.
    QApplication::processEvents();
    // The click on the edited row's chip opens the calendar and leaves the edit open.
    QTest::mouseClick(m_editor->dateChip(), Qt::LeftButton);
    EXPECT_TRUE(m_editor->isDatePopoverOpen());
    ASSERT_NE(m_editor->calendar(), nullptr);
    m_editor->calendar()->selectDay(QDate(2024, 1, 14));
    EXPECT_EQ(m_editor->editingID(), a.id);
    EXPECT_EQ(m_editor->editPlace(), QStringLiteral("A2"));

    QWidget* editedRow = m_editor->placeField()->parentWidget();
    // The remove button on the edited row removes that row, A, instead of first committing its
    // edit, which leaves B.
    QTest::mouseClick(OccurrencesEditor::removeButton(editedRow), Qt::LeftButton);
    ASSERT_EQ(m_editor->occasions().size(), 1u);
    EXPECT_EQ(m_editor->occasions().front().id, b.id);
}

TEST_F(OccurrencesEditorTest, AddingOrEditingAnotherRowCommitsTheFirst)
{
    const SermonOccasion a = occasion(QStringLiteral("A"), QDate(2024, 1, 7));
    const SermonOccasion b = occasion(QStringLiteral("B"), QDate(2024, 2, 4));
    m_editor->setOccasions({ a, b });
    m_editor->beginEditing(a);
    m_editor->setEditPlace(QStringLiteral("A2"));
    // Starting to edit B writes A's pending place first.
    m_editor->beginEditing(b);
    EXPECT_EQ(m_editor->occasions()[0].place, QStringLiteral("A2"));
    EXPECT_EQ(m_editor->editingID(), b.id);

    m_editor->setEditPlace(QStringLiteral("B2"));
    QSignalSpy edited(m_editor, &OccurrencesEditor::occasionsEdited);
    // Adding commits B2 and appends, so two signals fire. B2 stays in stored position 1, between A
    // and the new occasion.
    m_editor->addOccasion();
    EXPECT_EQ(edited.count(), 2);
    ASSERT_EQ(m_editor->occasions().size(), 3u);
    EXPECT_EQ(m_editor->occasions()[1].place, QStringLiteral("B2"));
}

TEST_F(OccurrencesEditorTest, RemovingTheEditedOneDropsItsEditAndAnotherKeepsIt)
{
    const SermonOccasion a = occasion(QStringLiteral("A"), QDate(2024, 1, 7));
    const SermonOccasion b = occasion(QStringLiteral("B"), QDate(2024, 2, 4));
    const SermonOccasion c = occasion(QStringLiteral("C"), QDate(2024, 3, 3));
    const SermonOccasion d = occasion(QStringLiteral("D"), QDate(2024, 4, 7));
    m_editor->setOccasions({ a, b, c, d });
    m_editor->beginEditing(a);
    m_editor->setEditPlace(QStringLiteral("A2"));
    // Removing another occasion, C, leaves A's edit and its pending text in place.
    m_editor->removeOccasion(c.id);
    EXPECT_EQ(m_editor->editingID(), a.id);
    EXPECT_EQ(m_editor->editPlace(), QStringLiteral("A2"));
    EXPECT_EQ(m_editor->placeField()->text(), QStringLiteral("A2"));

    // The place being typed keeps the keyboard, and the next keys reach it.
    m_editor->placeField()->setFocus();
    m_editor->placeField()->setCursorPosition(1);
    // The front row is D, 7 April, the newest. Removing it keeps the keyboard in A's place with
    // the cursor after A, so the typed 3 gives A32.
    QTest::mouseClick(OccurrencesEditor::removeButton(m_editor->rows().front()), Qt::LeftButton);
    ASSERT_EQ(m_editor->occasions().size(), 2u);
    ASSERT_TRUE(m_editor->placeField());
    EXPECT_TRUE(m_editor->placeField()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
    EXPECT_EQ(m_editor->placeField()->text(), QStringLiteral("A32"));

    // Removing the edited occasion ends its edit without committing. Only B remains, since C and D
    // are already gone.
    m_editor->removeOccasion(a.id);
    EXPECT_FALSE(m_editor->editingID());
    ASSERT_EQ(m_editor->occasions().size(), 1u);
    EXPECT_EQ(m_editor->occasions().front().id, b.id);

    // Through the row's own button; an absent id does nothing.
    QSignalSpy edited(m_editor, &OccurrencesEditor::occasionsEdited);
    // a.id is no longer present, so no signal fires.
    m_editor->removeOccasion(a.id);
    EXPECT_EQ(edited.count(), 0);
    OccurrencesEditor::removeButton(m_editor->rows().front())->click();
    EXPECT_TRUE(m_editor->occasions().empty());
    EXPECT_EQ(edited.count(), 1);
}

TEST_F(OccurrencesEditorTest, ShowsNewestFirstAndKeepsTheStoredOrder)
{
    const SermonOccasion old = occasion(QStringLiteral("Old"), QDate(2023, 4, 2));
    const SermonOccasion sameDayFirst = occasion(QString(), QDate(2024, 4, 7));
    const SermonOccasion sameDaySecond = occasion(QStringLiteral("Second"), QDate(2024, 4, 7));
    const SermonOccasion middle = occasion(QStringLiteral("Middle"), QDate(2023, 12, 24));
    const SermonOccasion future = occasion(QStringLiteral("Future"), QDate(2025, 1, 5));
    m_editor->setOccasions({ old, sameDayFirst, future, sameDaySecond, middle });
    // Rows are sorted by date, newest first. The two 7 April occasions keep their stored order,
    // and the one with an empty place is shown as an em dash.
    EXPECT_EQ(shownPlaces(),
        (std::vector<QString> { QStringLiteral("Future"), QStringLiteral("\u2014"), QStringLiteral("Second"),
            QStringLiteral("Middle"), QStringLiteral("Old") }));
    // A new occasion is shown at its date, not at the top, and stored last.
    m_editor->addOccasion();
    // The new 19 May occasion is stored last but shown at its date: second, after the 2025 one and
    // above the 7 April pair.
    EXPECT_EQ(m_editor->occasions().back().date, QDate(2024, 5, 19));
    EXPECT_EQ(shownPlaces()[1], QStringLiteral("[editing]"));
    EXPECT_EQ(m_editor->occasions().front().id, old.id);
}

TEST_F(OccurrencesEditorTest, TheListLiesOnTheCardAndLetsItsFillShow)
{
    m_editor->setOccasions({ occasion(QStringLiteral("Grace Chapel"), QDate(2024, 5, 19)) });
    QApplication::processEvents();
    QWidget* card = m_editor->section()->card();
    // Inside the card, right of the row's place and left of its remove button: the card's
    // light fill over the window, not the window itself.
    const QImage image = card->grab().toImage();
    // Three quarters across and halfway down falls between the place text and the remove button,
    // where only the card's fill shows.
    const QColor inside = image.pixelColor(card->width() * 3 / 4, card->height() / 2);
    EXPECT_NE(inside, m_window.palette().color(QPalette::Window));
    // And the outline along the card's left edge.
    EXPECT_NE(image.pixelColor(0, card->height() / 2), m_window.palette().color(QPalette::Window));
}

// Rows take part in Tab in display order. Leaving the edited row ends its edit, and the chain
// continues to the Add button.
TEST_F(OccurrencesEditorTest, TabGoesThroughTheRowsAsShownThenToAdd)
{
    const SermonOccasion a = occasion(QStringLiteral("A"), QDate(2024, 1, 7));
    const SermonOccasion b = occasion(QStringLiteral("B"), QDate(2024, 2, 4));
    m_editor->setOccasions({ a, b });
    const auto editA = [&] {
        m_editor->beginEditing(m_editor->occasions().front());
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_editor->placeField() && m_editor->placeField()->hasFocus(); }));
    };
    // Newest first: B's row, then A's, being edited.
    const auto focusIndex = [&] {
        QWidget* rowB = m_editor->rows()[0];
        const QWidget* chain[] = { rowB, OccurrencesEditor::removeButton(rowB), m_editor->dateChip(),
            m_editor->placeField(), OccurrencesEditor::removeButton(m_editor->rows()[1]), m_editor->addButton() };
        // Gives the focused widget's position in chain, or 6 if it is none of them.
        return std::find(std::begin(chain), std::end(chain), QApplication::focusWidget()) - std::begin(chain);
    };
    const auto press = [](Qt::Key key) {
        // Backtab is sent with Shift, as Qt delivers it from a keyboard.
        QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    };
    editA();
    press(Qt::Key_Tab);
    // From A's place, Tab goes to index 4, A's own remove button, so the edit continues.
    EXPECT_EQ(focusIndex(), 4);
    // Within its row the edit goes on; it ends once the keyboard leaves the row.
    EXPECT_EQ(m_editor->editingID(), a.id);
    press(Qt::Key_Tab);
    // One more Tab reaches Add at index 5, outside the row, and the edit ends.
    EXPECT_EQ(focusIndex(), 5);
    EXPECT_FALSE(m_editor->editingID());

    editA();
    press(Qt::Key_Backtab);
    // Backtab from the place goes to A's date chip at 2 and then to B's remove button and B's row,
    // at 1 and 0.
    EXPECT_EQ(focusIndex(), 2);
    EXPECT_EQ(m_editor->editingID(), a.id);
    press(Qt::Key_Backtab);
    EXPECT_EQ(focusIndex(), 1);
    press(Qt::Key_Backtab);
    EXPECT_EQ(focusIndex(), 0);
    // The rows lie between what comes before the editor and its add button.
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), m_before);
    // Tab from the field before the editor lands on the first shown row, B's.
    press(Qt::Key_Tab);
    // Space on a row edits it, and its place takes the keyboard.
    press(Qt::Key_Space);
    EXPECT_EQ(m_editor->editingID(), b.id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_editor->placeField() && m_editor->placeField()->hasFocus(); }));
}

TEST_F(OccurrencesEditorTest, ThePlaceBeingEditedLiesPlainOnTheCardInLineWithTheOthers)
{
    const SermonOccasion a = occasion(QStringLiteral("A"), QDate(2024, 1, 7));
    const SermonOccasion b = occasion(QStringLiteral("Bethlehem"), QDate(2024, 12, 29));
    const SermonOccasion c = occasion(QString(), QDate(2024, 5, 5));
    m_editor->setOccasions({ a, b, c });
    m_editor->beginEditing(c);
    // A fixed size and a few loop turns let every row, including the edited one, be laid out
    // before positions are read.
    m_window.resize(620, 400);
    for (int turn = 0; turn < 4; ++turn)
        QApplication::processEvents();
    std::vector<int> placeColumns;
    for (QWidget* row : m_editor->rows()) {
        QWidget* place = row->findChild<QWidget*>(QStringLiteral("place"));
        ASSERT_TRUE(place);
        placeColumns.push_back(place->mapTo(m_editor, QPoint()).x());
    }
    // The place starts at the same x in all three rows, whether it is a label or the edited field.
    EXPECT_EQ(placeColumns, std::vector<int>(3, placeColumns.front()));

    // Right of the placeholder, the field shows the card's fill, as the row beside it does.
    QWidget* card = m_editor->section()->card();
    SingleLineField* field = m_editor->placeField();
    const QImage image = card->grab().toImage();
    // A point 4 pixels inside the field's right edge and one 2 pixels beyond it must match, so the
    // field draws no background of its own over the card.
    const QPoint inField = field->mapTo(card, QPoint(field->width() - 4, field->height() / 2));
    const QPoint besideField = field->mapTo(card, QPoint(field->width() + 2, field->height() / 2));
    EXPECT_EQ(image.pixelColor(inField), image.pixelColor(besideField));
}

// popoverFrame takes the chip's rect, the popover's size and the screen, and centres the frame
// under the chip with a 4-pixel gap. For the first case, the chip's centre x is 280, so the left
// is 280 minus 160, which is 120, and the top is 100 plus 24 plus 4, which is 128. Below 600 there
// is no room, so the frame goes above at 600 minus 4 minus 330, which is 266. Near the right edge,
// the left is clamped to 1024 minus 320, which is 704; near the left edge, it is clamped to 0.
TEST(OccurrencesEditorPopoverTest, TheCalendarGoesBelowWhenItFitsElseAboveAndStaysOnTheScreen)
{
    const QRect screen(0, 0, 1024, 768);
    const QSize size(320, 330);
    struct Case {
        const char* name;
        QRect chip;
        QRect frame;
    };
    const Case cases[] = {
        { "room below", QRect(200, 100, 161, 24), QRect(120, 128, 320, 330) },
        { "no room below", QRect(200, 600, 161, 24), QRect(120, 266, 320, 330) },
        { "at the right edge", QRect(900, 100, 120, 24), QRect(704, 128, 320, 330) },
        { "at the left edge", QRect(0, 100, 40, 24), QRect(0, 128, 320, 330) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OccurrencesEditor::popoverFrame(c.chip, size, screen), c.frame) << c.name;
    // No room either way: as low as the screen allows; taller than the screen, its top row shows.
    EXPECT_EQ(
        OccurrencesEditor::popoverFrame(QRect(200, 380, 161, 24), QSize(320, 420), screen), QRect(120, 348, 320, 420));
    EXPECT_EQ(OccurrencesEditor::popoverFrame(QRect(200, 600, 160, 24), QSize(320, 900), screen).top(), 0);
}

TEST_F(OccurrencesEditorTest, TheCalendarOpensOnTheScreenUnderAChipNearItsBottom)
{
    const QRect available = m_window.screen()->availableGeometry();
    m_editor->setOccasions({ occasion(QStringLiteral("A"), QDate(2024, 1, 7)) });
    m_editor->beginEditing(m_editor->occasions().front());
    // Placing the window against the bottom of the available area leaves no room below the chip.
    m_window.move(available.left(), available.bottom() - m_window.height());
    QApplication::processEvents();
    m_editor->setDatePopoverOpen(true);
    ASSERT_TRUE(m_editor->calendar());
    const QWidget* popover = m_editor->calendar()->window();
    EXPECT_TRUE(available.contains(popover->geometry())) << popover->geometry().y();
    // The popover must stay inside the available area and open entirely above the chip.
    EXPECT_LT(popover->geometry().bottom(), m_editor->dateChip()->mapToGlobal(QPoint()).y());
}

TEST_F(OccurrencesEditorTest, TheCalendarStandsOutFromTheSheetInTheDark)
{
    const QPalette saved = QGuiApplication::palette();
    QGuiApplication::setPalette(Appearance::darkPalette());
    m_editor->setOccasions({ occasion(QStringLiteral("A"), QDate(2024, 1, 7)) });
    m_editor->beginEditing(m_editor->occasions().front());
    m_editor->setDatePopoverOpen(true);
    ASSERT_TRUE(m_editor->calendar());
    // The left edge at mid-height is read for the border or fill against the window colour, and
    // the top centre for the surface, which must be lighter.
    const QImage image = m_editor->calendar()->window()->grab().toImage();
    const QColor window = Appearance::darkPalette().color(QPalette::Window);
    EXPECT_GE(contrastRatio(image.pixelColor(0, image.height() / 2), window), 1.7);
    EXPECT_GT(image.pixelColor(image.width() / 2, 2).lightnessF(), window.lightnessF());
    // The popover is closed before the palette is restored, so later tests start from the saved
    // palette.
    m_editor->setDatePopoverOpen(false);
    QGuiApplication::setPalette(saved);
}

TEST_F(OccurrencesEditorTest, DatesAreWrittenAsLongDatesWithoutTheirWeekday)
{
    // A British English default locale fixes the long-date format. It is reset at the end for the
    // other tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const SermonOccasion a = occasion(QStringLiteral("A"), QDate(2024, 1, 7));
    const SermonOccasion b = occasion(QStringLiteral("B"), QDate(2026, 12, 13));
    m_editor->setOccasions({ a, b });
    m_editor->beginEditing(b);
    // The chip shows the long date with no weekday.
    EXPECT_EQ(m_editor->dateChip()->text(), QStringLiteral("13 December 2026"));
    EXPECT_EQ(
        m_editor->rows()[1]->findChild<QLabel*>(QStringLiteral("date"))->text(), QStringLiteral("7 January 2024"));
    QLocale::setDefault(QLocale::system());
}

TEST_F(OccurrencesEditorTest, AScrollingListShowsTheRowBeingEditedAndKeepsItsBarInsideTheCard)
{
    // All later than the coming Sunday: a new occasion is listed last, below the fold.
    std::vector<SermonOccasion> many;
    // Eight weekly dates from 9 June to 28 July 2024, all after 19 May. With the window only 260
    // tall, the list must scroll.
    for (int i = 1; i <= 8; ++i)
        many.push_back(occasion(QStringLiteral("Place %1").arg(i), QDate(2024, 6, 2).addDays(7 * i)));
    m_editor->setOccasions(many);
    m_window.resize(620, 260);
    const auto settle = [] {
        for (int turn = 0; turn < 8; ++turn)
            QApplication::processEvents();
    };
    settle();
    auto* area = m_editor->findChild<QScrollArea*>();
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // A row is in sight only when its whole frame lies inside the viewport.
    const auto isInSight = [&](const QWidget* row) {
        return area->viewport()->rect().contains(QRect(row->mapTo(area->viewport(), QPoint()), row->size()));
    };
    for (const bool byAdding : { true, false }) {
        // Each pass starts the bar at one end, then adds or begins an edit, and then requires the
        // edited row to be fully visible.
        bar->setValue(byAdding ? bar->minimum() : bar->maximum());
        if (byAdding)
            m_editor->addOccasion();
        else
            m_editor->beginEditing(m_editor->occasions().front());
        settle();
        ASSERT_TRUE(m_editor->placeField());
        EXPECT_TRUE(isInSight(m_editor->placeField()->parentWidget())) << byAdding;
    }
    // The user may still scroll away from it.
    bar->setValue(bar->minimum());
    settle();
    // Bringing the row into view happens once. The user's later scroll to the top is not undone.
    EXPECT_EQ(bar->value(), bar->minimum());

    // The bar stands clear of the card's rounded outline.
    QWidget* card = m_editor->section()->card();
    QPainterPath outline;
    // The outline is traced half a pixel inside the card's rect, and a 1-pixel stroke of it must
    // not cross the bar's frame.
    outline.addRoundedRect(
        QRectF(card->rect()).adjusted(0.5, 0.5, -0.5, -0.5), SectionBlock::cornerRadius, SectionBlock::cornerRadius);
    QPainterPathStroker stroke;
    stroke.setWidth(1);
    const QRectF barFrame(bar->mapTo(card, QPoint()), bar->size());
    EXPECT_FALSE(stroke.createStroke(outline).intersects(barFrame))
        << barFrame.right() << " of " << card->width() << ", " << barFrame.top() << " to " << barFrame.bottom();
}

TEST_F(OccurrencesEditorTest, TheRingAroundTheRowWithTheKeyboardLeavesItsTextClear)
{
    m_editor->setOccasions({ occasion(QStringLiteral("Grace Chapel"), QDate(2024, 1, 7)) });
    QApplication::processEvents();
    QWidget* card = m_editor->section()->card();
    QWidget* row = m_editor->rows().front();
    const QImage plain = card->grab().toImage();
    // Giving the row focus with a tab reason draws its focus ring. The grabs before and after are
    // compared pixel by pixel.
    row->setFocus(Qt::TabFocusReason);
    const QImage ringed = card->grab().toImage();
    QRect text;
    for (const char* part : { "dateCell", "place" }) {
        const auto* widget = row->findChild<QWidget*>(QLatin1String(part));
        // The text area is the union of the date cell's and the place's frames in card
        // coordinates.
        text |= QRect(widget->mapTo(card, QPoint()), widget->size());
    }
    int changedOnText = 0;
    int changedElsewhere = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) != ringed.pixel(x, y))
                ++(text.contains(x, y) ? changedOnText : changedElsewhere);
        }
    }
    // Every changed pixel must lie outside the text, and some must change, or there would be no
    // ring.
    EXPECT_EQ(changedOnText, 0);
    EXPECT_GT(changedElsewhere, 0);
}

TEST_F(OccurrencesEditorTest, ADayIsPickedWithoutAPointer)
{
    const SermonOccasion a = occasion(QStringLiteral("A"), QDate(2024, 1, 31));
    m_editor->setOccasions({ a });
    m_editor->beginEditing(a);
    // Return picks the day the keys moved to; Escape closes and changes nothing.
    for (const auto& [move, close] :
        { std::pair { Qt::Key_Right, Qt::Key_Return }, std::pair { Qt::Key_Down, Qt::Key_Escape } }) {
        // The chip is focused from the keyboard and Space opens the calendar, with no pointer
        // used.
        m_editor->dateChip()->setFocus(Qt::BacktabFocusReason);
        QTest::keyClick(m_editor->dateChip(), Qt::Key_Space);
        EXPECT_TRUE(m_editor->isDatePopoverOpen());
        // The days have the keyboard, on the date being edited.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return m_editor->calendar() && m_editor->calendar()->dayGrid()->hasFocus(); }));
        // The day grid takes the keyboard starting on the pending date.
        EXPECT_EQ(m_editor->calendar()->focusedDay(), m_editor->editDate());
        QTest::keyClick(QApplication::focusWidget(), move);
        QTest::keyClick(QApplication::focusWidget(), close);
        EXPECT_FALSE(m_editor->isDatePopoverOpen());
        // First pass: Right moves from 31 January to 1 February, and Return picks it. Second pass:
        // Down moves to 8 February, but Escape discards it, so the date stays 1 February. The edit
        // stays open in both passes.
        EXPECT_EQ(m_editor->editDate(), QDate(2024, 2, 1));
        EXPECT_EQ(m_editor->editingID(), a.id);
    }
}
