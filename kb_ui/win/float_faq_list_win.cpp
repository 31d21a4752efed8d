// The floating answer list's windows: messages to the panes' calls, docking and painting.
#include "kb_ui/win/float_faq_list_win.h"

#include "app/win/app_context_win.h"
#include "kb_ui/win/faq_prompts_win.h"
#include "platform/text.h"
#include "platform/win/handles_win.h"
#include "qq/chat_context.h"
#include "skin/skin_scheme_win.h"
#include "widgets/ui_fonts_win.h"

#include <windowsx.h>

namespace quillet::kb {

namespace {
// These list ids come back in the low word of the meta list's notification lParam, so CFaqListView
// can tell which list spoke.
constexpr int kCategoryListId = 1;
constexpr int kAnswerListId = 2;
// The floating window's title band in pixels; when expanded, the view is placed just below it.
constexpr int kTitleBand = 24;
// The category list's starting height, and also the starting splitter position.
constexpr int kCategoryPaneHeight = 100;
constexpr COLORREF kBackground = RGB(176, 205, 234);

// Read from the app context on each call rather than kept.
DataStore* store() {
    return win::app().store;
}

// The fill and the two frames of the skin, double-buffered; `extra` draws on top.
template <typename Extra> void paintFramed(HWND window, HDC dc, Extra extra) {
    RECT client{};
    ::GetClientRect(window, &client);
    // A zero-sized client would mean a zero-sized bitmap, so nothing is drawn.
    if (client.right <= 0 || client.bottom <= 0) {
        return;
    }
    // Everything is drawn into one memory bitmap and copied in a single BitBlt, so the fill and
    // frames never appear one after another on screen.
    win::UniqueMemoryDc memory(::CreateCompatibleDC(dc));
    win::UniqueBitmap bitmap(::CreateCompatibleBitmap(dc, client.right, client.bottom));
    win::SelectObjectScope selected(memory.get(), bitmap.get());
    const skin::SkinScheme scheme = skin::SkinScheme::current();
    // Without a skin, only the button-face fill is drawn. extra is still called with the empty
    // scheme, so each extra must test it.
    if (!scheme) {
        ::FillRect(memory.get(), &client, ::GetSysColorBrush(COLOR_BTNFACE));
    } else {
        win::UniqueBrush fill(::CreateSolidBrush(kBackground));
        ::FillRect(memory.get(), &client, fill.get());
        // Each frame is drawn only if the scheme has that colour. The inner frame lies one pixel
        // inside the outer one.
        if (const auto border = scheme.colour(skin::kEditFrame, skin::kBorderColour)) {
            win::UniqueBrush brush(::CreateSolidBrush(*border));
            ::FrameRect(memory.get(), &client, brush.get());
        }
        RECT inner = client;
        ::InflateRect(&inner, -1, -1);
        if (const auto innerBorder = scheme.colour(skin::kEditFrame, skin::kInnerBorderColour)) {
            win::UniqueBrush brush(::CreateSolidBrush(*innerBorder));
            ::FrameRect(memory.get(), &inner, brush.get());
        }
    }
    // extra draws after the frames, so the title band and host buttons lie on top of them.
    extra(memory.get(), client, scheme);
    ::BitBlt(dc, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
}

// The focus goes back to the chat the operator is answering.
void focusChat() {
    ChatContext* chat = win::app().chat;
    if (chat && chat->currentChat) {
        // The chat context's currentChat value is used directly as a window handle.
        HWND window = reinterpret_cast<HWND>(chat->currentChat);
        ::SetForegroundWindow(window);
        ::SetFocus(window);
    }
}
} // namespace

// ---------------------------------------------------------------- the answer pane

HWND CFaqItemDlg::Create(HWND parent) {
    return createModeless(parent, 261);
}

// The search box is 24 tall at the top. The list runs from y 26 to height-28, and the buttons sit
// in one row at height-26. For example, height 300 gives a list 246 tall ending at 272, with the
// buttons at 274..298.
void CFaqItemDlg::layout(int width, int height) {
    if (search_.hwnd()) {
        ::SetWindowPos(search_.hwnd(), nullptr, 2, 2, std::max(0, width - 4), 24,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (list_.hwnd()) {
        ::SetWindowPos(list_.hwnd(), nullptr, 2, 26, std::max(0, width - 4),
                       std::max(0, height - 54), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Buttons are 40 wide with a 2 pixel gap, so x steps 2, 44, 86, 128, 170 in this order.
    const int ids[] = {kAdd, kEdit, kDelete, kUp, kDown};
    int x = 2;
    for (int id : ids) {
        ::SetWindowPos(::GetDlgItem(hwnd(), id), nullptr, x, height - 26, 40, 24,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        x += 42;
    }
}

void CFaqItemDlg::paint(HDC dc) {
    // The answer pane has only the fill and frames; nothing extra is drawn.
    paintFramed(hwnd(), dc, [](HDC, const RECT&, const skin::SkinScheme&) {});
}

std::optional<LRESULT> CFaqItemDlg::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        RECT client{};
        ::GetClientRect(hwnd(), &client);
        // The cue text is set before Create so the box starts with it.
        search_.SetCueText(L"搜索知识库...");
        search_.Create(hwnd(), {2, 2, client.right - 2, 26}, kSearchId);
        list_.SetSkinPart(skin::kProgramClass, skin::kAnswerListPart, false, false);
        list_.SetRowMetrics(0, 30);
        list_.SetMargins(0, 0);
        list_.SetExpandSelected(true);
        list_.SetListId(kAnswerListId);
        list_.SetNotify(true);
        // 2000 is the window id; kAnswerListId, set above, is the id the notifications carry. The
        // bottom is kept at least 26, so a short dialog gives a zero-height list rather than a
        // negative one.
        list_.Create(hwnd(), {2, 26, client.right - 2, std::max<LONG>(26, client.bottom - 28)},
                     2000);
        // List notifications go to the view, not to this pane, so an activated answer reaches
        // CFaqListView::onMessage.
        list_.SetNotifyTarget(view_.hwnd());
        const struct {
            const wchar_t* text;
            int id;
        } buttons[] = {{L"增加", kAdd},
                       {L"修改", kEdit},
                       {L"删除", kDelete},
                       {L"上移", kUp},
                       {L"下移", kDown}};
        for (const auto& b : buttons) {
            // The buttons are created at the origin; the layout call below moves them into their
            // row.
            createChildControl(hwnd(), L"BUTTON", b.text, BS_PUSHBUTTON, {0, 0, 40, 24}, b.id);
        }
        layout(client.right, client.bottom);
        return TRUE;
    }
    case WM_SIZE:
        layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    // The whole background is painted here and 1 is returned, so the default erase does not paint
    // over it.
    case WM_ERASEBKGND:
        paint(reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_PAINT: {
        win::PaintDc dc(hwnd());
        paint(dc.get());
        return 0;
    }
    case WM_COMMAND:
        // The search box reports changes as WM_COMMAND with its notify id and EN_CHANGE. The view
        // owns the search and category logic, so the change is passed on to it.
        if (LOWORD(wParam) == widgets::CSearchEditCtrl::kNotifyId && HIWORD(wParam) == EN_CHANGE) {
            view_.OnSearchChanged();
            return 0;
        }
        switch (LOWORD(wParam)) {
        case kAdd:
        case kEdit:
        case kDelete:
        case kUp:
        case kDown:
            view_.OnAnswerCommand(LOWORD(wParam));
            return 0;
        // Enter and Esc are swallowed so they do not reach the default dialog handling of this
        // modeless pane.
        case IDOK:
        case IDCANCEL:
            return 0;
        default:
            return std::nullopt;
        }
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- the view

HWND CFaqListView::Create(HWND parent) {
    return createModeless(parent, 261);
}

// The splitter is made first, since both lists are created as its children. The category list
// reports to this view, which then drives the answer pane.
void CFaqListView::onInitDialog() {
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    splitter_.Create(hwnd(), client, 1);
    categories_.SetSkinPart(skin::kProgramClass, skin::kCategoryListPart, false, false);
    categories_.SetRowMetrics(0, 24);
    categories_.SetMargins(4, 4);
    categories_.SetListId(kCategoryListId);
    categories_.SetNotify(true);
    categories_.Create(splitter_.hwnd(), {0, 0, client.right, kCategoryPaneHeight}, 2000);
    categories_.SetNotifyTarget(hwnd());
    items_.Create(splitter_.hwnd());
    splitter_.SetPanes(categories_.hwnd(), items_.hwnd());
    splitter_.SetSplitterPos(kCategoryPaneHeight);
    ::ShowWindow(items_.hwnd(), SW_SHOWNA);
    categoryPane_.Load(store());
    // At start no category is selected, and the answer pane shows the kOneClickCategory answers.
    items_.Pane().ShowAnswers(store(), kOneClickCategory, L"");
}

// The selection is remembered by id across the reload. If nothing was selected before, the answer
// pane is left as it was.
void CFaqListView::ReloadCategories() {
    const std::optional<int> selected = categoryPane_.SelectedCategory();
    categoryPane_.Load(store());
    if (selected && !categoryPane_.SelectCategory(*selected)) {
        showSelectedCategory(); // the category went: the one-click answers again
    }
}

// With no category selected, the answer list is left unchanged.
void CFaqListView::showSelectedCategory() {
    if (const auto category = categoryPane_.SelectedCategory()) {
        items_.Pane().ShowAnswers(store(), *category, L"");
    }
}

// Non-empty search text searches all categories. Clearing the text goes back to the selected
// category's answers.
void CFaqListView::OnSearchChanged() {
    const std::wstring text = items_.Search().GetSearchText();
    if (!text.empty()) {
        items_.Pane().ShowAnswers(store(), kAllCategories, text);
    } else {
        showSelectedCategory();
    }
}

// Sends the selected answer's id and its UTF-8 text to the chat, with flag 1 for sendDirectly and
// 0 otherwise. Nothing happens if no item is selected, the item is not a CFaqItemInfo, or there is
// no chat context.
void CFaqListView::inject(bool sendDirectly) {
    auto* item = dynamic_cast<widgets::CFaqItemInfo*>(items_.List().GetSelectedItem());
    ChatContext* chat = win::app().chat;
    if (item && chat) {
        chat->injectReply(item->id, wideToUtf8(item->answer), sendDirectly ? 1 : 0);
    }
}

void CFaqListView::OnAnswerCommand(int id) {
    FaqAnswerPane& pane = items_.Pane();
    {
        // The follower stays where it is while a dialog of its own is open.
        std::optional<ChatContext::TrackingPause> pause;
        // A pause is only taken when a chat context exists; it ends when this block closes.
        if (win::app().chat) {
            pause.emplace(*win::app().chat);
        }
        // The prompts are owned by the top-level window, so their boxes and dialogs block the
        // whole floating window.
        WinFaqPrompts prompts(::GetAncestor(hwnd(), GA_ROOT), store());
        switch (id) {
        case CFaqItemDlg::kAdd:
            pane.Add(store(), prompts);
            break;
        case CFaqItemDlg::kEdit:
            pane.Edit(store(), prompts);
            break;
        case CFaqItemDlg::kDelete:
            pane.Delete(store(), prompts);
            break;
        // Up and Down return from inside the block, so the pause still ends but the focus is not
        // handed back to the chat. The same holds for unknown ids.
        case CFaqItemDlg::kUp:
            pane.Move(store(), true);
            return;
        case CFaqItemDlg::kDown:
            pane.Move(store(), false);
            return;
        default:
            return;
        }
    }
    // Reached only after Add, Edit or Delete, once the pause has ended.
    focusChat();
}

std::optional<LRESULT> CFaqListView::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog();
        return TRUE;
    case WM_SIZE:
        if (splitter_.hwnd()) {
            ::SetWindowPos(splitter_.hwnd(), nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case widgets::kMetaListNotify:
        // Any notification from the category list re-shows its answers. From the answer list, only
        // the activate notification is acted on.
        if (LOWORD(lParam) == kCategoryListId) {
            showSelectedCategory();
        } else if (LOWORD(lParam) == kAnswerListId && HIWORD(lParam) == widgets::kNotifyActivate) {
            inject(false); // a double click or Enter only pastes
        }
        return 0;
    case WM_COMMAND:
        // The two reply commands differ only in the flag passed to inject.
        if (LOWORD(wParam) == widgets::kCmdReplyDirect) {
            inject(true);
            return 0;
        }
        if (LOWORD(wParam) == widgets::kCmdReplyToInput) {
            inject(false);
            return 0;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- the window

CFloatFaqListDlg::~CFloatFaqListDlg() = default;

HWND CFloatFaqListDlg::Create() {
    // Created without an owner, then shown without activation and parked out of the way.
    HWND window = createModeless(nullptr, kFloatListTemplate);
    if (window) {
        ::ShowWindow(window, SW_SHOWNA);
        park();
    }
    return window;
}

void CFloatFaqListDlg::dockTo(WindowId chat) {
    // dock_ exists only if a chat context was there at WM_INITDIALOG; otherwise docking does
    // nothing.
    if (!dock_) {
        return;
    }
    // Raising the list (when its place changed) must not take the operator's keyboard: where
    // the system activated it, the window that had the focus gets it back.
    HWND before = ::GetForegroundWindow();
    dock_->dockTo(chat);
    // The foreground window is compared before and after, and the previous one is restored only if
    // the list itself became foreground.
    if (before && before != hwnd() && ::GetForegroundWindow() == hwnd()) {
        ::SetForegroundWindow(before);
    }
}

void CFloatFaqListDlg::park() {
    // Without a dock, the window moves itself to the fixed parked rectangle without activating.
    if (dock_) {
        dock_->park();
    } else if (hwnd()) {
        ::SetWindowPos(hwnd(), nullptr, kParkedLeft, kParkedTop, kFloatListWidth,
                       kParkedFloatListHeight, SWP_NOACTIVATE | SWP_NOZORDER);
    }
}

// The single host button is rebuilt on each toggle with its own text and rectangle. Layout runs at
// once against the current client size.
void CFloatFaqListDlg::rebuildButton() {
    host_.Clear();
    if (expanded_) {
        host_.AddButton(kCmdExpandCollapse, L"缩起来", {-60, 2, -6, 22});
    } else {
        host_.AddButton(kCmdExpandCollapse, L"展开", {20, 126, 80, 146});
    }
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    host_.Layout(client.right, client.bottom);
}

void CFloatFaqListDlg::onInitDialog() {
    LONG_PTR ex = ::GetWindowLongPtrW(hwnd(), GWL_EXSTYLE);
    // WS_EX_TOOLWINDOW without WS_EX_APPWINDOW keeps the list off the taskbar.
    ex = (ex & ~static_cast<LONG_PTR>(WS_EX_APPWINDOW)) | WS_EX_TOOLWINDOW;
    ::SetWindowLongPtrW(hwnd(), GWL_EXSTYLE, ex);
    if (ChatContext* chat = win::app().chat) {
        dock_ =
            std::make_unique<FloatListDock>(chat->windows(), reinterpret_cast<WindowId>(hwnd()));
    }
    // The host is bound before rebuildButton adds its button, and the view exists before layout
    // places it.
    host_.Bind(hwnd());
    view_.Create(hwnd());
    ::ShowWindow(view_.hwnd(), SW_SHOWNA);
    rebuildButton();
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    layout(client.right, client.bottom);
}

// Flips the state, rebuilds the button and tells the dock. If the chat window still exists it
// re-docks beside it. Otherwise it resizes in place with SWP_NOMOVE to the expanded or collapsed
// size.
void CFloatFaqListDlg::toggle() {
    expanded_ = !expanded_;
    rebuildButton();
    if (dock_) {
        dock_->setExpanded(expanded_);
    }
    if (dock_ && dock_->chat() && ::IsWindow(reinterpret_cast<HWND>(dock_->chat()))) {
        dock_->dockTo(dock_->chat());
    } else {
        RECT window{};
        ::GetWindowRect(hwnd(), &window);
        const int height = expanded_ ? kParkedFloatListHeight : kCollapsedFloatListHeight;
        ::SetWindowPos(hwnd(), nullptr, 0, 0,
                       expanded_ ? kFloatListWidth : kCollapsedFloatListWidth, height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::InvalidateRect(hwnd(), nullptr, TRUE);
}

void CFloatFaqListDlg::layout(int width, int height) {
    if (view_.hwnd()) {
        // When collapsed, the view is moved far outside the client area rather than hidden.
        if (expanded_) {
            ::SetWindowPos(view_.hwnd(), nullptr, 0, kTitleBand, width,
                           std::max(0, height - kTitleBand), SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            ::SetWindowPos(view_.hwnd(), nullptr, -10000, -10000, 300, 500,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    host_.Layout(width, height);
}

void CFloatFaqListDlg::paint(HDC dc) {
    // The flag is copied so the lambda reads the value as it was at paint time.
    const bool expanded = expanded_;
    paintFramed(hwnd(), dc, [&](HDC memory, const RECT& client, const skin::SkinScheme& scheme) {
        if (scheme) {
            if (expanded) {
                // The title band stretches across the top. The text rectangle leaves 20 pixels on
                // the left and 64 on the right, where the collapse button sits.
                scheme.drawStretched(memory, skin::kFloatingTitleBand, client.left + 1,
                                     client.top - 1, client.right - 2, 23);
                RECT text{client.left + 20, client.top, client.right - 64, client.top + 24};
                win::SelectObjectScope font(memory, widgets::boldFont());
                ::SetBkMode(memory, TRANSPARENT);
                ::SetTextColor(memory, RGB(0, 0, 0));
                ::DrawTextW(memory, L"知识库分类", -1, &text,
                            DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
            } else {
                scheme.drawStretched(memory, skin::kCollapsedListPicture, client.left + 5, 35, 90,
                                     90);
            }
        }
        // The host's buttons are painted last into the buffer, with or without a skin.
        host_.Paint(memory);
    });
}

std::optional<LRESULT> CFloatFaqListDlg::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog();
        // FALSE: the system does not set the focus, so the new list does not take the keyboard.
        return FALSE;
    case WM_SIZE:
        layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ERASEBKGND:
        paint(reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_PAINT: {
        win::PaintDc dc(hwnd());
        paint(dc.get());
        return 0;
    }
    // Mouse input goes to the host, which tracks hover and presses on its button.
    case WM_MOUSEMOVE:
        host_.OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSELEAVE:
        host_.OnMouseLeave();
        return 0;
    case WM_LBUTTONDOWN:
        host_.OnLButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        host_.OnLButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kCmdExpandCollapse) {
            toggle();
            return 0;
        }
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            return 0; // Enter and Esc do not close the list
        }
        return std::nullopt;
    // Posted from elsewhere when the categories changed; the view reloads them and keeps the
    // selection where it can.
    case kFloatReloadCategories:
        view_.ReloadCategories();
        return 0;
    case WM_DESTROY:
        // The host's button is dropped while the window still exists.
        host_.Clear();
        return 0;
    default:
        return std::nullopt;
    }
}

} // namespace quillet::kb
