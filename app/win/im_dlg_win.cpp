// The docked panel: buttons, menus, painting, dragging and the replies it injects.
#include "app/win/im_dlg_win.h"

#include "app/panel_model.h"
#include "app/win/app_context_win.h"
#include "app/win/main_dlg_win.h"
#include "customer_ui/win/user_info_dlg_win.h"
#include "customer_ui/win/user_remark_info_dlg_win.h"
#include "kb_ui/quick_search.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/win/handles_win.h"
#include "qq/win/bind_qq_dlg_win.h"
#include "resources/resource.h"
#include "server/server_contact.h"
#include "server/web_links.h"
#include "skin/skin_scheme_win.h"
#include "store/data_store.h"

#include <algorithm>
#include <utility>
#include <windowsx.h>

namespace quillet::win {

namespace {
// Fill colour of the panel, painted under the borders and buttons.
constexpr COLORREF kPanelBackground = RGB(176, 205, 234);

WindowId idOf(HWND hwnd) {
    // The dock and the chat context know windows only by this numeric id.
    return reinterpret_cast<WindowId>(hwnd);
}

// The search box fills the gap between "备注" and "用户".
RECT searchBoxRect(int width) {
    // Unlike the panel model's version, a panel narrower than 254 pixels gives an empty box
    // instead of a negative width; 400 gives 137 to 283.
    return {137, 2, 137 + std::max(0, width - 254), 24};
}
} // namespace

void ImDialog::dockTo(WindowId chat) {
    // dock_ exists only when a chat context was present at creation, so without one these calls do
    // nothing.
    if (dock_) {
        dock_->dockTo(chat);
    }
}

void ImDialog::park() {
    if (dock_) {
        dock_->park();
    }
}

void ImDialog::onInitDialog() {
    LONG_PTR ex = GetWindowLongPtrW(hwnd(), GWL_EXSTYLE);
    // A tool window without WS_EX_APPWINDOW keeps the panel off the taskbar.
    ex = (ex & ~static_cast<LONG_PTR>(WS_EX_APPWINDOW)) | WS_EX_TOOLWINDOW;
    SetWindowLongPtrW(hwnd(), GWL_EXSTYLE, ex);
    RECT client{};
    GetClientRect(hwnd(), &client);
    search_ = std::make_unique<kb::CSearchComboxCtrl>(app().store);
    search_->SetCueText(kb::kPanelCueText);
    if (search_->Create(hwnd(), searchBoxRect(client.right))) {
        // SW_SHOWNA shows the search box without taking activation from the chat window.
        ShowWindow(search_->hwnd(), SW_SHOWNA);
    }
    if (app().chat) {
        // The dock learns both the panel and the search results' popup so it can move them
        // together with the chat window.
        dock_ = std::make_unique<PanelDock>(app().chat->windows(), idOf(hwnd()),
                                            idOf(search_->PopupWindow()));
        dock_->setSearchBox(this);
    }
    buttons_.Bind(hwnd());
    // Button rectangles are in client coordinates; the user and more buttons have negative x
    // values, unlike the fixed left buttons.
    buttons_.AddButton(ID_BTN_ONECLICK, L"一键回复", {3, 2, 77, 24}, skin::kSmallArrowStrip, true,
                       false, skin::kArrowDown);
    buttons_.AddButton(ID_BTN_NOTE, L"备注", {80, 2, 134, 24}, {-1, -1, -1}, true, true, -1);
    if (auto* user = buttons_.AddButton(ID_BTN_USER, L"用户", {-114, 2, -60, 24},
                                        skin::kPersonStrip, true, false, skin::kPersonIcon)) {
        user->SetIconSize(16);
        user->SetIconOnRight(false);
    }
    buttons_.AddButton(ID_BTN_MORE, L"更多", {-57, 2, -3, 24}, skin::kSmallArrowStrip, true, false,
                       skin::kArrowDown);
    // Places buttons and search box once for the initial client size.
    layout(client.right, client.bottom);
}

void ImDialog::layout(int width, int height) {
    buttons_.Layout(width, height);
    if (search_ && search_->hwnd()) {
        // The search box is resized with every panel size change to fill the space between the
        // fixed buttons.
        const RECT r = searchBoxRect(width);
        SetWindowPos(search_->hwnd(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOACTIVATE | SWP_NOZORDER);
    }
    // Erasing on invalidation sends WM_ERASEBKGND, which repaints the whole panel.
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void ImDialog::paintBackground(HDC dc) {
    RECT client{};
    GetClientRect(hwnd(), &client);
    if (client.right <= 0 || client.bottom <= 0) {
        // An empty client area gives no bitmap to draw into.
        return;
    }
    // Everything is drawn into a memory bitmap and copied in one BitBlt, so the panel does not
    // flicker while being built up.
    UniqueMemoryDc memory(CreateCompatibleDC(dc));
    UniqueBitmap bitmap(CreateCompatibleBitmap(dc, client.right, client.bottom));
    SelectObjectScope selected(memory.get(), bitmap.get());
    UniqueBrush fill(CreateSolidBrush(kPanelBackground));
    FillRect(memory.get(), &client, fill.get());
    const skin::SkinScheme scheme = skin::SkinScheme::current();
    // Each border is drawn only when the skin supplies its colour; the inner border sits one pixel
    // inside the outer one.
    if (const auto border = scheme.colour(skin::kEditFrame, skin::kBorderColour)) {
        UniqueBrush brush(CreateSolidBrush(*border));
        FrameRect(memory.get(), &client, brush.get());
    }
    RECT inner = client;
    InflateRect(&inner, -1, -1);
    if (const auto innerBorder = scheme.colour(skin::kEditFrame, skin::kInnerBorderColour)) {
        UniqueBrush brush(CreateSolidBrush(*innerBorder));
        FrameRect(memory.get(), &inner, brush.get());
    }
    buttons_.Paint(memory.get());
    BitBlt(dc, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
}

void ImDialog::inject(int knowledgeId, const std::string& text, bool sendDirectly) {
    if (app().chat) {
        // injectReply takes the send choice as 1 or 0.
        app().chat->injectReply(knowledgeId, text, sendDirectly ? 1 : 0);
    }
}

bool ImDialog::hasText() {
    return search_ && search_->HasText();
}

void ImDialog::placeResultList() {
    if (search_) {
        search_->ShowResults(-1, false);
    }
}

void ImDialog::onQuickAnswerChosen() {
    if (!search_) {
        return;
    }
    // The choice is taken from the search box's current result list.
    const kb::QuickChoice choice = kb::quickChoice(search_->GetResultList());
    switch (choice.action) {
    case kb::QuickChoice::Action::AddNew:
        // The trailing 0 distinguishes this from the one-click menu's add command, which passes 1.
        main_.addAnswer(GetActiveWindow(), 0);
        break;
    case kb::QuickChoice::Action::Inject:
        // Quick-search answers are injected without sending, unlike one-click replies.
        inject(choice.knowledgeId, choice.text, false);
        break;
    case kb::QuickChoice::Action::Nothing:
        break; // nothing chosen: the clipboard stays the operator's
    }
}

void ImDialog::showOneClickMenu() {
    ChatContext* chat = app().chat;
    DataStore* store = app().store;
    if (!chat || !store) {
        return;
    }
    // The pause is held while the menu is open, since TrackPopupMenuEx returns only when the menu
    // closes.
    ChatContext::TrackingPause pause(*chat);
    RECT window{};
    GetWindowRect(hwnd(), &window);
    const Rect anchor = oneClickMenuAnchor({window.left, window.top, window.right, window.bottom});
    UniqueMenu menu(LoadMenuW(moduleInstance(), MAKEINTRESOURCEW(IDR_ONECLICK_MENU)));
    if (!menu) {
        return;
    }
    HMENU popup = GetSubMenu(menu.get(), 0);
    // The template's items are all removed, so the menu always reflects the store's current list.
    while (GetMenuItemCount(popup) > 0) {
        RemoveMenu(popup, 0, MF_BYPOSITION);
    }
    for (const PanelMenuItem& item : oneClickMenuItems(store->oneClickReplies())) {
        if (item.id == 0) {
            AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(item.id),
                        widen(item.caption).c_str());
        }
    }
    // The anchor rectangle is excluded, so the menu opens beside the anchor rather than covering
    // it.
    TPMPARAMS params{sizeof params, {anchor.left, anchor.top, anchor.right, anchor.bottom}};
    // Without TPM_RETURNCMD the chosen item arrives as WM_COMMAND to this window and goes through
    // onCommand.
    TrackPopupMenuEx(popup, TPM_LEFTBUTTON, anchor.left, anchor.bottom, hwnd(), &params);
}

void ImDialog::showMoreMenu() {
    ChatContext* chat = app().chat;
    if (!chat) {
        return;
    }
    ChatContext::TrackingPause pause(*chat);
    RECT window{};
    GetWindowRect(hwnd(), &window);
    const Rect anchor = moreMenuAnchor({window.left, window.top, window.right, window.bottom});
    UniqueMenu menu(LoadMenuW(moduleInstance(), MAKEINTRESOURCEW(IDR_MORE_MENU)));
    if (!menu) {
        return;
    }
    // The more menu is shown from its resource unchanged.
    TrackPopupMenu(GetSubMenu(menu.get(), 0), TPM_LEFTBUTTON, anchor.left, anchor.bottom, 0, hwnd(),
                   nullptr);
}

void ImDialog::onCommand(UINT id) {
    switch (id) {
    case IDOK:
    case IDCANCEL:
        // Returning here keeps Enter and Esc from reaching the shared command handling.
        return; // Enter and Esc neither close nor hide the panel
    case ID_BTN_ONECLICK:
        showOneClickMenu();
        return;
    case ID_BTN_MORE:
        showMoreMenu();
        return;
    case ID_BTN_KB:
        // The knowledge-base command is handled by the main window as if chosen there.
        SendMessageW(main_.hwnd(), WM_COMMAND, ID_KB_MANAGER, 0);
        return;
    case ID_TOOL_SEARCH:
        openUrl(toolsSearchUrl());
        return;
    case ID_ONECLICK_ADD:
        main_.addAnswer(GetActiveWindow(), 1);
        return;
    case ID_BTN_NOTE:
    case ID_BTN_USER:
        openCustomerWindow(id == ID_BTN_NOTE);
        return;
    default:
        break;
    }
    // Fixed ids are checked first, then tool programs, then one-click ids, and anything left goes
    // to the shared handler.
    if (const char* program = toolProgram(static_cast<int>(id))) {
        runCommandLine(program, true, false);
        return;
    }
    if (DataStore* store = app().store) {
        // Checked against the current list: a menu built with 5 replies, then 2 deleted, gives -1
        // for command 2029, which then falls through.
        const int index = oneClickIndex(static_cast<int>(id), store->oneClickReplies().size());
        if (index >= 0) {
            // A copy: the injection may change the list (it counts the click).
            const OneClickReply reply = store->oneClickReplies()[static_cast<std::size_t>(index)];
            inject(reply.knowledgeId, reply.content, true);
            return;
        }
    }
    // The tray menu's commands, handled the same way.
    main_.onSharedCommand(id, GetActiveWindow());
}

void ImDialog::openCustomerWindow(bool note) {
    ChatContext* chat = app().chat;
    if (!chat) {
        return;
    }
    std::wstring qq;
    std::wstring nick = utf8ToWide(chat->currentPeerNick());
    // An empty nick means no peer could be read from the chat window.
    if (nick.empty()) {
        // The title names no one: ask for the QQ number.
        CBindQQDlg bind;
        bind.bindNick = utf8ToWide(chat->windowText(chat->currentChat));
        const bool bound = bind.Run(GetActiveWindow()) == IDOK;
        if (note) {
            // The paste timer is set for a note whether or not the operator confirmed the binding;
            // one second later delayedPaste sends Ctrl+V to the chat.
            SetTimer(hwnd(), kPasteTimer, 1000, nullptr);
        }
        if (!bound) {
            return;
        }
        // Only this path gives a QQ number; with a known nick the number stays empty.
        qq = bind.bindQq;
        nick = bind.bindNick;
    }
    if (note) {
        // The note window is modeless; the user-information box below runs modally.
        customer::CUserRemarkInfoDlg::OpenModeless(qq, nick);
        return;
    }
    customer::CUserInfoDlg dialog;
    dialog.initialQq = qq;
    dialog.initialNick = nick;
    dialog.loadByQq = true;
    dialog.Run(GetActiveWindow());
}

void ImDialog::delayedPaste() {
    // Killing the timer first makes the paste happen once.
    KillTimer(hwnd(), kPasteTimer);
    ChatContext* chat = app().chat;
    if (!chat) {
        return;
    }
    // The chat window must have focus so the synthesized keys reach it.
    SetFocus(reinterpret_cast<HWND>(chat->currentChat));
    // Control is held down around the V press and released last, so the chat sees Ctrl+V.
    const std::pair<BYTE, bool> keys[] = {
        {VK_CONTROL, false}, {'V', false}, {'V', true}, {VK_CONTROL, true}};
    for (const auto& [key, up] : keys) {
        // Each key is sent with its scan code from MapVirtualKeyW.
        keybd_event(key, static_cast<BYTE>(MapVirtualKeyW(key, 0)), up ? KEYEVENTF_KEYUP : 0, 0);
    }
}

std::optional<LRESULT> ImDialog::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog();
        // FALSE is returned directly to the dialog manager, so it does not set the focus.
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == kb::kQuickSearchId && HIWORD(wParam) == EN_CHANGE) {
            // Search-box text changes are not treated as commands.
            return 0; // the search box runs its own search
        }
        onCommand(LOWORD(wParam));
        return 0;
    case kQuickAnswerChosen:
        onQuickAnswerChosen();
        return 0;
    case WM_LBUTTONDOWN: {
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        if (buttons_.HitTest(x, y) < 0) {
            // Empty space drags the bar.
            PostMessageW(hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
        } else {
            buttons_.OnLButtonDown(x, y);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        buttons_.OnLButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        buttons_.OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSELEAVE:
        buttons_.OnMouseLeave();
        return 0;
    case WM_SIZE:
        // The client width and height are in the low and high words.
        layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ERASEBKGND:
        paintBackground(reinterpret_cast<HDC>(wParam));
        // The whole panel, buttons included, is drawn while erasing, and 1 tells the system it is
        // done.
        return 1;
    case WM_PAINT: {
        PaintDc dc(hwnd());
        paintBackground(dc.get());
        return 0;
    }
    case WM_TIMER:
        if (wParam == kPasteTimer) {
            // Other timer ids are ignored.
            delayedPaste();
        }
        return 0;
    case WM_DESTROY:
        if (search_ && search_->hwnd()) {
            // The search box is destroyed explicitly, and the buttons are cleared while the window
            // still exists.
            DestroyWindow(search_->hwnd());
        }
        buttons_.Clear();
        return 0;
    default:
        return std::nullopt;
    }
}

} // namespace quillet::win
