// Chat-window recognition, the follow tick and the reply injection over the window system.
#include "qq/chat_context.h"

#include "store/data_store.h"

#include <array>
#include <string_view>

namespace quillet {
namespace {

// QQ's own windows that share the chat class and size: find contacts, message manager, main
// window, mini portal, security, settings and profile.
constexpr std::array<std::string_view, 10> kOtherQqTitles = {
    "查找联系人/群/企业",
    "消息管理器",
    "QQ2012",
    "QQ2011",
    "腾讯网迷你版",
    "查找联系人",
    "安全沟通 - 为您提供全面的QQ安全保护",
    "系统设置",
    "我的资料",
    "腾讯网 - 我的资讯",
};

// Characters QQ appends to the title while the peer types (" - 正在输入").
constexpr std::array<std::string_view, 6> kTypingMarks = {" ", "-", "正", "在", "输", "入"};

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

bool hasAtlChild(WindowSystem& windows, WindowId chat) {
    return windows.findChild(chat, kEmbeddedEditorClass) != 0;
}

std::string peerNickOf(const std::string& title) {
    std::string_view nick = title;
    for (bool cut = true; cut;) {
        cut = false;
        for (std::string_view mark : kTypingMarks) {
            if (endsWith(nick, mark)) {
                nick.remove_suffix(mark.size());
                cut = true;
                break;
            }
        }
    }
    return std::string(nick);
}

ChatContext::ChatContext(WindowSystem& windows, ClickRecorder recordClick)
    : windows_(windows), recordClick_(std::move(recordClick)) {}

ChatContext::ChatContext(WindowSystem& windows, DataStore& store)
    : ChatContext(windows, [&store](int knowledgeId) { store.recordClick(knowledgeId); }) {}

bool ChatContext::isChatWindow(WindowId window) {
    std::string title;
    return isChatWindow(window, title);
}

bool ChatContext::isChatWindow(WindowId window, std::string& title) {
    if (!equalsIgnoringAsciiCase(windows_.className(window), kChatWindowClass)) {
        return false;
    }
    Rect rect;
    if (!windows_.windowRect(window, rect) || rect.width() < kMinChatWidth ||
        rect.height() < kMinChatHeight) {
        return false;
    }
    title = windows_.windowText(window);
    for (std::string_view other : kOtherQqTitles) {
        if (title == other) {
            return false;
        }
    }
    return true;
}

WindowId ChatContext::currentChatWindow() {
    const WindowId front = windows_.foregroundWindow();
    const WindowId parent = front ? windows_.parentWindow(front) : 0;
    titleOf_ = 0;
    if (front && isChatWindow(front, title_)) {
        titleOf_ = front;
        currentChat = front;
        return front;
    }
    auto isOwn = [](WindowId own, WindowId w) { return own != 0 && w == own; };
    const bool inOwnWindow = isOwn(panelWindow, parent) || isOwn(panelWindow, front) ||
                             isOwn(searchListWindow, parent) || isOwn(searchListWindow, front) ||
                             isOwn(floatListWindow, front);
    if (inOwnWindow && currentChat && windows_.isVisible(currentChat)) {
        return currentChat;
    }
    currentChat = 0;
    return 0;
}

std::string ChatContext::currentPeerNick() {
    if (!currentChat) {
        return {};
    }
    return peerNickOf(windows_.windowText(currentChat));
}

bool ChatContext::followTick(ChatFollower& panel, ChatFollower* floatList, std::string& status) {
    if (trackingEnabled == 0) {
        return false;
    }
    const WindowId chat = currentChatWindow();
    if (!chat) {
        panel.park();
        if (floatList) {
            floatList->park();
        }
        status = "无吸附窗口";
        return true;
    }
    panel.dockTo(chat);
    if (floatList) {
        floatList->dockTo(chat);
    }
    Rect at;
    windows_.windowRect(panelWindow, at);
    status = "窗口显示，吸附窗口是：";
    status += titleOf_ == chat ? title_ : windows_.windowText(chat);
    status += "\r\nX:" + std::to_string(at.left) + "Y:" + std::to_string(at.top);
    status += windows_.isVisible(panelWindow) ? "\r\n显示中" : "\r\n隐藏了";
    return true;
}

void ChatContext::pressKey(unsigned virtualKey, bool keyUp) {
    windows_.keybdEvent(virtualKey, windows_.scanCode(virtualKey), keyUp);
}

void ChatContext::injectReply(int knowledgeId, const std::string& text, int sendDirectly) {
    TrackingPause pause(*this);
    if (recordClick_) {
        recordClick_(knowledgeId);
    }
    const WindowId chat = currentChat;
    const bool embeddedEditor = hasAtlChild(chat);

    windows_.setClipboardText(text, windows_.snapshotClipboard());

    windows_.attachThreadInput(chat, true);
    windows_.bringWindowToTop(chat);
    windows_.setForegroundWindow(chat);
    windows_.setFocus(chat);

    using namespace win32;
    if (embeddedEditor) {
        pressKey(kVkControl, false);
        pressKey(kVkV, false);
        pressKey(kVkV, true);
        pressKey(kVkControl, true);
    } else {
        windows_.postMessage(chat, kWmPaste, 0, 0);
    }
    if (sendDirectly != 0) {
        if (embeddedEditor) {
            pressKey(kVkReturn, false);
            pressKey(kVkReturn, true);
        } else {
            const std::intptr_t down =
                1 | static_cast<std::intptr_t>(windows_.scanCode(kVkReturn) & 0xFF) << 16;
            const std::intptr_t up = down | static_cast<std::intptr_t>(0xC0000000u);
            windows_.postMessage(chat, kWmKeyDown, kVkReturn, down);
            windows_.postMessage(chat, kWmKeyUp, kVkReturn, up);
        }
    }
    windows_.attachThreadInput(chat, false);
}

} // namespace quillet
