// The element host without a window: layout, hot tracking, commands, links and drawing.
#include "widgets/item_host_model.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quillet::widgets {
namespace {

// Formats a rectangle as "(left,top,right,bottom)" so that a failed EXPECT_EQ prints both sides
// readably instead of comparing structs.
std::string str(const ItemRect& r) {
    std::ostringstream s;
    s << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
    return s.str();
}

// Formats an element triple as "[cls,part,state]", the form the recorded painter calls and the
// expected lines in the drawing tests use.
std::string str(skin::ElementId e) {
    std::ostringstream s;
    s << "[" << e.cls << "," << e.part << "," << e.state << "]";
    return s.str();
}

// Writes down every drawing call as one line.
class RecordingPainter : public ItemPainter {
public:
    explicit RecordingPainter(bool skin, bool imageList = false)
        : skin_(skin), imageList_(imageList) {}
    bool hasSkin() const override { return skin_; }
    // Each override appends one line to calls, so a drawing test compares the whole ordered
    // sequence of painter calls with one vector.
    void drawSkinStretched(skin::ElementId e, const ItemRect& dst) override {
        calls.push_back("stretch " + str(e) + " " + str(dst));
    }
    void drawSkinSection(skin::ElementId e, const ItemRect& dst, const ItemRect& src) override {
        calls.push_back("section " + str(e) + " " + str(dst) + " from " + str(src));
    }
    // Reports a strip size only for the icon-strip part when a skin is present: 36x9 for state 1
    // and 32x16 for every other state, from which the expected source slices (0,0,9,9) and
    // (0,0,16,16) are cut.
    std::optional<ItemSize> skinImageSize(skin::ElementId e) override {
        if (!skin_ || e.cls != skin::kProgramClass || e.part != skin::kIconStripPart) {
            return std::nullopt;
        }
        return e.state == 1 ? ItemSize{36, 9} : ItemSize{32, 16};
    }
    std::optional<std::uint32_t> skinColour(skin::ElementId e, int property) override {
        if (!skin_ || property != skin::kTextColour) {
            return std::nullopt;
        }
        // State 1 gives 0x10, 2 gives 0x20, 3 gives 0x30 and 4 gives 0x40, which is what the
        // "colour" field of the expected text lines holds.
        return static_cast<std::uint32_t>(e.state * 0x10); // tells the states apart
    }
    // Returning false when the painter has no image list is what the image-list test relies on;
    // only a painter built with imageList true records an "imagelist" line.
    bool drawImageListIcon(int index, int x, int y) override {
        if (!imageList_) {
            return false;
        }
        calls.push_back("imagelist " + std::to_string(index) + " at " + std::to_string(x) + "," +
                        std::to_string(y));
        return true;
    }
    // Records only the length of the text, not its characters, so expected lines need no
    // wide-string formatting; the placement argument is not recorded.
    void drawText(const std::wstring& text, const ItemRect& rc, ItemFont font, std::uint32_t colour,
                  TextPlacement) override {
        std::ostringstream s;
        // std::hex makes the colour appear in lower-case hex without a prefix, so state 1's 0x10
        // shows as "10".
        s << "text " << text.size() << " chars " << str(rc) << " font " << static_cast<int>(font)
          << " colour " << std::hex << colour;
        calls.push_back(s.str());
    }
    std::vector<std::string> calls;

private:
    bool skin_;
    bool imageList_;
};

constexpr int kOneClick = 21000;
constexpr int kMore = 21001;
constexpr int kNote = 21003;
constexpr int kUser = 21004;
constexpr int kLink = 21005;
constexpr skin::ElementId kNoIcon{-1, -1, -1};

// The side panel's button row, 300 x 27.
void addPanelButtons(ItemHostModel& host) {
    host.Add(std::make_unique<CItemButtonTextIcon>(kOneClick, L"一键回复", ItemRect{3, 2, 77, 24},
                                                   skin::ElementId{51, 9, 1}, 0));
    host.Add(std::make_unique<CItemButton>(kNote, L"备注", ItemRect{80, 2, 134, 24}));
    auto user = std::make_unique<CItemButtonTextIcon>(kUser, L"用户", ItemRect{-114, 2, -60, 24},
                                                      skin::ElementId{51, 9, 4}, 0);
    user->SetIconSize(16);
    user->SetIconOnRight(false);
    host.Add(std::move(user));
    host.Add(std::make_unique<CItemButtonTextIcon>(kMore, L"更多", ItemRect{-57, 2, -3, 24},
                                                   skin::ElementId{51, 9, 1}, 0));
}

// Matches a rectangle exactly, not by containment, so these checks prove the host repaints
// precisely the old or new element's rectangle.
bool repaints(const HostUpdate& u, const ItemRect& r) {
    for (const ItemRect& x : u.repaint) {
        if (x == r) {
            return true;
        }
    }
    return false;
}

TEST(ItemLayout, NegativeCoordinatesCountFromTheFarEdges) {
    struct Case {
        ItemRect layout;
        int width;
        int height;
        ItemRect expected;
    };
    // Negative coordinates are offsets from the far edge, e.g. -57 in width 300 gives 243 and -3
    // gives 297, and -20/-5 in height 50 give 30/45; non-negative values stay as they are.
    const Case cases[] = {
        {{-57, 2, -3, 24}, 300, 27, {243, 2, 297, 24}},
        {{-114, 2, -60, 24}, 300, 27, {186, 2, 240, 24}},
        {{3, 2, 77, 24}, 300, 27, {3, 2, 77, 24}},
        {{-90, 5, -15, 25}, 120, 400, {30, 5, 105, 25}},
        {{0, 0, 0, 0}, 300, 27, {0, 0, 300, 27}}, // right and bottom 0 reach the far edges
        {{10, -20, 20, -5}, 100, 50, {10, 30, 20, 45}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(layoutItemRect(c.layout, c.width, c.height)), str(c.expected))
            << str(c.layout) << " in " << c.width << "x" << c.height;
    }
}

// A disabled element is state 4 whatever the mouse does; an enabled one is 1, 2 when hot, and 3
// only when hot and pressed, so pressed without hot falls back to 1.
TEST(ItemLayout, ElementStateFollowsEnabledHotAndPressed) {
    EXPECT_EQ(itemState(true, false, false), 1);
    EXPECT_EQ(itemState(true, true, false), 2);
    EXPECT_EQ(itemState(true, true, true), 3);
    EXPECT_EQ(itemState(true, false, true), 1);
    EXPECT_EQ(itemState(false, true, true), 4);
    EXPECT_EQ(itemState(false, false, false), 4);
}

TEST(ItemHost, HotElementFollowsTheMouseAndRepaintsOnlyOnChange) {
    ItemHostModel host;
    addPanelButtons(host);
    host.Layout(300, 27);
    const ItemRect more{243, 2, 297, 24};
    const ItemRect note{80, 2, 134, 24};

    HostUpdate u = host.OnMouseMove(270, 10);
    EXPECT_EQ(host.hotId(), kMore);
    EXPECT_TRUE(repaints(u, more));
    // A move that stays on the same element yields no repaint at all.
    EXPECT_TRUE(host.OnMouseMove(271, 11).repaint.empty());

    // Changing the hot element repaints both the element that lost hotness and the one that gained
    // it.
    u = host.OnMouseMove(100, 10);
    EXPECT_EQ(host.hotId(), kNote);
    EXPECT_TRUE(repaints(u, more));
    EXPECT_TRUE(repaints(u, note));

    u = host.OnMouseMove(150, 10); // the search box's gap
    EXPECT_EQ(host.hotId(), -1);
    EXPECT_TRUE(repaints(u, note));

    host.OnMouseMove(100, 10);
    u = host.OnMouseLeave();
    EXPECT_EQ(host.hotId(), -1);
    EXPECT_TRUE(repaints(u, note));
}

TEST(ItemHost, ReleasePostsTheCommandOfTheElementUnderTheMouse) {
    struct Case {
        int downX;
        int upX;
        std::optional<int> command;
    };
    // The command comes from the element under the release, not the one pressed; 298 is past 更多's
    // right edge of 297, so nothing is posted.
    const Case cases[] = {
        {10, 10, kOneClick}, // press and release on the same button
        {10, 150, {}},       // released outside every element
        {10, 270, kMore},    // released over another element: that one's command
        {150, 100, kNote},   // pressed outside, released over a button
        {280, 298, {}},      // released just past the last button's right edge
    };
    // A fresh host per case keeps hot and pressed state from leaking between cases.
    for (const Case& c : cases) {
        ItemHostModel host;
        addPanelButtons(host);
        host.Layout(300, 27);
        host.OnMouseMove(c.downX, 10);
        host.OnLButtonDown(c.downX, 10);
        EXPECT_TRUE(host.pressed());
        host.OnMouseMove(c.upX, 10);
        const HostUpdate u = host.OnLButtonUp(c.upX, 10);
        EXPECT_EQ(u.command, c.command) << c.downX << " -> " << c.upX;
        EXPECT_FALSE(host.pressed());
    }
}

TEST(ItemHost, HiddenOrDisabledElementIsNeverHotAndNeverPosts) {
    for (const bool hide : {true, false}) {
        ItemHostModel host;
        addPanelButtons(host);
        host.Layout(300, 27);
        host.OnMouseMove(100, 10);
        ASSERT_EQ(host.hotId(), kNote);

        // Hiding and disabling are checked with the same steps; each must drop hotness at once and
        // repaint the element's rectangle.
        const HostUpdate change = hide ? host.Show(kNote, false) : host.Enable(kNote, false);
        EXPECT_TRUE(repaints(change, {80, 2, 134, 24}));
        EXPECT_EQ(host.hotId(), -1) << "the element stops being hot at once";
        EXPECT_TRUE((hide ? host.Show(kNote, false) : host.Enable(kNote, false)).repaint.empty())
            << "no repaint when nothing changes";

        host.OnMouseMove(101, 10);
        EXPECT_EQ(host.hotId(), -1);
        host.OnLButtonDown(101, 10);
        EXPECT_EQ(host.OnLButtonUp(101, 10).command, std::nullopt);
        EXPECT_EQ(host.HitTest(101, 10), -1);

        // After showing or enabling again, press and release at 101 post kNote with no move in
        // between.
        hide ? host.Show(kNote, true) : host.Enable(kNote, true);
        host.OnLButtonDown(101, 10);
        EXPECT_EQ(host.OnLButtonUp(101, 10).command, kNote);
    }
}

// Element 5 is added after 7 but still wins where they overlap (x 20..50), and once it is disabled
// the hit falls through to 7.
TEST(ItemHost, OverlappingElementsAreHitInAscendingIdOrder) {
    ItemHostModel host;
    host.Add(std::make_unique<CItemButton>(7, L"b", ItemRect{0, 0, 50, 20}));
    host.Add(std::make_unique<CItemButton>(5, L"a", ItemRect{20, 0, 80, 20}));
    host.Layout(100, 20);
    EXPECT_EQ(host.HitTest(30, 5), 5);
    EXPECT_EQ(host.HitTest(10, 5), 7);
    host.Enable(5, false);
    EXPECT_EQ(host.HitTest(30, 5), 7);
}

TEST(ItemHost, ElementsAddedAfterLayoutAreLaidOutAndClearForgetsEverything) {
    ItemHostModel host;
    host.Layout(200, 30);
    // Layout(200, 30) ran first, yet the new element is placed at once: -90 and -15 in width 200
    // give 110 and 185.
    host.Add(std::make_unique<CItemButton>(21008, L"缩起来", ItemRect{-90, 1, -15, 21}));
    EXPECT_EQ(str(host.Find(21008)->rc()), str({110, 1, 185, 21}));
    host.OnMouseMove(120, 5);
    host.OnLButtonDown(120, 5);
    // Clear drops the elements and also the hot and pressed state, so the following release posts
    // nothing.
    host.Clear();
    EXPECT_EQ(host.Find(21008), nullptr);
    EXPECT_EQ(host.hotId(), -1);
    EXPECT_FALSE(host.pressed());
    EXPECT_EQ(host.OnLButtonUp(120, 5).command, std::nullopt);
}

// An about-box link line: three segments, 10 px per character, 20 px apart.
struct LinkLine {
    // With 10 px per character, each two-character segment is 20 px wide and the next starts 20 px
    // after it: 116..136, 156..176 and 196..216 inside the text rectangle.
    LinkLine() {
        auto text = std::make_unique<CItemText>(
            kLink, ItemRect{116, 145, 360, 180},
            std::vector<TextSegment>{{L"官网", L"http://a.example", {}},
                                     {L"说明", L"", {}},
                                     {L"论坛", L"http://c.example", {}}});
        text->SetMeasure([](const std::wstring& s) { return static_cast<int>(s.size()) * 10; });
        // The opener captures this, so a LinkLine must stay where it was built; a copy would still
        // append to the original's opened.
        text->SetLinkOpener([this](const std::wstring& url) { opened.push_back(url); });
        // item points into the element that host now owns and stays valid until the host drops it.
        item = text.get();
        host.Add(std::move(text));
        host.Layout(420, 260);
    }
    ItemHostModel host;
    CItemText* item = nullptr;
    std::vector<std::wstring> opened;
};

TEST(ItemText, SegmentsAreLaidOutSideBySide) {
    LinkLine line;
    const auto& s = line.item->segments();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(str(s[0].rc), str({116, 145, 136, 180}));
    EXPECT_EQ(str(s[1].rc), str({156, 145, 176, 180}));
    EXPECT_EQ(str(s[2].rc), str({196, 145, 216, 180}));
    EXPECT_EQ(line.item->SegmentAt(140, 160), -1) << "the gap belongs to no segment";
}

TEST(ItemText, OpensTheLinkOnlyWhenPressAndReleaseHitTheSameSegment) {
    struct Case {
        int downX;
        int upX;
        std::vector<std::wstring> opened;
    };
    // A link opens only when press and release land on one segment, and a segment with an empty
    // URL opens nothing.
    const Case cases[] = {
        {120, 130, {L"http://a.example"}},
        {200, 210, {L"http://c.example"}},
        {120, 200, {}}, // pressed on one segment, released on another
        {200, 120, {}},
        {140, 120, {}}, // pressed in the gap
        {120, 300, {}}, // released past the last segment
        {160, 170, {}}, // a segment without a link
    };
    for (const Case& c : cases) {
        LinkLine line;
        line.host.OnMouseMove(c.downX, 160);
        line.host.OnLButtonDown(c.downX, 160);
        line.host.OnMouseMove(c.upX, 160);
        line.host.OnLButtonUp(c.upX, 160);
        EXPECT_EQ(line.opened, c.opened) << c.downX << " -> " << c.upX;
        // A second release without a press opens nothing.
        line.host.OnLButtonUp(c.upX, 160);
        EXPECT_EQ(line.opened, c.opened);
    }
}

TEST(ItemText, HotSegmentChangesColourAndIsRepainted) {
    LinkLine line;
    // A hot segment repaints the whole text element's rectangle, not just the segment.
    HostUpdate u = line.host.OnMouseMove(125, 160);
    EXPECT_EQ(line.item->hotSegment(), 0);
    EXPECT_TRUE(repaints(u, {116, 145, 360, 180}));

    RecordingPainter painter(false); // link text draws without a skin
    line.host.Paint(painter);
    ASSERT_EQ(painter.calls.size(), 3u);
    // The hot linked segment draws in font 2, the unlinked middle segment in font 1, each with the
    // colour fixed here.
    EXPECT_EQ(painter.calls[0], "text 2 chars (116,145,136,180) font 2 colour ffff");
    EXPECT_EQ(painter.calls[1], "text 2 chars (156,145,176,180) font 1 colour ffffff");

    u = line.host.OnMouseMove(205, 160);
    EXPECT_TRUE(repaints(u, {116, 145, 360, 180}));
    painter.calls.clear();
    line.host.Paint(painter);
    EXPECT_EQ(painter.calls[0], "text 2 chars (116,145,136,180) font 1 colour fff072");
    EXPECT_EQ(painter.calls[2], "text 2 chars (196,145,216,180) font 2 colour fff072");
    // Moving within the hot segment leaves the repaint list empty.
    EXPECT_TRUE(line.host.OnMouseMove(207, 161).repaint.empty());
}

TEST(ItemDrawing, PanelRowDrawsBackgroundsCaptionsAndIconSlices) {
    ItemHostModel host;
    addPanelButtons(host);
    host.Layout(300, 27);
    host.OnMouseMove(270, 10);
    host.OnLButtonDown(270, 10); // 更多 hot and pressed
    RecordingPainter painter(true);
    host.Paint(painter);
    // Elements draw in ascending id order (21000, 21001, 21003, 21004), not in the order they were
    // added; each draws a stretched background, then caption, then icon slice.
    const std::vector<std::string> expected = {
        // 一键回复: tool button, 9-px arrow on the right, caption left of it
        "stretch [51,1,1] (3,2,77,24)",
        "text 4 chars (3,2,63,24) font 0 colour 10",
        "section [51,9,1] (63,8,72,17) from (0,0,9,9)",
        // 更多 (21001): hot and pressed
        "stretch [51,1,3] (243,2,297,24)",
        "text 2 chars (243,2,283,24) font 0 colour 30",
        "section [51,9,1] (283,8,292,17) from (0,0,9,9)",
        // 备注: plain push button, no icon
        "stretch [1,1,1] (80,2,134,24)",
        "text 2 chars (80,2,134,24) font 0 colour 10",
        // 用户: 16-px person on the left
        "stretch [51,1,1] (186,2,240,24)",
        "text 2 chars (207,2,240,24) font 0 colour 10",
        "section [51,9,4] (191,5,207,21) from (0,0,16,16)",
    };
    EXPECT_EQ(painter.calls, expected);
}

TEST(ItemDrawing, StatesHiddenElementsAndMissingSkin) {
    ItemHostModel host;
    addPanelButtons(host);
    // Id 30 sorts before all panel ids, so its bitmap button is drawn first.
    host.Add(
        std::make_unique<CItemButtonBmp>(30, ItemRect{0, 0, 10, 10}, skin::ElementId{51, 11, 1}));
    host.Layout(300, 27);
    host.Enable(kOneClick, false);
    host.Show(kNote, false);
    host.Show(kUser, false);
    host.OnMouseMove(270, 10); // 更多 hot

    RecordingPainter painter(true);
    host.Paint(painter);
    // Disabled 一键回复 draws with state 4 and colour 40, hot 更多 without a press uses state 2, and the
    // hidden 备注 and 用户 draw nothing.
    const std::vector<std::string> expected = {
        "stretch [51,11,1] (0,0,10,10)", // id 30 comes first
        "stretch [51,1,4] (3,2,77,24)",
        "text 4 chars (3,2,63,24) font 0 colour 40",
        "section [51,9,1] (63,8,72,17) from (0,0,9,9)",
        "stretch [51,1,2] (243,2,297,24)",
        "text 2 chars (243,2,283,24) font 0 colour 20",
        "section [51,9,1] (283,8,292,17) from (0,0,9,9)",
    };
    EXPECT_EQ(painter.calls, expected);

    // Without a skin the buttons draw no background, caption or icon.
    RecordingPainter noSkin(false);
    host.Paint(noSkin);
    EXPECT_TRUE(noSkin.calls.empty()) << "buttons are not drawn without a skin";
}

TEST(ItemDrawing, IconWithoutTripleComesFromTheHostImageList) {
    ItemHostModel host;
    // The triple of -1s means no skin icon, so index 2 is drawn from the image list.
    host.Add(std::make_unique<CItemButton>(9, L"", ItemRect{10, 0, 60, 30}, kNoIcon, 2));
    host.Layout(100, 30);
    RecordingPainter withList(true, true);
    host.Paint(withList);
    // x 15 is 5 px in from the left edge 10, and y 7 centres a 16-px-high icon in the 30-px
    // height.
    const std::vector<std::string> expected = {"stretch [1,1,1] (10,0,60,30)",
                                               "imagelist 2 at 15,7"};
    EXPECT_EQ(withList.calls, expected);
}

} // namespace
} // namespace quillet::widgets
