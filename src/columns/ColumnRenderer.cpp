/*
 * Paints the columns canvas in layers, each drawn over the ones before it: ruled lines, the
 * selection band, node text in full-width, sticky, narrowed and rotated columns, and last the
 * separators. drawColumnCanvas builds one Context per drawing. The Context indexes the adjusted
 * columns, loads the two fonts and turns layout positions into screen positions, through a
 * column's adjusted origin or through the pan offset. Each layer function reads only that Context
 * and the painter, and returns how many items it drew for the Stats. Node text always comes from
 * the scene's wrap cache, wrapped at the column's full width, then clipped and faded per node.
 */
#include "columns/ColumnRenderer.h"

#include "columns/ColumnAnimator.h"
#include "columns/ColumnMetrics.h"
#include "columns/ColumnWrapCache.h"
#include "columns/LiveColumnLayout.h"
#include "platform/EmojiText.h"
#include "platform/Signposter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <cmath>

namespace kestrion {

namespace {

using AdjustedColumn = CollapseResolver::AdjustedColumn;

// The 28-point row pitch: ruled lines, rows and rotated-strip dots are all spaced by it.
constexpr qreal line = ColumnMetrics::lineHeight;
constexpr qreal inset = ColumnMetrics::textInset;
// A node's last line may reach below its box (Khmer subscripts in a font as deep as Khmer OS):
// its text is cut only where the next row's text begins.
constexpr qreal descenderRoom = ColumnMetrics::textTop;

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// Horizontal and vertical lines one point thick, as filled rectangles. A fill taller than
// about a hundred device rows is spread over the raster engine's threads, which for a hairline
// costs far more than it saves; vertical lines go in pieces short enough to stay on this one.
void drawHairlines(QPainter& painter, const QList<QLineF>& lines, const QColor& color)
{
    // Vertical lines are filled in slices of at most 32 points: a line from 0 to 100 becomes
    // slices at 0, 32 and 64, each 32 tall, and one at 96 that is 4 tall.
    constexpr qreal piece = 32;
    for (const QLineF& line : lines) {
        // A line with equal y ends is a 1-point-tall rectangle centred on y. Any other line is
        // treated as vertical at x1, and its x2 is ignored.
        if (line.y1() == line.y2()) {
            painter.fillRect(QRectF(std::min(line.x1(), line.x2()), line.y1() - 0.5, std::abs(line.dx()), 1), color);
            continue;
        }
        const qreal bottom = std::max(line.y1(), line.y2());
        for (qreal top = std::min(line.y1(), line.y2()); top < bottom; top += piece)
            painter.fillRect(QRectF(line.x1() - 0.5, top, 1, std::min(piece, bottom - top)), color);
    }
}

// What one drawing needs, worked out once.
struct Context {
    // Held by reference: the scene must outlive the Context. drawColumnCanvas has already checked
    // that layout and shown are set before they are dereferenced here.
    const ColumnScene& scene;
    const LiveColumnLayout& layout;
    const ColumnAnimator& shown;
    qreal panX;
    qreal panY;
    // The visible rectangle in layout coordinates.
    QRectF visible;
    // adjusted holds every adjusted column by index. collapsed holds only those that are rotated
    // or narrower than their full width, and rotated holds only the rotated ones.
    QHash<qint64, AdjustedColumn> adjusted;
    QHash<qint64, AdjustedColumn> collapsed;
    QSet<qint64> rotated;
    // Index 0 is the regular font, index 1 the bold one used for column 0.
    QFont fonts[2];
    qreal ascents[2];

    explicit Context(const ColumnScene& s)
        : scene(s)
        , layout(*s.layout)
        , shown(*s.shown)
        , panX(s.panOffset.x())
        , panY(s.panOffset.y())
        , visible(-s.panOffset.x(), -s.panOffset.y(), s.viewportSize.width(), s.viewportSize.height())
    {
        for (const AdjustedColumn& column : s.adjustedColumns) {
            adjusted.insert(column.column, column);
            // A column with no edges has a full width of 0, so only rotation can mark it
            // collapsed.
            if (column.isRotated || column.displayWidth < fullWidth(column.column))
                collapsed.insert(column.column, column);
            if (column.isRotated)
                rotated.insert(column.column);
        }
        for (int bold = 0; bold < 2; ++bold) {
            fonts[bold] = ColumnMetrics::font(bold != 0);
            ascents[bold] = QFontMetricsF(fonts[bold]).ascent();
        }
    }

    // Edge k is the left of column k and edge k+1 its right, so a column is drawable only when
    // hasEdge(column + 1) holds.
    bool hasEdge(qint64 index) const { return index >= 0 && index < static_cast<qint64>(layout.columnXEdges().size()); }
    qreal edge(qint64 index) const { return layout.columnXEdges()[static_cast<size_t>(index)]; }
    qreal fullWidth(qint64 column) const
    {
        // Yields 0 for a negative column or one past the last edge; callers treat 0 as having no
        // width.
        return hasEdge(column + 1) && column >= 0 ? edge(column + 1) - edge(column) : 0;
    }
    // The column's left edge on screen.
    std::optional<qreal> viewX(qint64 column) const
    {
        // An adjusted origin is already in screen coordinates and gets no pan. A plain edge is in
        // layout coordinates and gets panX.
        if (const auto it = adjusted.constFind(column); it != adjusted.cend())
            return it->xOrigin;
        if (hasEdge(column))
            return edge(column) + panX;
        return std::nullopt;
    }
    bool isSelected(const QUuid& id) const { return scene.selectedNodeID == id; }
    bool isEdited(const QUuid& id) const { return scene.editingNodeID == id; }
    std::optional<QUuid> stickyNode(qint64 column) const
    {
        const auto it = scene.stickyStates.constFind(column);
        return it == scene.stickyStates.cend() ? std::nullopt : std::optional<QUuid>(it->nodeID);
    }
    // The width a node's text is wrapped at: its column's, as the layout wrapped it.
    qreal wrapWidth(const ColumnNodeFrame& frame) const
    {
        const qreal width = fullWidth(frame.column);
        // Falls back to the frame's own width when its column has no edges.
        return width > 0 ? width : frame.size.width();
    }
};

// Ink that fades out from opaque at one point to clear at another.
QPen fadingPen(const QColor& ink, const QPointF& opaque, const QPointF& clear)
{
    // Beyond the clear point the gradient keeps its last stop, so ink past it is fully
    // transparent.
    QLinearGradient gradient(opaque, clear);
    gradient.setColorAt(0, ink);
    gradient.setColorAt(1, withOpacity(ink, 0));
    return QPen(QBrush(gradient), 1);
}

// The lines of a node's text from (x, top), inside the painter's clip. Text cut off by the
// clip's right edge fades out over its last 14 points, and with a bottom given, text fades out
// over the 14 points above it. The fades act on the text's own ink, whatever lies beneath.
void drawLines(QPainter& painter, const Context& c, const SermonNode& node, qreal wrapWidth, qint64 column, qreal x,
    qreal top, bool fadesRight, std::optional<qreal> fadeBottom = std::nullopt)
{
    // Column 0 is the title column, the only one drawn bold.
    const bool bold = column == 0;
    // Both lookups use the same node, text, width and weight, so lines and drawn match index for
    // index; the loop stops at the shorter list.
    const QList<WrappedLine>& lines = c.scene.wrapCache->lines(node.id(), node.text(), wrapWidth, bold);
    const QList<QStaticText>& drawn = c.scene.wrapCache->drawnLines(node.id(), node.text(), wrapWidth, bold);
    const QPen solid(c.scene.textColor);
    painter.setFont(c.fonts[bold ? 1 : 0]);
    // This is the clip drawClippedText set. It is used both to skip rows out of view and to place
    // the right-hand fade.
    const QRectF clip = painter.clipBoundingRect();
    const qreal depth = ColumnRenderer::fadeDepth;
    for (qsizetype i = 0; i < lines.size() && i < drawn.size(); ++i) {
        // The line's top: the node's top, plus the line's offset in the wrapped text, plus
        // textTop.
        const qreal y = top + lines[i].yOffset + ColumnMetrics::textTop;
        // Breaking here rather than skipping relies on the lines coming in top-to-bottom order.
        if (y > clip.bottom())
            break;
        // A row that ends above the clip, or an empty line, draws nothing.
        if (y + line < clip.top() || lines[i].string.isEmpty())
            continue;
        // The bottom fade wins over the right fade. With fadeBottom at 300 and a depth of 14, any
        // row reaching past 286 gets a vertical gradient that is clear at 300.
        if (fadeBottom && y + line > *fadeBottom - depth)
            painter.setPen(fadingPen(c.scene.textColor, QPointF(x, *fadeBottom - depth), QPointF(x, *fadeBottom)));
        else if (fadesRight && x + drawn[i].size().width() > clip.right() - depth)
            painter.setPen(fadingPen(c.scene.textColor, QPointF(clip.right() - depth, y), QPointF(clip.right(), y)));
        else
            painter.setPen(solid);
        // EmojiText::drawLine is given the baseline, y plus the font's ascent, while
        // drawStaticText takes the text's top left.
        if (EmojiText::needsEmojiFont(lines[i].string))
            EmojiText::drawLine(painter, QPointF(x, y + c.ascents[bold ? 1 : 0]), lines[i].string);
        else
            painter.drawStaticText(QPointF(x, y), drawn[i]);
    }
}

// Node text clipped to a rectangle; cut-off lines fade at the right unless it is selected.
void drawClippedText(QPainter& painter, const Context& c, const SermonNode& node, qreal wrapWidth, qint64 column,
    const QRectF& clip, qreal textX, qreal top, std::optional<qreal> fadeBottom = std::nullopt)
{
    // A rectangle with no area, such as a column narrowed to no more than its inset, draws
    // nothing.
    if (clip.width() <= 0 || clip.height() <= 0)
        return;
    // Saved and restored around each node so its clip does not carry over to the next one.
    painter.save();
    painter.setClipRect(clip);
    // A selected node keeps full ink at its right edge.
    drawLines(painter, c, node, wrapWidth, column, textX, top, !c.isSelected(node.id()), fadeBottom);
    painter.restore();
}

int drawRuledLines(QPainter& painter, const Context& c, qreal contentHeight)
{
    // Rows start at 1, so no rule is drawn at y = 0. A visible top of 70 gives floor(70 / 28) = 2,
    // and a top of 0 gives 0, raised to 1.
    const qint64 first = std::max<qint64>(static_cast<qint64>(std::floor(c.visible.top() / line)), 1);
    const qint64 last = static_cast<qint64>(std::ceil(c.visible.bottom() / line));
    if (first > last)
        return 0;
    QList<QLineF> lines;
    for (qint64 column = 0; column < c.layout.columnCount(); ++column) {
        if (c.rotated.contains(column))
            continue;
        qreal x0;
        qreal x1;
        // Adjusted columns are positioned in screen coordinates; others use their layout edges
        // plus the pan.
        if (const auto it = c.adjusted.constFind(column); it != c.adjusted.cend()) {
            x0 = it->xOrigin + inset;
            x1 = it->xOrigin + it->displayWidth - inset;
        } else if (c.hasEdge(column + 1)) {
            x0 = c.edge(column) + inset + c.panX;
            x1 = c.edge(column + 1) - inset + c.panX;
        } else {
            continue;
        }
        // Skips a column with no room between its insets, or one wholly left or right of the
        // viewport.
        if (x1 <= x0 || x1 < 0 || x0 > c.visible.width())
            continue;
        const auto sticky = c.scene.stickyStates.constFind(column);
        for (qint64 k = first; k <= last; ++k) {
            const qreal y = line * static_cast<qreal>(k);
            // No rule is drawn at or below the bottom of the content.
            if (y >= contentHeight)
                break;
            // A column's rows between its sticky node's natural origin and its subtree's bottom
            // get no rule.
            if (sticky != c.scene.stickyStates.cend() && sticky->naturalOriginY <= y && y <= sticky->subtreeBottomY)
                continue;
            lines.append(QLineF(x0, y + c.panY, x1, y + c.panY));
        }
    }
    drawHairlines(painter, lines, withOpacity(c.scene.primaryColor, ColumnRenderer::ruledLineOpacity));
    // The count is only for Stats.
    return static_cast<int>(lines.size());
}

void drawSelectionBand(QPainter& painter, const Context& c)
{
    if (!c.scene.selectedNodeID)
        return;
    const std::optional<ColumnNodeFrame> frame = c.shown.frame(*c.scene.selectedNodeID);
    // Nothing is drawn when the selected node has no frame or its column has no right edge.
    if (!frame || !c.hasEdge(frame->column + 1))
        return;
    qreal x;
    qreal width;
    // The band spans the column's shown width, adjusted or full, over the selected node's whole
    // subtree.
    if (const auto it = c.adjusted.constFind(frame->column); it != c.adjusted.cend()) {
        x = it->xOrigin;
        width = it->displayWidth;
    } else {
        x = c.edge(frame->column) + c.panX;
        width = c.fullWidth(frame->column);
    }
    // Held to the viewport: a subtree may be thousands of lines tall.
    const QRectF band = QRectF(x, frame->subtreeTop + c.panY, width, frame->subtreeBottom - frame->subtreeTop)
                            .intersected(QRectF(QPointF(0, 0), c.scene.viewportSize));
    if (!band.isEmpty())
        painter.fillRect(band, withOpacity(c.scene.accentColor, ColumnRenderer::bandOpacity));
}

int drawOrdinaryNodes(QPainter& painter, const Context& c)
{
    int drawn = 0;
    for (qint64 column = 0; column < c.layout.columnCount(); ++column) {
        // Collapsed columns are drawn instead by drawPartlyCollapsedColumns or drawRotatedStrips.
        if (c.collapsed.contains(column))
            continue;
        const std::optional<QUuid> sticky = c.stickyNode(column);
        c.shown.forEachInRows(column, c.visible.top(), c.visible.bottom(), [&](const ColumnNodeFrame& frame) {
            // The edited node is left out, and so is the column's sticky node, which
            // drawStickyHeaders draws.
            if (c.isEdited(frame.nodeID) || sticky == frame.nodeID)
                return;
            // Both rectangles are in layout coordinates.
            if (!QRectF(frame.origin, frame.size).intersects(c.visible))
                return;
            const SermonNodePtr node = c.layout.node(frame.nodeID);
            const std::optional<qreal> x = c.viewX(frame.column);
            if (!node || !x)
                return;
            // The clip reaches descenderRoom below the box, so a last line's descenders are kept
            // until the next row's text.
            const QRectF clip(
                *x + inset, frame.origin.y() + c.panY, frame.size.width() - inset, frame.size.height() + descenderRoom);
            drawClippedText(
                painter, c, *node, c.wrapWidth(frame), frame.column, clip, *x + inset, frame.origin.y() + c.panY);
            ++drawn;
        });
    }
    return drawn;
}

int drawStickyHeaders(QPainter& painter, const Context& c)
{
    int drawn = 0;
    for (const ColumnStickyState& state : c.scene.stickyStates) {
        // Rotated columns draw their sticky headers in drawRotatedStrips. A header pinned at or
        // below its subtree's bottom has nothing left to show.
        if (c.isEdited(state.nodeID) || c.rotated.contains(state.column) || state.pinnedTextY >= state.subtreeBottomY)
            continue;
        const std::optional<ColumnNodeFrame> frame = c.shown.frame(state.nodeID);
        const SermonNodePtr node = c.layout.node(state.nodeID);
        const std::optional<qreal> x = c.viewX(state.column);
        if (!frame || !node || !x)
            continue;
        // A narrowed column clips the header to its shown width.
        qreal width = frame->size.width();
        if (const auto it = c.collapsed.constFind(state.column); it != c.collapsed.cend())
            width = it->displayWidth;
        // The clip ends at the subtree's bottom, so the header is cut off as its subtree scrolls
        // away.
        const QRectF clip(*x, state.pinnedTextY + c.panY, width, state.subtreeBottomY - state.pinnedTextY);
        // A subtree that ends inside the pinned text fades it out at its bottom.
        std::optional<qreal> fadeBottom;
        // Pinned at 500 with a text 56 tall and a subtree ending at 530: 530 < 556, so the text
        // fades out over 516–530 (before the pan).
        if (state.subtreeBottomY < state.pinnedTextY + state.textHeight)
            fadeBottom = state.subtreeBottomY + c.panY;
        drawClippedText(painter, c, *node, c.wrapWidth(*frame), state.column, clip, *x + inset,
            state.pinnedTextY + c.panY, fadeBottom);
        ++drawn;
    }
    return drawn;
}

// Works in layout coordinates. A range that only touches the visible edge counts as outside.
bool isOutsideVisibleRows(const Context& c, qreal top, qreal bottom)
{
    return c.visible.top() >= bottom || top >= c.visible.bottom();
}

int drawPartlyCollapsedColumns(QPainter& painter, const Context& c)
{
    int drawn = 0;
    for (const AdjustedColumn& column : c.collapsed) {
        if (column.isRotated)
            continue;
        const qreal textX = column.xOrigin + inset;
        // Clamped at 0 so that drawClippedText skips a column that is all inset.
        const qreal clipWidth = std::max(column.displayWidth - inset, qreal(0));
        const std::optional<QUuid> sticky = c.stickyNode(column.column);
        c.shown.forEachInRows(column.column, c.visible.top(), c.visible.bottom(), [&](const ColumnNodeFrame& frame) {
            if (c.isEdited(frame.nodeID) || sticky == frame.nodeID)
                return;
            // Tested against the subtree's bottom, because the clip below reaches down to it.
            if (isOutsideVisibleRows(c, frame.origin.y(), frame.subtreeBottom))
                return;
            const SermonNodePtr node = c.layout.node(frame.nodeID);
            if (!node)
                return;
            // Wrapped at the full width: the lines keep their breaks while the column narrows.
            const QRectF clip(
                textX, frame.origin.y() + c.panY, clipWidth, frame.subtreeBottom - frame.origin.y() + descenderRoom);
            drawClippedText(
                painter, c, *node, c.wrapWidth(frame), column.column, clip, textX, frame.origin.y() + c.panY);
            ++drawn;
        });
    }
    return drawn;
}

void drawRotatedHeader(
    QPainter& painter, const Context& c, const AdjustedColumn& column, const SermonNode& node, qreal top, qreal bottom)
{
    // Index into the Context's fonts: 1 (bold) for column 0.
    const int bold = column.column == 0 ? 1 : 0;
    // One line, however many the node has: a strip has room for one.
    QString text = node.text();
    // Line and paragraph separators, LF and CR each become one space.
    for (QChar& ch : text) {
        if (ch == u'\u2028' || ch == u'\n' || ch == u'\r' || ch == u'\u2029')
            ch = u' ';
    }
    const QFontMetricsF metrics(c.fonts[bold]);
    const qreal textWidth = EmojiText::horizontalAdvance(c.fonts[bold], metrics, text);
    const qreal textHeight = metrics.height();
    // One row is kept free of text: a strip from 0 to 200 leaves 172 points.
    const qreal available = std::max(bottom - top - line, qreal(0));
    const qreal centreX = column.xOrigin + column.displayWidth / 2;
    // Inset on both sides and at the bottom.
    const QRectF clip(column.xOrigin + inset, top + c.panY, column.displayWidth - 2 * inset,
        std::max(bottom - inset - top, qreal(0)));
    if (clip.width() <= 0 || clip.height() <= 0)
        return;
    // The outer save holds the clip, and the inner one the turn, which is undone first.
    painter.save();
    painter.setClipRect(clip);
    painter.save();
    painter.translate(centreX, top + inset + c.panY);
    // After turning by −90 degrees, the text's x axis points up the screen and its y axis to the
    // right.
    painter.rotate(-90);
    painter.setFont(c.fonts[bold]);
    // Cut at the top: the text fades in over the strip's top 14 points, which lie 14 to 0
    // points along the turned text's way.
    if (available < textWidth)
        painter.setPen(fadingPen(c.scene.textColor, QPointF(0, 0), QPointF(ColumnRenderer::fadeDepth, 0)));
    else
        painter.setPen(c.scene.textColor);
    // The text ends at the origin, inset below the strip's top, when it fits. Otherwise it starts
    // 'available' below the origin and runs past the top into the fade. The baseline sits so that
    // the text's height is centred on the strip's middle; with a strip from 0 to 200 and a text
    // 300 wide, it starts at 172 plus the inset.
    EmojiText::drawLine(painter, QPointF(-std::min(textWidth, available), -textHeight / 2 + c.ascents[bold]), text);
    painter.restore();
    painter.restore();
}

int drawRotatedStrips(QPainter& painter, const Context& c)
{
    int drawn = 0;
    const QColor dotColor = withOpacity(c.scene.primaryColor, ColumnRenderer::separatorOpacity);
    for (const AdjustedColumn& column : c.collapsed) {
        if (!column.isRotated)
            continue;
        // Centres each dot across the strip.
        const qreal dotX = column.xOrigin + column.displayWidth / 2 - ColumnRenderer::dotSize / 2;
        const auto sticky = c.scene.stickyStates.constFind(column.column);
        c.shown.forEachInRows(column.column, c.visible.top(), c.visible.bottom(), [&](const ColumnNodeFrame& frame) {
            const SermonNodePtr node = c.layout.node(frame.nodeID);
            // Tested against the subtree, since a parent's header spans all of it.
            if (!node || isOutsideVisibleRows(c, frame.subtreeTop, frame.subtreeBottom))
                return;
            // A parent gets a turned header; a leaf gets dots.
            if (node->hasChildren()) {
                if (c.isEdited(frame.nodeID))
                    return;
                qreal top = frame.subtreeTop;
                // The column's sticky node starts its header where it is pinned.
                if (sticky != c.scene.stickyStates.cend() && sticky->nodeID == frame.nodeID)
                    top = sticky->pinnedTextY;
                drawRotatedHeader(painter, c, column, *node, top, frame.subtreeBottom);
                ++drawn;
                return;
            }
            // A leaf: one dot on each of its lines.
            const qint64 count = std::max<qint64>(static_cast<qint64>(frame.size.height() / line), 1);
            painter.setPen(Qt::NoPen);
            painter.setBrush(dotColor);
            painter.setRenderHint(QPainter::Antialiasing, true);
            for (qint64 k = 0; k < count; ++k) {
                const qreal y
                    = frame.subtreeTop + line * static_cast<qreal>(k) + line / 2 + c.panY - ColumnRenderer::dotSize / 2;
                painter.drawEllipse(QRectF(dotX, y, ColumnRenderer::dotSize, ColumnRenderer::dotSize));
            }
            // Turned off again, because the same painter serves all later layers.
            painter.setRenderHint(QPainter::Antialiasing, false);
        });
    }
    return drawn;
}

void drawColumnSeparators(QPainter& painter, const Context& c)
{
    // Separators are placed in screen coordinates.
    const qreal width = c.scene.viewportSize.width();
    const qreal height = c.scene.viewportSize.height();
    QList<QLineF> lines;
    const auto visibleX = [width](qreal x) { return x >= -1 && x <= width + 1; };
    // With adjusted columns, each one's right edge gets a separator; otherwise each layout edge
    // does, plus the pan. Both allow one point past either side of the viewport.
    if (!c.scene.adjustedColumns.empty()) {
        for (const AdjustedColumn& column : c.scene.adjustedColumns) {
            const qreal x = column.xOrigin + column.displayWidth;
            if (visibleX(x))
                lines.append(QLineF(x, 0, x, height));
        }
    } else {
        for (qint64 column = 0; column < c.layout.columnCount() && c.hasEdge(column + 1); ++column) {
            const qreal x = c.edge(column + 1) + c.panX;
            if (visibleX(x))
                lines.append(QLineF(x, 0, x, height));
        }
    }

    // Under each node with a next sibling, across every column either sibling's subtree reaches.
    const auto separate = [&](const ColumnNodeFrame& frame) {
        const std::optional<QUuid> next = c.layout.nextSiblingID(frame.nodeID);
        // A last child gets no rule beneath it.
        if (!next)
            return;
        const qreal y = frame.subtreeBottom + c.panY;
        if (y < -1 || y > height + 1)
            return;
        const std::optional<qreal> x = c.viewX(frame.column);
        if (!x)
            return;
        const qreal left = *x + inset;
        // The rule runs to the farther subtree: a node in column 1 whose subtree reaches column 3,
        // with a sibling reaching column 2, gets a rule to column 3's right edge less the inset.
        const qint64 rightA = c.layout.subtreeRightmost(frame.nodeID).value_or(frame.column);
        const qint64 rightB = c.layout.subtreeRightmost(*next).value_or(rightA);
        const qint64 rightmost = std::max(rightA, rightB);
        qreal right;
        if (const auto column = c.adjusted.constFind(rightmost); column != c.adjusted.cend())
            right = column->xOrigin + column->displayWidth - inset;
        else if (c.hasEdge(rightmost + 1))
            right = c.edge(rightmost + 1) - inset + c.panX;
        else
            return;
        if (right > left)
            lines.append(QLineF(left, y, right, y));
    };
    for (qint64 column = 0; column < c.layout.columnCount(); ++column)
        c.shown.forEachInRows(column, -1 - c.panY, height + 1 - c.panY, separate);
    drawHairlines(painter, lines, withOpacity(c.scene.primaryColor, ColumnRenderer::separatorOpacity));
}

} // namespace

QSet<qint64> ColumnRenderer::rotatedColumnSet(const std::vector<CollapseResolver::AdjustedColumn>& adjusted)
{
    QSet<qint64> rotated;
    for (const AdjustedColumn& column : adjusted) {
        if (column.isRotated)
            rotated.insert(column.column);
    }
    return rotated;
}

ColumnRenderer::Stats ColumnRenderer::drawColumnCanvas(QPainter& painter, const ColumnScene& scene)
{
    Stats stats;
    // A scene missing its layout, frames or wrap cache, or one with no columns, draws nothing and
    // reports zero stats.
    if (!scene.layout || !scene.shown || !scene.wrapCache || scene.layout->columnCount() < 1)
        return stats;
    // The drawing is timed as one ColumnDraw interval, ended after every layer.
    SignpostIntervalState interval = performanceSignposter().beginInterval("ColumnDraw");
    const Context c(scene);
    // One save and restore around all layers, so the clip, pen, brush, font and render hints the
    // layers set do not reach the caller.
    painter.save();
    stats.ruledLines = drawRuledLines(painter, c, c.layout.totalSize().height());
    drawSelectionBand(painter, c);
    stats.texts += drawOrdinaryNodes(painter, c);
    stats.texts += drawStickyHeaders(painter, c);
    stats.texts += drawPartlyCollapsedColumns(painter, c);
    stats.texts += drawRotatedStrips(painter, c);
    drawColumnSeparators(painter, c);
    painter.restore();
    endSignpostInterval("ColumnDraw", interval);
    return stats;
}

} // namespace kestrion
