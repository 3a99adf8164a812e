/*
 * Drives a NewSermonSheet with real key and mouse events and checks what reaches its two
 * callbacks: each create call's title and metadata are recorded in m_created, and cancels are
 * counted in m_cancelled. The fixture pins the occurrences editor's today to Wednesday 15 May
 * 2024, so a new occasion falls on Sunday 19 May. It also shows the sheet and makes it the active
 * window so that focus checks can pass. The tests cover title trimming, how chips and typed
 * minutes in the duration row decide the duration, and where Return and Escape go after a field
 * gives up the keyboard. They also cover the occurrences card's height and how the kept title is
 * selected when the sheet is shown again.
 */
#include "sheets/NewSermonSheet.h"

#include "sheets/CaretTintedField.h"
#include "sheets/DurationRow.h"
#include "sheets/OccurrencesEditor.h"
#include "sheets/SectionBlock.h"
#include "sheets/SermonDetailsForm.h"
#include "sheets/SingleLineField.h"
#include "support/DateChipClicks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

using namespace kestrion;

namespace {

// One create callback's arguments, stored as given so a test can read the title and metadata after
// the click that produced them.
struct Created {
    QString title;
    SermonMetadata metadata;
};

class NewSermonSheetTest : public ::testing::Test {
protected:
    // The callbacks capture this and write to m_created and m_cancelled. Those members are
    // declared before m_sheet, so they are built before the sheet and destroyed after it, and this
    // order must be kept.
    NewSermonSheetTest()
        : m_sheet(
            [this](const QString& title, const SermonMetadata& metadata) {
                m_created.push_back({ title, metadata });
            },
            [this] { ++m_cancelled; })
    {
        // A fixed today makes a new occasion's default date predictable: 15 May 2024 gives 19 May,
        // as the stored-order test checks.
        m_sheet.form().occurrences()->setToday([] { return QDate(2024, 5, 15); });
        m_sheet.show();
        // Without an active window, no widget gets keyboard focus, and the hasFocus checks would
        // fail; the wait's result is deliberately ignored.
        QApplication::setActiveWindow(&m_sheet);
        (void)QTest::qWaitForWindowActive(&m_sheet);
    }

    SermonDetailsForm& form() { return m_sheet.form(); }
    DurationRow& row() { return *form().durationRow(); }

    void typeTitle(const QString& text) { QTest::keyClicks(form().titleField(), text); }

    // Types minutes into the custom field, optionally confirming them with Return.
    void typeMinutes(const QString& digits, bool confirm)
    {
        CaretTintedField* field = row().customField();
        field->setFocus();
        // Selecting everything first makes the digits replace the earlier draft: typing 88 after
        // 75 leaves 88, not 7588.
        field->selectAll();
        QTest::keyClicks(field, digits);
        if (confirm)
            QTest::keyClick(field, Qt::Key_Return);
    }

    // Clicks the action button and reports the duration of the latest recorded sermon. If the
    // click creates nothing, this is an earlier sermon's duration, or an empty optional when none
    // exists, which never equals a number.
    std::optional<qint64> createdDuration()
    {
        form().actionButton()->click();
        return m_created.empty() ? std::optional<qint64>() : m_created.back().metadata.duration;
    }

    std::vector<Created> m_created;
    int m_cancelled = 0;
    NewSermonSheet m_sheet;
};

} // namespace

// A title of spaces, a newline and the U+2028 line separator counts as blank: the button stays
// disabled, and neither Return nor a direct create() call produces a sermon.
TEST_F(NewSermonSheetTest, StartsInTheTitleAndCannotCreateWithABlankTitle)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return form().titleField()->hasFocus(); }));
    EXPECT_FALSE(form().actionButton()->isEnabled());
    typeTitle(QStringLiteral("   "));
    form().titleField()->insert(QStringLiteral("\n\u2028"));
    EXPECT_FALSE(m_sheet.canCreate());
    EXPECT_FALSE(form().actionButton()->isEnabled());
    QTest::keyClick(form().titleField(), Qt::Key_Return);
    // Calling create() directly shows that the blank-title guard holds even without going through
    // the disabled button.
    m_sheet.create();
    EXPECT_TRUE(m_created.empty());

    // Escape works from any field, here the series field, and it cancels exactly once without
    // creating anything.
    QTest::keyClick(form().seriesField(), Qt::Key_Escape);
    EXPECT_EQ(m_cancelled, 1);
    EXPECT_TRUE(m_created.empty());
}

TEST_F(NewSermonSheetTest, HandsOverTheTrimmedTitleAndDetails)
{
    // The trailing newline reads back from the field as a space, as the last check shows, and
    // trimming removes it along with the spaces. The double space inside the title is kept.
    form().titleField()->insert(QStringLiteral("  The Lost  Sheep \n"));
    form().scriptureField()->insert(QStringLiteral("   "));
    form().seriesField()->insert(QStringLiteral("\tParables "));
    // Return in a field other than the title also creates the sermon.
    QTest::keyClick(form().scriptureField(), Qt::Key_Return);
    ASSERT_EQ(m_created.size(), 1u);
    EXPECT_EQ(m_created[0].title, QStringLiteral("The Lost  Sheep"));
    // A scripture of spaces only becomes empty, and the tab before the series is trimmed like a
    // space.
    EXPECT_TRUE(m_created[0].metadata.scripture.isEmpty());
    EXPECT_EQ(m_created[0].metadata.series, QStringLiteral("Parables"));
    // The untouched duration row shows 35, and the sermon gets what it showed.
    EXPECT_TRUE(row().chip(35)->isChecked());
    // The default duration is the checked chip's value, 35, even though the row was never touched.
    EXPECT_EQ(m_created[0].metadata.duration, 35);
    // The sheet keeps what was entered for the next use.
    EXPECT_EQ(form().titleField()->text(), QStringLiteral("  The Lost  Sheep  "));
}

TEST_F(NewSermonSheetTest, DurationFromChipsAndConfirmedOrTypedMinutes)
{
    typeTitle(QStringLiteral("Sermon"));
    // Choosing a chip alone sets the duration that Create hands over.
    row().chip(45)->click();
    EXPECT_EQ(createdDuration(), 45);

    // Minutes confirmed with Return become the duration at once. The field gives up the keyboard
    // but keeps its draft and is drawn as the active choice.
    typeMinutes(QStringLiteral("75"), true);
    EXPECT_EQ(m_sheet.duration(), 75);
    EXPECT_FALSE(row().isCustomFieldFocused());
    EXPECT_EQ(row().customDraft(), QStringLiteral("75"));
    EXPECT_TRUE(row().isCustomActive());

    // A chip after confirmed minutes wins; the field keeps its digits, drawn inactive.
    row().chip(45)->click();
    // The chip is clicked after the confirmed 75 minutes, and the chip's 45 is what gets created.
    EXPECT_EQ(createdDuration(), 45);
    EXPECT_EQ(row().customDraft(), QStringLiteral("75"));
    EXPECT_FALSE(row().isCustomActive());
    // So does a chip after minutes typed and left unconfirmed.
    typeMinutes(QStringLiteral("88"), false);
    // The unconfirmed 88 is discarded in favour of the chip clicked afterwards.
    row().chip(50)->click();
    EXPECT_EQ(createdDuration(), 50);

    // Minutes typed but not confirmed count for Create, as they do for Done.
    typeMinutes(QStringLiteral("075"), false);
    // Create reads unconfirmed minutes from the draft, and a leading zero is accepted: 075 gives
    // 75.
    EXPECT_EQ(createdDuration(), 75);

    // Zero and 181 are outside the accepted minutes, and the twenty-digit string exceeds the
    // largest qint64. In each case Return leaves the duration at 75, keeps the typed text as the
    // draft and still moves the keyboard out of the field.
    for (const QString& rejected :
        { QStringLiteral("0"), QStringLiteral("181"), QStringLiteral("99999999999999999999") }) {
        typeMinutes(rejected, true);
        EXPECT_EQ(m_sheet.duration(), 75) << rejected.toStdString();
        EXPECT_EQ(row().customDraft(), rejected);
        EXPECT_FALSE(row().isCustomFieldFocused());
    }
    typeMinutes(QStringLiteral("500"), false);
    // Unconfirmed out-of-range minutes are also ignored by Create, which falls back to the last
    // valid value, 75.
    EXPECT_EQ(createdDuration(), 75);
}

// However a field gives up the keyboard, it stays in the window, and Return and Escape act.
TEST_F(NewSermonSheetTest, ReturnCreatesAndEscapeCancelsAfterAFieldGivesUpTheKeyboard)
{
    // A title is needed so that each Return below can create a sermon.
    typeTitle(QStringLiteral("Sermon"));
    OccurrencesEditor* occurrences = form().occurrences();
    // Opens the first stored occasion for editing, waits until its place field has the keyboard,
    // and then types into it, so every way below starts with a place in progress.
    const auto typePlace = [&] {
        occurrences->beginEditing(occurrences->occasions().front());
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return occurrences->placeField() && occurrences->placeField()->hasFocus(); }));
        QTest::keyClicks(occurrences->placeField(), QStringLiteral("x"));
    };
    // With two occasions, one is still left to edit after the last way removes the place being
    // typed. The third way adds one more.
    occurrences->addOccasion();
    occurrences->addOccasion();
    const std::pair<const char*, std::function<void()>> ways[] = {
        { "Return in the minutes", [&] { typeMinutes(QStringLiteral("75"), true); } },
        { "Return in a place",
            [&] {
                typePlace();
                QTest::keyClick(occurrences->placeField(), Qt::Key_Return);
            } },
        { "Add while a place is typed, then Return in the new place",
            [&] {
                typePlace();
                occurrences->addButton()->click();
                QTest::keyClick(occurrences->placeField(), Qt::Key_Return);
            } },
        { "removing the place being typed",
            [&] {
                typePlace();
                OccurrencesEditor::removeButton(occurrences->placeField()->parentWidget())->click();
            } },
    };
    // After each way, the keyboard must still be inside the sheet, and Return on whatever holds it
    // must create exactly one more sermon.
    for (const auto& [way, leave] : ways) {
        leave();
        // This lets focus changes posted by the editor take effect before the focus widget is
        // read.
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && (focus == &m_sheet || m_sheet.isAncestorOf(focus))) << way;
        const std::size_t created = m_created.size();
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_EQ(m_created.size(), created + 1) << way;
    }
    // Even with no widget holding the keyboard, the window's keys reach the form.
    QApplication::focusWidget()->clearFocus();
    // The key is sent to the window itself once no widget has focus, and the form still handles
    // it.
    QTest::keyClick(&m_sheet, Qt::Key_Return);
    // Four ways each created one sermon, and the Return on the window created the fifth.
    EXPECT_EQ(m_created.size(), std::size(ways) + 1);
    QTest::keyClick(&m_sheet, Qt::Key_Escape);
    EXPECT_EQ(m_cancelled, 1);
    // A push button with the keyboard takes Return itself.
    form().cancelButton()->setFocus();
    // A focused Cancel button handles Return itself and cancels, instead of letting the form
    // create a sermon.
    QTest::keyClick(form().cancelButton(), Qt::Key_Return);
    EXPECT_EQ(m_cancelled, 2);
}

// The form scrolls on a small screen; a click on Add occurrence hands it no keyboard.
TEST_F(NewSermonSheetTest, AClickOnAddOccurrenceLeavesTheKeyboardInTheTitle)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().titleField()->hasFocus(); }));
    // A mouse click on Add starts editing a new occasion, yet the keys typed afterwards must still
    // reach the title.
    QTest::mouseClick(form().occurrences()->addButton(), Qt::LeftButton);
    ASSERT_TRUE(form().occurrences()->editingID());
    // Keys go to whichever widget holds focus; the check is that this is the title and not the new
    // place.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Grace"));
    EXPECT_EQ(form().titleField()->text(), QStringLiteral("Grace"));
    EXPECT_TRUE(form().occurrences()->editPlace().isEmpty());
}

// Occasions are handed over in the order they were added, not by date. An occasion whose place is
// still being typed goes over with that place.
TEST_F(NewSermonSheetTest, OccasionsGoInStoredOrderWithAPlaceStillBeingTyped)
{
    typeTitle(QStringLiteral("Sermon"));
    OccurrencesEditor* occurrences = form().occurrences();
    occurrences->addOccasion();
    // The first occasion is moved to 2 June and committed. The second keeps the default 19 May, so
    // it is earlier but stored second.
    occurrences->setEditDate(QDate(2024, 6, 2));
    occurrences->commitEdit();
    occurrences->addOccasion();
    // The place is only pending when Create is clicked; the action must still include it.
    occurrences->setEditPlace(QStringLiteral("Hope Hall"));
    form().actionButton()->click();
    ASSERT_EQ(m_created.size(), 1u);
    const std::vector<SermonOccasion>& occasions = m_created[0].metadata.occasions;
    ASSERT_EQ(occasions.size(), 2u);
    EXPECT_EQ(occasions[0].date, QDate(2024, 6, 2));
    EXPECT_EQ(occasions[1].date, QDate(2024, 5, 19));
    EXPECT_EQ(occasions[1].place, QStringLiteral("Hope Hall"));
}

TEST_F(NewSermonSheetTest, OccurrencesKeepToTheirContentAndTheFormToTheTop)
{
    OccurrencesEditor* occurrences = form().occurrences();
    QWidget* card = occurrences->section()->card();
    QWidget* rows = occurrences->findChild<QScrollArea*>()->widget();
    // New rows show over the next turns of the loop; the card follows them.
    const auto settle = [] {
        for (int turn = 0; turn < 8; ++turn)
            QApplication::processEvents();
    };
    // The window is taller than the form needs: the room goes below the occurrences.
    m_sheet.resize(SermonDetailsForm::formWidth, 520);
    settle();
    // With spare height, the card is exactly as tall as its rows want and takes none of the room
    // below it.
    EXPECT_EQ(card->height(), rows->sizeHint().height());

    occurrences->addOccasion();
    occurrences->setEditPlace(QStringLiteral("Capernaum"));
    occurrences->addOccasion();
    occurrences->beginEditing(occurrences->occasions().front());
    settle();
    EXPECT_GT(rows->sizeHint().height(), 0);
    EXPECT_EQ(card->height(), rows->sizeHint().height());

    // Once they outgrow the room, the list scrolls inside the form's height.
    std::vector<SermonOccasion> many(30);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i].date = QDate(2024, 1, 1).addDays(qint64(i));
    occurrences->setOccasions(many);
    settle();
    // The form stays within its maximum height, and the card shrinks below its rows' height, so
    // the list scrolls inside it.
    EXPECT_LE(form().height(), SermonDetailsForm::maximumFormHeight);
    EXPECT_GT(card->height(), 0);
    EXPECT_LT(card->height(), rows->sizeHint().height());
}

// After the sheet is hidden and shown again, the title has the keyboard with its text selected, so
// typing B replaces A. The scripture entered earlier is kept.
TEST_F(NewSermonSheetTest, ShownAgainTheKeptTitleIsSelectedSoTheNextOneReplacesIt)
{
    typeTitle(QStringLiteral("A"));
    form().scriptureField()->insert(QStringLiteral("Luke 15"));
    m_sheet.hide();
    m_sheet.show();
    QApplication::setActiveWindow(&m_sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().titleField()->hasSelectedText(); }));
    EXPECT_TRUE(form().titleField()->hasFocus());
    typeTitle(QStringLiteral("B"));
    EXPECT_EQ(form().titleField()->text(), QStringLiteral("B"));
    EXPECT_EQ(form().scriptureField()->text(), QStringLiteral("Luke 15"));
}

// A scrolling form around the occurrences must not take the keyboard from the edited row.
TEST_F(NewSermonSheetTest, AClickOnTheDateOpensTheCalendarAndKeepsTheEditOpen)
{
    // The shared date-click check is given a factory that builds a sheet with no-op callbacks and
    // shows it. Ownership of the sheet moves into the returned ShownSheet along with the sheet's
    // occurrences editor.
    kestrion::test::expectADateClickOpensTheCalendarFromAnyState([] {
        auto sheet = std::make_unique<NewSermonSheet>([](const QString&, const SermonMetadata&) {}, [] {});
        OccurrencesEditor* occurrences = sheet->form().occurrences();
        sheet->show();
        return kestrion::test::ShownSheet { std::move(sheet), occurrences };
    });
}
