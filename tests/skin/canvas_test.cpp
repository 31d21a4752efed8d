// The skin's pixel canvas: blending, anti-aliased shapes and gradients.
#include "skin/art/canvas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillet::skin {
namespace {

// Adds every pixel's alpha byte scaled to 0..1. A fully covered pixel adds 1 and an edge pixel
// adds its partial coverage, so the total approximates the painted area in pixels.
float alphaSum(const Canvas& c) {
    float sum = 0;
    for (std::uint32_t p : c.pixels()) {
        sum += static_cast<float>(p >> 24) / 255.0f;
    }
    return sum;
}

TEST(Canvas, BlendingIsSourceOverWithPremultipliedPixels) {
    // A blend of red at alpha 128 over opaque blue gives r ≈ 255·128/255 = 128 and b ≈ 255·(1 −
    // 128/255) ≈ 127. Alpha stays 255 because the destination was already opaque.
    Canvas c(2, 1);
    c.clear(rgb(0, 0, 255));
    c.blend(0, 0, rgb(255, 0, 0).withAlpha(128), 1);
    const Rgba mixed = c.colourAt(0, 0);
    EXPECT_NEAR(mixed.r, 128, 1);
    EXPECT_NEAR(mixed.b, 127, 1);
    EXPECT_EQ(mixed.a, 255);

    Canvas empty(1, 1);
    // Coverage 0.25 of opaque white gives alpha 0.25·255 ≈ 64. colourAt divides the premultiplied
    // channels by alpha, so red reads back as 255 and not as 64.
    empty.blend(0, 0, rgb(255, 255, 255), 0.25f);
    EXPECT_NEAR(empty.pixel(0, 0) >> 24, 64, 1);
    EXPECT_EQ(empty.colourAt(0, 0).r, 255) << "colour survives partial coverage";
    // The call has no check afterwards; the pass condition is only that a point outside the 1×1
    // canvas is accepted without a crash.
    empty.blend(5, 5, rgb(0, 0, 0), 1); // outside: ignored
}

TEST(Canvas, ShapesCoverTheirAreaWithSoftEdges) {
    struct Case {
        const char* name;
        void (*draw)(Canvas&);
        float area;
    };
    // Expected areas are as follows. Rectangle: (12.5−2.5)·(9−3) = 60. Circle: π·10² ≈ 314.16.
    // Triangle: legs 28 and 20 give 280. Rounded rectangle: 200 minus four corners of r² − πr²/4
    // each, which is (4−π)·9. Frame: a 20×10 outline of width 1 gives 200 − 18·8 = 56.
    const Case cases[] = {
        {"rectangle",
         [](Canvas& c) {
             c.fillRect({2.5f, 3, 12.5f, 9}, Paint::solid(rgb(0, 0, 0)));
         },
         60},
        {"circle",
         [](Canvas& c) {
             c.fillCircle({16, 16}, 10, Paint::solid(rgb(0, 0, 0)));
         },
         314.16f},
        {"triangle",
         [](Canvas& c) {
             c.fillPolygon({{2, 2}, {30, 2}, {2, 22}}, Paint::solid(rgb(0, 0, 0)));
         },
         280},
        {"rounded",
         [](Canvas& c) {
             c.fillRoundRect({0, 0, 20, 10}, 3, Paint::solid(rgb(0, 0, 0)));
         },
         200 - (36 - 9 * 3.14159f)},
        {"frame",
         [](Canvas& c) {
             c.strokeRoundRect({0, 0, 20, 10}, 0, 1, Paint::solid(rgb(0, 0, 0)));
         },
         56},
    };
    for (const Case& k : cases) {
        Canvas c(32, 32);
        k.draw(c);
        // A 2% tolerance allows for anti-aliased edges that the exact geometric area ignores.
        EXPECT_NEAR(alphaSum(c), k.area, k.area * 0.02f) << k.name;
    }
}

TEST(Canvas, RoundedCornersLeaveTheCornerPixelClear) {
    Canvas c(20, 10);
    c.fillRoundRect({0, 0, 20, 10}, 4, Paint::solid(rgb(10, 20, 30)));
    // With radius 4 the arc leaves the outermost corner pixels fully transparent. Pixel (1,1) lies
    // on the arc, so its alpha must be strictly partial.
    EXPECT_EQ(c.pixel(0, 0) >> 24, 0u);
    EXPECT_EQ(c.pixel(19, 9) >> 24, 0u);
    EXPECT_EQ(c.colourAt(10, 5), rgb(10, 20, 30));
    const std::uint32_t edge = c.pixel(1, 1) >> 24;
    EXPECT_GT(edge, 0u);
    EXPECT_LT(edge, 255u);
}

TEST(Canvas, GradientsRunFromTheirFirstToTheirLastColour) {
    Canvas c(4, 11);
    // The gradient runs from y = 0.5 to 10.5, which are the centres of rows 0 and 10. Those rows
    // therefore get exactly the end colours, and row 5 (centre 5.5) is halfway: (100, 50, 25).
    c.fillRect({0, 0, 4, 11}, Paint::vertical(rgb(0, 0, 0), rgb(200, 100, 50), 0.5f, 10.5f));
    EXPECT_EQ(c.colourAt(1, 0), rgb(0, 0, 0));
    EXPECT_EQ(c.colourAt(1, 10), rgb(200, 100, 50));
    EXPECT_EQ(c.colourAt(1, 5), rgb(100, 50, 25));

    Canvas h(11, 1);
    h.fillRect({0, 0, 11, 1}, Paint::horizontal(rgb(255, 0, 0), rgb(0, 0, 255), 0.5f, 10.5f));
    EXPECT_EQ(h.colourAt(0, 0), rgb(255, 0, 0));
    EXPECT_EQ(h.colourAt(10, 0), rgb(0, 0, 255));
}

} // namespace
} // namespace quillet::skin
