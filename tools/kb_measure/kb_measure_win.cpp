// Times the knowledge manager of a running quillet.exe as the operator meets it:
//   kb_measure.exe --open N            N rounds: tray double click until the manager is painted
//   kb_measure.exe --import FILE       an import through "导入...": the longest time the
//                                      user-interface thread took to answer, and the whole time
// The user-interface thread is pinged with WM_NULL every 5 ms while the import runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Walks the top-level windows in z-order and returns the first one carrying the window property
// "TarnwickMainWnd", or null when none has it; wmain polls this until the program is up.
HWND findMainWindow() {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (GetPropW(w, L"TarnwickMainWnd")) {
            return w;
        }
    }
    return nullptr;
}

// Lists the visible top-level windows of the process that owns `sameProcess`. With a caption, only
// windows whose text equals it exactly are kept; with a null caption, every visible window of that
// process is kept. Titles are read into 128 characters, so a caption that long or longer never
// matches.
std::vector<HWND> windowsOf(HWND sameProcess, const wchar_t* caption) {
    DWORD owner = 0;
    GetWindowThreadProcessId(sameProcess, &owner);
    std::vector<HWND> found;
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        wchar_t text[128] = {};
        GetWindowTextW(w, text, 128);
        if (pid == owner && IsWindowVisible(w) && (!caption || caption == std::wstring(text))) {
            found.push_back(w);
        }
    }
    return found;
}

// Milliseconds from the performance counter; only the difference between two calls carries
// meaning.
double nowMs() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// Posts the tray message to the main window, then polls every millisecond for the process's first
// visible window with the manager caption, giving up after 120 s. `ms` runs from the post until
// the window is found, its pending paints are flushed and its thread has answered a WM_NULL. On a
// timeout it is the time spent waiting and null is returned.
HWND openManager(HWND main, double& ms) {
    const double start = nowMs();
    // The message id is registered by name, so it matches what the program gets for the same
    // string; 207 and WM_LBUTTONDBLCLK go as wParam and lParam.
    PostMessageW(main, RegisterWindowMessageW(L"WM_TRAYICON"), 207, WM_LBUTTONDBLCLK);
    HWND manager = nullptr;
    while (!manager && nowMs() - start < 120000) {
        const std::vector<HWND> all = windowsOf(main, L"知识库管理");
        if (!all.empty()) {
            manager = all.front();
        } else {
            Sleep(1);
        }
    }
    if (manager) {
        // Painted: every pending paint of the window and its children done.
        RedrawWindow(manager, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        DWORD_PTR result = 0;
        // A thread answers a sent message only after finishing its current work, so this waits, at
        // most 120 s, until the manager's thread is idle.
        SendMessageTimeoutW(manager, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result);
    }
    ms = nowMs() - start;
    return manager;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    HWND main = nullptr;
    // Waits up to 600 × 100 ms, about a minute, for the main window to appear.
    for (int i = 0; i < 600 && !(main = findMainWindow()); ++i) {
        Sleep(100);
    }
    if (!main) {
        std::puts("measure: no quillet.exe");
        return 1;
    }
    Sleep(3000); // start-up work done
    // Arguments are read in pairs of option and value; a trailing option without a value is
    // ignored, and an unknown option is skipped together with its value.
    for (int a = 1; a + 1 < argc; a += 2) {
        const std::wstring what = argv[a];
        if (what == L"--open") {
            const int rounds = _wtoi(argv[a + 1]);
            for (int r = 1; r <= rounds; ++r) {
                double ms = 0;
                HWND manager = openManager(main, ms);
                std::printf("measure: open\tround %d\topen to painted %.1f ms\n", r, ms);
                if (manager) {
                    // A sent close waits until the manager has handled it, and the 500 ms pause
                    // lets the next round start with the manager gone.
                    SendMessageW(manager, WM_CLOSE, 0, 0);
                }
                Sleep(500);
            }
        } else if (what == L"--import") {
            double ms = 0;
            HWND manager = openManager(main, ms);
            if (!manager) {
                std::puts("measure: no manager");
                return 1;
            }
            // Posting the click leaves this thread free while the manager opens its modal dialog.
            PostMessageW(GetDlgItem(manager, 1002), BM_CLICK, 0, 0);
            HWND dialog = nullptr;
            // Polls up to 2000 times, 10 ms apart, for a window of the process that is owned by
            // the manager and has a child with id 1148.
            for (int i = 0; i < 2000 && !dialog; ++i) {
                for (HWND w : windowsOf(main, nullptr)) {
                    if (GetWindow(w, GW_OWNER) == manager && GetDlgItem(w, 1148)) {
                        dialog = w;
                    }
                }
                Sleep(10);
            }
            if (!dialog) {
                std::puts("measure: no file dialog");
                return 1;
            }
            Sleep(500);
            // The path goes into control 1148 before IDOK is posted to the dialog.
            SendMessageW(GetDlgItem(dialog, 1148), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>(argv[a + 1]));
            const double start = nowMs();
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            double longest = 0;
            int pings = 0;
            HWND box = nullptr;
            // Each pass times one WM_NULL sent to the main window: the time to answer is how long
            // the UI thread stayed busy, and the largest value is kept. The loop ends when a
            // window with the completion caption appears, or after 900 s.
            while (!box && nowMs() - start < 900000) {
                const double before = nowMs();
                DWORD_PTR result = 0;
                SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result);
                longest = std::max(longest, nowMs() - before);
                ++pings;
                const std::vector<HWND> boxes = windowsOf(main, L"QuilletQQ客服辅助软件");
                if (!boxes.empty()) {
                    box = boxes.front();
                }
                Sleep(5);
            }
            std::printf("measure: import\t%s\twhole %.0f ms\tlongest UI answer %.1f ms over %d "
                        "pings\n",
                        box ? "done" : "no end", nowMs() - start, longest, pings);
            if (box) {
                // Dismisses the completion box so the manager can then be closed.
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            Sleep(500);
            SendMessageW(manager, WM_CLOSE, 0, 0);
        }
    }
    return 0;
}
