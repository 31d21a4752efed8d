// The updater's system calls on Windows, all through the wide-character functions.
#include "refetcher/win/updater_system_win.h"

#include "platform/process.h"
#include "platform/text.h"
#include "platform/version.h"

#include <windows.h>

#include <urlmon.h>
#include <wininet.h>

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

bool WinUpdaterSystem::download(const std::string& url, const std::string& file) {
    return SUCCEEDED(
        URLDownloadToFileW(nullptr, wide(url).c_str(), wide(file).c_str(), 0, nullptr));
}

} // namespace quillet::refetcher
