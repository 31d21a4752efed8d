// An in-memory window system for native tests: windows as records, every change logged in order.
#pragma once

#include "platform/window_system.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quillet::test {

// Every window change and input call appends its text to calls, so a test can assert exactly what
// was called and in which order.
class FakeWindowSystem : public WindowSystem {
public:
    // A window defaults to visible, enabled and not topmost, with parent 0 meaning none.
    struct Window {
        std::string className;
        std::string title;
        Rect rect;
        bool visible = true;
        WindowId parent = 0;
        bool topmost = false;
        bool enabled = true;
    };

    // Holds the clipboard text as it was when the snapshot was taken, and always reports one
    // format.
    class Snapshot : public ClipboardSnapshot {
    public:
        explicit Snapshot(std::string text) : text(std::move(text)) {}
        std::size_t formatCount() const override { return 1; }
        std::string text;
    };

    // Adds a window and returns its id (ids start at 0x100 and grow).
    WindowId add(Window w) {
        // Ids come from a counter that only grows, so a removed window's id is never handed out
        // again. The first id, 0x100, logs as 256.
        const WindowId id = nextId_++;
        windows_[id] = std::move(w);
        return id;
    }
    WindowId addChatLike(const std::string& className, const std::string& title, Rect rect) {
        Window w;
        w.className = className;
        w.title = title;
        w.rect = rect;
        return add(w);
    }
    // at throws for an id that was never added or has been removed.
    Window& window(WindowId id) { return windows_.at(id); }
    bool exists(WindowId id) const { return windows_.count(id) != 0; }
    void remove(WindowId id) {
        windows_.erase(id);
        // Keeps foreground from naming a window that no longer exists.
        if (foreground == id) {
            foreground = 0;
        }
    }

    // State a test sets or reads.
    WindowId foreground = 0;
    // While this is true, snapshots return null and clipboard writes change nothing.
    bool clipboardBusy = false;
    // Makes every setWindowPos return false, though the call is still logged.
    bool failMoves = false;
    // The current clipboard contents: copied by each snapshot and replaced by each write that is
    // not blocked.
    std::string clipboardText;
    // The snapshot handed back with the last clipboard write (null when none).
    std::unique_ptr<ClipboardSnapshot> heldSnapshot;
    // Every change and every input call, in order ("setWindowPos(...)", "keybdEvent(...)").
    std::vector<std::string> calls;
    // How often a window title was read.
    int titleReads = 0;
    // Called after each focus and input call: lets a test run a timer tick in the middle.
    std::function<void()> afterInput;

    // Calls whose text starts with `prefix`.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : calls) {
            // compare with a count past the end compares only what exists, so a call shorter than
            // the prefix never matches.
            if (c.compare(0, prefix.size(), prefix) == 0) {
                out.push_back(c);
            }
        }
        return out;
    }

    // ---- WindowSystem
    WindowId foregroundWindow() override { return foreground; }
    // An unknown window answers 0, empty text or false, like a destroyed window.
    WindowId parentWindow(WindowId w) override { return exists(w) ? windows_[w].parent : 0; }
    std::string className(WindowId w) override {
        // Class names are cut to 259 characters.
        return exists(w) ? windows_[w].className.substr(0, 259) : std::string();
    }
    std::string windowText(WindowId w) override {
        // The count goes up before the existence check, so reads of a missing window count too.
        ++titleReads;
        return exists(w) ? windows_[w].title : std::string();
    }
    bool windowRect(WindowId w, Rect& rect) override {
        if (!exists(w)) {
            return false;
        }
        rect = windows_[w].rect;
        return true;
    }
    bool isWindow(WindowId w) override { return exists(w); }
    bool isVisible(WindowId w) override { return exists(w) && windows_[w].visible; }
    WindowId findChild(WindowId parent, const std::string& cls) override {
        if (!parent) {
            return 0;
        }
        // Children are searched in ascending id order, so the earliest added match wins. A null
        // parent never matches.
        for (const auto& [id, w] : windows_) {
            if (w.parent == parent && w.className == cls) {
                return id;
            }
        }
        return 0;
    }
    bool isTopmost(WindowId w) override { return exists(w) && windows_[w].topmost; }

    bool setWindowPos(WindowId w, WindowId after, int x, int y, int cx, int cy,
                      unsigned flags) override {
        // The call is logged before the checks, so a failed move is logged too. Any insert-after
        // other than topmost logs as "top", and the flags log in hex.
        log("setWindowPos(" + id(w) + "," + (after == win32::kInsertTopmost ? "topmost" : "top") +
            "," + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(cx) + "," +
            std::to_string(cy) + "," + hex(flags) + ")");
        if (!exists(w) || failMoves) {
            return false;
        }
        Window& win = windows_[w];
        // Width and height become the far edges: x 10, y 20, cx 300 and cy 400 give {10, 20, 310,
        // 420}.
        win.rect = Rect{x, y, x + cx, y + cy};
        if (flags & win32::kShowWindow) {
            win.visible = true;
        }
        if (!(flags & win32::kNoZOrder) && after == win32::kInsertTopmost) {
            // Topmost is only ever set, here, and never cleared, and only when the z order is not
            // suppressed.
            win.topmost = true;
        }
        return true;
    }
    void enableWindow(WindowId w, bool enable) override {
        // Enabling and showing are logged but do not run afterInput.
        log("enableWindow(" + id(w) + "," + (enable ? "1" : "0") + ")");
        if (exists(w)) {
            windows_[w].enabled = enable;
        }
    }
    void bringWindowToTop(WindowId w) override { input("bringWindowToTop(" + id(w) + ")"); }
    void setForegroundWindow(WindowId w) override {
        // input runs afterInput before foreground changes, so the callback still sees the old
        // foreground.
        input("setForegroundWindow(" + id(w) + ")");
        if (exists(w)) {
            foreground = w;
        }
    }
    void setFocus(WindowId w) override { input("setFocus(" + id(w) + ")"); }
    void showWindow(WindowId w, int command) override {
        log("showWindow(" + id(w) + "," + std::to_string(command) + ")");
        if (exists(w)) {
            // Command 0 hides the window; any other command shows it.
            windows_[w].visible = command != 0;
        }
    }
    void attachThreadInput(WindowId w, bool attach) override {
        input("attachThreadInput(" + id(w) + "," + (attach ? "1" : "0") + ")");
    }
    unsigned scanCode(unsigned vk) override {
        // Gives fixed scan codes for three keys; every other key gets 0.
        switch (vk) {
        case win32::kVkControl:
            return 0x1D;
        case win32::kVkV:
            return 0x2F;
        case win32::kVkReturn:
            return 0x1C;
        default:
            return 0;
        }
    }
    void keybdEvent(unsigned vk, unsigned scan, bool keyUp) override {
        input("keybdEvent(" + hex(vk) + "," + hex(scan) + "," + (keyUp ? "up" : "down") + ")");
    }
    bool postMessage(WindowId w, unsigned msg, std::uintptr_t wParam,
                     std::intptr_t lParam) override {
        // lParam is logged as its unsigned bit pattern, so -1 prints as a row of f digits.
        input("postMessage(" + id(w) + "," + hex(msg) + "," + hex(wParam) + "," +
              hex(static_cast<std::uintptr_t>(lParam)) + ")");
        // afterInput has already run, so a window it removed makes the post report failure.
        return exists(w);
    }
    std::unique_ptr<ClipboardSnapshot> snapshotClipboard() override {
        log("snapshotClipboard");
        if (clipboardBusy) {
            return nullptr;
        }
        // Each snapshot copies the text as it is at that moment.
        return std::make_unique<Snapshot>(clipboardText);
    }
    void setClipboardText(const std::string& text,
                          std::unique_ptr<ClipboardSnapshot> handBack) override {
        log("setClipboardText(" + text + (handBack ? ",handBack" : "") + ")");
        // While the clipboard is busy, the write is logged but dropped, and the hand-back snapshot
        // is destroyed with the parameter instead of being held.
        if (clipboardBusy) {
            return;
        }
        clipboardText = text;
        // A write with no hand-back clears the held snapshot.
        heldSnapshot = std::move(handBack);
    }

    static std::string hex(std::uintmax_t v) {
        char buf[32];
        // Lowercase hex with a 0x prefix: 255 gives "0xff".
        std::snprintf(buf, sizeof buf, "0x%jx", v);
        return buf;
    }
    static std::string id(WindowId w) { return std::to_string(w); }

private:
    void log(std::string call) { calls.push_back(std::move(call)); }
    // Used for focus and input calls; afterInput runs once the call is logged.
    void input(std::string call) {
        log(std::move(call));
        if (afterInput) {
            afterInput();
        }
    }

    std::map<WindowId, Window> windows_;
    WindowId nextId_ = 0x100;
};

} // namespace quillet::test
