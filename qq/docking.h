// Where the panel and the floating answer list go beside a chat window, and where they park.
#pragma once

#include "platform/window_system.h"
#include "qq/chat_follower.h"

namespace quillet {

// Parked windows stay shown, off screen at (-1000, -1000).
inline constexpr int kParkedLeft = -1000;
inline constexpr int kParkedTop = -1000;
inline constexpr int kPanelHeight = 27;
inline constexpr int kParkedPanelWidth = 10;
inline constexpr int kParkedResultListWidth = 10;
inline constexpr int kParkedResultListHeight = 10;
inline constexpr int kFloatListWidth = 300;
inline constexpr int kParkedFloatListHeight = 600;
inline constexpr int kCollapsedFloatListWidth = 100;
inline constexpr int kCollapsedFloatListHeight = 150;

// The panel under a chat window: as wide as the chat from its bottom edge for the
// embedded-editor kind; 4 px in on each side and 5 px up into the chat for the plain kind.
Rect panelRectFor(const Rect& chat, bool embeddedEditor);
// The floating list at the chat's right edge, expanded or collapsed.
Rect floatListRectFor(const Rect& chat, bool embeddedEditor, bool expanded);

// Moves a follower to `target` with the follow flags (show, no activation, no z-order change;
// HWND_TOPMOST as insert-after unless the window is topmost already, then HWND_TOP). When its
// rectangle changed it is disabled, brought to the top and enabled again. A shown follower that
// is at `target` already is left alone (counted as placed): an unchanged tick moves nothing.
struct Placement {
    bool placed = false; // SetWindowPos succeeded, or was not needed
    Rect before;
    Rect after;
};
Placement placeFollower(WindowSystem& windows, WindowId window, const Rect& target);

// Moves a window to (-1000, -1000) with that size, without activation or z-order change;
// nothing when it is there already.
void parkWindow(WindowSystem& windows, WindowId window, int width, int height);

// Whether the search result list is parked (its left edge at -1000; no list counts as parked).
bool isResultListParked(WindowSystem& windows, WindowId resultList);

// What the panel's search box answers for docking.
class SearchBoxHooks {
public:
    virtual ~SearchBoxHooks() = default;
    // Whether the box holds text typed by the operator (the cue text counts as none).
    virtual bool hasText() = 0;
    // Places the result list under the search box again.
    virtual void placeResultList() = 0;
};

// The panel's docking (CImDlg::dockTo and CImDlg::park).
class PanelDock : public ChatFollower {
public:
    explicit PanelDock(WindowSystem& windows, WindowId panel = 0, WindowId resultList = 0)
        : windows_(windows), panel_(panel), resultList_(resultList) {}

    void setPanel(WindowId panel) { panel_ = panel; }
    void setResultList(WindowId resultList) { resultList_ = resultList; }
    // Optional; without it the result list is never re-placed.
    void setSearchBox(SearchBoxHooks* box) { box_ = box; }
    // The chat window the panel followed last (0 at first).
    WindowId lastFollowedChat() const { return lastFollowed_; }

    void dockTo(WindowId chat) override;
    // The panel to (-1000, -1000), 10 x 27; the result list to (-1000, -1000), 10 x 10.
    void park() override;

private:
    WindowSystem& windows_;
    WindowId panel_;
    WindowId resultList_;
    SearchBoxHooks* box_ = nullptr;
    WindowId lastFollowed_ = 0;
};

// The floating answer list's docking (CFloatFaqListDlg::dockTo and park).
class FloatListDock : public ChatFollower {
public:
    explicit FloatListDock(WindowSystem& windows, WindowId list = 0)
        : windows_(windows), list_(list) {}

    void setList(WindowId list) { list_ = list; }
    // Expanded (300 wide, chat height - 6) at first; collapsed is 100 x 150.
    void setExpanded(bool expanded) { expanded_ = expanded; }
    bool expanded() const { return expanded_; }
    // The chat window the list was last docked to.
    WindowId chat() const { return chat_; }

    void dockTo(WindowId chat) override;
    // The list to (-1000, -1000), 300 x 600.
    void park() override;

private:
    WindowSystem& windows_;
    WindowId list_;
    bool expanded_ = true;
    WindowId chat_ = 0;
};

} // namespace quillet
