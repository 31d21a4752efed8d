// The docked panel's menus, layout and command mapping.
#include "app/panel_model.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

// With an empty list the menu holds a single entry, command 2024 with the longer invitation. With
// three replies the entries 2025, 2026 and 2027 follow the list's order and show each reply's
// content. Then come an entry with id 0 and command 2024 again, which now has the shorter caption.
TEST(PanelModel, OneClickMenuListsAnswersThenTheInvitation) {
    EXPECT_EQ(oneClickMenuItems({}).size(), 1u);
    EXPECT_EQ(oneClickMenuItems({})[0].id, 2024);
    EXPECT_EQ(oneClickMenuItems({})[0].caption, "您目前还没有添加常用问题，点击添加常用问题");

    const std::vector<OneClickReply> replies = {
        {7, "title a", "answer a"}, {3, "title b", "answer b"}, {9, "title c", "answer c"}};
    const auto items = oneClickMenuItems(replies);
    ASSERT_EQ(items.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].id, 2025 + i);
        EXPECT_EQ(items[i].caption, replies[i].content); // the answer, not the title
    }
    EXPECT_EQ(items[3].id, 0);
    EXPECT_EQ(items[4].id, 2024);
    EXPECT_EQ(items[4].caption, "点击添加常用问题");
}

// The index is command minus 2025, accepted only below the list size. For example, 2027 with size
// 3 gives 2 and 2028 gives -1. 3024 with size 1000 gives 999, but 3025 gives -1 even with 5000
// entries, so commands past 3024 never map. 2024 and any command on an empty list give -1.
TEST(PanelModel, MenuCommandsMapToTheListAsItIsNow) {
    struct Case {
        int command;
        std::size_t size;
        int index;
    };
    const Case cases[] = {{2025, 3, 0},      {2027, 3, 2},     {2028, 3, -1}, {2024, 3, -1},
                          {3024, 1000, 999}, {3025, 5000, -1}, {2025, 0, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(oneClickIndex(c.command, c.size), c.index) << c.command;
    }
}

// For a width of 300 the box spans 137 to 183 and 2 to 24. The "more" anchor is 57 px left of the
// panel's right edge (400 - 57 = 343) and 1 px above its bottom (526). The one-click anchor sits 3
// px right of the panel's left edge (103). toolProgram returns null for a command it has no
// program for.
TEST(PanelModel, LayoutOfSearchBoxAndMenus) {
    const Rect box = searchBoxRect(300);
    EXPECT_EQ(box.left, 137);
    EXPECT_EQ(box.width(), 46);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.bottom, 24);
    const Rect panel{100, 500, 400, 527};
    const Rect more = moreMenuAnchor(panel);
    EXPECT_EQ(more.left, 343); // under "更多", 57 px from the right edge
    EXPECT_EQ(more.bottom, 526);
    EXPECT_EQ(oneClickMenuAnchor(panel).left, 103);
    EXPECT_STREQ(toolProgram(32796), "calc.exe");
    EXPECT_EQ(toolProgram(32795), nullptr);
}

} // namespace
} // namespace quillet
