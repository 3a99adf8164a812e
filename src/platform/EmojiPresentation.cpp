/*
 * Measures emoji sequences in UTF-16 text against two sorted tables of inclusive code-point
 * ranges: one for characters shown as emoji without a selector, one for all emoji characters.
 * holds() looks a code point up in either table by binary search. elementEnd() reads one element:
 * a base, or a pair of regional indicators, then an optional selector, a skin-tone modifier and
 * any tags. sequenceLength() first rejects most text by its first UTF-16 unit alone and handles
 * keycaps. It then reads one element and keeps adding elements joined to it by U+200D.
 */
#include "platform/EmojiPresentation.h"

#include <QChar>

#include <algorithm>
#include <iterator>

namespace kestrion {

namespace {

// Bounds are inclusive. Each table must stay sorted by first, with no two ranges overlapping,
// because holds() searches it by binary search.
struct Range {
    char32_t first;
    char32_t last;
};

// Emoji_Presentation=Yes (Unicode 15).
constexpr Range byDefault[] = {
    { 0x231A, 0x231B },
    { 0x23E9, 0x23EC },
    { 0x23F0, 0x23F0 },
    { 0x23F3, 0x23F3 },
    { 0x25FD, 0x25FE },
    { 0x2614, 0x2615 },
    { 0x2648, 0x2653 },
    { 0x267F, 0x267F },
    { 0x2693, 0x2693 },
    { 0x26A1, 0x26A1 },
    { 0x26AA, 0x26AB },
    { 0x26BD, 0x26BE },
    { 0x26C4, 0x26C5 },
    { 0x26CE, 0x26CE },
    { 0x26D4, 0x26D4 },
    { 0x26EA, 0x26EA },
    { 0x26F2, 0x26F3 },
    { 0x26F5, 0x26F5 },
    { 0x26FA, 0x26FA },
    { 0x26FD, 0x26FD },
    { 0x2705, 0x2705 },
    { 0x270A, 0x270B },
    { 0x2728, 0x2728 },
    { 0x274C, 0x274C },
    { 0x274E, 0x274E },
    { 0x2753, 0x2755 },
    { 0x2757, 0x2757 },
    { 0x2795, 0x2797 },
    { 0x27B0, 0x27B0 },
    { 0x27BF, 0x27BF },
    { 0x2B1B, 0x2B1C },
    { 0x2B50, 0x2B50 },
    { 0x2B55, 0x2B55 },
    { 0x1F004, 0x1F004 },
    { 0x1F0CF, 0x1F0CF },
    { 0x1F18E, 0x1F18E },
    { 0x1F191, 0x1F19A },
    { 0x1F1E6, 0x1F1FF },
    { 0x1F201, 0x1F201 },
    { 0x1F21A, 0x1F21A },
    { 0x1F22F, 0x1F22F },
    { 0x1F232, 0x1F236 },
    { 0x1F238, 0x1F23A },
    { 0x1F250, 0x1F251 },
    { 0x1F300, 0x1F320 },
    { 0x1F32D, 0x1F335 },
    { 0x1F337, 0x1F37C },
    { 0x1F37E, 0x1F393 },
    { 0x1F3A0, 0x1F3CA },
    { 0x1F3CF, 0x1F3D3 },
    { 0x1F3E0, 0x1F3F0 },
    { 0x1F3F4, 0x1F3F4 },
    { 0x1F3F8, 0x1F43E },
    { 0x1F440, 0x1F440 },
    { 0x1F442, 0x1F4FC },
    { 0x1F4FF, 0x1F53D },
    { 0x1F54B, 0x1F54E },
    { 0x1F550, 0x1F567 },
    { 0x1F57A, 0x1F57A },
    { 0x1F595, 0x1F596 },
    { 0x1F5A4, 0x1F5A4 },
    { 0x1F5FB, 0x1F64F },
    { 0x1F680, 0x1F6C5 },
    { 0x1F6CC, 0x1F6CC },
    { 0x1F6D0, 0x1F6D2 },
    { 0x1F6D5, 0x1F6D7 },
    { 0x1F6DC, 0x1F6DF },
    { 0x1F6EB, 0x1F6EC },
    { 0x1F6F4, 0x1F6FC },
    { 0x1F7E0, 0x1F7EB },
    { 0x1F7F0, 0x1F7F0 },
    { 0x1F90C, 0x1F93A },
    { 0x1F93C, 0x1F945 },
    { 0x1F947, 0x1F9FF },
    { 0x1FA70, 0x1FA7C },
    { 0x1FA80, 0x1FA88 },
    { 0x1FA90, 0x1FABD },
    { 0x1FABF, 0x1FAC5 },
    { 0x1FACE, 0x1FADB },
    { 0x1FAE0, 0x1FAE8 },
    { 0x1FAF0, 0x1FAF8 },
};

// Emoji=Yes (Unicode 15) above ASCII.
constexpr Range emoji[] = {
    { 0x00A9, 0x00A9 },
    { 0x00AE, 0x00AE },
    { 0x203C, 0x203C },
    { 0x2049, 0x2049 },
    { 0x2122, 0x2122 },
    { 0x2139, 0x2139 },
    { 0x2194, 0x2199 },
    { 0x21A9, 0x21AA },
    { 0x231A, 0x231B },
    { 0x2328, 0x2328 },
    { 0x23CF, 0x23CF },
    { 0x23E9, 0x23F3 },
    { 0x23F8, 0x23FA },
    { 0x24C2, 0x24C2 },
    { 0x25AA, 0x25AB },
    { 0x25B6, 0x25B6 },
    { 0x25C0, 0x25C0 },
    { 0x25FB, 0x25FE },
    { 0x2600, 0x2604 },
    { 0x260E, 0x260E },
    { 0x2611, 0x2611 },
    { 0x2614, 0x2615 },
    { 0x2618, 0x2618 },
    { 0x261D, 0x261D },
    { 0x2620, 0x2620 },
    { 0x2622, 0x2623 },
    { 0x2626, 0x2626 },
    { 0x262A, 0x262A },
    { 0x262E, 0x262F },
    { 0x2638, 0x263A },
    { 0x2640, 0x2640 },
    { 0x2642, 0x2642 },
    { 0x2648, 0x2653 },
    { 0x265F, 0x2660 },
    { 0x2663, 0x2663 },
    { 0x2665, 0x2666 },
    { 0x2668, 0x2668 },
    { 0x267B, 0x267B },
    { 0x267E, 0x267F },
    { 0x2692, 0x2697 },
    { 0x2699, 0x2699 },
    { 0x269B, 0x269C },
    { 0x26A0, 0x26A1 },
    { 0x26A7, 0x26A7 },
    { 0x26AA, 0x26AB },
    { 0x26B0, 0x26B1 },
    { 0x26BD, 0x26BE },
    { 0x26C4, 0x26C5 },
    { 0x26C8, 0x26C8 },
    { 0x26CE, 0x26CF },
    { 0x26D1, 0x26D1 },
    { 0x26D3, 0x26D4 },
    { 0x26E9, 0x26EA },
    { 0x26F0, 0x26F5 },
    { 0x26F7, 0x26FA },
    { 0x26FD, 0x26FD },
    { 0x2702, 0x2702 },
    { 0x2705, 0x2705 },
    { 0x2708, 0x270D },
    { 0x270F, 0x270F },
    { 0x2712, 0x2712 },
    { 0x2714, 0x2714 },
    { 0x2716, 0x2716 },
    { 0x271D, 0x271D },
    { 0x2721, 0x2721 },
    { 0x2728, 0x2728 },
    { 0x2733, 0x2734 },
    { 0x2744, 0x2744 },
    { 0x2747, 0x2747 },
    { 0x274C, 0x274C },
    { 0x274E, 0x274E },
    { 0x2753, 0x2755 },
    { 0x2757, 0x2757 },
    { 0x2763, 0x2764 },
    { 0x2795, 0x2797 },
    { 0x27A1, 0x27A1 },
    { 0x27B0, 0x27B0 },
    { 0x27BF, 0x27BF },
    { 0x2934, 0x2935 },
    { 0x2B05, 0x2B07 },
    { 0x2B1B, 0x2B1C },
    { 0x2B50, 0x2B50 },
    { 0x2B55, 0x2B55 },
    { 0x3030, 0x3030 },
    { 0x303D, 0x303D },
    { 0x3297, 0x3297 },
    { 0x3299, 0x3299 },
    { 0x1F004, 0x1F004 },
    { 0x1F0CF, 0x1F0CF },
    { 0x1F170, 0x1F171 },
    { 0x1F17E, 0x1F17F },
    { 0x1F18E, 0x1F18E },
    { 0x1F191, 0x1F19A },
    { 0x1F1E6, 0x1F1FF },
    { 0x1F201, 0x1F202 },
    { 0x1F21A, 0x1F21A },
    { 0x1F22F, 0x1F22F },
    { 0x1F232, 0x1F23A },
    { 0x1F250, 0x1F251 },
    { 0x1F300, 0x1F321 },
    { 0x1F324, 0x1F393 },
    { 0x1F396, 0x1F397 },
    { 0x1F399, 0x1F39B },
    { 0x1F39E, 0x1F3F0 },
    { 0x1F3F3, 0x1F3F5 },
    { 0x1F3F7, 0x1F4FD },
    { 0x1F4FF, 0x1F53D },
    { 0x1F549, 0x1F54E },
    { 0x1F550, 0x1F567 },
    { 0x1F56F, 0x1F570 },
    { 0x1F573, 0x1F57A },
    { 0x1F587, 0x1F587 },
    { 0x1F58A, 0x1F58D },
    { 0x1F590, 0x1F590 },
    { 0x1F595, 0x1F596 },
    { 0x1F5A4, 0x1F5A5 },
    { 0x1F5A8, 0x1F5A8 },
    { 0x1F5B1, 0x1F5B2 },
    { 0x1F5BC, 0x1F5BC },
    { 0x1F5C2, 0x1F5C4 },
    { 0x1F5D1, 0x1F5D3 },
    { 0x1F5DC, 0x1F5DE },
    { 0x1F5E1, 0x1F5E1 },
    { 0x1F5E3, 0x1F5E3 },
    { 0x1F5E8, 0x1F5E8 },
    { 0x1F5EF, 0x1F5EF },
    { 0x1F5F3, 0x1F5F3 },
    { 0x1F5FA, 0x1F64F },
    { 0x1F680, 0x1F6C5 },
    { 0x1F6CB, 0x1F6D2 },
    { 0x1F6D5, 0x1F6D7 },
    { 0x1F6DC, 0x1F6E5 },
    { 0x1F6E9, 0x1F6E9 },
    { 0x1F6EB, 0x1F6EC },
    { 0x1F6F0, 0x1F6F0 },
    { 0x1F6F3, 0x1F6FC },
    { 0x1F7E0, 0x1F7EB },
    { 0x1F7F0, 0x1F7F0 },
    { 0x1F90C, 0x1F93A },
    { 0x1F93C, 0x1F945 },
    { 0x1F947, 0x1F9FF },
    { 0x1FA70, 0x1FA7C },
    { 0x1FA80, 0x1FA88 },
    { 0x1FA90, 0x1FABD },
    { 0x1FABF, 0x1FAC5 },
    { 0x1FACE, 0x1FADB },
    { 0x1FAE0, 0x1FAE8 },
    { 0x1FAF0, 0x1FAF8 },
};

// A following U+FE0F asks for the emoji picture and U+FE0E for text; elementEnd rejects a base
// followed by the text selector even when it is emoji by default.
constexpr char16_t emojiSelector = 0xFE0F;
constexpr char16_t textSelector = 0xFE0E;
constexpr char16_t zeroWidthJoiner = 0x200D;
constexpr char16_t combiningKeycap = 0x20E3;

// upper_bound finds the first range starting after the code point, so the range before it is the
// only one that can hold it. For 0x23F1 in byDefault the search stops at {0x23F3}; the range
// before it is {0x23F0, 0x23F0}, and 0x23F1 is past its last, so the result is false.
template <size_t N> bool holds(const Range (&ranges)[N], char32_t codePoint)
{
    // The last range starting at or before the code point.
    const Range* after = std::upper_bound(std::begin(ranges), std::end(ranges), codePoint,
        [](char32_t value, const Range& range) { return value < range.first; });
    // When the search stops at the first range, the code point lies below every range.
    return after != std::begin(ranges) && codePoint <= (after - 1)->last;
}

// These ASCII characters are in neither table, so sequenceLength treats them apart and accepts
// them only as the three-unit keycap.
constexpr bool isKeycapBase(char32_t codePoint)
{
    return (codePoint >= u'0' && codePoint <= u'9') || codePoint == u'#' || codePoint == u'*';
}

constexpr bool isSkinTone(char32_t codePoint)
{
    return codePoint >= 0x1F3FB && codePoint <= 0x1F3FF;
}

// Regional indicators are also in byDefault, but elementEnd pairs them before checking for
// selectors.
constexpr bool isRegionalIndicator(char32_t codePoint)
{
    return codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF;
}

constexpr bool isTag(char32_t codePoint)
{
    return codePoint >= 0xE0020 && codePoint <= 0xE007F;
}

// The code point at the index and its length in UTF-16 units; a lone surrogate is 0.
char32_t codePointAt(QStringView text, qsizetype index, qsizetype& length)
{
    // At or past the end the result is 0 with length 0; the skin-tone, tag and regional-indicator
    // tests all reject 0, so the loops reading past a base stop at the end of the text.
    length = 0;
    if (index >= text.size())
        return 0;
    const QChar c = text[index];
    length = 1;
    if (!c.isSurrogate())
        return c.unicode();
    // A high surrogate needs a low one right after it; an unpaired half yields 0 with length 1,
    // which no table holds.
    if (c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        length = 2;
        return QChar::surrogateToUcs4(c, text[index + 1]);
    }
    return 0;
}

bool isAt(QStringView text, qsizetype index, char16_t unit)
{
    // The bounds check lets callers probe one or two units ahead without checking the size first.
    return index < text.size() && text[index].unicode() == unit;
}

// Where the emoji element starting at the index ends (its selector, skin tone and tags
// included), or the index when no element shown as emoji starts there.
qsizetype elementEnd(QStringView text, qsizetype index)
{
    qsizetype length = 0;
    const char32_t base = codePointAt(text, index, length);
    qsizetype end = index + length;
    // With length 0 the index is at the end and nothing starts there.
    if (length == 0 || isAt(text, end, textSelector))
        return index;
    // A lone regional indicator is an element of one code point; a second one right after it makes
    // a pair. Neither takes a selector or modifier here.
    if (isRegionalIndicator(base)) {
        qsizetype next = 0;
        if (isRegionalIndicator(codePointAt(text, end, next)))
            end += next;
        return end;
    }
    qsizetype modifierLength = 0;
    // A selector makes any emoji character an element. Without one, only a base shown as emoji by
    // default qualifies, or an emoji base followed straight by a skin tone. For example, U+261D
    // followed by U+1F3FB qualifies, while U+261D alone returns the index.
    if (isAt(text, end, emojiSelector) && EmojiPresentation::isEmoji(base))
        ++end;
    else if (!EmojiPresentation::isEmojiByDefault(base)
        && !(isSkinTone(codePointAt(text, end, modifierLength)) && EmojiPresentation::isEmoji(base)))
        return index;
    // The modifier may follow either the selector or the bare base.
    if (isSkinTone(codePointAt(text, end, modifierLength)))
        end += modifierLength;
    // codePointAt sets tagLength on each test, and the loop ends at the first code point that is
    // not a tag.
    for (qsizetype tagLength = 0; isTag(codePointAt(text, end, tagLength));)
        end += tagLength;
    return end;
}

} // namespace

bool EmojiPresentation::isEmojiByDefault(char32_t codePoint)
{
    // Every range starts at or above 0x231A, so smaller code points skip the search.
    return codePoint >= 0x231A && holds(byDefault, codePoint);
}

bool EmojiPresentation::isEmoji(char32_t codePoint)
{
    // Every range starts at or above 0xA9, so ASCII and most Latin text skip the search.
    return codePoint >= 0xA9 && holds(emoji, codePoint);
}

qsizetype EmojiPresentation::sequenceLength(QStringView text, qsizetype index)
{
    // A negative index or one at or past the end yields 0, never a read out of bounds.
    if (index < 0 || index >= text.size())
        return 0;
    const char16_t first = text[index].unicode();
    // Most text is letters between the emoji of the first plane or above them; only digits,
    // # and * below them start a sequence, a keycap.
    if (first < 0xA9) {
        // For example, "1" U+FE0F U+20E3 gives 3. A digit without both following units gives 0, so
        // plain numbers are never emoji.
        if (isKeycapBase(first) && isAt(text, index + 1, emojiSelector) && isAt(text, index + 2, combiningKeycap))
            return 3;
        return 0;
    }
    // The tables hold nothing from 0xAF to 0x203B or from 0x329A up to the surrogates. Code points
    // above the first plane start with a high surrogate, so any other unit above 0x3299 cannot
    // start a sequence.
    if ((first > 0xAE && first < 0x203C) || (first > 0x3299 && !QChar::isHighSurrogate(first)))
        return 0;
    qsizetype end = elementEnd(text, index);
    if (end == index)
        return 0;
    // Emoji joined into one picture.
    while (isAt(text, end, zeroWidthJoiner)) {
        qsizetype length = 0;
        if (!isEmoji(codePointAt(text, end + 1, length)))
            break;
        // elementEnd returns end + 1 for a joined character that needs a selector and has none,
        // such as U+2764 alone. In that case the bare code point is taken by its own length,
        // giving end + 2 for U+2764.
        const qsizetype joined = elementEnd(text, end + 1);
        // A joined emoji needs no selector of its own.
        end = joined > end + 1 ? joined : end + 1 + length;
    }
    // The length runs from the index to the end of the last element joined.
    return end - index;
}

} // namespace kestrion
