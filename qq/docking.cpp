// Docking geometry and the move sequences of the panel and the floating answer list.
#include "qq/docking.h"

#include "qq/chat_context.h"

namespace quillet {

Rect panelRectFor(const Rect& chat, bool embeddedEditor) {
    const int dx = embeddedEditor ? 0 : 4;
    const int dy = embeddedEditor ? 0 : -5;
    Rect r;
    r.left = chat.left + dx;
    r.top = chat.bottom + dy;
    r.right = r.left + chat.width() - 2 * dx;
    r.bottom = r.top + kPanelHeight;
    return r;
}

Rect floatListRectFor(const Rect& chat, bool embeddedEditor, bool expanded) {
    const int dy = embeddedEditor ? 0 : -5;
    Rect r;
    r.left = chat.right - 4;
    r.top = chat.top - dy;
    r.right = r.left + (expanded ? kFloatListWidth : kCollapsedFloatListWidth);
    r.bottom = r.top + (expanded ? chat.height() - 6 : kCollapsedFloatListHeight);
    return r;
}

Placement placeFollower(WindowSystem& windows, WindowId window, const Rect& target) {
    Placement p;
    windows.windowRect(window, p.before);
    if (p.before == target && windows.isVisible(window)) {
        // Shown where it belongs: the move would change nothing, so no move and no repaint
        // (the tick of a chat that stays put).
        p.placed = true;
        p.after = p.before;
        return p;
    }
    const WindowId insertAfter =
        windows.isTopmost(window) ? win32::kInsertTop : win32::kInsertTopmost;
    p.placed = windows.setWindowPos(window, insertAfter, target.left, target.top, target.width(),
                                    target.height(), win32::kFollowFlags);
    p.after = p.before;
    windows.windowRect(window, p.after);
    if (p.after != p.before) {
        windows.enableWindow(window, false);
        windows.bringWindowToTop(window);
        windows.enableWindow(window, true);
    }
    return p;
}

void parkWindow(WindowSystem& windows, WindowId window, int width, int height) {
    Rect at;
    if (window && windows.windowRect(window, at) &&
        at == Rect{kParkedLeft, kParkedTop, kParkedLeft + width, kParkedTop + height}) {
        return; // parked already
    }
    if (window) {
        windows.setWindowPos(window, win32::kInsertTop, kParkedLeft, kParkedTop, width, height,
                             win32::kParkFlags);
    }
}

bool isResultListParked(WindowSystem& windows, WindowId resultList) {
    Rect r;
    return !resultList || !windows.windowRect(resultList, r) || r.left == kParkedLeft;
}

void PanelDock::dockTo(WindowId chat) {
    Rect chatRect;
    windows_.windowRect(chat, chatRect);
    const Placement p =
        placeFollower(windows_, panel_, panelRectFor(chatRect, hasAtlChild(windows_, chat)));

    if (lastFollowed_ != 0 && lastFollowed_ != chat) {
        parkWindow(windows_, resultList_, kParkedResultListWidth, kParkedResultListHeight);
        lastFollowed_ = chat;
    } else {
        lastFollowed_ = chat;
        const bool moved = p.after.left != p.before.left || p.after.width() != p.before.width();
        if (moved && box_ && !isResultListParked(windows_, resultList_) && box_->hasText()) {
            box_->placeResultList();
        }
    }

    if (!windows_.isVisible(panel_) || !p.placed) {
        windows_.showWindow(panel_, win32::kShowNoActivate);
        windows_.setFocus(chat);
    }
}

void PanelDock::park() {
    parkWindow(windows_, panel_, kParkedPanelWidth, kPanelHeight);
    parkWindow(windows_, resultList_, kParkedResultListWidth, kParkedResultListHeight);
}

void FloatListDock::dockTo(WindowId chat) {
    chat_ = chat;
    Rect chatRect;
    windows_.windowRect(chat, chatRect);
    placeFollower(windows_, list_,
                  floatListRectFor(chatRect, hasAtlChild(windows_, chat), expanded_));
}

void FloatListDock::park() {
    parkWindow(windows_, list_, kFloatListWidth, kParkedFloatListHeight);
}

} // namespace quillet
