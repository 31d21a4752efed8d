// The updater's system calls on Windows, all through the wide-character functions.
#include "refetcher/win/updater_system_win.h"

#include "platform/process.h"
#include "platform/text.h"
#include "platform/version.h"

#include <windows.h>

#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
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

// One transfer, run by a worker thread while the calling thread holds it to its limits: a
// blocked WinINet call cannot be trusted to honour a time-out (Wine's ignores them), so the
// caller never waits on one. A worker still blocked when a limit ends the transfer is left
// behind; the process ends soon after and takes it along.
struct Transfer {
    std::wstring url;
    std::wstring file;
    std::uint64_t maxBytes = 0;
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<bool> abandoned{false};
    std::atomic<bool> succeeded{false};
    std::atomic<HINTERNET> session{nullptr};
    std::atomic<HINTERNET> request{nullptr};
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        closeHandles();
        if (done) {
            CloseHandle(done);
        }
    }

    // Either thread: whoever takes a handle closes it, once.
    void closeHandles() {
        if (HINTERNET h = request.exchange(nullptr)) {
            InternetCloseHandle(h);
        }
        if (HINTERNET h = session.exchange(nullptr)) {
            InternetCloseHandle(h);
        }
    }

    // The worker's part; true when the whole body is in the file.
    bool run() {
        HINTERNET s = InternetOpenW(L"Mozilla/4.0 (compatible; Quillet)",
                                    INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        if (!s) {
            return false;
        }
        session = s;
        HINTERNET r = InternetOpenUrlW(s, url.c_str(), nullptr, 0,
                                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                           INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_UI |
                                           INTERNET_FLAG_NO_COOKIES,
                                       0);
        if (!r) {
            return false;
        }
        request = r;
        if (abandoned) {
            return false;
        }
        DWORD status = 0;
        DWORD statusSize = sizeof status;
        if (!HttpQueryInfoW(r, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                            &statusSize, nullptr) ||
            status < 200 || status > 299) {
            return false;
        }
        const long long announced = contentLength(r);
        if (announced >= 0 && static_cast<std::uint64_t>(announced) > maxBytes) {
            return false;
        }
        // The caller may delete the file while this thread still holds it.
        const HANDLE out =
            CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE) {
            return false;
        }
        std::vector<char> buffer(65536);
        bool ok = true;
        for (;;) {
            // Only what has arrived: a read of a whole buffer would wait for all of it.
            DWORD available = 0;
            if (abandoned || !InternetQueryDataAvailable(r, &available, 0, 0)) {
                ok = false;
                break;
            }
            if (available == 0) {
                break; // the whole body arrived
            }
            DWORD n = 0;
            if (!InternetReadFile(r, buffer.data(),
                                  std::min<DWORD>(available, static_cast<DWORD>(buffer.size())),
                                  &n) ||
                abandoned) {
                ok = false;
                break;
            }
            bytes += n;
            DWORD written = 0;
            if (bytes > maxBytes || !WriteFile(out, buffer.data(), n, &written, nullptr) ||
                written != n) {
                ok = false;
                break;
            }
        }
        ok = CloseHandle(out) && ok;
        return ok;
    }
};

DWORD WINAPI transferThread(void* parameter) {
    auto* handOver = static_cast<std::shared_ptr<Transfer>*>(parameter);
    const std::shared_ptr<Transfer> transfer = *handOver;
    delete handOver;
    try {
        transfer->succeeded = transfer->run();
    } catch (...) {
        transfer->succeeded = false;
    }
    transfer->closeHandles();
    SetEvent(transfer->done);
    return 0;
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
    auto transfer = std::make_shared<Transfer>();
    if (!transfer->done) {
        return false;
    }
    transfer->url = wide(url);
    transfer->file = wide(file);
    transfer->maxBytes = limit.maxBytes;
    TransferBudget budget(limit, GetTickCount64());
    auto* handOver = new std::shared_ptr<Transfer>(transfer);
    const HANDLE thread = CreateThread(nullptr, 0, transferThread, handOver, 0, nullptr);
    if (!thread) {
        delete handOver;
        return false;
    }
    CloseHandle(thread);
    std::uint64_t seen = 0;
    while (WaitForSingleObject(transfer->done, 100) == WAIT_TIMEOUT) {
        const std::uint64_t now = transfer->bytes;
        if (budget.received(now - seen, GetTickCount64()) != Verdict::Continue) {
            // Past a limit: stop the worker where it can be stopped, and give it a moment.
            transfer->abandoned = true;
            transfer->closeHandles();
            WaitForSingleObject(transfer->done, 1000);
            return false;
        }
        seen = now;
    }
    return transfer->succeeded && transfer->bytes <= limit.maxBytes;
}

} // namespace quillet::refetcher
