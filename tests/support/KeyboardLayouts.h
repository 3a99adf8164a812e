#pragma once

#include "platform/NumberRowKey.h"

#include <QKeyEvent>
#include <QString>

#include <array>
#include <memory>

namespace kestrion::test {

// The number row of three X11 layouts as the platform reports a press on it: the key code
// (10 for "1" to 19 for "0") and what the key gives without and with Shift.
struct NumberRowLayout {
    const char* name;
    // Index 0 is the "1" key, 9 the "0" key.
    std::array<Qt::Key, 10> plainKeys;
    QString plainText;
    std::array<Qt::Key, 10> shiftedKeys;
    QString shiftedText;
};

inline const std::array<NumberRowLayout, 3>& numberRowLayouts()
{
    static const std::array<NumberRowLayout, 3> layouts { {
        { "us",
            { Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9,
                Qt::Key_0 },
            QStringLiteral("1234567890"),
            { Qt::Key_Exclam, Qt::Key_At, Qt::Key_NumberSign, Qt::Key_Dollar, Qt::Key_Percent, Qt::Key_AsciiCircum,
                Qt::Key_Ampersand, Qt::Key_Asterisk, Qt::Key_ParenLeft, Qt::Key_ParenRight },
            QStringLiteral("!@#$%^&*()") },
        { "de",
            { Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9,
                Qt::Key_0 },
            QStringLiteral("1234567890"),
            { Qt::Key_Exclam, Qt::Key_QuoteDbl, Qt::Key_section, Qt::Key_Dollar, Qt::Key_Percent, Qt::Key_Ampersand,
                Qt::Key_Slash, Qt::Key_ParenLeft, Qt::Key_ParenRight, Qt::Key_Equal },
            QStringLiteral("!\"\u00a7$%&/()=") },
        { "fr",
            { Qt::Key_Ampersand, Qt::Key_Eacute, Qt::Key_QuoteDbl, Qt::Key_Apostrophe, Qt::Key_ParenLeft, Qt::Key_Minus,
                Qt::Key_Egrave, Qt::Key_Underscore, Qt::Key_Ccedilla, Qt::Key_Agrave },
            QStringLiteral("&\u00e9\"'(-\u00e8_\u00e7\u00e0"),
            { Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9,
                Qt::Key_0 },
            QStringLiteral("1234567890") },
    } };
    return layouts;
}

// The X11 key code of the number row's key for a digit.
inline quint32 numberRowKeyCode(int digit)
{
    return digit == 0 ? 19 : quint32(9 + digit);
}

// A press (or its shortcut override) of the number row's key for a digit on a layout, with
// Ctrl and, when asked, Shift held, as the X11 platform reports it.
inline std::unique_ptr<QKeyEvent> numberRowPress(
    const NumberRowLayout& layout, int digit, bool shift, QEvent::Type type = QEvent::KeyPress)
{
    const int index = digit == 0 ? 9 : digit - 1;
    const Qt::Key key = shift ? layout.shiftedKeys[size_t(index)] : layout.plainKeys[size_t(index)];
    const QString text = (shift ? layout.shiftedText : layout.plainText).mid(index, 1);
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
    // The key's symbol stands for the X key symbol: Latin-1 symbols are their characters.
    const quint32 nativeModifiers = shift ? 0x5 : 0x4;
    return std::make_unique<QKeyEvent>(
        type, key, modifiers, numberRowKeyCode(digit), quint32(text.at(0).unicode()), nativeModifiers, text);
}

// For the life of the value, key codes are read as on X11, which the test platform has not got.
struct X11KeyCodes {
    X11KeyCodes() { NumberRowKey::setScanCodes(NumberRowKey::ScanCodes::Xkb); }
    ~X11KeyCodes() { NumberRowKey::setScanCodes(std::nullopt); }
    X11KeyCodes(const X11KeyCodes&) = delete;
    X11KeyCodes& operator=(const X11KeyCodes&) = delete;
};

} // namespace kestrion::test
