// The composite list, the search edit, the link and the splitter as real windows under Wine:
// what they post to their owners, how they answer the keyboard and the mouse, what they paint.
#include "test_dib_win.h"
#include "widgets/hyperlink_win.h"
#include "widgets/meta_list_box_win.h"
#include "widgets/search_edit_win.h"
#include "widgets/splitter_win.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <vector>

namespace quillet::widgets {
namespace {

// A top-level window that records what its children send and post to it.
class Owner {
public:
    // One recorded message, copied as the owner's window procedure received it; the owner keeps
    // these in arrival order.
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    // The function-local static registers the window class once per process. `this` travels as the
    // creation parameter so that proc can find this object from WM_NCCREATE on.
    Owner() {
        static const ATOM atom = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &Owner::proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
            wc.lpszClassName = L"QuilletTestOwner";
            return ::RegisterClassExW(&wc);
        }();
        (void)atom;
        // A visible popup at (100,100), 400×300 pixels. The controls of the tests are placed in
        // its client area.
        hwnd_ = ::CreateWindowExW(0, L"QuilletTestOwner", L"owner", WS_POPUP | WS_VISIBLE, 100, 100,
                                  400, 300, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    }
    ~Owner() { ::DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }

    // Dispatches everything queued on this thread first, so that posted notifications reach proc.
    // It then returns the recorded messages of the given kind in arrival order and keeps the
    // others for later calls. For example, after two WM_COMMANDs and one list notice,
    // take(WM_COMMAND) returns the two, and a later take(kMetaListNotify) still finds the notice.
    std::vector<Message> take(UINT message) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        std::vector<Message> out;
        std::vector<Message> rest;
        for (const Message& m : seen_) {
            (m.message == message ? out : rest).push_back(m);
        }
        seen_.swap(rest);
        return out;
    }

private:
    // The creation parameter is stored at WM_NCCREATE, so messages that come before it find no
    // object and go to the default procedure. Only WM_COMMAND and kMetaListNotify are recorded;
    // both are answered with 0 and get no default handling.
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(
                                    reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        }
        auto* self = reinterpret_cast<Owner*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && (message == WM_COMMAND || message == kMetaListNotify)) {
            self->seen_.push_back({message, wParam, lParam});
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND hwnd_ = nullptr;
    std::vector<Message> seen_;
};

// Adds one group with id 0 and `count` items with ids 100, 101, … and titles numbered from 0. The
// row at index i therefore reports id 100 + i, and its tip shows the title ending in i.
void fillAnswers(CMetaListBox& list, int count) {
    MetaListGroup group;
    group.id = 0;
    group.name = L"搜索结果";
    list.AddGroup(std::move(group));
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<CFaqListItem>();
        item->id = 100 + i;
        item->title = L"问题" + std::to_wstring(i);
        item->content = L"答案" + std::to_wstring(i);
        list.AddItem(0, std::move(item));
    }
}

TEST(MetaListBoxWindow, KeyboardAndMousePostNotificationsToTheOwner) {
    Owner owner;
    CMetaListBox list;
    list.SetSkinPart(51, 5, true, true);
    list.SetRowMetrics(0, 30);
    list.SetNotify(true);
    list.SetListId(1);
    // The list's top-left lies at (5,2) in the owner's client area. Every mouse position below is
    // in the list's own client coordinates.
    ASSERT_NE(list.Create(owner.hwnd(), {5, 2, 305, 92}, 77), nullptr);
    fillAnswers(list, 10);

    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(list.hwnd(), SB_VERT, &info));
    // Ten rows of the 30-pixel height set above give a scroll range up to 300.
    EXPECT_EQ(info.nMax, 300);
    EXPECT_EQ(info.nPage, 91u);

    // With nothing selected, Down selects the first item (id 100) and Return activates it. Each
    // key posts one notice whose low word of lParam is the list id 1 given to SetListId.
    SendMessageW(list.hwnd(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(list.hwnd(), WM_KEYDOWN, VK_RETURN, 0);
    auto notices = owner.take(kMetaListNotify);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].wParam, 100u);
    EXPECT_EQ(notices[0].lParam, MAKELPARAM(1, kNotifySelect));
    EXPECT_EQ(notices[1].lParam, MAKELPARAM(1, kNotifyActivate));

    // A double click on the third row activates it.
    SendMessageW(list.hwnd(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(20, 75));
    // y 75 lies in the third 30-pixel row (60 to 90), whose item id is 102.
    notices = owner.take(kMetaListNotify);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wParam, 102u);
    EXPECT_EQ(HIWORD(notices[0].lParam), kNotifyActivate);

    // Nothing selected in an emptied list: WPARAM -1.
    list.Clear();
    // After Clear, nothing is selected, yet Return still posts one activation notice, with -1 in
    // place of an item id.
    SendMessageW(list.hwnd(), WM_KEYDOWN, VK_RETURN, 0);
    notices = owner.take(kMetaListNotify);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(static_cast<INT_PTR>(notices[0].wParam), -1);
}

TEST(MetaListBoxWindow, PaintsTheRowsInViewAndShowsTheTipOfTheHoveredItem) {
    Owner owner;
    CMetaListBox list;
    list.SetSkinPart(51, 5, true, true);
    list.SetRowMetrics(0, 30);
    ASSERT_NE(list.Create(owner.hwnd(), {0, 0, 300, 90}, 77), nullptr);
    fillAnswers(list, 2);
    list.SetSelection(0, 1, false);

    // A background colour that the list is unlikely to draw, so any painted pixel differs from an
    // untouched one.
    test::Dib dib(300, 90, RGB(1, 2, 3));
    // WM_PRINTCLIENT draws the client area into the bitmap's device context, whatever is shown on
    // screen.
    SendMessageW(list.hwnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dib.dc()), PRF_CLIENT);
    // The two 30-pixel rows cover y 0 to 30 and 30 to 60. A count of dark pixels (threshold 120)
    // shows that text was drawn there.
    EXPECT_GT(dib.countDark({0, 0, 280, 30}, 120), 20) << "first row's text";
    EXPECT_GT(dib.countDark({0, 30, 280, 60}, 120), 20) << "second row's text";
    EXPECT_EQ(dib.countDark({0, 62, 280, 90}, 120), 0) << "nothing below the rows";
    // SetSelection selected item index 1, so the second row (y 45) gets a background different
    // from the first row (y 15).
    EXPECT_NE(dib.at(150, 15), dib.at(150, 45)) << "the selected row has its own background";

    // y 40 puts the mouse over the second row. The show timer's message is sent at once instead of
    // waiting for the timer.
    SendMessageW(list.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 40));
    SendMessageW(list.hwnd(), WM_TIMER, kTipShowTimer, 0);
    HWND tip = list.TipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(IsWindowVisible(tip));
    wchar_t text[64] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = list.hwnd();
    // The tip's tool is looked up by the list's window and the tool id 1.
    tool.uId = 1;
    tool.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(text, L"问题1");
    SendMessageW(list.hwnd(), WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(tip));
}

TEST(MetaListBoxWindow, ReplyButtonsFollowTheSelectedItemAndPostTheirCommands) {
    Owner owner;
    CMetaListBox list;
    list.SetRowMetrics(0, 30);
    list.SetExpandSelected(true);
    list.SetNotify(true);
    ASSERT_NE(list.Create(owner.hwnd(), {0, 0, 300, 200}, 77), nullptr);
    fillAnswers(list, 3);
    // The two reply buttons are child windows of the list, found by their class and caption.
    HWND direct = FindWindowExW(list.hwnd(), nullptr, L"Button", L"直接回复");
    HWND toInput = FindWindowExW(list.hwnd(), nullptr, L"Button", L"发送到输入框");
    ASSERT_NE(direct, nullptr);
    ASSERT_NE(toInput, nullptr);
    RECT r{};
    GetWindowRect(direct, &r);
    MapWindowPoints(nullptr, list.hwnd(), reinterpret_cast<POINT*>(&r), 2);
    // While nothing is selected, the buttons sit at x −1000, outside the client area.
    EXPECT_EQ(r.left, -1000);

    // A press and release at y 35 select the second row. With SetExpandSelected the buttons move
    // onto the selected item.
    SendMessageW(list.hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(10, 35));
    SendMessageW(list.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(10, 35));
    GetWindowRect(direct, &r);
    MapWindowPoints(nullptr, list.hwnd(), reinterpret_cast<POINT*>(&r), 2);
    RECT client{};
    GetClientRect(list.hwnd(), &client);
    // The button stands 77 pixels in from the client's right edge, is 74 pixels wide, and has its
    // top 24 pixels above y 90.
    EXPECT_EQ(r.left, client.right - 77);
    EXPECT_EQ(r.top, 90 - 24);
    EXPECT_EQ(r.right - r.left, 74);

    // BM_CLICK clicks each button in turn. The owner then receives two WM_COMMANDs whose wParam is
    // the bare command id, in click order.
    SendMessageW(direct, BM_CLICK, 0, 0);
    SendMessageW(toInput, BM_CLICK, 0, 0);
    const auto commands = owner.take(WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].wParam, static_cast<WPARAM>(kCmdReplyDirect));
    EXPECT_EQ(commands[1].wParam, static_cast<WPARAM>(kCmdReplyToInput));
}

TEST(SearchEditWindow, CueTextButtonImageEscapeAndClear) {
    Owner owner;
    CSearchEditCtrl edit;
    edit.SetCueText(L"搜索知识库...");
    ASSERT_NE(edit.Create(owner.hwnd(), {10, 10, 210, 34}, 5), nullptr);
    wchar_t shown[64] = {};
    // Empty and unfocused, the edit shows the cue text as its window text. Meanwhile GetSearchText
    // reports nothing and the button shows image 0.
    GetWindowTextW(edit.EditWindow(), shown, 64);
    EXPECT_STREQ(shown, L"搜索知识库...");
    EXPECT_EQ(edit.GetSearchText(), L"");
    EXPECT_EQ(edit.ButtonImage(), 0);

    // Focus removes the cue text. The take call below drops the notices this caused, so the next
    // check sees only those caused by the typed character.
    SetFocus(edit.EditWindow());
    GetWindowTextW(edit.EditWindow(), shown, 64);
    EXPECT_STREQ(shown, L"");
    owner.take(WM_COMMAND);
    SendMessageW(edit.EditWindow(), WM_CHAR, L'a', 0);
    EXPECT_EQ(edit.GetSearchText(), L"a");
    EXPECT_EQ(edit.ButtonImage(), 1);
    auto commands = owner.take(WM_COMMAND);
    ASSERT_FALSE(commands.empty());
    // The notice carries 33769 in its low word, not the id 5 passed to Create, and EN_CHANGE in
    // its high word.
    EXPECT_EQ(commands.back().wParam, MAKEWPARAM(33769, EN_CHANGE));

    // Escape: a text change the owner hears of, after which there is nothing to search for.
    SendMessageW(edit.EditWindow(), WM_KEYDOWN, VK_ESCAPE, 0);
    // Escape puts the control back into cue mode: no search text, button image 0, and an EN_CHANGE
    // for the owner.
    EXPECT_TRUE(edit.CueMode());
    EXPECT_EQ(edit.GetSearchText(), L"");
    EXPECT_EQ(edit.ButtonImage(), 0);
    commands = owner.take(WM_COMMAND);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().wParam, MAKEWPARAM(33769, EN_CHANGE));

    // Typing on after Escape replaces the cue text.
    SendMessageW(edit.EditWindow(), WM_CHAR, L'b', 0);
    // The typed character replaces the cue text instead of being appended to it.
    EXPECT_EQ(edit.GetSearchText(), L"b");

    // The button clears what was typed.
    SetWindowTextW(edit.EditWindow(), L"xyz");
    // The button's command is sent to the control's own window as a click would send it.
    // Afterwards the window text is the cue text again.
    SendMessageW(edit.hwnd(), WM_COMMAND, CSearchEditCtrl::kButtonId, 0);
    GetWindowTextW(edit.EditWindow(), shown, 64);
    EXPECT_STREQ(shown, L"搜索知识库...");
}

TEST(HyperLinkWindow, ClickSendsItsIdAndHoverChangesItsLook) {
    Owner owner;
    HWND control = CreateWindowExW(0, L"STATIC", L"导入模板...", WS_CHILD | WS_VISIBLE, 10, 10, 120,
                                   16, owner.hwnd(), reinterpret_cast<HMENU>(1028),
                                   GetModuleHandleW(nullptr), nullptr);
    CMyHyperLink link;
    // Attach takes over an existing STATIC window, created with control id 1028, instead of
    // creating a window of its own.
    ASSERT_TRUE(link.Attach(control));
    // A mouse move over the text turns hover on, and WM_MOUSELEAVE turns it off.
    SendMessageW(control, WM_MOUSEMOVE, 0, MAKELPARAM(3, 8));
    EXPECT_TRUE(link.Hover());
    SendMessageW(control, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(link.Hover());
    // A button release inside the control posts exactly one WM_COMMAND to the owner, with the
    // control id in the low word.
    SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(3, 8));
    const auto commands = owner.take(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), 1028);
}

TEST(SplitterWindow, PanesFollowTheBarWhenItIsDragged) {
    Owner owner;
    // true puts the panes side by side, as the widths below show.
    CMySplitterImpl splitter(true);
    ASSERT_NE(splitter.Create(owner.hwnd(), {0, 0, 400, 300}, 9), nullptr);
    HWND left = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, owner.hwnd(),
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND right = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, owner.hwnd(),
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    // SetPanes makes both panes children of the splitter. They were created as 1×1 children of the
    // owner only so that they exist as windows; the splitter sets their sizes.
    splitter.SetPanes(left, right);
    splitter.SetSplitterPos(150);
    EXPECT_EQ(GetParent(left), splitter.hwnd());
    const auto width = [](HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r.right - r.left;
    };
    // The left pane gets 150 pixels and the bar 4 (150 to 154). The right pane gets the rest: 400
    // − 154 = 246.
    EXPECT_EQ(width(left), 150);
    EXPECT_EQ(width(right), 400 - 154);

    // A press on the bar at x 151 and a move of 50 pixels to x 201 put the bar at 200. The left
    // pane is then 200 wide and the right 196.
    SendMessageW(splitter.hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(151, 100));
    SendMessageW(splitter.hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(201, 100));
    SendMessageW(splitter.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(201, 100));
    EXPECT_EQ(width(left), 200);
    EXPECT_EQ(width(right), 400 - 204);
    // A double click on the bar takes it back to where the owner put it.
    SendMessageW(splitter.hwnd(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(201, 100));
    // The double click restores 150, the last value given to SetSplitterPos, not the dragged 200.
    EXPECT_EQ(width(left), 150);
}

TEST(SplitterWindow, AHorizontalSplitterHidesItsTopPaneAndBringsItBackWhereItWas) {
    Owner owner;
    // false stacks the panes one above the other, with an 8-pixel bar.
    CMySplitterImpl splitter(false, 8);
    ASSERT_NE(splitter.Create(owner.hwnd(), {0, 0, 400, 300}, 9), nullptr);
    HWND top = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, owner.hwnd(),
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND bottom = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1,
                                  owner.hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
    splitter.SetPanes(top, bottom);
    splitter.SetSplitterPos(150);
    const auto rectIn = [&](HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        MapWindowPoints(nullptr, splitter.hwnd(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // The top pane ends at 150, and the bottom pane starts after the 8-pixel bar at 158.
    EXPECT_EQ(rectIn(top).bottom, 150);
    EXPECT_EQ(rectIn(bottom).top, 158);

    // Dragging the 8-pixel bar moves both panes.
    SendMessageW(splitter.hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(100, 154));
    // The press at y 154 falls inside the bar (150 to 158). A move of 50 pixels puts the top edge
    // of the bar at 200 and the bottom pane at 208.
    SendMessageW(splitter.hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 204));
    SendMessageW(splitter.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(100, 204));
    EXPECT_EQ(rectIn(top).bottom, 200);
    EXPECT_EQ(rectIn(bottom).top, 208);

    // With the top pane hidden, the bar is gone and the bottom pane fills the splitter's full
    // height, 0 to 300.
    splitter.SetFirstPaneHidden(true);
    const auto shown = [](HWND w) { return (GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE) != 0; };
    EXPECT_FALSE(shown(top));
    EXPECT_EQ(rectIn(bottom).top, 0);
    EXPECT_EQ(rectIn(bottom).bottom, 300);
    // Where the bar was there is nothing to drag.
    SendMessageW(splitter.hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(100, 204));
    // A drag starting where the bar used to be leaves the stored position at 200.
    SendMessageW(splitter.hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 100));
    SendMessageW(splitter.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
    EXPECT_EQ(splitter.SplitterPos(), 200);

    // Showing the pane again restores the position it had before it was hidden, 200, with the
    // bottom pane at 208.
    splitter.SetFirstPaneHidden(false);
    EXPECT_TRUE(shown(top));
    EXPECT_EQ(rectIn(top).bottom, 200);
    EXPECT_EQ(rectIn(bottom).top, 208);
}

} // namespace
} // namespace quillet::widgets
