// The current QQ chat: recognising chat windows, following the one in front, injecting replies.
#pragma once

#include "platform/window_system.h"
#include "qq/chat_follower.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quillet {

class DataStore;

// QQ's top-level window class, and the child class that marks the embedded-editor kind.
inline constexpr const char* kChatWindowClass = "TXGuiFoundation";
inline constexpr const char* kEmbeddedEditorClass = "ATL:30A4D1D8";
// Smallest chat window; anything narrower or lower is another QQ window.
inline constexpr int kMinChatWidth = 400;
inline constexpr int kMinChatHeight = 300;

// Whether the window has a direct child of the embedded-editor class.
bool hasAtlChild(WindowSystem& windows, WindowId chat);

// The peer's nick from a chat title: every trailing blank, "-", "正", "在", "输" and "入"
// removed (QQ appends " - 正在输入" while the peer types).
std::string peerNickOf(const std::string& title);

class ChatContext {
public:
    using ClickRecorder = std::function<void(int knowledgeId)>;

    explicit ChatContext(WindowSystem& windows, ClickRecorder recordClick = {});
    // Clicks are counted in the store's knowledge base.
    ChatContext(WindowSystem& windows, DataStore& store);
    ChatContext(const ChatContext&) = delete;
    ChatContext& operator=(const ChatContext&) = delete;

    // The chat window the followers follow, and the program's own docked windows.
    WindowId currentChat = 0;
    WindowId panelWindow = 0;
    WindowId searchListWindow = 0;
    WindowId floatListWindow = 0;
    // 1: the follow tick does its work; 0: it returns at once.
    std::int32_t trackingEnabled = 1;

    // Sets trackingEnabled to 0 for its lifetime and back to 1 at its end (menus, injection).
    class TrackingPause {
    public:
        explicit TrackingPause(ChatContext& chat) : chat_(chat) { chat_.trackingEnabled = 0; }
        ~TrackingPause() { chat_.trackingEnabled = 1; }
        TrackingPause(const TrackingPause&) = delete;
        TrackingPause& operator=(const TrackingPause&) = delete;

    private:
        ChatContext& chat_;
    };

    WindowSystem& windows() { return windows_; }
    // Counts a use of a knowledge item (DataStore::recordClick).
    void setClickRecorder(ClickRecorder recordClick) { recordClick_ = std::move(recordClick); }

    // A QQ chat window: class "TXGuiFoundation" (any case), at least 400 x 300, and none of QQ's
    // other window titles.
    bool isChatWindow(WindowId window);
    bool hasAtlChild(WindowId chat) { return quillet::hasAtlChild(windows_, chat); }
    // The selection step: the chat in front, or the current one while the operator works in
    // the program's own docked windows; updates currentChat.
    WindowId currentChatWindow();
    // The nick of the current chat's peer; empty without a chat or with an empty title.
    std::string currentPeerNick();
    std::string windowText(WindowId window) { return windows_.windowText(window); }

    // The follow tick: selects the chat, docks or parks the followers (the floating list may be
    // null) and writes the status text for the main dialog's edit control (UTF-8) to `status`.
    // False, with nothing done, while tracking is paused.
    bool followTick(ChatFollower& panel, ChatFollower* floatList, std::string& status);

    // Counts the click, puts `text` on the clipboard, brings the current chat forward and pastes
    // (Ctrl+V for the embedded-editor kind, WM_PASTE for the plain kind); with sendDirectly not 0
    // Return follows. Tracking is paused throughout. The operator's clipboard content is written
    // back by the platform once the chat has read the reply.
    void injectReply(int knowledgeId, const std::string& text, int sendDirectly);

private:
    void pressKey(unsigned virtualKey, bool keyUp);
    // isChatWindow, handing out the title it read (one title read per tick).
    bool isChatWindow(WindowId window, std::string& title);

    WindowSystem& windows_;
    ClickRecorder recordClick_;
    // The title the selection step read this tick, and of which window.
    WindowId titleOf_ = 0;
    std::string title_;
};

} // namespace quillet
