// The update tests' server cases and bounded program runs.
#include "update/wine_test_support_win.h"

#include "platform/text.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>

#ifndef QUILLET_TEST_BUILD_DIR
#error "QUILLET_TEST_BUILD_DIR names the build folder"
#endif

namespace quillet::test {

namespace fs = std::filesystem;

// Copies the UTF-16 units one for one, which matches Windows, where wchar_t is 16 bits.
std::wstring widen(const std::string& utf8) {
    const std::u16string w = fromUtf8(utf8);
    return std::wstring(w.begin(), w.end());
}

// An unset variable and an empty one both give "".
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The server counts as running only when QUILLET_TEST_HTTP holds a nonempty value.
bool httpServerRuns() {
    return !httpServer().empty();
}
std::string httpServer() {
    return environmentValue("QUILLET_TEST_HTTP");
}
std::string httpServerDown() {
    return environmentValue("QUILLET_TEST_HTTP_DOWN");
}

namespace {
// The server's root as a Windows path (Wine's drive Z: is the host's /).
std::string serverRoot() {
    // For example a root of "/tmp/srv" becomes "Z:\tmp\srv\".
    std::string root = "Z:" + environmentValue("QUILLET_TEST_HTTP_ROOT");
    std::replace(root.begin(), root.end(), '/', '\\');
    return root + "\\";
}
} // namespace

// Each case gets its own folder under the server root, created at once, so its files and request
// log stay apart from other cases.
HttpCase::HttpCase(std::string name)
    : name_(std::move(name)), folder_(serverRoot() + name_ + "\\") {
    fs::create_directories(fs::u8path(folder_));
}

HttpCase HttpCase::fresh(const std::string& prefix) {
    // Numbers are unique within one test process: the first fresh("road") is "road1", the next
    // any-prefix call gets 2.
    static std::atomic<int> counter{0};
    return HttpCase(prefix + std::to_string(++counter));
}

// Always the same folder "proxy", so its files and log are shared by every caller.
HttpCase HttpCase::proxy() {
    return HttpCase("proxy");
}

// Joins the server address, the case name and the file with "/".
std::string HttpCase::url(const std::string& file) const {
    return httpServer() + "/" + name_ + "/" + file;
}

void HttpCase::put(const std::string& file, const std::string& bytes) const {
    writeBytes(folder_ + file, bytes);
}

// One line per logged request, in log order; an absent log gives an empty list.
std::vector<std::string> HttpCase::requests() const {
    std::vector<std::string> lines;
    std::ifstream log(fs::u8path(folder_ + "requests.log"));
    for (std::string line; std::getline(log, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Polls the log until at least count lines exist or the time runs out.
bool HttpCase::waitForRequests(std::size_t count, DWORD timeoutMs) const {
    return waitUntil([&] { return requests().size() >= count; }, timeoutMs);
}

// Only creates empty files named hold and release in the case folder.
void HttpCase::hold() const {
    put("hold", "");
}
void HttpCase::release() const {
    put("release", "");
}

namespace {
// The current environment with some variables replaced, as a sorted Unicode block.
std::vector<wchar_t> environmentBlock(const std::map<std::string, std::string>& changes) {
    // Keys are upper-cased so a change replaces an existing variable whatever its case, and the
    // map keeps the block sorted by name.
    std::map<std::wstring, std::wstring> upperKeyToEntry;
    auto upper = [](std::wstring s) {
        for (wchar_t& c : s) {
            c = static_cast<wchar_t>(std::towupper(c));
        }
        return s;
    };
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* p = strings; *p; p += wcslen(p) + 1) {
            const std::wstring entry(p);
            // The search starts at 1 so entries whose name begins with '=' keep that sign in the
            // name; an entry without a later '=' is dropped.
            const std::size_t eq = entry.find(L'=', 1);
            if (eq != std::wstring::npos) {
                upperKeyToEntry[upper(entry.substr(0, eq))] = entry;
            }
        }
        FreeEnvironmentStringsW(strings);
    }
    for (const auto& [key, value] : changes) {
        upperKeyToEntry[upper(widen(key))] = widen(key) + L"=" + widen(value);
    }
    std::vector<wchar_t> block;
    for (const auto& [key, entry] : upperKeyToEntry) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    // A second terminator after the last entry ends the block.
    block.push_back(L'\0');
    return block;
}
} // namespace

// The command line is copied into a writable, terminated buffer because CreateProcessW may write
// into it; process_ is set only when the process was created.
Child::Child(const std::string& commandLine,
             const std::map<std::string, std::string>& environment) {
    std::wstring line = widen(commandLine);
    std::vector<wchar_t> mutableLine(line.begin(), line.end());
    mutableLine.push_back(L'\0');
    std::vector<wchar_t> block = environmentBlock(environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE,
                       CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &info)) {
        // The thread handle is not needed, so only the process handle is kept.
        CloseHandle(info.hThread);
        process_ = info.hProcess;
    }
}

// A child still running at destruction is ended and waited for up to 10 seconds before its handle
// is closed.
Child::~Child() {
    if (process_ != nullptr) {
        if (running()) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 10000);
        }
        CloseHandle(process_);
    }
}

// False both when no process was created and when it did not end in time.
bool Child::waitFor(DWORD timeoutMs) {
    return process_ != nullptr && WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0;
}

bool Child::running() const {
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

// STILL_ACTIVE is returned when there is no process, and stays the answer while it runs.
DWORD Child::exitCode() const {
    DWORD code = STILL_ACTIVE;
    if (process_ != nullptr) {
        GetExitCodeProcess(process_, &code);
    }
    return code;
}

// Returns false when the program does not start or does not end within the time; in that case the
// Child destructor ends it and exitCode is left untouched.
bool runProgram(const std::string& commandLine, DWORD timeoutMs,
                const std::map<std::string, std::string>& environment, DWORD* exitCode) {
    Child child(commandLine, environment);
    if (!child.waitFor(timeoutMs)) {
        return false;
    }
    if (exitCode != nullptr) {
        *exitCode = child.exitCode();
    }
    return true;
}

// Creates the target's parent folders first and overwrites an existing target; failures are
// returned as false rather than thrown.
bool copyFileTo(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::create_directories(fs::u8path(to).parent_path(), ec);
    return fs::copy_file(fs::u8path(from), fs::u8path(to), fs::copy_options::overwrite_existing,
                         ec);
}

bool folderExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::u8path(path), ec);
}

// Build outputs are addressed relative to the build folder given at compile time.
std::string buildFile(const std::string& relative) {
    return std::string(QUILLET_TEST_BUILD_DIR) + "/" + relative;
}

namespace {
constexpr const wchar_t* kWineBrowserKey = L"Software\\Wine\\WineBrowser";
}

// The current Browsers value is saved before it is set to "curl"; sizeof L"curl" counts the
// terminator, so 10 bytes are written.
WineBrowserIsCurl::WineBrowserIsCurl() {
    DWORD size = sizeof saved_;
    hadValue_ = RegGetValueW(HKEY_CURRENT_USER, kWineBrowserKey, L"Browsers", RRF_RT_REG_SZ,
                             nullptr, saved_, &size) == ERROR_SUCCESS;
    RegSetKeyValueW(HKEY_CURRENT_USER, kWineBrowserKey, L"Browsers", REG_SZ, L"curl",
                    sizeof L"curl");
}

// Restores the saved value, or deletes the value when there was none before.
WineBrowserIsCurl::~WineBrowserIsCurl() {
    if (hadValue_) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kWineBrowserKey, L"Browsers", REG_SZ, saved_,
                        static_cast<DWORD>((wcslen(saved_) + 1) * sizeof(wchar_t)));
    } else {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kWineBrowserKey, L"Browsers");
    }
}

} // namespace quillet::test
