// The composite list's model: layout, scrolling, hit testing, keyboard, sorting, notifications
// and what each item kind draws.
#include "widgets/meta_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet::widgets {
namespace {

struct Notice {
    int id;
    int list;
    int kind;
    friend bool operator==(const Notice& a, const Notice& b) {
        return a.id == b.id && a.list == b.list && a.kind == b.kind;
    }
};

class FakeHost : public MetaListHost {
public:
    void Repaint() override { ++repaints; }
    void RepaintRect(const ListRect&) override { ++repaints; }
    void SetScrollBar(int maximum, int page, int position) override {
        scrollMax = maximum;
        scrollPage = page;
        scrollPos = position;
    }
    void PostNotify(int itemId, int listId, int kind) override {
        notices.push_back({itemId, listId, kind});
    }
    void PostCommandToParent(int command) override { commands.push_back(command); }
    void MoveReplyButtons(int directX, int inputX, int y) override {
        buttons = {directX, inputX, y};
    }
    void TakeFocus() override { ++focus; }

    int repaints = 0;
    int scrollMax = -1, scrollPage = -1, scrollPos = -1;
    std::vector<Notice> notices;
    std::vector<int> commands;
    std::vector<int> buttons;
    int focus = 0;
};

struct TextCall {
    std::wstring text;
    ListRect rc;
    ListFont font;
    std::uint32_t colour;
    ListText how;
};

class RecordingPainter : public ListPainter {
public:
    explicit RecordingPainter(bool skin = true) : skin_(skin) {}
    bool hasSkin() const override { return skin_; }
    void fill(const ListRect& rc, std::uint32_t colour) override { fills.push_back({rc, colour}); }
    void drawSkin(skin::ElementId e, const ListRect& dst) override { skins.push_back({e, dst}); }
    void drawSkinSection(skin::ElementId e, const ListRect& dst, const ListRect&) override {
        sections.push_back({e, dst});
    }
    std::optional<std::pair<int, int>> skinImageSize(skin::ElementId) override {
        if (!skin_) {
            return std::nullopt;
        }
        return std::make_pair(8, 30);
    }
    std::optional<std::uint32_t> skinColour(skin::ElementId, int) override {
        if (!skin_) {
            return std::nullopt;
        }
        return rgb(1, 2, 3);
    }
    void drawText(const std::wstring& text, const ListRect& rc, ListFont font, std::uint32_t colour,
                  ListText how) override {
        texts.push_back({text, rc, font, colour, how});
    }
    void dottedLine(int, int, int, int, std::uint32_t) override { ++dotted; }

    struct Fill {
        ListRect rc;
        std::uint32_t colour;
    };
    struct Skin {
        skin::ElementId e;
        ListRect rc;
    };
    std::vector<Fill> fills;
    std::vector<Skin> skins;
    std::vector<Skin> sections;
    std::vector<TextCall> texts;
    int dotted = 0;

private:
    bool skin_;
};

std::unique_ptr<CMetaListItem> sortItem(int id, const std::wstring& name, int sortKey = 0) {
    auto item = std::make_unique<CFaqSortItem>();
    item->id = id;
    item->name = name;
    item->sortKey = sortKey;
    return item;
}

MetaListGroup group(int id, const std::wstring& name, int state = kGroupExpanded) {
    MetaListGroup g;
    g.id = id;
    g.name = name;
    g.state = state;
    return g;
}

// A list of `width` x `height` with the given groups of n items (ids 100 * group + index).
struct ListFixture {
    ListFixture(int header, int row, std::vector<int> counts, int width = 200, int height = 90) {
        list.SetHost(&host);
        list.SetRowMetrics(header, row);
        list.SetSkinPart(51, 5, true, true);
        list.SetNotify(true);
        list.SetListId(7);
        list.SetClientSize(width, height);
        for (std::size_t g = 0; g < counts.size(); ++g) {
            list.AddGroup(group(static_cast<int>(g), L"G" + std::to_wstring(g)));
            for (int i = 0; i < counts[g]; ++i) {
                const int id = static_cast<int>(100 * g) + i;
                EXPECT_TRUE(list.AddItem(static_cast<int>(g), sortItem(id, std::to_wstring(id))));
            }
        }
    }
    FakeHost host;
    MetaListModel list;
};

// Heights trace as 24-px headers and 30-px rows stacked in order: G0 header 0–24, its items 24–54
// and 54–84, G1 header 84–108, its item 108–138. The scroll maximum is therefore 138. The glyph is
// a 9-px box 7 px down the 24-px header, and the corner box is 11 px square, 5 px in from the
// right and below the item top.
TEST(MetaListLayout, GroupsHeadersAndRowsFollowEachOther) {
    ListFixture f(24, 30, {2, 1}, 200, 200);
    RecordingPainter painter;
    f.list.Paint(painter);
    const auto& groups = f.list.Groups();
    EXPECT_EQ(groups[0].rcHeader, (ListRect{0, 0, 200, 24}));
    EXPECT_EQ(groups[0].rcGlyph, (ListRect{6, 7, 15, 16}));
    EXPECT_EQ(groups[0].items[0]->rc, (ListRect{0, 24, 200, 54}));
    EXPECT_EQ(groups[0].items[1]->rc, (ListRect{0, 54, 200, 84}));
    EXPECT_EQ(groups[1].rcHeader, (ListRect{0, 84, 200, 108}));
    EXPECT_EQ(groups[1].items[0]->rc, (ListRect{0, 108, 200, 138}));
    EXPECT_EQ(groups[0].items[0]->rcCorner, (ListRect{184, 29, 195, 40}));
    EXPECT_EQ(f.host.scrollMax, 24 + 60 + 24 + 30);
    // The page reported for a 200-px view is 201, one more than the client height; the
    // PageUp/PageDown steps below depend on the same value.
    EXPECT_EQ(f.host.scrollPage, 201);
    // Header names in bold, after the glyph.
    ASSERT_FALSE(painter.texts.empty());
    EXPECT_EQ(painter.texts[0].text, L"G0");
    // Text starts 6 px after the glyph's right edge (15 + 6 = 21).
    EXPECT_EQ(painter.texts[0].rc.left, 21);
    EXPECT_EQ(painter.texts[0].font, ListFont::Bold);
}

// With a header height of 0, rcHeader stays empty and rows stack from y = 0 across group
// boundaries. A hit at y = 2 therefore finds group 0, item 0 rather than a header.
TEST(MetaListLayout, WithoutHeadersGroupsAreOnlyContainers) {
    ListFixture f(0, 30, {1, 1}, 100, 100);
    f.list.Layout();
    const auto& groups = f.list.Groups();
    EXPECT_EQ(groups[0].rcHeader, ListRect{});
    EXPECT_EQ(groups[0].items[0]->rc, (ListRect{0, 0, 100, 30}));
    EXPECT_EQ(groups[1].items[0]->rc, (ListRect{0, 30, 100, 60}));
    EXPECT_EQ(f.list.HitTest(50, 2).item, 0);
    EXPECT_EQ(f.list.HitTest(50, 2).group, 0);
}

// (8, 10) lies inside rcGlyph {6, 7, 15, 16}. The collapse happens only with both down and up on
// it. Afterwards the content is G0 header 24 + G1 header 24 + one row 30 = 78.
TEST(MetaListLayout, CollapsedGroupCountsOnlyItsHeaderAndCannotBeHit) {
    ListFixture f(24, 30, {3, 1}, 200, 200);
    f.list.Layout();
    // A click on the glyph, released there, collapses the first group.
    f.list.OnLButtonDown(8, 10);
    f.list.OnLButtonUp(8, 10);
    EXPECT_EQ(f.list.Groups()[0].state, kGroupCollapsed);
    EXPECT_EQ(f.host.scrollMax, 24 + 24 + 30);
    EXPECT_EQ(f.list.Selection().group, 0);
    EXPECT_EQ(f.list.Selection().item, -1);
    // Collapsed items get empty rects, which is why they can no longer be hovered or hit.
    for (const auto& item : f.list.Groups()[0].items) {
        EXPECT_EQ(item->rc, ListRect{});
    }
    // G1's header now sits at 24–48, so its item starts at 48. y = 30 hits that header (no hover)
    // and y = 60 hits the item.
    EXPECT_EQ(f.list.Groups()[1].items[0]->rc.top, 48);
    EXPECT_EQ(f.list.OnMouseMove(50, 30), MetaListModel::HoverChange::None); // a header
    EXPECT_EQ(f.list.OnMouseMove(50, 60), MetaListModel::HoverChange::Other);
    EXPECT_EQ(f.list.Hovered(), f.list.Groups()[1].items[0].get());
    // A double click on the header opens it again, without a notification.
    const std::size_t notices = f.host.notices.size();
    // (100, 10) is on the header but outside the glyph, so the double click toggles the group
    // rather than activating an item.
    f.list.OnLButtonDblClk(100, 10);
    EXPECT_EQ(f.list.Groups()[0].state, kGroupExpanded);
    EXPECT_EQ(f.host.notices.size(), notices);
}

// SetMargins(5, 0) leaves 200 of the 210 px, split into two 100-px columns. The third item wraps
// to the second row, so the content is two rows (60).
TEST(MetaListLayout, TwoColumnsShareARow) {
    ListFixture f(0, 30, {}, 210, 200);
    f.list.SetColumns(2);
    f.list.SetMargins(5, 0);
    f.list.AddGroup(group(1, L"g"));
    for (int i = 0; i < 3; ++i) {
        f.list.AddItem(1, sortItem(i, L"x"));
    }
    f.list.Layout();
    const auto& items = f.list.Groups()[0].items;
    EXPECT_EQ(items[0]->rc, (ListRect{5, 0, 105, 30}));
    EXPECT_EQ(items[1]->rc, (ListRect{105, 0, 205, 30}));
    EXPECT_EQ(items[2]->rc, (ListRect{5, 30, 105, 60}));
    EXPECT_EQ(f.host.scrollMax, 60);
}

// Ten 30-px rows give 300 px of content in a 90-px view, so the largest scroll position is 300 −
// 90 = 210. LineDown moves one row and Track is clamped to 0..210. Page steps move by the reported
// page of 91: 210 − 91 = 119, and 0 + 91 = 91.
TEST(MetaListScroll, ClampsToTheContentAndLaysOutOnlyVisibleRows) {
    ListFixture f(0, 30, {10}, 200, 90);
    EXPECT_EQ(f.host.scrollMax, 300);
    f.list.OnScroll(MetaListModel::Scroll::LineDown);
    EXPECT_EQ(f.list.ScrollPos(), 30);
    f.list.OnScroll(MetaListModel::Scroll::Track, 100000);
    EXPECT_EQ(f.list.ScrollPos(), 210); // the last item ends at the bottom of the view
    f.list.OnScroll(MetaListModel::Scroll::PageUp);
    EXPECT_EQ(f.list.ScrollPos(), 119);
    f.list.OnScroll(MetaListModel::Scroll::Track, -50);
    EXPECT_EQ(f.list.ScrollPos(), 0);
    f.list.OnScroll(MetaListModel::Scroll::PageDown);
    EXPECT_EQ(f.list.ScrollPos(), 91);
    f.list.Layout();
    const auto& items = f.list.Groups()[0].items;
    // At scroll 91, item 2 spans 60–90 and maps to −31..−1, entirely above the view. Item 3
    // (90–120) maps to −1..29. Item 6 (180–210) maps to 89..119 and is still partly visible. Item
    // 7 starts at 119, past the 90-px view, so it is not laid out.
    EXPECT_EQ(items[0]->rc, ListRect{}); // above the view
    EXPECT_EQ(items[3]->rc, (ListRect{0, -1, 200, 29}));
    EXPECT_EQ(items[6]->rc, (ListRect{0, 89, 200, 119}));
    EXPECT_EQ(items[7]->rc, ListRect{}); // below the view
}

// Two rows (60 px) do not fill the 90-px view, so the wheel neither scrolls nor takes focus.
TEST(MetaListScroll, WheelScrollsOneRowOnlyWhenTheContentFillsTheView) {
    ListFixture small(0, 30, {2}, 200, 90);
    small.list.OnWheel(-120, 10, 10);
    EXPECT_EQ(small.list.ScrollPos(), 0);
    EXPECT_EQ(small.host.focus, 0);

    ListFixture big(0, 30, {10}, 200, 90);
    // −360 is three 120-unit notches, yet the position moves by a single 30-px row. Hover is then
    // recomputed at (10, 10), which now falls on item 1.
    big.list.OnWheel(-360, 10, 10);
    EXPECT_EQ(big.list.ScrollPos(), 30);
    EXPECT_EQ(big.list.Hovered(), big.list.Groups()[0].items[1].get());
    big.list.OnWheel(120, 10, 10);
    EXPECT_EQ(big.list.ScrollPos(), 0);
    // Both wheel calls on the filled list took focus, once each.
    EXPECT_EQ(big.host.focus, 2);
}

// Starting at the bottom (210) with the last item selected, each delete removes the selected item
// and the selection steps back. With 2 items left the content (60) is shorter than the view, so
// the position is pulled back to 0 and the selection clamps to index 1.
TEST(MetaListScroll, RemovingItemsPullsTheViewBack) {
    ListFixture f(0, 30, {10}, 200, 90);
    f.list.OnScroll(MetaListModel::Scroll::Track, 210);
    f.list.SetSelection(0, 9, false);
    for (int i = 0; i < 8; ++i) {
        f.list.DeleteSelectedItem();
    }
    EXPECT_EQ(f.list.ItemCount(), 2u);
    EXPECT_EQ(f.list.ScrollPos(), 0);
    EXPECT_EQ(f.list.Selection().item, 1);
}

TEST(MetaListKeyboard, ArrowsStayInTheGroupAndBringTheItemIntoView) {
    ListFixture f(0, 30, {10, 3}, 200, 90);
    // With nothing selected, the first 0x28 selects item 0 of the first group.
    f.list.OnKeyDown(0x28);
    EXPECT_EQ(f.list.Selection().group, 0);
    EXPECT_EQ(f.list.Selection().item, 0);
    for (int i = 0; i < 12; ++i) {
        f.list.OnKeyDown(0x28);
    }
    // Further 0x28 presses stop at the group's last item and never move into group 1. Item 9 spans
    // 270–300, so it is brought into view at 300 − 90 = 210, giving rc 60..90.
    EXPECT_EQ(f.list.Selection().item, 9); // clamped at the last item of its group
    EXPECT_EQ(f.list.ScrollPos(), 210);
    f.list.Layout();
    EXPECT_EQ(f.list.GetSelectedItem()->rc, (ListRect{0, 60, 200, 90}));
    // 13 notices for 13 presses: every press notifies, including the ones clamped at item 9.
    ASSERT_EQ(f.host.notices.size(), 13u);
    EXPECT_EQ(f.host.notices.back(), (Notice{9, 7, kNotifySelect}));
    for (int i = 0; i < 20; ++i) {
        f.list.OnKeyDown(0x26);
    }
    EXPECT_EQ(f.list.Selection().item, 0);
    EXPECT_EQ(f.list.ScrollPos(), 0);
    f.list.OnKeyDown(0x0D);
    EXPECT_EQ(f.host.notices.back(), (Notice{0, 7, kNotifyActivate}));
    // Keys the list does not handle return false, so the caller can pass them on.
    EXPECT_FALSE(f.list.OnKeyDown('A'));
}

// With no items, the select and activate notices still go out, carrying item id −1 and the list id
// 7.
TEST(MetaListKeyboard, AnEmptyListStillNotifies) {
    ListFixture f(0, 30, {}, 200, 90);
    f.list.OnKeyDown(0x28);
    f.list.OnKeyDown(0x26);
    f.list.OnKeyDown(0x0D);
    const std::vector<Notice> expected{
        {-1, 7, kNotifySelect}, {-1, 7, kNotifySelect}, {-1, 7, kNotifyActivate}};
    EXPECT_EQ(f.host.notices, expected);
    EXPECT_EQ(f.host.scrollMax, 0);
    EXPECT_EQ(f.list.GetSelectedItem(), nullptr);
}

// Rows are 24–54, 54–84 and 84–114 below a 24-px header. Item 1's corner box spans x 184..195 and
// y 59..70, so (190, 60) posts the corner command to the parent instead of only selecting.
TEST(MetaListMouse, ClicksSelectNotifyAndActivate) {
    ListFixture f(24, 30, {3}, 200, 200);
    f.list.SetCornerCommand(4242);
    f.list.Layout();
    f.list.OnLButtonDown(50, 60); // second item
    EXPECT_EQ(f.list.Selection().item, 1);
    EXPECT_EQ(f.host.notices.back(), (Notice{1, 7, kNotifySelect}));
    EXPECT_TRUE(f.host.commands.empty());
    f.list.OnLButtonDown(190, 60); // its corner box
    EXPECT_EQ(f.host.commands, std::vector<int>{4242});
    // Empty space keeps the selection and still notifies it.
    f.list.OnLButtonDown(50, 190);
    EXPECT_EQ(f.list.Selection().item, 1);
    EXPECT_EQ(f.host.notices.back(), (Notice{1, 7, kNotifySelect}));
    // (50, 30) is on item 0, so the double click activates it; its name "0" and id 0 come back
    // from GetSelectedText.
    f.list.OnLButtonDblClk(50, 30);
    EXPECT_EQ(f.host.notices.back(), (Notice{0, 7, kNotifyActivate}));
    int id = 0;
    EXPECT_EQ(f.list.GetSelectedText(id), L"0");
    EXPECT_EQ(id, 0);
    // A header click selects the group alone.
    f.list.OnLButtonDown(100, 5);
    EXPECT_EQ(f.list.GetSelectedItem(), nullptr);
    // With only a group selected, GetSelectedText returns an empty string and leaves the
    // out-parameter untouched. Seeding it with 55 shows that.
    id = 55;
    EXPECT_EQ(f.list.GetSelectedText(id), L"");
    EXPECT_EQ(id, 55);
    EXPECT_EQ(f.host.notices.back(), (Notice{-1, 7, kNotifySelect}));
}

TEST(MetaListMouse, NoNotificationsWhileNotifyIsOff) {
    ListFixture f(0, 30, {3}, 200, 200);
    f.list.SetNotify(false);
    f.list.OnLButtonDown(5, 5);
    f.list.OnKeyDown(0x0D);
    EXPECT_TRUE(f.host.notices.empty());
}

// Hover reports Other on entering a new item, Same while staying on it, and None with the hover
// cleared below the last row (rows end at 90).
TEST(MetaListMouse, HoverFollowsTheMouse) {
    ListFixture f(0, 30, {3}, 200, 200);
    using H = MetaListModel::HoverChange;
    EXPECT_EQ(f.list.OnMouseMove(5, 5), H::Other);
    EXPECT_EQ(f.list.OnMouseMove(6, 6), H::Same);
    EXPECT_EQ(f.list.OnMouseMove(5, 35), H::Other);
    EXPECT_EQ(f.list.Hovered()->id, 1);
    EXPECT_EQ(f.list.OnMouseMove(5, 150), H::None);
    EXPECT_EQ(f.list.Hovered(), nullptr);
    RecordingPainter painter;
    f.list.OnMouseMove(5, 35);
    f.list.Paint(painter);
    // Item backgrounds tiled at the image width (8 px) in states 3, 4, 3.
    std::vector<int> states;
    for (const auto& s : painter.sections) {
        if (s.rc.left == 0) {
            states.push_back(s.e.state);
        }
    }
    EXPECT_EQ(states, (std::vector<int>{3, 4, 3}));
    // Each 200-px item is tiled with the 8-px image: 200 / 8 = 25 sections, times 3 items.
    EXPECT_EQ(painter.sections.size(), 3u * 25u);
}

TEST(MetaListContent, AddItemSortsSelectsAndRefusesUnknownGroups) {
    FakeHost host;
    MetaListModel list(&host);
    list.SetClientSize(100, 100);
    list.AddGroup(group(5, L"g"));
    auto orphan = sortItem(1, L"a");
    // A rejected item is not consumed: the unique_ptr passed by reference still holds it.
    EXPECT_FALSE(list.AddItem(9, orphan, false, false, false));
    ASSERT_NE(orphan, nullptr); // the caller still owns it
    list.AddItem(5, sortItem(30, L"c", 1));
    list.AddItem(5, sortItem(10, L"a", 3));
    auto b = sortItem(20, L"b", 2);
    EXPECT_TRUE(list.AddItem(5, b, true, true, true));
    // On success the item is moved out of the caller's pointer.
    EXPECT_EQ(b, nullptr);
    const auto ids = [&] {
        std::vector<int> out;
        for (const auto& item : list.Groups()[0].items) {
            out.push_back(item->id);
        }
        return out;
    };
    // The three items are ordered 10, 20, 30 regardless of insertion order; sort mode 1 reverses
    // that order for the same items.
    EXPECT_EQ(ids(), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(list.GetSelectedItem()->id, 20);
    list.SetSortMode(1);
    EXPECT_EQ(ids(), (std::vector<int>{30, 20, 10}));
    list.AddItem(5, sortItem(40, L"d"), false, false, true);
    EXPECT_EQ(ids().front(), 40);
    // Out-of-range item or group indices give null rather than an error.
    EXPECT_EQ(list.GetItem(0, 9), nullptr);
    EXPECT_EQ(list.GetItem(3, 0), nullptr);
    list.Clear();
    EXPECT_EQ(list.ItemCount(), 0u);
    EXPECT_EQ(list.GetSelectedItem(), nullptr);
    EXPECT_EQ(list.DeleteSelectedItem(), -1);
}

// (5, 65) hovers item 2 (60–90). DeleteSelectedItem returns the index it removed, clears a hover
// that pointed at the deleted item, and clamps the selection to the new last index. Once the list
// is empty the selection becomes −1 and further deletes return −1.
TEST(MetaListContent, DeleteKeepsTheIndexClamped) {
    ListFixture f(0, 30, {3}, 200, 200);
    f.list.SetSelection(0, 2, false);
    f.list.OnMouseMove(5, 65);
    EXPECT_EQ(f.list.DeleteSelectedItem(), 2);
    EXPECT_EQ(f.list.Hovered(), nullptr);
    EXPECT_EQ(f.list.Selection().item, 1);
    EXPECT_EQ(f.list.DeleteSelectedItem(), 1);
    EXPECT_EQ(f.list.DeleteSelectedItem(), 0);
    EXPECT_EQ(f.list.Selection().item, -1);
    EXPECT_EQ(f.list.DeleteSelectedItem(), -1);
}

// The reply buttons are parked at −1000 before any item is selected. Three rows take 4 × 30 = 120
// px because the selected row counts double.
TEST(MetaListReplyButtons, FollowTheSelectedItemWhichTakesTwoRows) {
    FakeHost host;
    MetaListModel list(&host);
    list.SetExpandSelected(true);
    list.SetClientSize(300, 200);
    list.AddGroup(group(1, L"g"));
    EXPECT_EQ(host.buttons, (std::vector<int>{-1000, -1000, -1000}));
    for (int i = 0; i < 3; ++i) {
        list.AddItem(1, sortItem(i, L"x"));
    }
    EXPECT_EQ(host.scrollMax, 4 * 30); // one extra row for the selected item
    // (10, 35) hits item 1 (30–60). Once selected it spans 30–90, which pushes item 2 down to
    // 90–120.
    list.OnLButtonDown(10, 35);
    EXPECT_EQ(list.GetSelectedItem()->rc, (ListRect{0, 30, 300, 90}));
    EXPECT_EQ(list.GetItem(0, 2)->rc, (ListRect{0, 90, 300, 120}));
    EXPECT_EQ(host.buttons, (std::vector<int>{223, 120, 66}));
}

TEST(MetaListItems, EachKindDrawsItsTexts) {
    RecordingPainter p;
    CFaqItemSingleLine single;
    single.answer = L"答案";
    single.rc = {0, 0, 200, 30};
    // The third argument is the row index, printed 1-based with two digits: index 0 gives "01" and
    // index 9 gives "10".
    single.Draw(p, 3, 0);
    single.Draw(p, 3, 9);
    EXPECT_EQ(p.texts[0].text, L"01．答案");
    EXPECT_EQ(p.texts[1].text, L"10．答案");

    p.texts.clear();
    CFaqListItem add;
    add.id = -3;
    add.title = L"  新增";
    add.rc = {0, 0, 200, 30};
    // An item with a negative id draws its title bold in red and adds four dotted lines. An item
    // with a positive id draws its title normal in blue and its content after a space.
    add.Draw(p, 5, 0);
    EXPECT_EQ(p.texts[0].font, ListFont::Bold);
    EXPECT_EQ(p.texts[0].colour, rgb(255, 0, 0));
    EXPECT_EQ(p.dotted, 4);
    CFaqListItem result;
    result.id = 12;
    result.title = L"问";
    result.content = L"答";
    result.rc = {0, 0, 200, 30};
    p.texts.clear();
    result.Draw(p, 3, 0);
    EXPECT_EQ(p.texts[0].font, ListFont::Normal);
    EXPECT_EQ(p.texts[0].colour, rgb(50, 113, 192));
    EXPECT_EQ(p.texts[1].text, L" 答");
    EXPECT_EQ(result.GetText(), L"答");
    EXPECT_EQ(result.GetTipText(), L"问");

    p.texts.clear();
    CFaqItemInfo info;
    info.question = L"Q";
    info.answer = L"A";
    info.importantType = 1;
    info.rc = {0, 0, 200, 62};
    // The important type adds a bracketed prefix to the question, and the answer is drawn wrapped.
    info.Draw(p, 3, 0);
    EXPECT_EQ(p.texts[0].text, L"【常用问题】问：Q");
    EXPECT_EQ(p.texts[1].text, L"答：A");
    EXPECT_EQ(p.texts[1].how, ListText::Wrapped);

    p.texts.clear();
    CRemarkListItem note;
    note.date = L"2026-01-02 03:04:05";
    note.important = 1;
    note.notifyTime = L"2026-01-03 00:00:00";
    note.qq = L"12345";
    note.remark = L"记得回电";
    note.showCustomer = true;
    note.finished = 1;
    note.rc = {0, 0, 400, 60};
    // The remark line draws the date with its importance level, the reminder time right-aligned,
    // and the customer number before the remark. A single skin image is placed at x = 195.
    note.Draw(p, 3, 0);
    EXPECT_EQ(p.texts[0].text, L"日期：2026-01-02 03:04:05 [重要度:高]");
    EXPECT_EQ(p.texts[1].text, L"提醒时间：2026-01-03 00:00:00");
    EXPECT_EQ(p.texts[1].how, ListText::LineRight);
    EXPECT_EQ(p.texts[2].text, L"(12345)：记得回电");
    ASSERT_EQ(p.skins.size(), 1u);
    EXPECT_EQ(p.skins[0].e.state, 7);
    EXPECT_EQ(p.skins[0].rc.left, 195);

    p.texts.clear();
    p.skins.clear();
    CUserListItem user;
    user.nick = L"阿明";
    user.qq = L"12345";
    user.remark = L"老客户";
    user.rc = {0, 0, 300, 60};
    user.Draw(p, 4, 0);
    EXPECT_EQ(p.texts[0].text, L"阿明(12345)");
    EXPECT_EQ(p.skins[0].e.state, 9);
}

// The loader is not called by SetLoader. The first getter fills both title and content, so the
// second getter costs no further call.
TEST(MetaListItems, ResultRowsLoadTheirTextWhenFirstNeeded) {
    struct Loader : FaqRowLoader {
        void Load(int id, std::wstring& title, std::wstring& content) const override {
            ++calls;
            title = L"t" + std::to_wstring(id);
            content = L"c" + std::to_wstring(id);
        }
        mutable int calls = 0;
    };
    auto loader = std::make_shared<Loader>();
    CFaqListItem item;
    item.id = 8;
    item.SetLoader(loader);
    EXPECT_EQ(loader->calls, 0);
    EXPECT_EQ(item.GetText(), L"c8");
    EXPECT_EQ(item.GetTipText(), L"t8");
    EXPECT_EQ(loader->calls, 1);
}

TEST(MetaListPainting, WithoutSkinItemsStillShowOnPlainBackgrounds) {
    ListFixture f(24, 30, {2}, 200, 100);
    // Without a skin, image and colour queries return nothing. The model falls back to plain
    // fills, starting with a white background, and hit testing is unaffected.
    RecordingPainter plain(false);
    f.list.Paint(plain);
    EXPECT_EQ(plain.fills.front().colour, rgb(255, 255, 255));
    EXPECT_GE(plain.fills.size(), 4u); // background, header, two items
    EXPECT_EQ(f.list.HitTest(10, 30).item, 0);
}

TEST(MetaListPainting, LongListsLayOutOnlyTheRowsInView) {
    ListFixture f(0, 30, {}, 200, 90);
    f.list.AddGroup(group(0, L"r"));
    for (int i = 0; i < 100000; ++i) {
        f.list.AddItem(0, sortItem(i, L"x"));
    }
    // Row 50000 starts at 1,500,000, well within the 3,000,000 − 90 maximum. Only the three 30-px
    // rows that fit the 90-px view are drawn, and a hit at y = 10 maps straight to item 50000.
    f.list.OnScroll(MetaListModel::Scroll::Track, 30 * 50000);
    RecordingPainter p;
    f.list.Paint(p);
    EXPECT_EQ(p.texts.size(), 3u);
    EXPECT_EQ(p.texts[0].text, L"x");
    EXPECT_EQ(f.list.HitTest(10, 10).item, 50000);
}

} // namespace
} // namespace quillet::widgets
