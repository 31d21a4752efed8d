// Test helper: a plain top-level window that remembers the commands posted to it.
#pragma once

#include <windows.h>

#include <vector>

namespace quillet::test {

// A popup tool window, created without WS_VISIBLE, whose procedure records each WM_COMMAND it
// receives until takeCommands collects them.
class CommandWindow {
public:
    CommandWindow(int x, int y, int width, int height) {
        // The class is registered once per process, the first time a window is built; later
        // windows reuse it.
        static const ATOM atom = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &CommandWindow::proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.hbrBackground = ::CreateSolidBrush(RGB(176, 205, 234));
            wc.lpszClassName = L"QuilletTestCommandWindow";
            return ::RegisterClassExW(&wc);
        }();
        (void)atom;
        // this goes in as the creation parameter, which proc stores in GWLP_USERDATA.
        hwnd_ =
            ::CreateWindowExW(WS_EX_TOOLWINDOW, L"QuilletTestCommandWindow", L"", WS_POPUP, x, y,
                              width, height, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    }
    ~CommandWindow() { ::DestroyWindow(hwnd_); }
    CommandWindow(const CommandWindow&) = delete;
    CommandWindow& operator=(const CommandWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    // Dispatches what is waiting and returns the WM_COMMAND ids received so far (LPARAM 0
    // only; others are recorded as -1).
    std::vector<int> takeCommands() {
        MSG msg;
        // With a null window filter, this pumps every message queued for the calling thread, not
        // only this window's.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        std::vector<int> out;
        // The swap leaves commands_ empty, so each call returns only the ids recorded since the
        // last call.
        out.swap(commands_);
        return out;
    }

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(
                                    reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        }
        auto* self = reinterpret_cast<CommandWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Messages that arrive before WM_NCCREATE find no pointer yet and go to DefWindowProcW.
        if (self && message == WM_COMMAND) {
            // A nonzero lParam comes from a control, so only commands with lParam 0 keep their id.
            self->commands_.push_back(lParam == 0 ? LOWORD(wParam) : -1);
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND hwnd_ = nullptr;
    std::vector<int> commands_;
};

} // namespace quillet::test
