// CSplashWindow: the start-up picture, on a thread of its own with its own message loop,
// sized to a skin image, see-through where the image has the colour key, with a progress
// strip that moves four times a second until the program closes it.
#pragma once

#include "skin/skin_ids.h"
#include "widgets/slider_bar_win.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace quillet::widgets {

struct SplashOptions {
    skin::ElementId image = skin::kSplashImage; // its natural size is the window's size
    COLORREF colourKey = RGB(255, 0, 255);      // CLR_INVALID: not layered
    bool createOwner = false;                   // a hidden "Static" pop-up as owner
    std::wstring title = L"Quillet";
    int iconResourceId = 0;     // the executable's icon for the big and small icons; 0 = none
    DWORD fadeMilliseconds = 0; // hide with the system's window animation when closing
};

class CSplashWindow {
public:
    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kTimerMilliseconds = 250;
    static constexpr int kStep = 5;

    explicit CSplashWindow(SplashOptions options = {});
    // Closes the window and joins the thread if that has not happened yet.
    ~CSplashWindow();
    CSplashWindow(const CSplashWindow&) = delete;
    CSplashWindow& operator=(const CSplashWindow&) = delete;

    // Starts the splash thread. False when it could not start (the splash then counts as
    // ready, without a window).
    bool start();
    // True once the thread has created its window or given up (no skin, no image).
    bool ready() const { return ready_.load(); }
    // Polls every 2 ms until ready; true when the window exists.
    bool waitUntilReady() const;
    // The splash window, or null (not ready, gave up, or closed).
    HWND window() const { return hwnd_.load(); }
    // Forces the window to the foreground: attaches the foreground window's thread's input to
    // the calling thread, SetForegroundWindow, BringWindowToTop twice, SetForegroundWindow,
    // SwitchToThisWindow, detaches.
    void bringToFront() const;
    // Attaches the calling thread's input to the splash thread, sends WM_CLOSE and waits for
    // the thread to end.
    void close();

    // Where the progress strip lies in a splash of that size.
    static RECT stripRect(int width, int height);

private:
    void run() noexcept;
    bool createWindow();
    LRESULT onMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    const SplashOptions options_;
    std::thread thread_;
    std::atomic<bool> ready_{false};
    std::atomic<HWND> hwnd_{nullptr};
    std::atomic<DWORD> threadId_{0};
    // Used on the splash thread only.
    HWND owner_ = nullptr;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    CSliderBar slider_;
};

} // namespace quillet::widgets
