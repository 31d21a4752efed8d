// Measures the note manager under Wine as the operator meets it: from the command "备注管理器"
// to the window shown, and to its customer list filled and every pane painted. Prints one line
// per round. Runs against a quillet.exe that is already running.
#include <windows.h>
// (needs the declarations of windows.h)
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Walks the top-level windows and returns the first one that carries the property, or null when
// none does.
HWND findMainWindow() {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (GetPropW(w, L"TarnwickMainWnd")) {
            return w;
        }
    }
    return nullptr;
}

// Returns the visible top-level window of the main window's process titled "用户备注". The title is
// read into 16 characters, so a longer title is cut before the comparison.
HWND findManager(HWND main) {
    DWORD owner = 0;
    GetWindowThreadProcessId(main, &owner);
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        wchar_t text[16] = {};
        GetWindowTextW(w, text, 16);
        if (pid == owner && IsWindowVisible(w) && std::wstring(text) == L"用户备注") {
            return w;
        }
    }
    return nullptr;
}

// Reports whether the window, or any visible descendant, still has an update region, that is, a
// paint not yet done. Enumeration stops at the first one found.
bool anyUpdatePending(HWND window) {
    if (GetUpdateRect(window, nullptr, FALSE)) {
        return true;
    }
    bool pending = false;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM found) -> BOOL {
            if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
                *reinterpret_cast<bool*>(found) = true;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&pending));
    return pending;
}

// EnumChildWindows also visits nested children. The first window with the control id wins, and
// null means none has it.
HWND findChild(HWND parent, int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (GetDlgCtrlID(child) == s->id) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Converts performance-counter ticks since start into milliseconds.
double msSince(LARGE_INTEGER start) {
    LARGE_INTEGER now{}, freq{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&freq);
    return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) /
           static_cast<double>(freq.QuadPart);
}

} // namespace

// Optional arguments: the number of rounds (default 5) and the least row count that counts as
// filled (default 0, so any count does).
int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? _wtoi(argv[1]) : 5;
    const long expectedRows = argc > 2 ? _wtol(argv[2]) : 0;
    HWND main = nullptr;
    // Waits up to 600 × 100 ms = 60 s for the program to appear.
    for (int i = 0; i < 600 && !(main = findMainWindow()); ++i) {
        Sleep(100);
    }
    if (!main) {
        std::printf("no running program\n");
        return 1;
    }
    Sleep(3000); // start-up settles
    for (int round = 1; round <= rounds; ++round) {
        LARGE_INTEGER start{};
        QueryPerformanceCounter(&start);
        // The clock starts before the post, so both times include the message's trip through the
        // program's queue.
        PostMessageW(main, WM_COMMAND, 32780, 0);
        HWND manager = nullptr;
        while (!(manager = findManager(main)) && msSince(start) < 120000) {
            Sleep(1);
        }
        const double shown = msSince(start);
        HWND customers = manager ? findChild(manager, 1016) : nullptr;
        long rows = 0;
        // Polls until the list holds enough rows and no pane waits for a paint, for at most 120 s
        // from the post. Without a manager window the painted time equals the shown time.
        while (manager && msSince(start) < 120000) {
            DWORD_PTR count = 0;
            // The timeout bounds the wait at 60 s if the program stops answering. count stays 0 if
            // the call fails.
            SendMessageTimeoutW(customers, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 60000, &count);
            rows = static_cast<long>(count);
            if (rows >= expectedRows && !anyUpdatePending(manager)) {
                break;
            }
            Sleep(1);
        }
        const double painted = msSince(start);
        std::printf(
            "measure round %d: customers %ld, window shown %.0f ms, filled and painted %.0f ms\n",
            round, rows, shown, painted);
        std::fflush(stdout);
        if (manager) {
            // Cancels the dialog and waits up to 200 × 50 ms for it to go, so the next round finds
            // a fresh window.
            PostMessageW(manager, WM_COMMAND, IDCANCEL, 0);
            for (int i = 0; i < 200 && IsWindow(manager); ++i) {
                Sleep(50);
            }
        }
    }
    return 0;
}
