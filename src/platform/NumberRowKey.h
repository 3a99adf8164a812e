#pragma once

#include <optional>

class QKeyEvent;

namespace kestrion {

// The key of the keyboard's number row that a press comes from. A shortcut named Ctrl+1 or
// Ctrl+Shift+6 means that key wherever a layout puts its digits: French AZERTY types "&" on the
// "1" key and the digit only with Shift, German types "&" with Shift on the "6" key. The key's
// place decides where the platform tells it, never the character the layout gives it.
class NumberRowKey {
public:
    // How the platform numbers the keys in QKeyEvent::nativeScanCode().
    enum class ScanCodes {
        // No numbers, or numbers not known here: only the digit a press reports counts.
        Unknown,
        // The X keyboard's key codes, as on X11 and Wayland: 10 ("1") to 18 ("9"), 19 ("0").
        Xkb,
    };

    // The platform's, unless set.
    static ScanCodes scanCodes();
    // For tests, which send the presses of a keyboard the test platform has not got; none
    // gives the platform's back.
    static void setScanCodes(std::optional<ScanCodes> codes);

    // The digit (0 to 9) of the number-row key pressed; none for any other key. Where the
    // press carries a scan code of known numbering, its place decides; else the digit key the
    // press reports, off the keypad.
    static std::optional<int> digit(const QKeyEvent& event);
    // Whether the press's place on the keyboard is known, so that digit() says for sure.
    static bool isPlaceKnown(const QKeyEvent& event);

    NumberRowKey() = delete;
};

} // namespace kestrion
