#pragma once

#include <QStringView>

namespace kestrion {

// Which stretches of a text ask to be shown as emoji pictures: a character shown as emoji by
// default (🔴, 👍, ⭐), an emoji character followed by the emoji presentation selector U+FE0F
// (❤️, ✝️), a keycap ([0-9#*] U+FE0F U+20E3), a flag of two regional indicators, each with its
// skin-tone modifier and tags, and the emoji joined to it by U+200D. Everything else, symbols
// shown as text by default (→, ✝) and emoji followed by the text selector U+FE0E among them, is
// left to the text's own fonts.
class EmojiPresentation {
public:
    // The length in UTF-16 units of the emoji sequence that starts at the index; 0 when none does.
    static qsizetype sequenceLength(QStringView text, qsizetype index);

    // Unicode's Emoji_Presentation property: shown as emoji without a selector.
    static bool isEmojiByDefault(char32_t codePoint);
    // Unicode's Emoji property, the keycap bases (digits, # and *) left out: shown as emoji when
    // followed by U+FE0F.
    static bool isEmoji(char32_t codePoint);
};

} // namespace kestrion
