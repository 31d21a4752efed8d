// The window system over Win32, with the clipboard snapshot and its hand-back after a paste.
#pragma once

#include "platform/window_system.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace quillet::win {

// A copy of the whole clipboard (CClipboardBackup): one entry per format in the clipboard's
// order, with the name of registered formats. Formats whose data is not a memory block (bitmap,
// palette and metafile handles, private and GDI object formats) or cannot be read are left out.
class ClipboardBackup : public ClipboardSnapshot {
public:
    struct Entry {
        UINT format = 0;
        std::wstring name; // only for format ids above 14 that have a registered name
        std::vector<unsigned char> bytes;
    };

    // Opens the clipboard without owner and copies it; null when it cannot be opened.
    static std::unique_ptr<ClipboardBackup> capture();

    std::size_t formatCount() const override { return entries_.size(); }
    const std::vector<Entry>& entries() const { return entries_; }

    // Sets every entry into the clipboard that the caller has opened and emptied (a named
    // format is registered again and set under its new id).
    void writeToOpenClipboard() const;

private:
    std::vector<Entry> entries_;
};

// The Win32 window system of the user-interface thread. It owns a hidden message-only window
// that puts replies on the clipboard with delayed rendering: the text is handed over when the
// chat window asks for it, and a short while later the snapshot given with it goes back onto
// the clipboard, unless someone else has written to the clipboard in between. A reply nobody
// reads stays on the clipboard (it is rendered for good when this object is destroyed).
//
// Create it on the user-interface thread, whose message loop must run for the hand-back (the
// chat's read and the restore timer are messages to that window), and destroy it there before
// the loop ends for good.
class WindowSystemWin : public WindowSystem {
public:
    // How long after the chat has read the reply the snapshot goes back.
    static constexpr UINT kDefaultHandBackDelayMs = 400;

    WindowSystemWin();
    ~WindowSystemWin() override;
    WindowSystemWin(const WindowSystemWin&) = delete;
    WindowSystemWin& operator=(const WindowSystemWin&) = delete;

    // The hidden window that owns our clipboard writes (null if it could not be created; then
    // replies are put on the clipboard at once and nothing is handed back).
    HWND clipboardWindow() const;
    void setHandBackDelay(UINT milliseconds);
    // Whether a snapshot is waiting to go back (the reply is unread, or read and not yet
    // replaced by the snapshot).
    bool handBackPending() const;

    WindowId foregroundWindow() override;
    WindowId parentWindow(WindowId window) override;
    std::string className(WindowId window) override;
    std::string windowText(WindowId window) override;
    bool windowRect(WindowId window, Rect& rect) override;
    bool isWindow(WindowId window) override;
    bool isVisible(WindowId window) override;
    WindowId findChild(WindowId parent, const std::string& className) override;
    bool isTopmost(WindowId window) override;

    bool setWindowPos(WindowId window, WindowId insertAfter, int x, int y, int width, int height,
                      unsigned flags) override;
    void enableWindow(WindowId window, bool enable) override;
    void bringWindowToTop(WindowId window) override;
    void setForegroundWindow(WindowId window) override;
    void setFocus(WindowId window) override;
    void showWindow(WindowId window, int command) override;

    void attachThreadInput(WindowId window, bool attach) override;
    unsigned scanCode(unsigned virtualKey) override;
    void keybdEvent(unsigned virtualKey, unsigned scanCode, bool keyUp) override;
    bool postMessage(WindowId window, unsigned message, std::uintptr_t wParam,
                     std::intptr_t lParam) override;

    std::unique_ptr<ClipboardSnapshot> snapshotClipboard() override;
    void setClipboardText(const std::string& text,
                          std::unique_ptr<ClipboardSnapshot> handBack) override;

    class HandBackWindow;

private:
    std::unique_ptr<HandBackWindow> handBack_;
};

inline HWND toHwnd(WindowId id) {
    return reinterpret_cast<HWND>(id);
}
inline WindowId toWindowId(HWND hwnd) {
    return reinterpret_cast<WindowId>(hwnd);
}

} // namespace quillet::win
