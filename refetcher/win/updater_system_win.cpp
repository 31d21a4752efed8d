// The updater's system calls on Windows, all through the wide-character functions.
#include "refetcher/win/updater_system_win.h"

#include "platform/process.h"
#include "platform/text.h"
#include "platform/version.h"

#include <windows.h>

#include <wininet.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quillet::refetcher {

// Wide-character paths: a program folder under a user name in any script works whatever the
// machine's ANSI code page is.
namespace {
std::wstring wide(const std::string& utf8) {
    const std::u16string w = fromUtf8(utf8);
    return std::wstring(w.begin(), w.end());
}

std::string narrow(const wchar_t* w) {
    return toUtf8(reinterpret_cast<const char16_t*>(w));
}

class InternetHandle {
public:
    explicit InternetHandle(HINTERNET h) : h_(h) {}
    ~InternetHandle() {
        if (h_) {
            InternetCloseHandle(h_);
        }
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET get() const { return h_; }

private:
    HINTERNET h_;
};

class OutputFile {
public:
    explicit OutputFile(const std::wstring& path)
        : h_(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OutputFile() { close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    bool write(const char* data, DWORD size) {
        DWORD written = 0;
        return WriteFile(h_, data, size, &written, nullptr) && written == size;
    }
    bool close() {
        const bool ok = h_ == INVALID_HANDLE_VALUE || CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

void setTimeouts(HINTERNET h, std::uint64_t ms) {
    DWORD value = static_cast<DWORD>(std::min<std::uint64_t>(ms, 0x7FFFFFFF));
    InternetSetOptionW(h, INTERNET_OPTION_CONNECT_TIMEOUT, &value, sizeof value);
    InternetSetOptionW(h, INTERNET_OPTION_SEND_TIMEOUT, &value, sizeof value);
    InternetSetOptionW(h, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof value);
}

// The announced length of the body, or -1 when the server did not announce one.
long long contentLength(HINTERNET request) {
    wchar_t text[32] = {};
    DWORD size = sizeof text - sizeof(wchar_t);
    if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) {
        return -1;
    }
    long long n = 0;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p < L'0' || *p > L'9' || n > (1LL << 50)) {
            return n > (1LL << 50) ? n : -1;
        }
        n = n * 10 + (*p - L'0');
    }
    return n;
}
} // namespace

std::string WinUpdaterSystem::programFolder() {
    return moduleDirectory();
}

std::string WinUpdaterSystem::tempFolder() {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH + 1) {
        return {};
    }
    return narrow(buffer);
}

bool WinUpdaterSystem::createFolder(const std::string& path) {
    return CreateDirectoryW(wide(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string WinUpdaterSystem::installerVersion(const std::string& path) {
    const std::optional<FileVersionBlock> block = readFileVersionBlock(path);
    return block && block->hasTranslationTable ? formatFileVersion(*block) : std::string();
}

std::string WinUpdaterSystem::createTempFile(const std::string& prefix) {
    const std::wstring folder = wide(tempFolder());
    wchar_t name[MAX_PATH];
    if (folder.empty() || GetTempFileNameW(folder.c_str(), wide(prefix).c_str(), 0, name) == 0) {
        return {};
    }
    return narrow(name);
}

void WinUpdaterSystem::deleteCacheEntry(const std::string& url) {
    DeleteUrlCacheEntryW(wide(url).c_str());
}

bool WinUpdaterSystem::download(const std::string& url, const std::string& file,
                                const TransferLimit& limit) {
    using Verdict = TransferBudget::Verdict;
    TransferBudget budget(limit, GetTickCount64());
    const InternetHandle session(
        InternetOpenW(L"Mozilla/4.0 (compatible; Quillet)", INTERNET_OPEN_TYPE_PRECONFIG, nullptr,
                      nullptr, 0));
    if (!session.get()) {
        return false;
    }
    // Connecting, sending the request and waiting for the answer's headers.
    setTimeouts(session.get(), budget.nextWaitMs(GetTickCount64()));
    const InternetHandle request(InternetOpenUrlW(
        session.get(), wide(url).c_str(), nullptr, 0,
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
            INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES,
        0));
    if (!request.get()) {
        return false;
    }
    DWORD status = 0;
    DWORD statusSize = sizeof status;
    if (!HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                        &statusSize, nullptr) ||
        status < 200 || status > 299) {
        return false;
    }
    const long long announced = contentLength(request.get());
    if (announced >= 0 && budget.announced(static_cast<std::uint64_t>(announced)) != Verdict::Continue) {
        return false;
    }
    OutputFile out(wide(file));
    if (!out.valid()) {
        return false;
    }
    std::vector<char> buffer(65536);
    for (;;) {
        // Wait for what has arrived (at most until the stall time or the deadline), then take
        // only that: a read of a whole buffer would wait on a slow server without end.
        setTimeouts(request.get(), budget.nextWaitMs(GetTickCount64()));
        DWORD available = 0;
        const BOOL ready = InternetQueryDataAvailable(request.get(), &available, 0, 0);
        DWORD n = 0;
        if (ready && available > 0) {
            if (!InternetReadFile(request.get(), buffer.data(),
                                  std::min<DWORD>(available, static_cast<DWORD>(buffer.size())),
                                  &n)) {
                return false;
            }
        } else if (ready) {
            return out.close(); // the whole body arrived
        } else if (GetLastError() != ERROR_INTERNET_TIMEOUT) {
            return false;
        }
        if (budget.received(n, GetTickCount64()) != Verdict::Continue) {
            return false;
        }
        if (n > 0 && !out.write(buffer.data(), n)) {
            return false;
        }
    }
}

} // namespace quillet::refetcher
