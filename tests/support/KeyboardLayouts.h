#pragma once

#include "platform/NumberRowKey.h"

#include <QApplication>
#include <QKeyCombination>
#include <QKeyEvent>
#include <QList>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <array>
#include <memory>
#include <vector>

namespace kestrion::test {

// What a key of an X keyboard gives at one level (without Shift, with Shift): the X key symbol,
// Qt's key for it and its character.
struct XKeyLevel {
    Qt::Key key;
    quint32 keysym;
    char16_t character;
};

// A key of an X keyboard as a layout maps it.
struct XKey {
    const char* name;
    // The X key code: 10 for "1" to 19 for "0", 20 and 21 right of them, 35 right of "P",
    // 61 right of ".", 82 and 86 the keypad's minus and plus.
    quint32 code;
    XKeyLevel plain;
    XKeyLevel shifted;
    bool isKeypad = false;
};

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

// The number row's key for a digit on a layout. Its characters are Latin-1, so each is its
// own key symbol.
inline XKey numberRowKey(const NumberRowLayout& layout, int digit)
{
    const size_t index = digit == 0 ? 9 : size_t(digit - 1);
    const char16_t plain = layout.plainText.at(qsizetype(index)).unicode();
    const char16_t shifted = layout.shiftedText.at(qsizetype(index)).unicode();
    return { layout.name, numberRowKeyCode(digit), { layout.plainKeys[index], plain, plain },
        { layout.shiftedKeys[index], shifted, shifted } };
}

// The keys that zoom on a layout, with Ctrl and, where said, Shift: Zoom In for zoomsIn, else
// Zoom Out. The keypad's keys are the same on every layout.
struct ZoomKey {
    XKey key;
    bool shift;
    bool zoomsIn;
};

inline std::vector<ZoomKey> zoomKeys(const NumberRowLayout& layout)
{
    const XKey keypadPlus { "keypad +", 86, { Qt::Key_Plus, 0xffab, u'+' }, { Qt::Key_Plus, 0xffab, u'+' }, true };
    const XKey keypadMinus { "keypad -", 82, { Qt::Key_Minus, 0xffad, u'-' }, { Qt::Key_Minus, 0xffad, u'-' }, true };
    const XKey equalPlus { "=", 21, { Qt::Key_Equal, '=', u'=' }, { Qt::Key_Plus, '+', u'+' } };
    std::vector<ZoomKey> keys { { keypadPlus, false, true }, { keypadMinus, false, false } };
    const QString name = QString::fromUtf8(layout.name);
    if (name == u"us") {
        keys.push_back({ equalPlus, false, true });
        keys.push_back({ equalPlus, true, true });
        keys.push_back({ { "-", 20, { Qt::Key_Minus, '-', u'-' }, { Qt::Key_Underscore, '_', u'_' } }, false, false });
    } else if (name == u"de") {
        keys.push_back({ { "+", 35, { Qt::Key_Plus, '+', u'+' }, { Qt::Key_Asterisk, '*', u'*' } }, false, true });
        keys.push_back({ { "-", 61, { Qt::Key_Minus, '-', u'-' }, { Qt::Key_Underscore, '_', u'_' } }, false, false });
    } else {
        keys.push_back({ equalPlus, false, true });
        keys.push_back({ equalPlus, true, true });
        // On the number row's 6.
        keys.push_back({ numberRowKey(layout, 6), false, false });
    }
    return keys;
}

// The text X gives for a character with Ctrl held: the control character that xkbcommon makes
// of it, where it makes one.
inline QString xTextWithCtrl(char16_t c)
{
    if ((c >= u'@' && c < 0x7f) || c == u' ')
        return QString(QChar(char16_t(c & 0x1f)));
    if (c == u'2')
        return QString(QChar(char16_t(0)));
    if (c >= u'3' && c <= u'7')
        return QString(QChar(char16_t(c - u'3' + 0x1b)));
    if (c == u'8')
        return QString(QChar(char16_t(0x7f)));
    if (c == u'/')
        return QString(QChar(char16_t(0x1f)));
    return QString(QChar(c));
}

// A press (or its shortcut override) of a key with Ctrl and, when asked, Shift held, as the
// X11 platform reports it.
inline std::unique_ptr<QKeyEvent> xPress(const XKey& key, bool shift, QEvent::Type type = QEvent::KeyPress)
{
    const XKeyLevel& level = shift ? key.shifted : key.plain;
    Qt::KeyboardModifiers modifiers = shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
    if (key.isKeypad)
        modifiers |= Qt::KeypadModifier;
    const quint32 nativeModifiers = shift ? 0x5 : 0x4;
    return std::make_unique<QKeyEvent>(
        type, level.key, modifiers, key.code, level.keysym, nativeModifiers, xTextWithCtrl(level.character));
}

// A press (or its shortcut override) of the number row's key for a digit on a layout, with
// Ctrl and, when asked, Shift held, as the X11 platform reports it.
inline std::unique_ptr<QKeyEvent> numberRowPress(
    const NumberRowLayout& layout, int digit, bool shift, QEvent::Type type = QEvent::KeyPress)
{
    return xPress(numberRowKey(layout, digit), shift, type);
}

// The shortcuts that Qt's X11 key mapper offers the shortcut map for a press, in its order: the
// key's symbol without Shift with every modifier held (the keypad's aside), then, with Shift
// held, its shifted symbol with the other modifiers.
inline QList<QKeyCombination> xShortcutKeys(const XKey& key, bool shift)
{
    const Qt::KeyboardModifiers held = shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
    QList<QKeyCombination> keys { QKeyCombination(held, key.plain.key) };
    if (shift && key.shifted.key != key.plain.key)
        keys.append(QKeyCombination(Qt::ControlModifier, key.shifted.key));
    return keys;
}

// The widget a press goes to: an open menu's, else the one with the keyboard, else the active
// window.
inline QWidget* keyReceiver()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

// Sends a press with Ctrl (and Shift) to the application as Qt does on X11: its shortcut
// override to the receiver, from where it goes up to its window; unless a widget took it, the
// shortcut map tries the keys the X11 key mapper offers (here one after the other, the first
// that matches acting); unless a shortcut acted, the press itself goes the way of its override.
inline void deliverXPress(const XKey& key, bool shift)
{
    QWidget* receiver = keyReceiver();
    if (!receiver)
        return;
    const std::unique_ptr<QKeyEvent> override = xPress(key, shift, QEvent::ShortcutOverride);
    QSpontaneKeyEvent::setSpontaneous(override.get());
    override->ignore();
    qApp->notify(receiver, override.get());
    if (!override->isAccepted()) {
        for (const QKeyCombination combination : xShortcutKeys(key, shift)) {
            if (qt_sendShortcutOverrideEvent(
                    receiver, 0, combination.key(), combination.keyboardModifiers(), override->text()))
                return;
        }
    }
    // As the window system's: a press that is not goes through the shortcut map once more.
    const std::unique_ptr<QKeyEvent> press = xPress(key, shift);
    QSpontaneKeyEvent::setSpontaneous(press.get());
    press->ignore();
    qApp->notify(receiver, press.get());
}

// For the life of the value, key codes are read as on X11, which the test platform has not got.
struct X11KeyCodes {
    X11KeyCodes() { NumberRowKey::setScanCodes(NumberRowKey::ScanCodes::Xkb); }
    ~X11KeyCodes() { NumberRowKey::setScanCodes(std::nullopt); }
    X11KeyCodes(const X11KeyCodes&) = delete;
    X11KeyCodes& operator=(const X11KeyCodes&) = delete;
};

} // namespace kestrion::test
