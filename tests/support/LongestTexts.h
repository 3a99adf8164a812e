#pragma once

#include "document/SermonNode.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kestrion::test {

// A text as long as a point, a title or a detail may be, in one of the shapes that cost a
// layout most.
struct LongestText {
    const char* name;
    QString text;
};

inline void PrintTo(const LongestText& text, std::ostream* out)
{
    *out << text.name;
}

// Words to wrap, one run with nowhere to break, the widest of characters, and thousands of
// lines; a test of each runs on its own.
inline std::vector<LongestText> longestTexts()
{
    const auto filled = [](const QString& piece) {
        QString text = piece.repeated(SermonNode::longestText / piece.size() + 1);
        text.truncate(SermonNode::longestText);
        return text;
    };
    return {
        { "Words", filled(QStringLiteral("grace and peace to you ")) },
        { "OneRun", QString(SermonNode::longestText, u'x') },
        // The Arabic ligature of a whole phrase, many times wider than a letter.
        { "Widest", QString(SermonNode::longestText, QChar(0xFDFD)) },
        { "Lines", filled(QStringLiteral("grace and peace to you\u2028")) },
    };
}

// Whether an image shows dark ink within a rectangle (the whole image when none is given), as
// text on the light page does: the page alone has none.
inline bool showsDarkInk(const QImage& image, const QRect& within = QRect())
{
    const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 128 && qGray(pixel) < 100)
                return true;
        }
    }
    return false;
}

inline std::string longestTextName(const ::testing::TestParamInfo<LongestText>& info)
{
    return info.param.name;
}

} // namespace kestrion::test
