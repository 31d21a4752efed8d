// The console of quillet-kb on Windows: Unicode to the console window, UTF-8 to pipes and files.
#include "kb_tool/console.h"

#include "platform/text.h"

#include <windows.h>

#include <algorithm>

#include <shellapi.h> // needs windows.h first

namespace quillet::kb {

namespace {
// Goes through the UTF-16 helper and copies code unit by code unit, which matches wchar_t being 16
// bits on Windows.
std::wstring wide(std::string_view utf8) {
    const std::u16string u = fromUtf8(utf8);
    return std::wstring(u.begin(), u.end());
}

std::string narrow(const wchar_t* text) {
    const std::wstring w(text);
    return toUtf8(std::u16string(w.begin(), w.end()));
}

// A handle counts as a console only when GetConsoleMode succeeds on it. Pipes and files fail that
// call, so redirected output takes the byte path.
bool isConsole(HANDLE h) {
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode);
}

// A console window gets UTF-16 text through WriteConsoleW. Any other valid handle gets the UTF-8
// bytes unchanged through WriteFile. A null or invalid handle gets nothing.
void write(DWORD which, std::string_view utf8) {
    const HANDLE h = GetStdHandle(which);
    if (isConsole(h)) {
        const std::wstring text = wide(utf8);
        DWORD written = 0;
        WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    } else if (h != INVALID_HANDLE_VALUE && h != nullptr) {
        DWORD written = 0;
        WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    }
}
} // namespace

void SystemConsole::out(std::string_view utf8) {
    write(STD_OUTPUT_HANDLE, utf8);
}
// Always writes raw bytes, even to a console window, so that an exported document reaches a pipe
// or file byte for byte.
void SystemConsole::outBytes(std::string_view bytes) {
    const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    if (h == INVALID_HANDLE_VALUE || h == nullptr) {
        return;
    }
    // Whole, in pieces a single WriteFile can take.
    while (!bytes.empty()) {
        // Each write is capped at 1 MiB (1 << 20). A 2.5 MiB document goes out as 1, 1 and 0.5
        // MiB, and each step advances by what was actually written.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        // Gives up on a failed write or a write of zero bytes; otherwise the loop could spin
        // forever.
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) {
            return;
        }
        bytes.remove_prefix(written);
    }
}

void SystemConsole::err(std::string_view utf8) {
    write(STD_ERROR_HANDLE, utf8);
}
bool SystemConsole::errIsTerminal() const {
    return isConsole(GetStdHandle(STD_ERROR_HANDLE));
}

std::vector<std::string> SystemConsole::arguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    // Parses the wide command line itself and ignores argc/argv, so arguments outside the ANSI
    // code page survive. Index 0, the program, is skipped. If parsing fails, no arguments come
    // back.
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!list) {
        return args;
    }
    for (int i = 1; i < count; ++i) {
        args.push_back(narrow(list[i]));
    }
    LocalFree(list);
    return args;
}

std::string SystemConsole::programDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // When n reaches the buffer size the name may have been cut short, so the buffer doubles
        // and the call repeats.
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return ".\\";
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::string exe = narrow(path.c_str());
    // Cuts after the last backslash or slash, keeping the separator.
    return exe.substr(0, exe.find_last_of("\\/") + 1);
}

} // namespace quillet::kb
