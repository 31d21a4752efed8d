// Runs the chat stand-in as a child process for a test and reads what reached its input box.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace quillet::test {

// Dispatches this thread's messages (timers, clipboard requests) for that long.
void pumpMessages(DWORD milliseconds);
// Dispatches messages until `done` answers true or the time is up; returns `done`'s last answer.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds);

// Unicode text on the clipboard ("<busy>" when it cannot be opened, "<none>" without text).
std::wstring clipboardUnicodeText();
// Empties the clipboard and puts these formats on it (no owner window).
void putOnClipboard(const std::wstring& text, UINT extraFormat, const std::string& extraBytes);
std::string clipboardBytes(UINT format);

class StandInProcess {
public:
    struct Options {
        std::wstring title = L"客户甲";
        int x = 200, y = 150, width = 500, height = 400;
        bool atl = false;
    };

    // Starts the stand-in and waits (at most 15 s) for its window; window() is null on failure.
    StandInProcess(const Options& options, const std::string& logPathUtf8);
    // Closes it (WM_CLOSE, then TerminateProcess after 3 s).
    ~StandInProcess();
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    HWND window() const { return window_; }
    // The log's lines after READY, as the stand-in wrote them (UTF-8, tab-separated).
    std::vector<std::string> events() const;
    // Pumps this thread's messages until `count` events are logged or the time is up.
    std::vector<std::string> waitForEvents(std::size_t count, DWORD timeoutMilliseconds) const;

private:
    std::string log_;
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

} // namespace quillet::test
