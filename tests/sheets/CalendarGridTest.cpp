/*
 * Checks CalendarGrid as plain date arithmetic and as a live widget. The static helpers gridDays,
 * weekdaySymbols, sundayColumn and menuYears are called directly with fixed dates. The widget
 * tests build a grid on a date and drive it through stepMonth, setMonth, setYear, setDate, clicks,
 * keys and the month and year menus, then read anchor, date and focusedDay back. anchor is the
 * first of the shown month and moves apart from date, which changes only through a pick;
 * focusedDay is the keyboard's day and moves without picking. Several tests pin the default locale
 * to US English or pin today with setToday, so cell indexes and menu years stay fixed.
 */
#include "sheets/CalendarGrid.h"

#include "platform/Appearance.h"
#include "support/ContrastRatio.h"
#include "support/PopupLoopWatch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace kestrion;

TEST(CalendarGridTest, SixWeeksFromTheFirstWeekdayForMonthsStartingOnEachDay)
{
    // 2024: September starts on Sunday, July Monday, October Tuesday, May Wednesday, February
    // Thursday, March Friday, June Saturday.
    const int months[] = { 9, 7, 10, 5, 2, 3, 6 };
    for (const Qt::DayOfWeek firstDay : { Qt::Sunday, Qt::Monday }) {
        for (const int month : months) {
            const QDate first(2024, month, 1);
            // addDays(13) passes the 14th, so gridDays has to find the month's first day itself
            // rather than take its argument as the first.
            const std::vector<QDate> days = CalendarGrid::gridDays(first.addDays(13), firstDay);
            ASSERT_EQ(days.size(), 42u);
            EXPECT_EQ(days.front().dayOfWeek(), firstDay) << month;
            // lead is the number of cells from the month before that come first, since Qt counts
            // Monday as 1 and Sunday as 7: a Tuesday start (2) with Monday first (1) gives (2 - 1
            // + 7) % 7 = 1, and a Sunday start (7) with Monday first gives 6.
            const int lead = (first.dayOfWeek() - firstDay + 7) % 7;
            EXPECT_EQ(days[std::size_t(lead)], first) << month << " " << firstDay;
            EXPECT_LT(lead, 7);
            // Each neighbouring pair must be one day apart, so the 42 cells form one unbroken run
            // with no gap or repeat.
            for (std::size_t i = 1; i < days.size(); ++i)
                EXPECT_EQ(days[i - 1].daysTo(days[i]), 1);
        }
    }
}

TEST(CalendarGridTest, FebruaryOfACommonYearStartingOnTheFirstWeekdayFillsFourRows)
{
    // February 2026 starts on a Sunday.
    const std::vector<QDate> days = CalendarGrid::gridDays(QDate(2026, 2, 20), Qt::Sunday);
    // When the month starts on the first weekday no lead cells are used, so February's 28 days
    // fill cells 0 to 27 exactly and the last 14 cells go to March; the grid keeps 42 cells rather
    // than shrinking.
    ASSERT_EQ(days.size(), 42u);
    EXPECT_EQ(days[0], QDate(2026, 2, 1));
    EXPECT_EQ(days[27], QDate(2026, 2, 28));
    EXPECT_EQ(days[28], QDate(2026, 3, 1));
    EXPECT_EQ(days[41], QDate(2026, 3, 14));
}

TEST(CalendarGridTest, WeekdaysStartOnTheLocalesFirstDayWithSundayMarked)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale germany(QLocale::German, QLocale::Germany);
    // These asserts check the platform's locale data first, so a failure further down points at
    // CalendarGrid and not at the locale tables.
    ASSERT_EQ(us.firstDayOfWeek(), Qt::Sunday);
    ASSERT_EQ(germany.firstDayOfWeek(), Qt::Monday);
    const QStringList usSymbols = CalendarGrid::weekdaySymbols(us);
    const QStringList germanSymbols = CalendarGrid::weekdaySymbols(germany);
    ASSERT_EQ(usSymbols.size(), 7);
    ASSERT_EQ(germanSymbols.size(), 7);
    EXPECT_EQ(usSymbols[0], us.standaloneDayName(Qt::Sunday, QLocale::NarrowFormat));
    EXPECT_EQ(usSymbols[1], us.standaloneDayName(Qt::Monday, QLocale::NarrowFormat));
    EXPECT_EQ(germanSymbols[0], germany.standaloneDayName(Qt::Monday, QLocale::NarrowFormat));
    EXPECT_EQ(germanSymbols[6], germany.standaloneDayName(Qt::Sunday, QLocale::NarrowFormat));
    // sundayColumn is Sunday's index counted from the first weekday: 0 when Sunday leads, 6 after
    // Monday, and 1 after Saturday because Saturday takes column 0.
    EXPECT_EQ(CalendarGrid::sundayColumn(Qt::Sunday), 0);
    EXPECT_EQ(CalendarGrid::sundayColumn(Qt::Monday), 6);
    EXPECT_EQ(CalendarGrid::sundayColumn(Qt::Saturday), 1);
}

TEST(CalendarGridTest, MonthsAndYearsTurnTheGridWithoutTouchingTheDate)
{
    CalendarGrid calendar(QDate(2024, 1, 31));
    // The constructor shows the month of its date, so 31 January anchors at 1 January.
    EXPECT_EQ(calendar.anchor(), QDate(2024, 1, 1));
    calendar.stepMonth(-1);
    EXPECT_EQ(calendar.anchor(), QDate(2023, 12, 1));
    // Stepping back across the year boundary relabels the year button as well.
    EXPECT_EQ(calendar.yearButton()->text(), QStringLiteral("2023"));
    calendar.stepMonth(3);
    EXPECT_EQ(calendar.anchor(), QDate(2024, 3, 1));
    calendar.setMonth(2);
    EXPECT_EQ(calendar.anchor(), QDate(2024, 2, 1));
    // setYear keeps the shown month, February, and none of these moves touches date().
    calendar.setYear(2031);
    EXPECT_EQ(calendar.anchor(), QDate(2031, 2, 1));
    EXPECT_EQ(calendar.date(), QDate(2024, 1, 31));

    // From outside, a day of another month than the one shown turns the grid to it.
    calendar.setDate(QDate(2030, 7, 4));
    EXPECT_EQ(calendar.anchor(), QDate(2030, 7, 1));
    calendar.stepMonth(1);
    // A date inside the month already shown leaves the anchor where it is; the date in July on the
    // next line turns the grid back.
    calendar.setDate(QDate(2030, 8, 9));
    EXPECT_EQ(calendar.anchor(), QDate(2030, 8, 1));
    calendar.setDate(QDate(2030, 7, 9));
    EXPECT_EQ(calendar.anchor(), QDate(2030, 7, 1));
}

TEST(CalendarGridTest, YearMenuRunsFromTenBeforeToTwentyAfterToday)
{
    CalendarGrid calendar(QDate(2009, 6, 1));
    calendar.setToday([] { return QDate(2024, 5, 15); });
    // From ten years before today's year to twenty after: 2014 through 2044 inclusive is 31
    // entries.
    const std::vector<int> years = CalendarGrid::menuYears(QDate(2024, 5, 15));
    ASSERT_EQ(years.size(), 31u);
    EXPECT_EQ(years.front(), 2014);
    EXPECT_EQ(years.back(), 2044);
    // The shown year may lie outside the menu.
    EXPECT_EQ(calendar.yearButton()->text(), QStringLiteral("2009"));
    QMenu* menu = calendar.yearMenu();
    // Emitting aboutToShow by hand fills the menu without opening a popup loop.
    Q_EMIT menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 31);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("2014"));
    // Entry 5 is 2014 + 5 = 2019; choosing it changes only the year and keeps June.
    menu->actions().at(5)->trigger();
    EXPECT_EQ(calendar.anchor(), QDate(2019, 6, 1));
}

TEST(CalendarGridTest, ClickingADayOfTheNextMonthSelectsItAndTurnsTheGrid)
{
    // The US locale makes Sunday the first weekday, which the cell index 34 below relies on.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CalendarGrid calendar(QDate(2024, 5, 15));
    // Sizing to sizeHint and waiting for exposure give the day grid real cell geometry before
    // dayCellRect is read.
    calendar.resize(calendar.sizeHint());
    calendar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
    int selected = 0;
    calendar.setOnSelect([&] {
        ++selected;
        // The date is written before onSelect runs.
        EXPECT_EQ(calendar.date(), QDate(2024, 6, 1));
    });
    // May 2024 starts on a Wednesday: June 1 is cell 3 + 31.
    const std::vector<QDate> days = CalendarGrid::gridDays(calendar.anchor(), Qt::Sunday);
    ASSERT_EQ(days[34], QDate(2024, 6, 1));
    QTest::mouseClick(calendar.dayGrid(), Qt::LeftButton, {}, calendar.dayCellRect(34).center());
    EXPECT_EQ(selected, 1);
    // The pick also turns the grid to the picked day's month.
    EXPECT_EQ(calendar.anchor(), QDate(2024, 6, 1));
    // A click between cells selects nothing.
    const QRect cell = calendar.dayCellRect(0);
    QTest::mouseClick(calendar.dayGrid(), Qt::LeftButton, {}, QPoint(cell.right() + 2, cell.center().y()));
    EXPECT_EQ(selected, 1);
    // Restores the system locale so later tests lay out weeks as they normally would.
    QLocale::setDefault(QLocale::system());
}

TEST(CalendarGridTest, ADayClickedAfterTurningTheMonthIsThatMonthsDay)
{
    CalendarGrid calendar(QDate(2024, 5, 15));
    calendar.resize(calendar.sizeHint());
    calendar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
    calendar.stepMonth(2);
    // The grid is rebuilt from the new anchor with the default locale's first weekday, the same
    // one the widget is expected to lay out by, so the index found is where 10 July sits after two
    // steps from May.
    const std::vector<QDate> days = CalendarGrid::gridDays(calendar.anchor(), QLocale().firstDayOfWeek());
    const auto tenth = std::find(days.begin(), days.end(), QDate(2024, 7, 10));
    ASSERT_NE(tenth, days.end());
    QTest::mouseClick(calendar.dayGrid(), Qt::LeftButton, {}, calendar.dayCellRect(int(tenth - days.begin())).center());
    // The clicked cell is read against the month now shown, not the month the widget was built on.
    EXPECT_EQ(calendar.date(), QDate(2024, 7, 10));
}

TEST(CalendarGridTest, KeepsToTheYearsAFileCanHold)
{
    // Each case starts one month inside an end of the range: February of year 1 stepping back, or
    // November 9999 stepping forward, and the bound is the first of the last month that can be
    // shown.
    for (const auto& [start, step, bound] : { std::tuple { QDate(1, 2, 10), -1, QDate(1, 1, 1) },
             std::tuple { QDate(9999, 11, 10), 1, QDate(9999, 12, 1) } }) {
        CalendarGrid calendar(start);
        calendar.stepMonth(step);
        EXPECT_EQ(calendar.anchor(), bound);
        // At the bound the arrow that would leave the range is disabled while the opposite one
        // stays enabled.
        EXPECT_FALSE((step < 0 ? calendar.previousButton() : calendar.nextButton())->isEnabled());
        EXPECT_TRUE((step < 0 ? calendar.nextButton() : calendar.previousButton())->isEnabled());
        // A further single step, a twelve-month step and an out-of-range year (0 or 10000) all
        // leave the anchor clamped at the bound.
        calendar.stepMonth(step);
        calendar.stepMonth(12 * step);
        EXPECT_EQ(calendar.anchor(), bound);
        calendar.setYear(step < 0 ? 0 : 10000);
        EXPECT_EQ(calendar.anchor(), bound);
        // Days past the bound keep their cells but are blank, and a click there picks none.
        for (const Qt::DayOfWeek first : { Qt::Sunday, Qt::Monday, Qt::Saturday }) {
            // For three first weekdays the grid at a bound can reach past year 1 or year 9999;
            // such cells must come back as invalid QDates, and every valid cell must lie between
            // earliestDay and latestDay.
            const std::vector<QDate> days = CalendarGrid::gridDays(bound, first);
            ASSERT_EQ(days.size(), 42u);
            for (const QDate& day : days)
                EXPECT_TRUE(!day.isValid() || (day >= CalendarGrid::earliestDay() && day <= CalendarGrid::latestDay()));
        }
        // selectDay with an invalid QDate must leave date() at the constructed value.
        calendar.selectDay(QDate());
        EXPECT_EQ(calendar.date(), start);
    }
    // QDate counts 1 January of year 1 as a Monday, so with Sunday first it sits in cell 1 and
    // cell 0 is left blank.
    EXPECT_EQ(CalendarGrid::gridDays(QDate(1, 1, 1), Qt::Sunday)[1], QDate(1, 1, 1));
    // menuYears is cut at 9999 instead of running on to 9990 + 20.
    EXPECT_EQ(CalendarGrid::menuYears(QDate(9990, 1, 1)).back(), 9999);
}

TEST(CalendarGridTest, TheMonthAndYearMenusShowAChevronBesideTheirName)
{
    CalendarGrid calendar(QDate(2024, 5, 15));
    calendar.show();
    for (QToolButton* button : { calendar.monthButton(), calendar.yearButton() }) {
        // The button is grabbed as an image, and its top-left pixel is taken as the background.
        const QImage image = button->grab().toImage();
        const QColor background = image.pixelColor(0, 0);
        // Only columns past the width of the name, plus a small margin, are scanned; any pixel
        // there that differs from the background counts as the chevron.
        const int textEnd = QFontMetrics(button->font()).horizontalAdvance(button->text()) + 6;
        int top = image.height();
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = textEnd; x < image.width(); ++x) {
                if (image.pixelColor(x, y) != background) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_GE(bottom, top) << "something beside the name";
        // The painted band's midpoint has to lie within two pixels of the button's vertical
        // centre.
        EXPECT_NEAR((top + bottom) / 2.0, image.height() / 2.0, 2.0) << "level with the name, not below it";
    }
}

TEST(CalendarGridTest, APressOrSpaceOnTheMonthAndYearPopsTheirMenuUpUnderThemAndAChoiceTurnsTheGrid)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        const char* name;
        bool isMonth;
        bool byKey;
        // Where the header stands: where it was shown; at the foot of the screen, where the
        // menu opens over the button; or with room for the menu both above and below it.
        enum class Place { AsShown, AtFoot, InTheMiddle } place;
        const char* chosen;
        QDate anchor;
    };
    using Place = Case::Place;
    const Case cases[] = {
        { "month by a press", true, false, Place::AsShown, "February", QDate(2024, 2, 1) },
        { "month by Space", true, true, Place::AsShown, "August", QDate(2024, 8, 1) },
        { "year by a press", false, false, Place::AsShown, "2030", QDate(2030, 5, 1) },
        { "month at the foot of the screen", true, false, Place::AtFoot, "March", QDate(2024, 3, 1) },
        { "month with room above and below", true, false, Place::InTheMiddle, "April", QDate(2024, 4, 1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarGrid calendar(QDate(2024, 5, 15));
        calendar.setToday([] { return QDate(2024, 5, 15); });
        calendar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
        QToolButton* button = c.isMonth ? calendar.monthButton() : calendar.yearButton();
        QMenu* menu = c.isMonth ? calendar.monthMenu() : calendar.yearMenu();
        const QRect room = calendar.screen()->availableGeometry();
        // buttonTop is the button's offset inside the calendar, used so the moves below place the
        // button itself, not the calendar's top, at the wanted height.
        const int buttonTop = button->mapTo(&calendar, QPoint(0, 0)).y();
        if (c.place == Place::AtFoot) {
            // Puts the button's lower edge at the bottom of the available area, leaving no room
            // below it for the menu.
            calendar.move(room.left(), room.bottom() - buttonTop - button->height());
            QCoreApplication::processEvents();
        } else if (c.place == Place::InTheMiddle) {
            const int menuHeight = menu->sizeHint().height();
            // The case stops with a failure on a screen too short to hold the menu on both sides.
            ASSERT_GE(room.height(), 2 * menuHeight + button->height()) << "no screen with room both ways";
            // Centres the button vertically in the available area; the two asserts that follow
            // check that a full menu height is free above and below it.
            calendar.move(room.left(), room.top() + (room.height() - button->height()) / 2 - buttonTop);
            QCoreApplication::processEvents();
            ASSERT_GE(button->mapToGlobal(QPoint(0, 0)).y() - room.top(), menuHeight);
            ASSERT_GE(room.bottom() + 1 - button->mapToGlobal(QPoint(0, button->height())).y(), menuHeight);
        }
        // Opening has to give control back to the test with the menu still up, which the
        // activePopupWidget check then confirms.
        EXPECT_FALSE(kestrion::test::popupLoopsInside([&] {
            // Only the press: the release goes to the menu.
            if (c.byKey) {
                button->setFocus();
                QTest::keyPress(button, Qt::Key_Space);
            } else {
                QTest::mousePress(button, Qt::LeftButton);
            }
        })) << "the menu ran inside the press";
        ASSERT_EQ(QApplication::activePopupWidget(), menu);
        // Under the button where the screen has room for it there.
        const int below = button->mapToGlobal(QPoint(0, button->height())).y();
        // The menu's left edge lines up with the button's left edge.
        EXPECT_EQ(menu->geometry().left(), button->mapToGlobal(QPoint(0, 0)).x());
        if (c.place == Place::AtFoot) {
            // At the foot the whole menu must sit above the button's top; elsewhere it is checked
            // to start below the button only when the screen has room for it there.
            EXPECT_LE(menu->geometry().bottom(), button->mapToGlobal(QPoint(0, 0)).y());
        } else if (below + menu->height() <= button->screen()->availableGeometry().bottom() + 1) {
            EXPECT_GE(menu->geometry().top(), below);
        }
        // Makes the wanted entry active by its text so that Return triggers it.
        for (QAction* action : menu->actions()) {
            if (action->text() == QLatin1String(c.chosen))
                menu->setActiveAction(action);
        }
        // Return triggers the active entry; the popup must close, the grid must turn, and the
        // button must not be left drawn as pressed.
        QTest::keyClick(menu, Qt::Key_Return);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(calendar.anchor(), c.anchor);
        EXPECT_FALSE(button->isDown());
        if (!c.byKey)
            QTest::mouseRelease(button, Qt::LeftButton);
    }
    QLocale::setDefault(QLocale::system());
}

TEST(CalendarGridTest, TheKeysMoveTheKeyboardsDayAndTurnTheMonthAtItsEdges)
{
    struct Case {
        const char* name;
        QDate start;
        std::vector<Qt::Key> keys;
        QDate focused;
    };
    // Up from 5 March 2024 crosses back to 27 February; PageDown from 31 January keeps to 29
    // February because 2024 is a leap year; at either end of the range a key that would leave it
    // keeps the day where it was.
    const Case cases[] = {
        { "right past the month's end", QDate(2024, 1, 31), { Qt::Key_Right }, QDate(2024, 2, 1) },
        { "left past its start", QDate(2024, 2, 1), { Qt::Key_Left }, QDate(2024, 1, 31) },
        { "up a week into the month before", QDate(2024, 3, 5), { Qt::Key_Up }, QDate(2024, 2, 27) },
        { "down a week", QDate(2024, 3, 5), { Qt::Key_Down, Qt::Key_Down }, QDate(2024, 3, 19) },
        { "page down to a shorter month", QDate(2024, 1, 31), { Qt::Key_PageDown }, QDate(2024, 2, 29) },
        { "page up across the year", QDate(2024, 1, 15), { Qt::Key_PageUp }, QDate(2023, 12, 15) },
        { "home", QDate(2024, 5, 15), { Qt::Key_Home }, QDate(2024, 5, 1) },
        { "end", QDate(2024, 5, 15), { Qt::Key_End }, QDate(2024, 5, 31) },
        { "not before the first day offered", QDate(1, 1, 3), { Qt::Key_Up, Qt::Key_PageUp }, QDate(1, 1, 3) },
        { "not after the last", QDate(9999, 12, 31), { Qt::Key_Right, Qt::Key_Down }, QDate(9999, 12, 31) },
    };
    for (const Case& c : cases) {
        CalendarGrid calendar(c.start);
        int selected = 0;
        calendar.setOnSelect([&] { ++selected; });
        // The constructed date is also where the keyboard's day starts.
        EXPECT_EQ(calendar.focusedDay(), c.start) << c.name;
        for (const Qt::Key key : c.keys)
            QTest::keyClick(calendar.dayGrid(), key);
        EXPECT_EQ(calendar.focusedDay(), c.focused) << c.name;
        // The grid follows the keyboard's day, so the anchor is the first of that day's month.
        EXPECT_EQ(calendar.anchor(), CalendarGrid::firstOfMonth(c.focused)) << c.name;
        // Moving picks nothing.
        EXPECT_EQ(calendar.date(), c.start) << c.name;
        EXPECT_EQ(selected, 0) << c.name;
    }
}

TEST(CalendarGridTest, ReturnOrSpacePicksTheKeyboardsDayAndOtherKeysGoOn)
{
    // Each pick key runs on a fresh grid.
    for (const Qt::Key pick : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space }) {
        CalendarGrid calendar(QDate(2024, 5, 15));
        std::vector<QDate> selected;
        calendar.setOnSelect([&] { selected.push_back(calendar.date()); });
        // A modifier turns no day, and Escape is left to the popover.
        QTest::keyClick(calendar.dayGrid(), Qt::Key_Right, Qt::ControlModifier);
        // Sending the event directly, rather than through QTest, lets the test read whether the
        // grid accepted it; an ignored key event goes on to the parent widget.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(calendar.dayGrid(), &escape);
        EXPECT_FALSE(escape.isAccepted());
        EXPECT_EQ(calendar.focusedDay(), QDate(2024, 5, 15));
        QTest::keyClick(calendar.dayGrid(), Qt::Key_Down);
        QTest::keyClick(calendar.dayGrid(), pick);
        // Down moves to 22 May, and the pick writes that date exactly once.
        EXPECT_EQ(selected, std::vector<QDate> { QDate(2024, 5, 22) });
    }
    // Turning the month from the header takes the keyboard's day along.
    CalendarGrid calendar(QDate(2024, 1, 31));
    calendar.stepMonth(1);
    // The keyboard's day keeps its number where the month allows: 31 January becomes 29 February
    // in 2024, then 28 February in 2025.
    EXPECT_EQ(calendar.focusedDay(), QDate(2024, 2, 29));
    calendar.setYear(2025);
    EXPECT_EQ(calendar.focusedDay(), QDate(2025, 2, 28));
    // So does a date set from outside.
    calendar.setDate(QDate(2026, 7, 4));
    EXPECT_EQ(calendar.focusedDay(), QDate(2026, 7, 4));
}

TEST(CalendarGridTest, TheKeyboardsDayIsMarkedPlainlyInBothAppearances)
{
    for (const QPalette& palette : { Appearance::lightPalette(), Appearance::darkPalette() }) {
        CalendarGrid calendar(QDate(2024, 5, 15));
        calendar.setPalette(palette);
        // Today is set to 1 May, away from the two days sampled.
        calendar.setToday([] { return QDate(2024, 5, 1); });
        calendar.show();
        QApplication::setActiveWindow(&calendar);
        // Waiting for the window to become active lets setFocus take effect, so the first grab
        // shows the focused state.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&calendar));
        QWidget* days = calendar.dayGrid();
        // A plain day beside the selected one, then the selected one on its accent.
        for (const Qt::Key key : { Qt::Key_Right, Qt::Key_Left }) {
            days->setFocus();
            QTest::keyClick(days, key);
            const std::vector<QDate> shown = CalendarGrid::gridDays(calendar.anchor(), QLocale().firstDayOfWeek());
            const auto found = std::find(shown.begin(), shown.end(), calendar.focusedDay());
            ASSERT_NE(found, shown.end());
            const QRect cell = calendar.dayCellRect(int(found - shown.begin()));
            // Where the mark lies: inside the cell's edge, clear of the number.
            const QPoint onMark(cell.left() + 3, cell.center().y());
            // The same pixel is grabbed with focus and again without it, so the keyboard mark is
            // the only difference between the two colours.
            const QColor marked = days->grab().toImage().pixelColor(onMark);
            days->clearFocus();
            const QColor unmarked = days->grab().toImage().pixelColor(onMark);
            // The two samples must reach a contrast ratio of at least 3.
            EXPECT_GE(contrastRatio(marked, unmarked), 3.0)
                << (Appearance::isDarkPalette(palette) ? "dark, " : "light, ")
                << (key == Qt::Key_Right ? "plain day: " : "selected day: ") << marked.name().toStdString() << " on "
                << unmarked.name().toStdString();
        }
    }
}
