// The splash's progress block: start, advance, wrap and clipping.
#include "widgets/slider_model.h"

#include <gtest/gtest.h>

namespace quillet::widgets {
namespace {

TEST(SliderModel, BlockAdvancesWrapsAtTheStripWidthAndIsClipped) {
    SliderModel s;
    // The block ends at position() and reaches back 50 pixels, clipped at 0 and at the strip
    // width: 50 gives 0–50 and 55 gives 5–55.
    EXPECT_EQ(s.position(), 50);
    EXPECT_EQ(s.block(332).left, 0);
    EXPECT_EQ(s.block(332).right, 50);

    s.advance(5, 332);
    EXPECT_EQ(s.block(332).left, 5);
    EXPECT_EQ(s.block(332).right, 55);
    EXPECT_EQ(s.block(40).right, 40) << "clipped to a narrow strip";

    for (int i = 0; i < 55; ++i) {
        s.advance(5, 332); // 55 + 275 = 330
    }
    EXPECT_EQ(s.position(), 330);
    // 330 + 5 = 335 reaches 332, so the position returns to 0.
    s.advance(5, 332);
    EXPECT_EQ(s.position(), 0) << "starts again once it reaches the width";
    EXPECT_EQ(s.block(332).left, s.block(332).right) << "nothing shows at 0";
    s.advance(5, 332);
    EXPECT_EQ(s.block(332).left, 0);
    EXPECT_EQ(s.block(332).right, 5);

    s.setBlockLength(3);
    // A length of 3 is raised to 10.
    EXPECT_EQ(s.blockLength(), 10);
}

} // namespace
} // namespace quillet::widgets
