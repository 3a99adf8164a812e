/*
 * Turns a key press into the digit of the number-row key it came from. scanCodes gives the test
 * override when one is set, else the platform's numbering. digit trusts the scan code only when
 * isPlaceKnown holds, and otherwise falls back to the key Qt reports.
 */
#include "platform/NumberRowKey.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace kestrion {

namespace {

constexpr quint32 xkbDigitOne = 10;
constexpr quint32 xkbDigitZero = 19;

std::optional<NumberRowKey::ScanCodes>& scanCodesOverride()
{
    // Starts empty, so the platform decides until a test sets an override.
    static std::optional<NumberRowKey::ScanCodes> codes;
    return codes;
}

} // namespace

NumberRowKey::ScanCodes NumberRowKey::scanCodes()
{
    if (scanCodesOverride())
        return *scanCodesOverride();
    const QString platform = QGuiApplication::platformName();
    return platform == u"xcb" || platform.startsWith(u"wayland") ? ScanCodes::Xkb : ScanCodes::Unknown;
}

void NumberRowKey::setScanCodes(std::optional<ScanCodes> codes)
{
    scanCodesOverride() = codes;
}

bool NumberRowKey::isPlaceKnown(const QKeyEvent& event)
{
    // Synthetic presses (a test's, an input method's) carry no scan code.
    return event.nativeScanCode() != 0 && scanCodes() == ScanCodes::Xkb;
}

std::optional<int> NumberRowKey::digit(const QKeyEvent& event)
{
    if (isPlaceKnown(event)) {
        const quint32 code = event.nativeScanCode();
        // Codes 10 to 18 give 1 to 9: code 12 gives 12 - 10 + 1 = 3.
        if (code >= xkbDigitOne && code < xkbDigitZero)
            return int(code - xkbDigitOne) + 1;
        if (code == xkbDigitZero)
            return 0;
        return std::nullopt;
    }
    // Keypad digits are not number-row keys.
    if (event.modifiers().testFlag(Qt::KeypadModifier))
        return std::nullopt;
    if (event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9)
        return event.key() - Qt::Key_0;
    return std::nullopt;
}

} // namespace kestrion
