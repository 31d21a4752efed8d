// skin.dll's pictures: every triple the program names, their sizes, colours and looks.
#include "skin/art/brand_art.h"
#include "skin/art/skin_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace quillet::skin {
namespace {

// Formats a triple as "(cls, part, state)" for trace and failure messages.
std::string name(ElementId e) {
    return "(" + std::to_string(e.cls) + ", " + std::to_string(e.part) + ", " +
           std::to_string(e.state) + ")";
}

// The triples the program's windows ask for.
std::vector<ElementId> namedTriples() {
    // States 1 to 4 are collected for both button classes. The list parts 5, 6 and 7 each take
    // states 0 to 7.
    std::vector<ElementId> v;
    for (int s = 1; s <= 4; ++s) {
        v.push_back({1, 1, s});  // plain element-host buttons
        v.push_back({51, 1, s}); // text-and-icon buttons
    }
    v.push_back({16, 1, 1});     // search box and panel frames
    v.push_back({51, 4, 0});     // splash
    v.push_back({51, 4, 1});     // about box
    for (int part : {5, 6, 7}) { // result list, category lists, answer lists
        for (int s = 0; s <= 7; ++s) {
            v.push_back({51, part, s});
        }
    }
    for (int s : {8, 9, 10}) {
        v.push_back({51, 8, s}); // customer icon, item state + 5
    }
    for (int s : {1, 4, 6, 7}) {
        v.push_back({51, 9, s}); // button icons, reminder icons
    }
    v.push_back({51, 11, 1}); // collapsed floating list
    return v;
}

double luminance(Rgba c) {
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrast(Rgba a, Rgba b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Contrast ratio (lighter + 0.05) / (darker + 0.05). It ranges from 1 for equal colours to 21
    // for black on white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A COLORREF holds red in the low byte, green in the next byte and blue in the third byte.
Rgba fromColorRef(std::uint32_t c) {
    return rgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Every named triple must be known and have a size and all three colour properties. Every known
// element must then render at its natural size, paint at least one pixel with nonzero alpha, and
// be opaque unless marked translucent.
TEST(SkinArt, EveryNamedTripleHasASizeColoursAndAPicture) {
    const auto& known = knownElements();
    const std::set<ElementId> knownSet(known.begin(), known.end());
    for (ElementId e : namedTriples()) {
        SCOPED_TRACE(name(e));
        ASSERT_TRUE(knownSet.count(e));
        const std::optional<ElementInfo> info = elementInfo(e);
        ASSERT_TRUE(info);
        EXPECT_GT(info->width, 0);
        EXPECT_GT(info->height, 0);
        for (int property : {kBorderColour, kTextColour, kInnerBorderColour}) {
            EXPECT_TRUE(elementColour(e, property)) << property;
        }
    }
    for (ElementId e : known) {
        SCOPED_TRACE(name(e));
        const ElementInfo info = *elementInfo(e);
        const std::optional<Picture> natural = renderElement(e);
        ASSERT_TRUE(natural);
        EXPECT_EQ(natural->canvas.width(), info.width);
        EXPECT_EQ(natural->canvas.height(), info.height);
        EXPECT_TRUE(std::any_of(natural->canvas.pixels().begin(), natural->canvas.pixels().end(),
                                [](std::uint32_t p) { return (p >> 24) != 0; }))
            << "draws something";
        if (!info.translucent) {
            EXPECT_TRUE(natural->canvas.opaque());
        }
        // Asking for 131×37 changes the output only for scalable elements; fixed ones keep their
        // natural size.
        const std::optional<Picture> asked = renderElement(e, 131, 37);
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->canvas.width(), info.scalable ? 131 : info.width);
        EXPECT_EQ(asked->canvas.height(), info.scalable ? 37 : info.height);
    }
}

TEST(SkinArt, UnknownTriplesPropertiesAndSizesAreRefused) {
    // These triples are near misses: wrong state for a known part, an unknown part, state 0 for a
    // button, and a class the skin lacks. Each one is expected to be rejected by info, colour and
    // render alike.
    const ElementId unknown[] = {{0, 0, 0}, {-1, -1, -1}, {51, 4, 2},  {51, 3, 1},
                                 {1, 1, 0}, {16, 2, 1},   {51, 99, 1}, {2, 1, 1}};
    for (ElementId e : unknown) {
        EXPECT_FALSE(elementInfo(e)) << name(e);
        EXPECT_FALSE(elementColour(e, kTextColour)) << name(e);
        EXPECT_FALSE(renderElement(e)) << name(e);
    }
    EXPECT_FALSE(elementColour({16, 1, 1}, 3802));
    // A width of 100000 is refused rather than rendered.
    EXPECT_FALSE(renderElement({1, 1, 1}, 100000, 22)) << "absurd sizes are not allocated";
}

TEST(SkinArt, SplashAndAboutCardsAreKeyedAroundRoundedCornersWithoutFringes) {
    for (ElementId e : {kSplashImage, kAboutImage}) {
        SCOPED_TRACE(name(e));
        const Canvas c = renderElement(e)->canvas;
        EXPECT_EQ(c.width(), 420);
        EXPECT_EQ(c.height(), 260);
        const int w = c.width();
        const int h = c.height();
        // The four outer corners and (2,1), which lies inside the top-left arc, must be the colour
        // key, while the edge midpoints must not. This means only the rounded corners are keyed.
        for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {2, 1}}) {
            EXPECT_EQ(c.colourAt(x, y), kColourKey) << x << "," << y;
        }
        for (auto [x, y] : {std::pair{w / 2, 0}, {0, h / 2}, {w - 1, h / 2}, {w / 2, h - 1}}) {
            EXPECT_NE(c.colourAt(x, y), kColourKey) << "edge midpoint " << x << "," << y;
        }
        int keyed = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const Rgba p = c.colourAt(x, y);
                if (p == kColourKey) {
                    ++keyed;
                    continue;
                }
                // No pinkish pixel that the key would leave visible as a fringe.
                const int d = std::abs(p.r - 255) + std::abs(p.g - 0) + std::abs(p.b - 255);
                ASSERT_GT(d, 200) << "near-key pixel at " << x << "," << y;
            }
        }
        // Keyed counts between 40 and 160 over four corners mean between 10 and 40 pixels per
        // corner.
        EXPECT_GT(keyed, 4 * 10);
        EXPECT_LT(keyed, 4 * 40) << "only the corners are keyed";
    }
}

TEST(SkinArt, AboutCardLeavesRoomForBlackTextAndTheLightLink) {
    const Canvas c = renderElement(kAboutImage)->canvas;
    // The version and copyright lines are black on the light part.
    double darkest = 1;
    for (int y = 99; y < kAboutFooterTop; ++y) {
        for (int x = 115; x < 320; ++x) {
            darkest = std::min(darkest, luminance(c.colourAt(x, y)));
        }
    }
    // (darkest + 0.05) / 0.05 is the contrast of the darkest background pixel against pure black,
    // whose luminance is 0.
    EXPECT_GT((darkest + 0.05) / 0.05, 7.0) << "black text stays readable";
    // The link line (cyan, yellow when hot; white for more segments) sits on the dark footer.
    Rgba brightest = rgb(0, 0, 0);
    for (int y = kAboutFooterTop + 1; y < 180; ++y) {
        for (int x = 116; x < 360; ++x) {
            if (luminance(c.colourAt(x, y)) > luminance(brightest)) {
                brightest = c.colourAt(x, y);
            }
        }
    }
    // The brightest footer pixel must still leave a contrast above 4.5 for both link colours.
    EXPECT_GT(contrast(rgb(114, 240, 255), brightest), 4.5);
    EXPECT_GT(contrast(rgb(255, 255, 0), brightest), 4.5);
    EXPECT_GT(kAboutFooterTop, 99 + 26 + 14) << "the copyright line fits above the footer";
    EXPECT_LE(kAboutFooterTop, 146) << "the link's first pixels are on the footer";
}

TEST(SkinArt, ButtonCaptionsContrastWithTheirButtons) {
    for (int cls : {1, 51}) {
        for (int state = 1; state <= 4; ++state) {
            const ElementId e{cls, 1, state};
            SCOPED_TRACE(name(e));
            // Buttons are drawn at 74×22 and sampled down the centre column x = 37 at the top,
            // middle and bottom.
            const Canvas c = renderElement(e, 74, 22)->canvas;
            const Rgba text = fromColorRef(*elementColour(e, kTextColour));
            const double minimum = state == 4 ? 2.0 : 7.0; // disabled text is meant to recede
            for (int y : {4, 11, 18}) {
                EXPECT_GT(contrast(text, c.colourAt(37, y)), minimum) << y;
            }
            EXPECT_EQ(c.pixel(0, 0) >> 24, 0u) << "rounded corner shows the panel";
        }
    }
}

// Each strip must be exactly count icons wide and one icon high. Each slice needs transparent
// first and last columns, and more than iconSize pixels with alpha above 128.
TEST(SkinArt, IconsOfAStripKeepToTheirOwnSlices) {
    struct Strip {
        ElementId id;
        int iconSize;
        int count;
    };
    for (const Strip& s : {Strip{kSmallArrowStrip, 9, 4}, Strip{kPersonStrip, 16, 2}}) {
        SCOPED_TRACE(name(s.id));
        const Canvas c = renderElement(s.id)->canvas;
        // The small arrow strip, for example, is 9·4 = 36 pixels wide and 9 high.
        ASSERT_EQ(c.width(), s.iconSize * s.count);
        ASSERT_EQ(c.height(), s.iconSize);
        EXPECT_EQ(elementMetric(s.id, kIconSizeMetric), s.iconSize);
        for (int i = 0; i < s.count; ++i) {
            const int left = i * s.iconSize;
            int inside = 0;
            for (int y = 0; y < c.height(); ++y) {
                EXPECT_EQ(c.pixel(left, y) >> 24, 0u) << "icon " << i << " touches its left edge";
                EXPECT_EQ(c.pixel(left + s.iconSize - 1, y) >> 24, 0u)
                    << "icon " << i << " touches its right edge";
                for (int x = left; x < left + s.iconSize; ++x) {
                    inside += (c.pixel(x, y) >> 24) > 128;
                }
            }
            EXPECT_GT(inside, s.iconSize) << "icon " << i << " is drawn";
        }
    }
}

} // namespace
} // namespace quillet::skin
