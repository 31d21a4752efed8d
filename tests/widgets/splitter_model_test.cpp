// The splitter's panes and bar, and where dragging may take the bar.
#include "widgets/splitter_model.h"

#include <gtest/gtest.h>

namespace quillet::widgets {
namespace {

TEST(SplitterModel, PanesSitOnBothSidesOfTheBar) {
    SplitterModel vertical(true);
    vertical.SetPosition(150);
    // The default bar is 4 pixels thick: at position 150 it spans 150–154, and the second pane
    // starts at 154.
    EXPECT_EQ(vertical.FirstPane(600, 400), (Rect{0, 0, 150, 400}));
    EXPECT_EQ(vertical.Bar(600, 400), (Rect{150, 0, 154, 400}));
    EXPECT_EQ(vertical.SecondPane(600, 400), (Rect{154, 0, 600, 400}));

    SplitterModel horizontal(false);
    horizontal.SetPosition(100);
    // A horizontal splitter divides along y instead, with the same 4-pixel bar (100–104).
    EXPECT_EQ(horizontal.FirstPane(300, 600), (Rect{0, 0, 300, 100}));
    EXPECT_EQ(horizontal.SecondPane(300, 600), (Rect{0, 104, 300, 600}));
}

TEST(SplitterModel, TheBarKeepsBothPanesVisible) {
    SplitterModel s(true);
    struct Case {
        int pos;
        int width;
        int expected;
    } cases[] = {
        {150, 600, 150}, {5, 600, 20},  {590, 600, 576},
        {150, 100, 76},  {150, 30, 26}, {-5, 600, 20},
    };
    // Each side keeps at least 20 pixels beside the 4-pixel bar: 5 and -5 rise to 20, 590 falls to
    // 600 − 20 − 4 = 576, and 150 in 100 falls to 76. In 30 both limits cannot hold, and the bar
    // ends at 26, against the right edge.
    for (const Case& c : cases) {
        s.SetPosition(c.pos);
        EXPECT_EQ(s.Clamped(c.width, 400), c.expected) << c.pos << " in " << c.width;
    }
}

TEST(SplitterModel, DraggingStartsOnlyOnTheBarAndKeepsTheGrip) {
    SplitterModel s(true);
    s.SetPosition(150);
    EXPECT_FALSE(s.BeginDrag(100, 10, 600, 400));
    EXPECT_EQ(s.DragTo(300, 10, 600, 400), 150); // not dragging: unchanged
    ASSERT_TRUE(s.BeginDrag(152, 10, 600, 400));
    // The grab at 152 was 2 pixels into the bar, so the pointer at 202 sets 200.
    EXPECT_EQ(s.DragTo(202, 10, 600, 400), 200);
    EXPECT_EQ(s.DragTo(5000, 10, 600, 400), 576);
    s.EndDrag();
    EXPECT_FALSE(s.Dragging());
    EXPECT_EQ(s.Position(), 576);
}

TEST(SplitterModel, AHiddenFirstPaneGivesTheSecondTheWholeWindowUntilItComesBack) {
    // The second argument is the bar thickness: the bar below spans 150–158.
    SplitterModel s(false, 8);
    s.SetPosition(150);
    ASSERT_TRUE(s.BeginDrag(10, 152, 500, 400));
    s.SetFirstPaneHidden(true);
    EXPECT_TRUE(s.FirstPaneHidden());
    EXPECT_FALSE(s.Dragging()); // a drag in progress ends with its bar
    EXPECT_EQ(s.FirstPane(500, 400).width() * s.FirstPane(500, 400).height(), 0);
    EXPECT_EQ(s.SecondPane(500, 400), (Rect{0, 0, 500, 400}));
    // Nothing to take where the bar was.
    EXPECT_FALSE(s.OnBar(10, 152, 500, 400));
    EXPECT_FALSE(s.BeginDrag(10, 152, 500, 400));
    EXPECT_EQ(s.DragTo(10, 300, 500, 400), 150);

    s.SetFirstPaneHidden(false);
    // The position of 150 survived the hiding.
    EXPECT_EQ(s.FirstPane(500, 400), (Rect{0, 0, 500, 150}));
    EXPECT_EQ(s.Bar(500, 400), (Rect{0, 150, 500, 158}));
    EXPECT_EQ(s.SecondPane(500, 400), (Rect{0, 158, 500, 400}));
    ASSERT_TRUE(s.BeginDrag(10, 152, 500, 400));
    EXPECT_EQ(s.DragTo(10, 252, 500, 400), 250);
}

} // namespace
} // namespace quillet::widgets
