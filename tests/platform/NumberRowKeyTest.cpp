#include "platform/NumberRowKey.h"

#include "support/KeyboardLayouts.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace kestrion;
using namespace kestrion::test;

namespace {

std::optional<int> digitOf(const QKeyEvent& event)
{
    return NumberRowKey::digit(event);
}

} // namespace

// Whatever the layout gives on a key of the number row, with Shift or without, the key's
// place is its digit.
TEST(NumberRowKeyTest, TheKeyOfTheNumberRowIsItsDigitOnEveryLayout)
{
    const X11KeyCodes codes;
    for (const NumberRowLayout& layout : numberRowLayouts()) {
        for (int digit = 0; digit <= 9; ++digit) {
            for (const bool shift : { false, true }) {
                SCOPED_TRACE(testing::Message() << layout.name << " " << digit << (shift ? " shifted" : ""));
                EXPECT_EQ(digitOf(*numberRowPress(layout, digit, shift)), digit);
            }
        }
    }
}

// A key off the number row is no digit, even when it gives a digit or a US shifted digit.
TEST(NumberRowKeyTest, AKeyElsewhereIsNoDigitWhateverItGives)
{
    const X11KeyCodes codes;
    struct Case {
        const char* name;
        quint32 keyCode;
        Qt::Key key;
        QString text;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        { "a letter key that gives \"!\"", 38, Qt::Key_Exclam, QStringLiteral("!"),
            Qt::ControlModifier | Qt::ShiftModifier },
        { "a letter key that gives \"&\"", 39, Qt::Key_Ampersand, QStringLiteral("&"),
            Qt::ControlModifier | Qt::ShiftModifier },
        { "the keypad's 1", 87, Qt::Key_1, QStringLiteral("1"), Qt::ControlModifier | Qt::KeypadModifier },
        { "the key left of the 1", 49, Qt::Key_1, QStringLiteral("1"), Qt::ControlModifier },
        { "the key right of the 0", 20, Qt::Key_0, QStringLiteral("0"), Qt::ControlModifier },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QKeyEvent press(QEvent::KeyPress, row.key, row.modifiers, row.keyCode, 0, 0, row.text);
        EXPECT_FALSE(digitOf(press));
    }
}

// A press without a key code (a test's, an input method's) or whose codes are numbered in a way
// not known here: only the digit key it reports counts, never the character of a shifted digit.
TEST(NumberRowKeyTest, WithoutAKnownPlaceTheReportedDigitKeyDecides)
{
    for (const bool x11 : { false, true }) {
        SCOPED_TRACE(x11 ? "X11 codes, none given" : "codes not known");
        NumberRowKey::setScanCodes(x11 ? NumberRowKey::ScanCodes::Xkb : NumberRowKey::ScanCodes::Unknown);
        const quint32 code = x11 ? 0 : numberRowKeyCode(6);
        const QKeyEvent six(
            QEvent::KeyPress, Qt::Key_6, Qt::ControlModifier | Qt::ShiftModifier, code, 0, 0, QStringLiteral("6"));
        EXPECT_EQ(digitOf(six), 6);
        const QKeyEvent ampersand(QEvent::KeyPress, Qt::Key_Ampersand, Qt::ControlModifier | Qt::ShiftModifier, code, 0,
            0, QStringLiteral("&"));
        EXPECT_FALSE(digitOf(ampersand));
        const QKeyEvent keypad(
            QEvent::KeyPress, Qt::Key_6, Qt::ControlModifier | Qt::KeypadModifier, code, 0, 0, QStringLiteral("6"));
        EXPECT_FALSE(digitOf(keypad));
    }
    NumberRowKey::setScanCodes(std::nullopt);
}
