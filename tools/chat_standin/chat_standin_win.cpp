// Chat stand-in: a window shaped like a QQ chat that reports what reaches its input box.
//
//   chat_standin.exe [--title TEXT] [--size WxH] [--pos X,Y] [--atl] [--log FILE]
//
// The window has the class "TXGuiFoundation". With --atl the input box (a RichEdit20W) sits in
// a child of the class "ATL:30A4D1D8" and is reached by keystrokes; without it the input box is
// a direct child and the window passes WM_PASTE, WM_KEYDOWN and WM_KEYUP posted to it on to the
// box. One UTF-8 line per event goes to standard output and to the log file (flushed at once):
//   READY <tab> pid <tab> window handle (hex)
//   PASTE <tab> text            the clipboard's Unicode text, as the box received it
//   RETURN <tab> lParam (hex)   Return pressed in the box ...
//   SEND <tab> text             ... which sends the box's text, as QQ would, and clears it
//   RETURN-UP <tab> lParam (hex)
// In texts, backslash, CR, LF and tab are written as \\, \r, \n and \t.
#include "platform/win/handles_win.h"

#include <richedit.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

using namespace quillet::win;

namespace {

// The demo driver finds the chat window by this class and its title.
constexpr wchar_t kChatClass[] = L"TXGuiFoundation";
constexpr wchar_t kEditorHostClass[] = L"ATL:30A4D1D8";
// The height of the input area at the bottom of the client; the history takes the rest, less a
// 4-pixel gap.
constexpr int kInputHeight = 110;
constexpr int kHistoryId = 1;
constexpr int kInputId = 2;

struct Options {
    std::wstring title = L"客户甲";
    int width = 500;
    int height = 400;
    int x = 200;
    int y = 150;
    bool atl = false;
    std::wstring log;
};

// All state lives in the one global g, since the window procedures have no other way to reach it.
struct StandIn {
    Options options;
    FILE* log = nullptr;
    HWND chat = nullptr;
    HWND host = nullptr; // the ATL child, --atl only
    HWND history = nullptr;
    HWND input = nullptr;
    // The RichEdit's own procedure, saved when inputProcedure replaced it; unhandled messages are
    // passed on to it.
    WNDPROC inputProc = nullptr;
    UniqueFont font;
};

StandIn g;

// Escaping CR and LF keeps each event on one line: a text of a, tab, b comes out as a, backslash,
// t, b.
std::string escape(const std::wstring& text) {
    std::string out;
    for (char c : narrow(text)) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Both streams are flushed after each line so that a reader sees the event at once.
void report(const std::string& event, const std::string& detail) {
    const std::string line = event + "\t" + detail + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    if (g.log) {
        std::fwrite(line.data(), 1, line.size(), g.log);
        std::fflush(g.log);
    }
}

std::string hex(std::uintptr_t value) {
    char buf[24];
    // At least 8 hex digits, padded with zeros; the buffer holds the 16 digits that a 64-bit
    // handle can need.
    std::snprintf(buf, sizeof buf, "%08llx", static_cast<unsigned long long>(value));
    return buf;
}

std::wstring clipboardText() {
    // The sender may hold the clipboard for a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Up to 50 tries 20 ms apart, about a second, before giving up with an empty text.
        ClipboardScope clipboard(g.chat);
        if (clipboard.opened()) {
            HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
            GlobalLockScope lock(data);
            // When the data cannot be locked, the paste goes on with an empty text.
            if (!lock.get()) {
                return {};
            }
            const auto* text = static_cast<const wchar_t*>(lock.get());
            // The scan stops at the block's size as well as at the terminator, so a block without
            // a terminating nul is not read past its end.
            const SIZE_T capacity = ::GlobalSize(data) / sizeof(wchar_t);
            std::size_t length = 0;
            while (length < capacity && text[length] != L'\0') {
                ++length;
            }
            return std::wstring(text, length);
        }
        ::Sleep(20);
    }
    return {};
}

void paste() {
    // The text replaces the box's selection, or goes in at the caret, and is then reported.
    const std::wstring text = clipboardText();
    ::SendMessageW(g.input, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    report("PASTE", escape(text));
}

std::wstring windowText(HWND hwnd) {
    // One extra slot holds the terminator that GetWindowTextW writes; the result is cut to the
    // count it copied.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

void send() {
    std::wstring text = windowText(g.input);
    report("SEND", escape(text));
    // Moving the selection to the end makes the EM_REPLACESEL below append to the history.
    const int end = ::GetWindowTextLengthW(g.history);
    ::SendMessageW(g.history, EM_SETSEL, end, end);
    text = L"我: " + text + L"\r\n";
    ::SendMessageW(g.history, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    ::SetWindowTextW(g.input, L"");
}

// The input box: paste and Return are ours, everything else is the RichEdit's.
LRESULT CALLBACK inputProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Exceptions must not leave a window procedure, so any exception is swallowed and the message
    // counts as handled.
    try {
        switch (message) {
        case WM_PASTE:
            paste();
            return 0;
        case WM_KEYDOWN:
            // A negative GetKeyState means Ctrl is down for this message.
            if (wParam == 'V' && ::GetKeyState(VK_CONTROL) < 0) {
                paste();
                return 0;
            }
            if (wParam == VK_RETURN) {
                // RETURN is reported before send writes SEND, so the log shows them in that order.
                report("RETURN", hex(static_cast<std::uintptr_t>(lParam)));
                send();
                return 0;
            }
            break;
        case WM_KEYUP:
            if (wParam == VK_RETURN) {
                report("RETURN-UP", hex(static_cast<std::uintptr_t>(lParam)));
                return 0;
            }
            break;
        case WM_CHAR:
            // TranslateMessage still turns the swallowed key-downs into WM_CHAR; dropping those
            // keeps a stray character or line break out of the box.
            if (wParam == 0x16 || wParam == L'\r' || wParam == L'\n') {
                return 0; // Ctrl+V and Return were handled as keys
            }
            break;
        default:
            break;
        }
    } catch (...) {
        return 0;
    }
    return ::CallWindowProcW(g.inputProc, hwnd, message, wParam, lParam);
}

void layout() {
    RECT client;
    ::GetClientRect(g.chat, &client);
    const int width = client.right;
    // A client 400 high puts the input at 290, giving a history 286 high and an input 110 high; a
    // client under 110 gives the input all of it.
    const int inputTop = client.bottom > kInputHeight ? client.bottom - kInputHeight : 0;
    ::MoveWindow(g.history, 0, 0, width, inputTop - 4, TRUE);
    // In --atl mode the box is placed inside the host, so its position is relative to the host's
    // top-left corner.
    if (g.host) {
        ::MoveWindow(g.host, 0, inputTop, width, client.bottom - inputTop, TRUE);
        ::MoveWindow(g.input, 0, 0, width, client.bottom - inputTop, TRUE);
    } else {
        ::MoveWindow(g.input, 0, inputTop, width, client.bottom - inputTop, TRUE);
    }
}

LRESULT CALLBACK hostProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Focus given to the host is handed on to the box, so keystrokes aimed at the host reach it.
    if (message == WM_SETFOCUS && g.input) {
        ::SetFocus(g.input);
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Runs from WM_CREATE. The box exists before it is subclassed and laid out, and g.input stays null
// until then, so WM_SIZE and WM_SETFOCUS skip it.
void createChildren(HWND chat) {
    g.chat = chat;
    // A negative height asks for a character height of 15 pixels.
    g.font.reset(::CreateFontW(-15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH, L"Microsoft YaHei"));
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    g.history = ::CreateWindowExW(
        WS_EX_CLIENTEDGE, L"EDIT", L"",
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0, 0,
        0, chat, reinterpret_cast<HMENU>(kHistoryId), instance, nullptr);
    HWND inputParent = chat;
    if (g.options.atl) {
        // The host class is registered in run, with hostProcedure, before the chat window is
        // created.
        g.host = ::CreateWindowExW(0, kEditorHostClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                   chat, nullptr, instance, nullptr);
        inputParent = g.host;
    }
    g.input = ::CreateWindowExW(
        WS_EX_CLIENTEDGE, RICHEDIT_CLASSW, L"",
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 0, 0,
        0, inputParent, reinterpret_cast<HMENU>(kInputId), instance, nullptr);
    for (HWND w : {g.history, g.input}) {
        ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(g.font.get()), FALSE);
    }
    const std::wstring greeting = g.options.title + L": 你好，在吗？\r\n";
    ::SetWindowTextW(g.history, greeting.c_str());
    // SetWindowLongPtrW returns the previous procedure, which inputProcedure forwards to.
    g.inputProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(g.input, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&inputProcedure)));
    layout();
}

LRESULT CALLBACK chatProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        switch (message) {
        case WM_CREATE:
            createChildren(hwnd);
            return 0;
        case WM_SIZE:
            if (g.input) {
                layout();
            }
            return 0;
        case WM_SETFOCUS:
            if (g.input) {
                ::SetFocus(g.input);
            }
            return 0;
        case WM_PASTE:
        case WM_KEYDOWN:
        case WM_KEYUP:
            // The plain kind: what is posted to the window goes to its input box.
            if (g.input) {
                // Sent, not posted, so the box handles the message before the chat returns its
                // result; this happens whether or not --atl was given.
                return ::SendMessageW(g.input, message, wParam, lParam);
            }
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
        }
    } catch (...) {
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

bool parsePair(const wchar_t* text, wchar_t separator, int& a, int& b) {
    wchar_t sep = 0;
    // %lc takes the very next character, so "640x480" parses, but "640 x 480" or a wrong separator
    // fails.
    return std::swscanf(text, L"%d%lc%d", &a, &sep, &b) == 3 && sep == separator;
}

bool parseOptions(Options& options) {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv) {
        return false;
    }
    bool ok = true;
    for (int i = 1; i < argc && ok; ++i) {
        const std::wstring arg = argv[i];
        // A flag that needs a value but is the last argument falls to the else branch and fails,
        // like an unknown flag; the loop stops at the first failure.
        const bool hasValue = i + 1 < argc;
        if (arg == L"--atl") {
            options.atl = true;
        } else if (arg == L"--title" && hasValue) {
            options.title = argv[++i];
        } else if (arg == L"--log" && hasValue) {
            options.log = argv[++i];
        } else if (arg == L"--size" && hasValue) {
            ok = parsePair(argv[++i], L'x', options.width, options.height);
        } else if (arg == L"--pos" && hasValue) {
            ok = parsePair(argv[++i], L',', options.x, options.y);
        } else {
            ok = false;
        }
    }
    ::LocalFree(argv);
    return ok;
}

int run() {
    if (!parseOptions(g.options)) {
        std::fputs("usage: chat_standin [--title TEXT] [--size WxH] [--pos X,Y] [--atl] "
                   "[--log FILE]\n",
                   stderr);
        return 2;
    }
    if (!g.options.log.empty()) {
        // Opened for appending in binary mode, so each run adds to the same file and lines keep
        // their bare LF.
        g.log = ::_wfopen(g.options.log.c_str(), L"ab");
    }
    // Loading RichEdit 2.0 registers RICHEDIT_CLASSW, which the input box needs when WM_CREATE
    // makes it; the library stays loaded until run returns.
    UniqueLibrary richEdit(::LoadLibraryW(L"RICHED20.DLL"));
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // System colour brushes are given as the colour index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpfnWndProc = &chatProcedure;
    wc.lpszClassName = kChatClass;
    ::RegisterClassExW(&wc);
    // The same structure, with a new procedure, class name and background, registers the ATL host
    // class.
    wc.lpfnWndProc = &hostProcedure;
    wc.lpszClassName = kEditorHostClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    ::RegisterClassExW(&wc);

    const HWND chat = ::CreateWindowExW(0, kChatClass, g.options.title.c_str(), WS_OVERLAPPEDWINDOW,
                                        g.options.x, g.options.y, g.options.width, g.options.height,
                                        nullptr, nullptr, instance, nullptr);
    if (!chat) {
        return 1;
    }
    ::ShowWindow(chat, SW_SHOW);
    ::UpdateWindow(chat);
    // READY comes only after the window is shown, and it carries the pid and handle that a driver
    // can use to find the window.
    report("READY", std::to_string(::GetCurrentProcessId()) + "\t" +
                        hex(reinterpret_cast<std::uintptr_t>(chat)));
    MSG msg;
    // The loop ends on WM_QUIT (0) and on an error (-1).
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (g.log) {
        std::fclose(g.log);
    }
    return 0;
}

} // namespace

// Any exception escaping run ends the program with 1, as does a failed window creation.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        return run();
    } catch (...) {
        return 1;
    }
}
