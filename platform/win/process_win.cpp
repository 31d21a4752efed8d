// The running executable's path and process start-up through CreateProcessW and ShellExecuteW.
#include "platform/process.h"

#include "platform/text.h"

#include <vector>

#include <windows.h>

#include <shellapi.h>

namespace quillet {

namespace {
std::wstring wide(const std::string& utf8) {
    const std::u16string w = fromUtf8(utf8);
    return std::wstring(w.begin(), w.end());
}

std::string narrow(const std::wstring& w) {
    return toUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
}

class Handle {
public:
    explicit Handle(HANDLE h = nullptr) : h_(h) {}
    ~Handle() {
        if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) {
            CloseHandle(h_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};
} // namespace

std::string modulePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            return {};
        }
        if (n < buffer.size()) {
            return narrow(std::wstring(buffer.data(), n));
        }
        if (buffer.size() >= 32768) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string moduleDirectory() {
    const std::string path = modulePath();
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool runCommandLine(const std::string& commandLineUtf8, bool show, bool wait) {
    std::wstring line = wide(commandLineUtf8);
    std::vector<wchar_t> mutableLine(line.begin(), line.end());
    mutableLine.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!show) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION info{};
    if (line.empty() || !CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &info)) {
        ShellExecuteW(nullptr, L"open", line.c_str(), nullptr, nullptr,
                      show ? SW_SHOWNORMAL : SW_HIDE);
        return false;
    }
    const Handle process(info.hProcess);
    const Handle thread(info.hThread);
    if (wait) {
        WaitForSingleObject(process.get(), INFINITE);
    }
    return true;
}

bool shellOpen(const std::string& fileUtf8, const std::string& parametersUtf8, bool show) {
    const std::wstring file = wide(fileUtf8);
    const std::wstring parameters = wide(parametersUtf8);
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", file.c_str(),
                                           parameters.empty() ? nullptr : parameters.c_str(),
                                           nullptr, show ? SW_SHOWNORMAL : SW_HIDE);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace quillet
