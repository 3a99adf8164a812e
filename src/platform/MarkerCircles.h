#pragma once

#include <array>

namespace kestrion {

// The nine circle emoji that mark a node's text: red, orange, yellow, green, blue, purple, brown,
// black and white (U+1F534, U+1F7E0, U+1F7E1, U+1F7E2, U+1F535, U+1F7E3, U+1F7E4, U+26AB,
// U+26AA). Kept here, below every view, so that every part that names the markers names the
// same characters. They are drawn as every emoji is (EmojiText).
class MarkerCircles {
public:
    static constexpr std::array<char32_t, 9> codePoints
        = { 0x1F534, 0x1F7E0, 0x1F7E1, 0x1F7E2, 0x1F535, 0x1F7E3, 0x1F7E4, 0x26AB, 0x26AA };
};

} // namespace kestrion
