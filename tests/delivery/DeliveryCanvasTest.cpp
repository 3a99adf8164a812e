/*
 * Tests the delivery page's scroll range, keys, jumps, runner following and drawing with
 * GoogleTest and QtTest, moving time with a manual clock instead of waiting. A Page fixture wires
 * a document, a countdown timer, the shared canvas state and the canvas together, then shows the
 * canvas at 900 by 600. Tests send keys, advance the clock and call animationFrame or
 * displayLinkTick by hand, then read the state or render the page into images. Helpers wrap text
 * as the renderer does to find the line under a content y, and find the last line's ink by
 * rendering the page with and without that line. A parameterised suite at the end lays out and
 * draws the longest texts a file may hold.
 */
#include "delivery/DeliveryCanvas.h"
#include "delivery/DeliveryCanvasState.h"
#include "delivery/DeliveryContentLayout.h"
#include "delivery/DeliveryFonts.h"
#include "delivery/DeliveryPageRenderer.h"
#include "delivery/DeliveryTimelineRuler.h"
#include "delivery/DeliveryTimer.h"
#include "document/SermonDocument.h"
#include "platform/Appearance.h"
#include "platform/Preferences.h"
#include "support/InkBounds.h"
#include "support/LongestTexts.h"
#include "support/ManualClock.h"

#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

using namespace kestrion;

namespace {

// Three main points with a few sub-points each, long enough to scroll.
SermonNodePtr makeSermon()
{
    // Builds 3 main points of 3 sub-points each, with 4 leaves under every sub-point: 9 sub-points
    // and 36 leaf lines under one title.
    auto root = SermonNode::create(QStringLiteral("The Good Shepherd"));
    for (int p = 1; p <= 3; ++p) {
        auto point = root->addChild(QStringLiteral("Main point %1").arg(p));
        for (int s = 1; s <= 3; ++s) {
            auto sub = point->addChild(QStringLiteral("Sub-point %1.%2").arg(p).arg(s));
            // The number l keeps the four leaves of one sub-point distinct from each other.
            for (int l = 1; l <= 4; ++l)
                sub->addChild(QStringLiteral("The sheep hear his voice, and he calls them by name %1").arg(l));
        }
    }
    return root;
}

struct Page {
    // The default argument builds a fresh sermon for each Page; tests that need their own tree
    // pass it in instead.
    explicit Page(SermonNodePtr root = makeSermon())
        : document(std::move(root))
        , timer(10, &clock)
        , canvas(document, timer, state)
    {
        // The canvas reads the same manual clock as the timer, so glides and the countdown move
        // only when a test advances it.
        canvas.setClock(&clock);
        canvas.resize(900, 600);
        canvas.show();
        // The canvas must be exposed before tests render it or send it keys; a failure here is
        // recorded but does not stop construction.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    }

    // Dereferences the state's layout without a null check, so it relies on the canvas having
    // given the state a layout.
    const DeliveryContentLayout& layout() const { return *state.layout(); }

    // Runs the scroll animation to its end on the manual clock.
    void finishAnimation()
    {
        // Going 0.01 s past the glide's length means one frame sees the glide as over and leaves
        // the scroll at its target.
        clock.advance(DeliveryCanvas::scrollAnimationDuration + 0.01);
        canvas.animationFrame();
    }

    // Members are built in declaration order, so the clock exists before the timer and canvas take
    // its address, and the canvas is destroyed before the state, timer and document it was given.
    test::ManualClock clock;
    SermonDocument document;
    DeliveryTimer timer;
    DeliveryCanvasState state;
    DeliveryCanvas canvas;
};

// A layout with no items, only a total height, is enough for the state's scroll-range arithmetic.
std::shared_ptr<const DeliveryContentLayout> layoutOfHeight(double height)
{
    auto layout = std::make_shared<DeliveryContentLayout>();
    layout->totalHeight = height;
    return layout;
}

// The line of text at a content y: its node, and where its text starts and ends.
struct TextLineAt {
    QUuid id;
    qsizetype start = 0;
    qsizetype end = 0;
};

// Wraps every item with the renderer's own textLines at the given base size and width, and returns
// the first line whose rectangle holds y, top included and bottom excluded, so a y on a boundary
// belongs to the lower line. A line's end is the next line's start, or the text's length for an
// item's last line. Returns none when y falls in spacing between lines or outside every item.
std::optional<TextLineAt> textLineAt(
    const DeliveryContentLayout& layout, double baseFontSize, double textWidth, double y)
{
    // Fonts are built from the base size passed, so the wrap matches the one the canvas draws at
    // that size.
    DeliveryFonts fonts(baseFontSize);
    for (const DeliveryItem& item : layout.items) {
        const auto lines = DeliveryPageRenderer::textLines(fonts, textWidth, item);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rect.top() <= y && y < lines[i].rect.bottom())
                return TextLineAt { item.id, lines[i].start,
                    i + 1 < lines.size() ? lines[i + 1].start : item.text.size() };
        }
    }
    return std::nullopt;
}

// The page as the canvas draws it over an area, which may reach above or below the canvas, at a
// pixel ratio.
QImage renderPage(DeliveryCanvas& canvas, const QRectF& area, double ratio)
{
    // The image has the area's size times the ratio in device pixels; the device pixel ratio lets
    // the painter keep working in points.
    QImage image((area.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // Transparent fill makes undrawn pixels equal across two renders, so only drawn differences
    // show up in a comparison.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Moves the area's top-left to the image's origin; the area's top may be negative, above the
    // canvas.
    painter.translate(-area.topLeft());
    canvas.renderPage(painter, area);
    return image;
}

// The page's last line of text: its item, where its text starts and its rectangle in content
// coordinates.
struct LastLine {
    const DeliveryItem* item = nullptr;
    qsizetype start = 0;
    QRectF rect;
};

// Searches the items from the back for the last one with a frame, wraps it at the canvas's current
// base size and text width, and returns its last wrapped line. None when no item has a frame or
// the wrap yields no lines.
std::optional<LastLine> lastLine(const Page& p)
{
    const auto& items = p.layout().items;
    const auto text
        = std::find_if(items.rbegin(), items.rend(), [](const DeliveryItem& item) { return item.hasFrame(); });
    if (text == items.rend())
        return std::nullopt;
    DeliveryFonts fonts(p.canvas.baseFontSize());
    const auto lines = DeliveryPageRenderer::textLines(fonts, p.canvas.textWidth(), *text);
    if (lines.empty())
        return std::nullopt;
    // The pointer is into the state's current layout; inkTopOfLastLine turns it back into an index
    // against that same layout, so the layout must not be replaced in between.
    return LastLine { &*text, lines.back().start, lines.back().rect };
}

// The top of the last line's ink as the canvas draws the page at a pixel ratio, in device pixels
// below the canvas's top (negative above it); none when none of it is drawn there.
std::optional<int> inkTopOfLastLine(Page& p, const LastLine& last, double ratio)
{
    // Ink this far above the canvas is drawn too, out of sight.
    constexpr double above = 40;
    // Spans from 40 points above the canvas to 10 points below the line's bottom in view
    // coordinates. Example: bottom at 950 and scroll at 920 give a height of 40 + 30 + 10 = 80,
    // from y −40 to 40. The max with 0 keeps the height positive when the line's bottom lies above
    // the canvas.
    const QRectF area(0, -above, p.canvas.width(), above + std::max(last.rect.bottom() - p.state.scrollY(), 0.0) + 10);
    // The line's ink: what the page shows less what it shows without that line.
    const DeliveryCanvasState::Layout page = p.state.layout();
    // A copy of the layout whose last framed item keeps only the text before its last line, so
    // that line is all the two renders should differ by.
    auto without = std::make_shared<DeliveryContentLayout>(*page);
    without->items[std::size_t(last.item - page->items.data())].text = last.item->text.left(last.start);
    const QImage shown = renderPage(p.canvas, area, ratio);
    // The state's layout is swapped only for the second render and restored right after, so later
    // settings in the caller's loops start from the real page.
    p.state.setLayout(without);
    const QImage rest = renderPage(p.canvas, area, ratio);
    p.state.setLayout(page);
    // The rectangle over which the two images differ, taken as the last line's ink in device
    // pixels.
    const QRect ink = test::differenceBounds(shown, rest);
    if (ink.isEmpty())
        return std::nullopt;
    // Image row 0 lies 40 points above the canvas, 40 × ratio device pixels. Example at ratio 2:
    // ink from row 78 gives 78 − 80 = −2, ink above the canvas top.
    return ink.top() - int(above * ratio);
}

// Accepts a range of reds rather than one exact colour, so blended edge pixels of the runner still
// count.
bool isRunnerRed(const QColor& colour)
{
    return colour.red() > 200 && colour.green() < 120 && colour.blue() < 120;
}

} // namespace

TEST(DeliveryCanvasTest, MaxScrollYLeavesTheLastEightyPointsInView)
{
    DeliveryCanvasState state;
    // With no layout there is nothing to scroll.
    EXPECT_EQ(state.maxScrollY(), 0);
    state.setLayout(layoutOfHeight(1000));
    state.setViewportHeight(600);
    // 1000 − 80 = 920: the last 80 points stay in a 600-point view; a 1000-point view holds the
    // whole page, so 0; a 40-point view is shorter than 80, so the page's foot meets the view's
    // foot at 1000 − 40 = 960.
    EXPECT_EQ(state.maxScrollY(), 920);
    state.setViewportHeight(1000);
    EXPECT_EQ(state.maxScrollY(), 0);
    state.setViewportHeight(40);
    EXPECT_EQ(state.maxScrollY(), 960);
    state.setViewportHeight(600);
    // Clamping takes values below 0 to 0, values past the range to 920, and a NaN to 0; setting an
    // infinite scroll returns false.
    EXPECT_EQ(state.clampedScrollY(-5), 0);
    EXPECT_EQ(state.clampedScrollY(5000), 920);
    EXPECT_EQ(state.clampedScrollY(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_FALSE(state.setScrollY(std::numeric_limits<double>::infinity()));
}

// The last line's top bounds the scroll before the last 80 points do, and before the content's
// foot at the view's foot does when the view is shorter.
TEST(DeliveryCanvasTest, MaxScrollYNeverPassesTheTopOfTheLastLine)
{
    struct Case {
        double viewportHeight;
        double lastLineTop;
        double maxScrollY;
    };
    // Each case expects the smaller of the earlier bound and the last line's top: 950 leaves 920,
    // 900 lowers it to 900; in a 40-point view 970 leaves 960 and 900 lowers it to 900.
    for (const Case& c :
        { Case { 600, 950, 920 }, Case { 600, 900, 900 }, Case { 40, 970, 960 }, Case { 40, 900, 900 } }) {
        SCOPED_TRACE(testing::Message() << "view " << c.viewportHeight << ", last line at " << c.lastLineTop);
        auto layout = std::make_shared<DeliveryContentLayout>();
        layout->totalHeight = 1000;
        layout->lastLineTop = c.lastLineTop;
        DeliveryCanvasState state;
        state.setLayout(layout);
        state.setViewportHeight(c.viewportHeight);
        EXPECT_EQ(state.maxScrollY(), c.maxScrollY);
    }
}

// End brings the last line to the top of the view, whole whatever the type, the height of the
// view and the pixel ratio: accents above the font's ascent and a line set with an emoji included.
TEST(DeliveryCanvasTest, ScrolledToItsEndThePageShowsItsLastLineWholeAtTheTop)
{
    {
        Page p;
        // The default sermon's last line does not lower the bound, so End stops at the total
        // height less the end reserve.
        const double defaultEnd = p.layout().totalHeight - DeliveryCanvasState::endReserve;
        EXPECT_EQ(p.state.maxScrollY(), defaultEnd);
    }
    const std::pair<const char*, QString> lastLines[] = {
        { "emoji", QStringLiteral("\U0001F7E2 Invite the congregation to pray.") },
        { "accents", QStringLiteral("\u00C9lise and \u00C5sa invite the congregation to pray.") },
        { "emoji and accents", QStringLiteral("\U0001F7E2 \u00C9lise and \u00C5sa invite the congregation to pray.") },
    };
    for (const auto& [kind, lastText] : lastLines) {
        auto root = makeSermon();
        // Adds the case's text as a new leaf after the last sub-point's last leaf, making it the
        // page's last framed item.
        root->children().back()->children().back()->addChild(lastText);
        Page p(root);
        // The second view is shorter than the page from the last line's top to its end, as the
        // page above the jump buttons is on a small screen.
        for (const int height : { 600, 60 }) {
            p.canvas.resize(900, height);
            for (const double size : { 15.0, 21.0, 32.0, 48.0 }) {
                for (const double spacing : { 1.0, 1.8, 3.0 }) {
                    SCOPED_TRACE(testing::Message()
                        << kind << ", view " << height << ", " << size << " pt, spacing " << spacing);
                    p.canvas.setBaseFontSize(size);
                    p.canvas.setLineSpacing(spacing);
                    // Home, then End, each run to its end, so every case glides to the end from
                    // the top under the current size and spacing.
                    p.canvas.handleKey(Qt::Key_Home);
                    p.finishAnimation();
                    p.canvas.handleKey(Qt::Key_End);
                    p.finishAnimation();
                    const std::optional<LastLine> last = lastLine(p);
                    ASSERT_TRUE(last);
                    ASSERT_EQ(last->item->text, lastText);
                    // The last line's top lies within the end reserve of the view's top.
                    EXPECT_LT(last->rect.top() - p.state.scrollY(), DeliveryCanvasState::endReserve);
                    for (const double ratio : { 1.0, 2.0 }) {
                        // At both ratios the line's ink must be drawn at or below the canvas's top
                        // row, not clipped above it.
                        const std::optional<int> ink = inkTopOfLastLine(p, *last, ratio);
                        ASSERT_TRUE(ink) << "out of sight at pixel ratio " << ratio;
                        EXPECT_GE(*ink, 0) << "pixel ratio " << ratio;
                    }
                }
            }
        }
    }
}

TEST(DeliveryCanvasTest, AShorterPageOrATallerViewBringsTheScrollBackWithinRange)
{
    DeliveryCanvasState state;
    state.setLayout(layoutOfHeight(5000));
    state.setViewportHeight(600);
    // Scrolled to 4900 of a 5000-point page, the page shrinks to 3000: the scroll clamps to 3000 −
    // 80 = 2920; a 3500-point view then holds the whole page, so 0.
    state.setScrollY(4900);
    state.setLayout(layoutOfHeight(3000));
    EXPECT_EQ(state.scrollY(), 2920);
    state.setViewportHeight(3500);
    EXPECT_EQ(state.scrollY(), 0);

    // A wider text makes the page shorter: the text stays in view.
    Page p;
    // Changing the text width lays the page out anew; the test expects the scroll, set at the end
    // before, to sit at the new page's end and above its total height.
    p.canvas.setTextWidth(400);
    p.state.setScrollY(p.state.maxScrollY());
    p.canvas.setTextWidth(1000);
    EXPECT_EQ(p.state.scrollY(), p.state.maxScrollY());
    EXPECT_LT(p.state.scrollY(), p.layout().totalHeight);
}

TEST(DeliveryCanvasTest, TheWheelScrollsWithinRangeAndStopsFollowingAndAnimation)
{
    Page p;
    ASSERT_GT(p.state.maxScrollY(), 0);
    p.state.setScrollY(10);
    p.state.setFollowRunner(true);
    // A positive delta of 30 scrolls up from 10, clamped at 0, and ends following; a huge negative
    // delta clamps to the end.
    p.canvas.handleScrollWheel(30);
    EXPECT_EQ(p.state.scrollY(), 0);
    EXPECT_FALSE(p.state.followRunner());
    p.canvas.handleScrollWheel(-1e9);
    EXPECT_EQ(p.state.scrollY(), p.state.maxScrollY());

    // A glide back to 0 is stopped 0.1 s in; even a wheel turn of zero stops it, so finishing the
    // clock leaves the scroll where the glide was.
    p.canvas.animateScroll(0);
    p.clock.advance(0.1);
    p.canvas.animationFrame();
    const double stopped = p.state.scrollY();
    p.canvas.handleScrollWheel(0);
    EXPECT_FALSE(p.canvas.isScrollAnimating());
    p.finishAnimation();
    EXPECT_EQ(p.state.scrollY(), stopped);
}

TEST(DeliveryCanvasTest, PagesAndEndsAnimateOverFourTenthsOfASecond)
{
    Page p;
    const double max = p.state.maxScrollY();
    p.state.setFollowRunner(true);
    // The key goes through the widget's event handling; End also ends following and starts a glide
    // rather than jumping.
    QTest::keyClick(&p.canvas, Qt::Key_End);
    EXPECT_FALSE(p.state.followRunner());
    EXPECT_TRUE(p.canvas.isScrollAnimating());
    p.clock.advance(0.2);
    p.canvas.animationFrame();
    // Ease-out cubic at half time: 1 − 0.5³.
    EXPECT_NEAR(p.state.scrollY(), max * 0.875, 1e-6);
    // 0.2 + 0.21 = 0.41 s passes the 0.4 s glide, so this frame lands exactly on the end and stops
    // the glide.
    p.clock.advance(0.21);
    p.canvas.animationFrame();
    EXPECT_EQ(p.state.scrollY(), max);
    EXPECT_FALSE(p.canvas.isScrollAnimating());

    QTest::keyClick(&p.canvas, Qt::Key_Home);
    p.finishAnimation();
    EXPECT_EQ(p.state.scrollY(), 0);

    // A page is the viewport less 60, at least 100.
    QTest::keyClick(&p.canvas, Qt::Key_PageDown);
    p.finishAnimation();
    // 600 − 60 = 540 points down; Page Up then returns to 0.
    EXPECT_EQ(p.state.scrollY(), 540);
    QTest::keyClick(&p.canvas, Qt::Key_PageUp);
    p.finishAnimation();
    EXPECT_EQ(p.state.scrollY(), 0);
    p.canvas.resize(900, 140);
    QTest::keyClick(&p.canvas, Qt::Key_PageDown);
    p.finishAnimation();
    // At a 140-point view, 140 − 60 = 80 is below the floor of 100, so a page is 100.
    EXPECT_EQ(p.state.scrollY(), 100);
}

TEST(DeliveryCanvasTest, SpaceAndEscapeDriveTheCountdownAndTheTickRunsOnlyWhileItRuns)
{
    Page p;
    EXPECT_FALSE(p.canvas.isTicking());
    // Space toggles between Running and Paused, and the tick runs only while Running.
    QTest::keyClick(&p.canvas, Qt::Key_Space);
    EXPECT_EQ(p.timer.state(), TimerState::Running);
    EXPECT_TRUE(p.canvas.isTicking());
    QTest::keyClick(&p.canvas, Qt::Key_Space);
    EXPECT_EQ(p.timer.state(), TimerState::Paused);
    EXPECT_FALSE(p.canvas.isTicking());
    QTest::keyClick(&p.canvas, Qt::Key_Space);
    EXPECT_EQ(p.timer.state(), TimerState::Running);
    // Hiding the canvas stops the tick though the countdown still runs; showing it starts the tick
    // again.
    p.canvas.hide();
    EXPECT_FALSE(p.canvas.isTicking());
    p.canvas.show();
    EXPECT_TRUE(p.canvas.isTicking());
    // A running countdown is the delivery view's to spare: the page lets Escape go on.
    EXPECT_FALSE(p.canvas.handleKey(Qt::Key_Escape));
    EXPECT_EQ(p.timer.state(), TimerState::Running);
    // Space pauses the countdown first; Escape then resets the paused countdown to Idle.
    QTest::keyClick(&p.canvas, Qt::Key_Space);
    QTest::keyClick(&p.canvas, Qt::Key_Escape);
    EXPECT_EQ(p.timer.state(), TimerState::Idle);
    EXPECT_FALSE(p.canvas.isTicking());
    // Escape resets an idle timer too, and other keys are left alone.
    QTest::keyClick(&p.canvas, Qt::Key_Escape);
    EXPECT_EQ(p.timer.state(), TimerState::Idle);
    EXPECT_FALSE(p.canvas.handleKey(Qt::Key_A));
}

TEST(DeliveryCanvasTest, HeldSpaceActsOnceWhileHeldPageKeysRepeat)
{
    Page p;
    const auto held = [&](int key) {
        // The last argument marks the press as an auto-repeat, as the system sends while a key is
        // held.
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&p.canvas, &repeat);
    };
    // One real press starts the countdown; the three repeats that follow leave it Running instead
    // of toggling it.
    QTest::keyPress(&p.canvas, Qt::Key_Space);
    for (int i = 0; i < 3; ++i)
        held(Qt::Key_Space);
    EXPECT_EQ(p.timer.state(), TimerState::Running);
    // A repeated Page Down still scrolls.
    held(Qt::Key_PageDown);
    p.finishAnimation();
    EXPECT_GT(p.state.scrollY(), 0);
}

TEST(DeliveryCanvasTest, TheCanvasKeysComeBeforeMenuShortcuts)
{
    Page p;
    int triggered = 0;
    // A bare-Space shortcut on an action added to the canvas: the canvas takes the key first, so
    // the action never fires and the countdown starts.
    QAction space(QStringLiteral("Bare space"));
    space.setShortcut(QKeySequence(Qt::Key_Space));
    QObject::connect(&space, &QAction::triggered, [&] { ++triggered; });
    p.canvas.addAction(&space);
    p.canvas.setFocus();
    QTest::keyClick(&p.canvas, Qt::Key_Space);
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(p.timer.state(), TimerState::Running);
}

TEST(DeliveryCanvasTest, JumpsPutTheHeadingAHundredPointsBelowTheTop)
{
    Page p;
    // The next heading of depth 1 below the view; the test needs one to exist.
    const auto [nextL1, nextL2] = p.state.nextNavTargets();
    ASSERT_TRUE(nextL1);
    p.state.setFollowRunner(true);
    // Navigating ends following and starts the glide at once, leaving no scroll target pending.
    p.state.navigate(nextL1->id);
    EXPECT_FALSE(p.state.followRunner());
    EXPECT_FALSE(p.state.pendingScrollTarget());
    p.finishAnimation();
    const double jumped = p.state.scrollY();

    // Measured on the drawn page: the middle of the heading's ink, within its columns.
    QImage image(QSize(900, 600), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        p.canvas.renderPage(painter, QRectF(0, 0, 900, 600));
    }
    QRectF frame;
    for (const DeliveryItem& item : p.layout().items) {
        if (item.hasFrame() && item.id == nextL1->id)
            frame = item.frame;
    }
    // The 850-point column is centred in the 900-point canvas: (900 − 850) / 2 = 25 points in from
    // the left.
    const int x0 = (900 - 850) / 2;
    std::optional<int> top;
    int bottom = 0;
    // Scans rows 50 to 149 within the heading frame's columns; the first row with a dark pixel is
    // the ink's top, the last such row its bottom.
    for (int y = 50; y < 150; ++y) {
        for (int x = x0 + int(frame.left()); x < x0 + int(frame.right()); ++x) {
            if (image.pixelColor(x, y).lightness() < 160) {
                top = top.value_or(y);
                bottom = y;
                break;
            }
        }
    }
    ASSERT_TRUE(top);
    // The ink's middle row, top and bottom inclusive, must lie within 4 of 100.
    EXPECT_NEAR((*top + bottom + 1) / 2.0, 100, 4);

    // The same heading again scrolls again.
    p.state.setScrollY(0);
    // Navigating to the same heading from the top again lands on the same scroll.
    p.state.navigate(nextL1->id);
    p.finishAnimation();
    EXPECT_DOUBLE_EQ(p.state.scrollY(), jumped);

    // A leaf is a target too; an unknown id is ignored.
    const QUuid leaf = p.layout().wordFractions[20].nodeID;
    p.state.navigate(leaf);
    p.finishAnimation();
    DeliveryFonts fonts(15);
    // Expected: the leaf's y less its font's ascent at base size 15, less the 100-point offset,
    // clamped to the range.
    EXPECT_DOUBLE_EQ(p.state.scrollY(),
        p.state.clampedScrollY(p.layout().nodeYPositions.value(leaf) - fonts.leaf(false).ascent() - 100));
    // An id not in the layout starts no glide.
    p.state.navigate(QUuid::createUuid());
    EXPECT_FALSE(p.canvas.isScrollAnimating());
}

TEST(DeliveryCanvasTest, NextNavTargetsAreTheFirstHeadingsOfEachLevelBelowTheViewport)
{
    Page p;
    const auto& headings = p.layout().headings;
    // The first heading of a depth whose y lies strictly below a given content y, in the layout's
    // heading order.
    const auto firstOfDepth = [&](qint64 depth, double below) -> std::optional<QUuid> {
        for (const auto& heading : headings) {
            if (heading.depth == depth && heading.y > below)
                return heading.id;
        }
        return std::nullopt;
    };
    // Steps of 97 points land the view's foot at varied offsets from the headings across the whole
    // range.
    for (double scroll = 0; scroll <= p.state.maxScrollY(); scroll += 97) {
        p.state.setScrollY(scroll);
        const auto [l1, l2] = p.state.nextNavTargets();
        // The view's foot in content coordinates, in the 600-point view.
        const double bottom = scroll + 600;
        EXPECT_EQ(l1 ? std::optional(l1->id) : std::nullopt, firstOfDepth(1, bottom)) << scroll;
        EXPECT_EQ(l2 ? std::optional(l2->id) : std::nullopt, firstOfDepth(2, bottom)) << scroll;
        if (l1) {
            EXPECT_EQ(l1->depth, 1);
            EXPECT_EQ(l1->text, p.layout().headingTexts.value(l1->id));
        }
    }
    // Past the last main point, a sub-point may remain.
    const auto& last = headings.back();
    ASSERT_EQ(last.depth, 2);
    // The view's foot falls 1 point above the last heading, a sub-point with no main point after
    // it.
    p.state.setScrollY(last.y - 601);
    const auto [l1, l2] = p.state.nextNavTargets();
    EXPECT_FALSE(l1);
    ASSERT_TRUE(l2);
    EXPECT_EQ(l2->id, last.id);
    // A state with no layout has no targets.
    DeliveryCanvasState empty;
    EXPECT_FALSE(empty.nextNavTargets().first);
}

TEST(DeliveryCanvasTest, FollowingKeepsTheRunnerOnTheReadingLine)
{
    Page p;
    p.state.setFollowRunner(true);
    p.timer.start();
    // Ticks at 1, 201, 351 and 751 s into the countdown.
    for (const double seconds : { 1.0, 200.0, 150.0, 400.0 }) {
        p.clock.advance(seconds);
        p.canvas.displayLinkTick();
        // min keeps the expected y within the page once the progress passes 1.
        const double y = p.layout().yForFraction(std::min(p.timer.progress(), 1.0));
        // Following keeps the runner's y on the reading line below the view's top, clamped to the
        // range.
        EXPECT_DOUBLE_EQ(p.state.scrollY(), p.state.clampedScrollY(y - DeliveryCanvasState::readingLine)) << seconds;
    }
    const quint64 ticks = p.canvas.pulseClock().tick();
    // With following off a tick leaves the scroll alone yet still advances the pulse clock by one.
    p.state.setFollowRunner(false);
    const double scroll = p.state.scrollY();
    p.clock.advance(30);
    p.canvas.displayLinkTick();
    EXPECT_EQ(p.state.scrollY(), scroll);
    EXPECT_EQ(p.canvas.pulseClock().tick(), ticks + 1);
}

TEST(DeliveryCanvasTest, AReaderTheFollowedRunnerCarriesIsNeverToldTheyAreBehind)
{
    // A 20-minute sermon of 3,261 words in four main points, on a page 1,400 points tall.
    auto root = SermonNode::create(QStringLiteral("The Good Shepherd"));
    int leaves = 0;
    for (int p = 1; p <= 4; ++p) {
        auto point = root->addChild(QStringLiteral("Main point %1").arg(p));
        for (int s = 1; s <= 3; ++s) {
            auto sub = point->addChild(QStringLiteral("Sub-point %1.%2").arg(p).arg(s));
            // 60 leaves: the first 21 of 55 words and the other 39 of 54, 21 × 55 + 39 × 54 = 1155
            // + 2106 = 3261 words.
            for (int l = 0; l < 5; ++l, ++leaves)
                sub->addChild(QStringLiteral("sheep ").repeated(leaves < 21 ? 55 : 54).trimmed());
        }
    }
    Page p(root);
    p.timer.setDuration(20);
    p.canvas.resize(900, 1400);
    ASSERT_EQ(p.state.viewportHeight(), 1400);
    DeliveryTimelineRuler ruler(p.timer, p.state);
    // The band colour with no section and 0, in the current appearance, is the calm colour every
    // sample must show.
    const QColor calm = DeliveryTimelineRuler::sectionBandColor(std::nullopt, 0, isDarkAppearance());
    p.state.setFollowRunner(true);
    p.timer.start();
    // Samples at 30, 90 and so on to 1170 s, twenty ticks inside the 1200-second countdown.
    for (int seconds = 30; seconds < 1200; seconds += 60) {
        p.clock.advance(seconds == 30 ? 30 : 60);
        p.canvas.displayLinkTick();
        const double progress = p.timer.progress();
        // The message reports the lag between the progress and the ruler's reading fraction in
        // seconds, as a share of 1200.
        EXPECT_EQ(ruler.sectionBandColor(progress), calm)
            << seconds << " s, lag " << (progress - ruler.readingFraction()) * 1200 << " s";
    }
}

// A new font size, line spacing or text width wraps the page anew: the words at the reading line
// stay at the reading line, followed or not; a page at its top stays at its top.
TEST(DeliveryCanvasTest, TheWordsAtTheReadingLineStayThereWhateverTheSetting)
{
    // 3 points of 4 leaves, 70 words each, numbered 1 to 840, so every word is unique and a line's
    // start marks one place in the text.
    auto root = SermonNode::create(QStringLiteral("The Good Shepherd"));
    int word = 0;
    for (int p = 1; p <= 3; ++p) {
        auto point = root->addChild(QStringLiteral("Main point %1").arg(p));
        for (int l = 0; l < 4; ++l) {
            QString text;
            for (int w = 0; w < 70; ++w)
                text += QStringLiteral("word%1 ").arg(++word);
            point->addChild(text.trimmed());
        }
    }
    Page p(root);
    struct Change {
        const char* name;
        // A pointer to one of the canvas's setters taking a double; it is called through the
        // object at the change.
        void (DeliveryCanvas::*set)(double);
        double value;
    };
    const Change changes[] = { { "larger type", &DeliveryCanvas::setBaseFontSize, 21 },
        { "smaller type", &DeliveryCanvas::setBaseFontSize, 12 },
        { "wider spacing", &DeliveryCanvas::setLineSpacing, 3 }, { "no spacing", &DeliveryCanvas::setLineSpacing, 1 },
        { "narrower text", &DeliveryCanvas::setTextWidth, 450 },
        { "wider text", &DeliveryCanvas::setTextWidth, 1000 } };
    const auto readingLine = [&p] {
        return textLineAt(p.layout(), p.canvas.baseFontSize(), p.canvas.textWidth(),
            p.state.scrollY() + DeliveryCanvasState::readingLine);
    };
    for (const bool following : { false, true }) {
        if (following) {
            // Paused: no tick puts the page back under the runner.
            p.timer.start();
            p.clock.advance(200);
            p.timer.pause();
            p.state.setFollowRunner(true);
        }
        for (const double share : { 0.3, 0.7 }) {
            for (const Change& change : changes) {
                SCOPED_TRACE(testing::Message() << change.name << " at " << share << (following ? ", following" : ""));
                // Each change starts from base size 15, spacing 1.8 and width 700, so every change
                // is measured from the same page.
                p.canvas.setBaseFontSize(15);
                p.canvas.setLineSpacing(1.8);
                p.canvas.setTextWidth(700);
                // On a line of text, not between two.
                std::optional<TextLineAt> before;
                // Up to 40 nudges of 3 points, at most 117 points, until the reading line falls on
                // a line of text rather than between two.
                for (int step = 0; !before && step < 40; ++step) {
                    p.state.setScrollY(p.state.maxScrollY() * share + 3 * step);
                    before = readingLine();
                }
                ASSERT_TRUE(before);
                (p.canvas.*change.set)(change.value);
                const std::optional<TextLineAt> after = readingLine();
                ASSERT_TRUE(after);
                // The same item, with the line that held the old line's start: after's start ≤
                // before's start < after's end.
                EXPECT_EQ(after->id, before->id);
                EXPECT_LE(after->start, before->start);
                EXPECT_LT(before->start, after->end);
                // Relaying the page leaves following as it was set.
                EXPECT_EQ(p.state.followRunner(), following);
            }
        }
    }
    // At the top, a larger type keeps the scroll at 0.
    p.canvas.setBaseFontSize(15);
    p.state.setScrollY(0);
    p.canvas.setBaseFontSize(24);
    EXPECT_EQ(p.state.scrollY(), 0);
}

// The page laid out anew during a glide (line spacing 3 to 1): the glide ends where it was
// headed on the new page, never past its end.
TEST(DeliveryCanvasTest, AGlideUnderWayWhenThePageChangesEndsWhereItWasHeadedWithinTheNewEnd)
{
    Page p;
    // 0.1 s into a glide, checks it still runs, then drops the spacing from 3 to 1, which shortens
    // the page.
    const auto midGlide = [&p] {
        p.clock.advance(0.1);
        p.canvas.animationFrame();
        ASSERT_TRUE(p.canvas.isScrollAnimating());
        p.canvas.setLineSpacing(1);
    };
    p.canvas.setLineSpacing(3);
    p.canvas.handleKey(Qt::Key_End);
    midGlide();
    // 30 frames of 16 ms, 0.48 s, pass the glide's length; no frame may pass the new page's end.
    for (int frame = 0; frame < 30; ++frame) {
        p.clock.advance(0.016);
        p.canvas.animationFrame();
        ASSERT_LE(p.state.scrollY(), p.state.maxScrollY()) << frame;
    }
    EXPECT_FALSE(p.canvas.isScrollAnimating());
    EXPECT_DOUBLE_EQ(p.state.scrollY(), p.state.maxScrollY());

    // A glide to the last heading, relaid mid-way the same way, must end on that heading's jump
    // target in the new layout.
    p.canvas.setLineSpacing(3);
    p.state.setScrollY(0);
    const QUuid heading = p.layout().headings.back().id;
    p.state.navigate(heading);
    midGlide();
    p.finishAnimation();
    DeliveryFonts fonts(15);
    // Expected: the heading's y less its depth's font ascent less the jump offset, clamped, within
    // half a point.
    EXPECT_NEAR(p.state.scrollY(),
        p.state.clampedScrollY(p.layout().headingYPositions.value(heading)
            - fonts.heading(p.layout().headingDepths.value(heading)).ascent() - DeliveryCanvas::jumpOffset),
        0.5);
}

TEST(DeliveryCanvasTest, ThePageFollowsEveryChangeOfTheTreeAndOfTheWholeMinutes)
{
    Page p;
    const SermonNodePtr point = p.document.root()->children().front();
    // An edit as the controller makes it: recorded first, then the tree changes.
    p.document.recordUndo(std::nullopt);
    const SermonNodePtr added = point->addChild(QStringLiteral("A late thought"));
    // The test expects the new node in the layout only after pending events are processed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.layout().nodeYPositions.contains(added->id()));

    p.document.undo();
    QCoreApplication::processEvents();
    // Undo removes the added node; the first leaf of the first sub-point of the first main point
    // is still laid out from the restored tree.
    EXPECT_FALSE(p.layout().nodeYPositions.contains(added->id()));
    EXPECT_TRUE(p.layout().nodeYPositions.contains(
        p.document.root()->children().front()->children().front()->children().front()->id()));

    const quint64 count = p.canvas.layoutCount();
    p.timer.start();
    p.clock.advance(5);
    // A tick alone does not lay the page out again.
    p.timer.tick();
    EXPECT_EQ(p.canvas.layoutCount(), count);
    // Adjusting the countdown lays it out once more, as does a new text width; the same width
    // again does not.
    p.timer.adjust(5);
    EXPECT_EQ(p.canvas.layoutCount(), count + 1);
    p.canvas.setTextWidth(500);
    EXPECT_EQ(p.canvas.layoutCount(), count + 2);
    p.canvas.setTextWidth(500);
    EXPECT_EQ(p.canvas.layoutCount(), count + 2);
}

TEST(DeliveryCanvasTest, TheRunnerIsDrawnAtTheProgressAtEveryPixelRatio)
{
    Page p;
    for (const double ratio : { 1.0, 2.0 }) {
        // Each ratio starts from an idle countdown.
        p.timer.reset();
        QImage idle(QSize(900, 600) * ratio, QImage::Format_ARGB32_Premultiplied);
        idle.setDevicePixelRatio(ratio);
        idle.fill(Qt::white);
        {
            QPainter painter(&idle);
            p.canvas.renderPage(painter, QRectF(0, 0, 900, 600));
        }
        // A column 129 points into the centred 850-point area, where the runner is drawn.
        const double x = (900 - 850) / 2.0 + 129;
        // With an idle countdown no red appears down that column, sampled every 10 points.
        for (int y = 0; y < 600; y += 10)
            EXPECT_FALSE(isRunnerRed(idle.pixelColor(QPointF(x * ratio, y * ratio).toPoint()))) << y;

        p.timer.start();
        p.clock.advance(60);
        // Paused at 60 s, the runner stays put while the page is rendered.
        p.timer.pause();
        const double runnerY = p.layout().yForFraction(p.timer.progress());
        ASSERT_LT(runnerY, 560);
        QImage image(QSize(900, 600) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            p.canvas.renderPage(painter, QRectF(0, 0, 900, 600));
        }
        const auto at
            = [&](double px, double py) { return image.pixelColor(QPointF(px * ratio, py * ratio).toPoint()); };
        // Red at the runner's y and halfway up to the top, but not 30 points below it.
        EXPECT_TRUE(isRunnerRed(at(x, runnerY))) << ratio;
        EXPECT_TRUE(isRunnerRed(at(x, runnerY / 2))) << ratio;
        EXPECT_FALSE(isRunnerRed(at(x, runnerY + 30))) << ratio;
    }
}

TEST(DeliveryCanvasTest, PartialRepaintsLeaveThePageAsAFullRepaintDrawsIt)
{
    Page p;
    // What the window shows: the offscreen platform keeps every paint in the window's store.
    const auto shown = [&] { return p.canvas.screen()->grabWindow(p.canvas.winId()).toImage(); };
    const double x0 = (900 - 850) / 2.0;
    // The readouts over the page repaint beside the runner line and across it, behind its head.
    const QRect counterBlock(int(x0) + 8, 12, 100, 90);
    const QRect playButton(int(x0) + 113, 10, 32, 32);
    p.timer.start();
    QCoreApplication::processEvents();
    for (int step = 0; step < 12; ++step) {
        p.clock.advance(5);
        // Each step repaints only one readout, then a display-link tick runs with its own
        // repaints.
        p.canvas.update(step % 2 ? counterBlock : playButton);
        QCoreApplication::processEvents();
        p.canvas.displayLinkTick();
        QCoreApplication::processEvents();
    }
    const QImage partial = shown();
    p.canvas.repaint();
    // QImage equality compares pixels: the window after partial repaints must match it after a
    // full one.
    EXPECT_TRUE(partial == shown());
}

TEST(DeliveryCanvasTest, TheEndLineAndBandSpanTheWholeCanvas)
{
    Page p;
    p.state.setScrollY(p.state.maxScrollY());
    QImage image(QSize(900, 600), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        p.canvas.renderPage(painter, QRectF(0, 0, 900, 600));
    }
    const int endY = int(p.layout().totalHeight - 40 - p.state.scrollY());
    const auto inkedRow = [&](int y, int from, int to) {
        for (int x = from; x < to; ++x) {
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return true;
        }
        return false;
    };
    // Left of the column, on the end line and in the hatching below it down to a viewport.
    EXPECT_TRUE(inkedRow(endY, 0, 10));
    EXPECT_TRUE(inkedRow(endY, 890, 900));
    for (const int below : { 30, 200, 500 })
        EXPECT_TRUE(inkedRow(endY + below, 0, 40)) << below;
}

TEST(DeliveryCanvasTest, ACrowdedMinuteLabelOrOneUnderTheFollowButtonIsNotDrawn)
{
    DeliveryContentLayout layout;
    layout.totalHeight = 1000;
    // The follow button's disc reaches up to 52 points above the bottom of a 600-point page.
    for (const double y : { 200.0, 400.0, 480.0, 575.0 }) {
        DeliveryItem marker;
        marker.kind = DeliveryItem::Kind::TimeMarker;
        // Minute numbers from y / 20, truncated: 10, 20, 24 and 28.
        marker.text = DeliveryContentLayout::minuteLabel(qint64(y / 20));
        marker.y = y;
        // Only the marker at 400 is crowded.
        marker.isCrowded = y == 400;
        layout.items.push_back(marker);
        layout.reachedBottoms.push_back(y);
    }
    DeliveryFonts fonts(15);
    DeliveryPageRenderer::Page page;
    page.layout = &layout;
    page.fonts = &fonts;
    // The page drawn straight through the renderer, with no canvas, at the column's 850-point
    // width.
    page.canvasSize = QSizeF(850, 600);
    page.viewportHeight = 600;
    QImage image(QSize(850, 600), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        DeliveryPageRenderer::drawContent(painter, page, QRectF(0, 0, 850, 600));
    }
    const auto inked = [&](double y) {
        // Looks for dark pixels in the 8 rows above the marker's y, between x 80 and the label's
        // right edge.
        for (int row = int(y) - 8; row < int(y); ++row) {
            for (int x = 80; x < int(DeliveryContentLayout::markerLabelRight); ++x) {
                if (image.pixelColor(x, row).lightness() < 200)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(inked(200));
    // The crowded label at 400 is not drawn; the one at 575 lies 25 points above the foot, under
    // the follow button, and is not drawn either, while 480 lies 120 above and is.
    EXPECT_FALSE(inked(400));
    EXPECT_TRUE(inked(480));
    EXPECT_FALSE(inked(575));
}

TEST(DeliveryCanvasTest, TheRunnerPassingAMinuteLabelLeavesItWhole)
{
    Page p;
    // The first uncrowded marker below 400.
    const auto marker = std::find_if(p.layout().items.begin(), p.layout().items.end(), [](const DeliveryItem& item) {
        return item.kind == DeliveryItem::Kind::TimeMarker && !item.isCrowded && item.y > 400;
    });
    ASSERT_NE(marker, p.layout().items.end());
    const double markerY = marker->y;
    // The countdown second at which the runner reaches the marker's y.
    const double minute = p.layout().fractionForY(markerY) * p.timer.targetSeconds();
    // Puts the marker 300 points below the view's top.
    p.state.setScrollY(markerY - 300);
    const auto render = [&p] {
        QImage image(QSize(900, 600) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        QPainter painter(&image);
        p.canvas.renderPage(painter, QRectF(0, 0, 900, 600));
        return image;
    };
    const QImage alone = render();
    const QFontMetricsF metrics(DeliveryContentLayout::minuteLabelFont());
    const double right = DeliveryPageRenderer::xOffset(900, 700) + DeliveryContentLayout::markerLabelRight;
    // The label, right-aligned at the marker's right edge in a 700-point column, with a 2-point
    // margin on each side.
    const QRect label = QRectF(right - metrics.horizontalAdvance(marker->text) - 2, 300 - metrics.height() - 2,
        metrics.horizontalAdvance(marker->text) + 4, metrics.height() + 4)
                            .toAlignedRect();
    p.timer.start();
    // From 2 s before the runner reaches the label to 2 s after, the label's pixels must match a
    // render where the countdown has not started.
    for (const double seconds : { minute - 2, 1.0, 1.0, 1.0, 1.0 }) {
        p.clock.advance(seconds);
        const QImage passing = render();
        // Points times 2 gives device pixels at ratio 2.
        for (int y = label.top() * 2; y < label.bottom() * 2; ++y) {
            for (int x = label.left() * 2; x < label.right() * 2; ++x)
                ASSERT_EQ(passing.pixel(x, y), alone.pixel(x, y)) << x << ", " << y;
        }
    }
}

TEST(DeliveryCanvasTest, EveryLineOfAWrappedTextIsDrawn)
{
    QString words;
    for (int i = 0; i < 80; ++i)
        words += QStringLiteral("shepherd ");
    auto root = SermonNode::create(QStringLiteral("Title"));
    auto point = root->addChild(QStringLiteral("Point"));
    auto plain = point->addChild(words);
    // The quote's text ends in a Unicode line separator and a further line.
    auto quote = point->addChild(words + QStringLiteral("\u2028the end"));
    quote->setQuote(true);
    Page p(root);
    QImage image(QSize(900, 600), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        p.canvas.renderPage(painter, QRectF(0, 0, 900, 600));
    }
    // Ink reaches the last line of each frame: the first baseline stands on the frame's top, so
    // the last line's glyphs lie within the frame's last line height above its bottom.
    for (const auto& node : { plain, quote }) {
        QRectF frame;
        for (const DeliveryItem& item : p.layout().items) {
            if (item.hasFrame() && item.id == node->id())
                frame = item.frame;
        }
        // Taller than 60 points, so the text has wrapped to several lines.
        ASSERT_GT(frame.height(), 60);
        const double x0 = (900 - 850) / 2.0;
        bool inked = false;
        // Searches the last 30 points of the frame, inside its columns, for dark ink.
        for (int y = int(frame.bottom() - 30); y < int(frame.bottom()) && !inked; ++y) {
            for (int x = int(x0 + frame.left()); x < int(x0 + frame.right()) && !inked; ++x)
                inked = image.pixelColor(x, y).lightness() < 160;
        }
        EXPECT_TRUE(inked) << node->isQuote();
    }
}

namespace {

// One run for each text from test::longestTexts, named by test::longestTextName.
class DeliveryLongestTextTest : public ::testing::TestWithParam<test::LongestText> { };

// A title, a heading and a point as long as a file may hold them, in the narrowest column, where
// they take most lines: measured, laid out and drawn to an end. At the default type: Qt keeps no
// glyph over 255 pixels in its cache, and a title of the widest character at the largest type
// lays each of its lines out the slow way, for seconds.
TEST_P(DeliveryLongestTextTest, IsMeasuredLaidOutAndDrawn)
{
    const QString& text = GetParam().text;
    const SermonNodePtr root = SermonNode::create(text);
    // The same text as title, main point and leaf: three framed items.
    root->addChild(text)->addChild(text);
    Page p(root);
    // The narrowest column the preferences allow.
    p.canvas.setTextWidth(Preferences::deliveryTextWidthRange.low);
    const auto& items = p.layout().items;
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const DeliveryItem& item) { return item.hasFrame(); }), 3);
    for (const DeliveryItem& item : items)
        EXPECT_TRUE(!item.hasFrame() || (item.frame.height() > 0 && std::isfinite(item.frame.bottom())));
    EXPECT_TRUE(std::isfinite(p.layout().totalHeight));
    // Text shows where the frames are, at the top and at the foot of the page.
    const double x0 = DeliveryPageRenderer::xOffset(900, p.canvas.textWidth());
    // Rendered at the page's top and at its end.
    for (const double y : { 0.0, p.state.maxScrollY() }) {
        p.state.setScrollY(y);
        const QImage page = renderPage(p.canvas, QRectF(0, 0, 900, 600), 1);
        QRect frames;
        for (const DeliveryItem& item : items) {
            if (item.hasFrame())
                frames |= item.frame.translated(x0, -y).toAlignedRect().intersected(page.rect());
        }
        EXPECT_TRUE(test::showsDarkInk(page, frames)) << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryShape, DeliveryLongestTextTest, ::testing::ValuesIn(test::longestTexts()), test::longestTextName);

} // namespace
