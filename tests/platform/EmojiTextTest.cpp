/*
 * Tests EmojiText by painting into images and by comparing its measurements with what a
 * QTextLayout given EmojiText::formats lays out. Marker circles must draw at one ink size under
 * several device pixel ratios and painter scales, and must measure alike. Emoji glyphs must keep
 * their colours under a red and a blue pen while plain text follows the pen. formats must mark
 * exactly the expected UTF-16 ranges. Tests that paint skip when emojiFamily is empty; the ranges
 * test instead expects no ranges then. Ink and pixel differences are read with inkBounds and
 * differenceBounds.
 */
#include "platform/EmojiText.h"

#include "platform/Typography.h"
#include "support/InkBounds.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

using namespace kestrion;
using namespace kestrion::test;

TEST(EmojiTextTest, EveryMarkerIsDrawnAndMeasuredAtOneSize)
{
    // Every check below compares glyphs of the colour emoji font, so without one there is nothing
    // to measure.
    if (EmojiText::emojiFamily().isEmpty())
        GTEST_SKIP() << "no colour emoji font is installed";
    const QFont font = Typography::systemFont(13);
    const QFontMetricsF metrics(font);
    const QStringList markers = markerCircles();
    // Measures through EmojiText, so each marker's advance is compared with the same routine that
    // lays out emoji runs.
    auto advance = [&](const QString& text) { return EmojiText::horizontalAdvance(font, metrics, text); };
    // The image has 80*ratio*scale by 40*ratio*scale device pixels, which is 80*scale by 40*scale
    // logical pixels, and the painter's scale maps that back to 80 by 40 in drawing units. So at
    // ratio 2, scale 0.5, the image is 80 by 40 pixels and the same line fits.
    for (qreal ratio : { 1.0, 2.0 }) {
        for (qreal scale : { 0.5, 2.0 }) {
            auto ink = [&](const QString& text) {
                QImage image(int(std::ceil(80 * ratio * scale)), int(std::ceil(40 * ratio * scale)),
                    QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                painter.scale(scale, scale);
                painter.setFont(font);
                EmojiText::drawLine(painter, QPointF(4, 24), text);
                return inkBounds(image);
            };
            // The first marker's ink is the reference every marker is held to at this ratio and
            // scale.
            const QRect red = ink(markers.front());
            for (const QString& marker : markers) {
                // The trace names the marker by its first code point in hex, so a failing marker
                // can be told apart from the others.
                SCOPED_TRACE(QStringLiteral("U+%1 at scale %2, ratio %3")
                                 .arg(marker.toUcs4().front(), 0, 16)
                                 .arg(scale)
                                 .arg(ratio)
                                 .toStdString());
                const QRect drawn = ink(marker);
                // One pixel of slack allows for rounding at the scaled and fractional sizes.
                EXPECT_NEAR(drawn.width(), red.width(), 1);
                EXPECT_NEAR(drawn.height(), red.height(), 1);
                // A word follows the marker so that the spacing after it is measured too; exact
                // equality means every marker takes the same room.
                EXPECT_DOUBLE_EQ(advance(marker + QStringLiteral(" line")), advance(markers.front() + " line"));
            }
        }
    }
    // A text layout given the formats advances as far as the line is measured, in every font
    // (its natural width also takes in an italic's overhang).
    const QString mixed = markers[0] + QStringLiteral(" red, ") + markers[3] + QChar(0xFE0F) + " green, " + markers[7]
        + " black, " + markers[8] + " white";
    // Five fonts differing in size, weight, slant and design, so the agreement cannot hold by
    // chance for one font.
    for (const QFont& sized : { font, Typography::systemFont(16, QFont::Medium), Typography::italicSystemFont(13),
             Typography::systemFont(40, QFont::Bold, FontDesign::Serif), Typography::systemFont(9) }) {
        for (const QString& text : { mixed, QString("plain") }) {
            QTextLayout layout(text, sized);
            layout.setFormats(EmojiText::formats(text));
            layout.beginLayout();
            // With no line width set, the single line holds the whole text, and its advance is the
            // whole text's.
            const QTextLine line = layout.createLine();
            layout.endLayout();
            // Half a pixel of slack covers fractional positioning between the layout engine and
            // the measuring routine.
            EXPECT_NEAR(line.horizontalAdvance(), EmojiText::horizontalAdvance(sized, QFontMetricsF(sized), text), 0.5)
                << text.toStdString() << " at " << sized.pixelSize();
        }
    }
    // Text with nothing that asks for emoji yields no format ranges at all.
    EXPECT_TRUE(EmojiText::formats(QStringLiteral("plain")).isEmpty());
}

// A glyph of the colour emoji font keeps its own colours; one of a plain font takes the pen's.
// So every marker, alone or inside a line, drawn or laid out with the formats, shows the same
// pixels under any pen, whatever other fonts are installed.
TEST(EmojiTextTest, EveryMarkerIsDrawnFromTheColourEmojiFontWhateverThePen)
{
    if (EmojiText::emojiFamily().isEmpty())
        GTEST_SKIP() << "no colour emoji font is installed";
    const QFont font = Typography::systemFont(13);
    const QFontMetricsF metrics(font);
    using Draw = std::function<void(QPainter&, const QString&)>;
    // Both ways of painting must give the same answer, so each case is run once per way.
    const std::pair<const char*, Draw> ways[] = {
        { "drawn", [](QPainter& painter, const QString& text) { EmojiText::drawLine(painter, QPointF(4, 24), text); } },
        { "laid out",
            [&](QPainter& painter, const QString& text) {
                QTextLayout layout(text, font);
                layout.setFormats(EmojiText::formats(text));
                layout.beginLayout();
                layout.createLine();
                layout.endLayout();
                // The layout is positioned by its top, so subtracting the ascent puts its baseline
                // at y 24, where drawLine is given its point.
                layout.draw(&painter, QPointF(4, 24 - metrics.ascent()));
            } },
    };
    for (const auto& [way, draw] : ways) {
        const auto paint = [&](const QString& text, const QColor& pen) {
            QImage image(160, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(pen);
            draw(painter, text);
            return image;
        };
        // Paints the text in red and in blue and reports whether any pixel in the area differs.
        // The red image must show ink there first, so an area that is blank cannot pass as
        // unchanged by the pen.
        const auto penShows = [&](const QString& text, const QRect& area) {
            const QImage red = paint(text, Qt::red);
            EXPECT_FALSE(inkBounds(red, area).isEmpty()) << way;
            return !differenceBounds(red.copy(area), paint(text, Qt::blue).copy(area)).isNull();
        };
        // Width of the words before the marker, which places the marker's area in the third case.
        const qreal before = metrics.horizontalAdvance(QStringLiteral("Go "));
        for (const QString& marker : markerCircles()) {
            SCOPED_TRACE(QStringLiteral("U+%1 %2").arg(marker.toUcs4().front(), 0, 16).arg(way).toStdString());
            const qreal width = EmojiText::horizontalAdvance(font, metrics, marker);
            // The marker is drawn at x 4, so 0 to 4 + width covers it.
            const QRect alone(0, 0, int(4 + width), 40);
            EXPECT_FALSE(penShows(marker + QStringLiteral(" Point"), alone));
            EXPECT_FALSE(penShows(marker + QChar(0xFE0F), alone));
            // The area is pulled in by a pixel on each side, so the letters of "Go " and " on"
            // stay out of it.
            EXPECT_FALSE(
                penShows(QStringLiteral("Go ") + marker + " on", QRect(int(5 + before), 0, int(width) - 2, 40)));
        }
        // A plain word must change with the pen. This shows penShows can report a change, so the
        // false results above carry meaning.
        EXPECT_TRUE(penShows(QStringLiteral("Point"), QRect(0, 0, 160, 40))) << way;
    }
}

namespace {

// Each code point goes through fromUcs4 on its own, so one above U+FFFF becomes a surrogate pair;
// the ranges and widths below count those as two UTF-16 units.
QString fromCodePoints(std::initializer_list<char32_t> codePoints)
{
    QString text;
    for (const char32_t c : codePoints)
        text += QString::fromUcs4(&c, 1);
    return text;
}

// Emoji that users type, each asking for its emoji picture in another way.
struct TypedEmoji {
    const char* name;
    QString text;
};

// Each entry uses another way of asking for emoji: a selector, a skin tone, a keycap, regional
// indicators, or joiners.
std::vector<TypedEmoji> typedEmoji()
{
    return {
        { "red heart with selector", fromCodePoints({ 0x2764, 0xFE0F }) },
        { "latin cross with selector", fromCodePoints({ 0x271D, 0xFE0F }) },
        { "thumbs up", fromCodePoints({ 0x1F44D }) },
        { "thumbs up, medium skin tone", fromCodePoints({ 0x1F44D, 0x1F3FD }) },
        { "index up, dark skin tone", fromCodePoints({ 0x261D, 0x1F3FF }) },
        { "keycap one", fromCodePoints({ u'1', 0xFE0F, 0x20E3 }) },
        { "keycap hash", fromCodePoints({ u'#', 0xFE0F, 0x20E3 }) },
        { "flag of Germany", fromCodePoints({ 0x1F1E9, 0x1F1EA }) },
        { "family", fromCodePoints({ 0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467 }) },
        { "heart on fire", fromCodePoints({ 0x2764, 0xFE0F, 0x200D, 0x1F525 }) },
        { "praying hands", fromCodePoints({ 0x1F64F }) },
        { "dove", fromCodePoints({ 0x1F54A, 0xFE0F }) },
        { "star", fromCodePoints({ 0x2B50 }) },
        { "wastebasket with selector", fromCodePoints({ 0x1F5D1, 0xFE0F }) },
    };
}

} // namespace

// What asks to be shown as emoji is taken from the emoji font whole: a character shown as emoji
// by default, one followed by the emoji selector, keycaps, skin tones, flags, tags and joined
// sequences. Symbols shown as text by default, and emoji given the text selector, are left to
// the font machinery.
TEST(EmojiTextTest, OnlyWhatAsksForEmojiIsTakenFromTheEmojiFont)
{
    const QStringList markers = markerCircles();
    struct Case {
        QString text;
        QList<std::pair<int, int>> ranges;
    };
    // Ranges are start and length in UTF-16 units. In the first case, U+2B50 is at 0 with length 1
    // and U+2600 at 2 is skipped. U+1F600 is at 4 with length 2, U+26A1 at 7 with length 1, and
    // U+1F7E5 at 9 with length 2.
    const std::vector<Case> cases {
        { fromCodePoints({ 0x2B50, ' ', 0x2600, ' ', 0x1F600, ' ', 0x26A1, ' ', 0x1F7E5 }),
            { { 0, 1 }, { 4, 2 }, { 7, 1 }, { 9, 2 } } },
        { QStringLiteral("\u2192 \u271D \u2764 \u00A9 \u2122 \u2600 1 # *"), {} },
        { fromCodePoints({ 0x271D, 0xFE0F, ' ', 0x2764, 0xFE0F, ' ', 0xA9, 0xFE0F, ' ', 0x2192, 0xFE0F }),
            { { 0, 2 }, { 3, 2 }, { 6, 2 } } },
        { fromCodePoints({ 0x26A1, 0xFE0E, 0x1F600, 0xFE0E, 0x2764, 0xFE0E }), {} },
        { fromCodePoints({ 'a', 0x1F44D, 0x1F3FD, 'b', 0x261D, 0x1F3FB, 0x261D }), { { 1, 4 }, { 6, 3 } } },
        { fromCodePoints({ '1', 0xFE0F, 0x20E3, '2', 0x20E3, '3', 0xFE0F, '*', 0xFE0F, 0x20E3 }),
            { { 0, 3 }, { 7, 3 } } },
        { fromCodePoints({ 0x1F1E9, 0x1F1EA, 0x1F1EB, 0x1F1F7, 0x1F1E9 }), { { 0, 4 }, { 4, 4 }, { 8, 2 } } },
        { fromCodePoints({ 0x1F3F4, 0xE0067, 0xE0062, 0xE0073, 0xE0063, 0xE0074, 0xE007F, '!' }), { { 0, 14 } } },
        { fromCodePoints({ 0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467, ' ', 0x1F3F3, 0xFE0F, 0x200D, 0x1F308 }),
            { { 0, 8 }, { 9, 6 } } },
        { fromCodePoints({ 0x1F469, 0x1F3FD, 0x200D, 0x2695, 0xFE0F, 0x200D, 'x' }), { { 0, 7 } } },
        { markers[1] + QStringLiteral(" Point"), { { 0, 2 } } },
        { QStringLiteral("a") + markers[2] + QChar(0xFE0F) + "b" + markers[7] + markers[8],
            { { 1, 3 }, { 5, 1 }, { 6, 1 } } },
        { QStringLiteral("plain \u00e9glise \u4e2d\u6587 \u0e44\u0e17\u0e22"), {} },
        // The last emoji below the first plane's end of them; the ones between stay text.
        { fromCodePoints({ 0x3030, 0xFE0F, ' ', 0x3297, 0xFE0F, ' ', 0x3299, 0xFE0F, ' ', 0x3298, 0xFE0F }),
            { { 0, 2 }, { 3, 2 }, { 6, 2 } } },
    };
    for (const Case& each : cases) {
        QList<std::pair<int, int>> ranges;
        for (const QTextLayout::FormatRange& range : EmojiText::formats(each.text))
            ranges.append({ range.start, range.length });
        // With no emoji font there is no font to assign, so every case expects no ranges.
        if (EmojiText::emojiFamily().isEmpty()) {
            EXPECT_TRUE(ranges.isEmpty()) << each.text.toStdString();
            continue;
        }
        EXPECT_EQ(ranges, each.ranges) << each.text.toStdString();
        // needsEmojiFont must say yes exactly when formats finds a range, so callers can use it to
        // skip the layout work.
        EXPECT_EQ(EmojiText::needsEmojiFont(each.text), !each.ranges.isEmpty()) << each.text.toStdString();
    }
}

// Emoji that users type keep their own colours under any pen, drawn as a line or laid out with
// the formats, alone or between words, and take up the room they are measured at: the words
// after them fall where a layout puts them. A symbol shown as text takes the pen's colour.
TEST(EmojiTextTest, TypedEmojiAreDrawnInColourAndMeasuredAsDrawn)
{
    if (EmojiText::emojiFamily().isEmpty())
        GTEST_SKIP() << "no colour emoji font is installed";
    const QFont font = Typography::systemFont(13);
    const QFontMetricsF metrics(font);
    const auto layOut = [&](const QString& text) {
        auto layout = std::make_unique<QTextLayout>(text, font);
        layout->setFormats(EmojiText::formats(text));
        layout->beginLayout();
        layout->createLine();
        layout->endLayout();
        return layout;
    };
    using Draw = std::function<void(QPainter&, const QString&)>;
    const std::pair<const char*, Draw> ways[] = {
        { "drawn", [](QPainter& painter, const QString& text) { EmojiText::drawLine(painter, QPointF(4, 24), text); } },
        { "laid out",
            [&](QPainter& painter, const QString& text) {
                layOut(text)->draw(&painter, QPointF(4, 24 - metrics.ascent()));
            } },
    };
    const auto paint = [&](const Draw& draw, const QString& text, const QColor& pen) {
        QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(pen);
        draw(painter, text);
        return image;
    };
    // The advance of one marker is the size of a single emoji picture, which every typed emoji is
    // held to.
    const qreal oneEmoji = EmojiText::horizontalAdvance(font, metrics, markerCircles().front());
    for (const TypedEmoji& emoji : typedEmoji()) {
        SCOPED_TRACE(emoji.name);
        const qreal width = EmojiText::horizontalAdvance(font, metrics, emoji.text);
        // One picture, not pieces.
        EXPECT_NEAR(width, oneEmoji, 0.5);
        const QString line = QStringLiteral("Go ") + emoji.text + QStringLiteral(" on");
        const qreal before = metrics.horizontalAdvance(QStringLiteral("Go "));
        // The layout given the formats must end the line where EmojiText measures it.
        EXPECT_NEAR(
            layOut(line)->lineAt(0).horizontalAdvance(), EmojiText::horizontalAdvance(font, metrics, line), 0.5);
        // The line must measure as its parts do, so the words after the emoji fall right after its
        // width.
        EXPECT_NEAR(EmojiText::horizontalAdvance(font, metrics, line),
            before + width + metrics.horizontalAdvance(QStringLiteral(" on")), 0.5);
        std::vector<QImage> shown;
        for (const auto& [way, draw] : ways) {
            SCOPED_TRACE(way);
            const QImage red = paint(draw, line, Qt::red);
            // Starts a pixel past the emoji's left edge at 4 + before, rounded up, and ends two
            // pixels short of its width, so the neighbouring letters stay outside.
            const QRect emojiArea(int(std::ceil(5 + before)), 0, int(width) - 2, 40);
            EXPECT_FALSE(inkBounds(red, emojiArea).isEmpty());
            // No pixel in the emoji's area may differ between the red and blue pens.
            EXPECT_TRUE(differenceBounds(red.copy(emojiArea), paint(draw, line, Qt::blue).copy(emojiArea)).isNull());
            shown.push_back(red);
        }
        // Both ways put every glyph on the same pixels.
        EXPECT_EQ(inkBounds(shown[0]), inkBounds(shown[1]));
    }
    // An arrow, a cross shown as text by default, and a heart given the text selector must all
    // take the pen's colour.
    for (const QString& symbol :
        { QStringLiteral("\u2192"), QStringLiteral("\u271D"), QStringLiteral("\u2764\uFE0E") }) {
        for (const auto& [way, draw] : ways) {
            const QImage red = paint(draw, symbol, Qt::red);
            EXPECT_FALSE(differenceBounds(red, paint(draw, symbol, Qt::blue)).isNull())
                << symbol.toStdString() << " " << way;
        }
    }
}
