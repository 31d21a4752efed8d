// Helpers of the Windows update tests: local HTTP server cases and bounded program runs.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace quillet::test {

std::wstring widen(const std::string& utf8);
std::string environmentValue(const char* name); // empty when unset

// Whether the test program runs under the local HTTP server.
bool httpServerRuns();
// http://127.0.0.1:PORT of the server, and of a port where nothing listens.
std::string httpServer();
std::string httpServerDown();

// A fresh folder on the server: GET /<name>/<file> answers with the files put there, and
// every request to it is logged.
class HttpCase {
public:
    // A fresh case, named after the prefix with a number no other case of this run has.
    static HttpCase fresh(const std::string& prefix);
    // The case of the requests that reach the server as an HTTP proxy.
    static HttpCase proxy();

    const std::string& name() const { return name_; }
    std::string url(const std::string& file) const;
    void put(const std::string& file, const std::string& bytes) const;
    // The request lines seen so far ("GET /name/file?query").
    std::vector<std::string> requests() const;
    // Waits until at least `count` requests were logged; false after `timeoutMs`.
    bool waitForRequests(std::size_t count, DWORD timeoutMs) const;
    // While held, the server keeps every answer of this case back until release().
    void hold() const;
    void release() const;

private:
    explicit HttpCase(std::string name);
    std::string name_;
    std::string folder_; // the case folder, seen from Windows
};

// A program started from a command line, with extra environment variables; terminated when
// still running at the end of the test.
class Child {
public:
    explicit Child(const std::string& commandLine,
                   const std::map<std::string, std::string>& environment = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return process_ != nullptr; }
    // True when the program ended within the time.
    bool waitFor(DWORD timeoutMs);
    bool running() const;
    DWORD exitCode() const;

private:
    HANDLE process_ = nullptr;
};

// Runs a program to its end within the time; false when it did not start or overran (it is
// then terminated). The exit code is stored when it ended.
bool runProgram(const std::string& commandLine, DWORD timeoutMs,
                const std::map<std::string, std::string>& environment = {},
                DWORD* exitCode = nullptr);

// Polls `done` every 50 ms until it holds or the time is up.
template <typename Predicate> bool waitUntil(Predicate done, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (done()) {
            return true;
        }
        if (GetTickCount64() >= end) {
            return false;
        }
        Sleep(50);
    }
}

// Copies a file, creating the target's folders; false on failure.
bool copyFileTo(const std::string& from, const std::string& to);
bool folderExists(const std::string& path);

// While held, Wine hands every web address that ShellExecute opens to curl (through
// HKCU\Software\Wine\WineBrowser "Browsers"), so that the visit reaches the test server.
class WineBrowserIsCurl {
public:
    WineBrowserIsCurl();
    ~WineBrowserIsCurl();
    WineBrowserIsCurl(const WineBrowserIsCurl&) = delete;
    WineBrowserIsCurl& operator=(const WineBrowserIsCurl&) = delete;

private:
    wchar_t saved_[512] = {};
    bool hadValue_ = false;
};

// The build's outputs, seen from Windows.
std::string buildFile(const std::string& relative);

} // namespace quillet::test
