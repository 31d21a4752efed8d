// File access for Windows: wide paths, flushed writes and MoveFileEx over the target.
#include "platform/file.h"

#include "platform/text.h"

#include <algorithm>
#include <windows.h>

namespace quillet {

namespace {
std::wstring widePath(const std::string& pathUtf8) {
    const std::u16string wide = fromUtf8(pathUtf8);
    return std::wstring(wide.begin(), wide.end());
}

class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    bool close() {
        const bool ok = !valid() || CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};
} // namespace

bool readWholeFile(const std::string& pathUtf8, std::string& bytes) {
    bytes.clear();
    FileHandle file(CreateFileW(widePath(pathUtf8).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return false;
    }
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
        if (n == 0) {
            return true;
        }
        bytes.append(buffer, n);
    }
    return false;
}

namespace {
bool processRuns(long pid) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!h) {
        // A process we may not open still exists.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    DWORD code = 0;
    const bool runs = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return runs;
}
} // namespace

void removeStaleTempFiles(const std::string& pathUtf8) {
    const std::size_t slash = pathUtf8.find_last_of("/\\");
    const std::string dir =
        slash == std::string::npos ? std::string() : pathUtf8.substr(0, slash + 1);
    const std::string prefix = pathUtf8.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp";
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(widePath(pathUtf8 + ".tmp*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::string name =
            toUtf8(std::u16string(found.cFileName, found.cFileName + wcslen(found.cFileName)));
        long pid = 0;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            tempFileProcess(name, prefix, pid) && !processRuns(pid)) {
            DeleteFileW(widePath(dir + name).c_str());
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

bool writeFileAtomically(const std::string& pathUtf8, std::string_view bytes) {
    const std::wstring target = widePath(pathUtf8);
    if (target.empty()) {
        return false;
    }
    removeStaleTempFiles(pathUtf8);
    const std::wstring temp = target + L".tmp" + std::to_wstring(GetCurrentProcessId());
    FileHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        ok = WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    ok = ok && FlushFileBuffers(file.get());
    ok = file.close() && ok;
    ok = ok && MoveFileExW(temp.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DeleteFileW(temp.c_str());
    }
    return ok;
}

bool fileExists(const std::string& pathUtf8) {
    return GetFileAttributesW(widePath(pathUtf8).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool readFileBlocks(const std::string& pathUtf8, std::size_t blockSize,
                    const std::function<bool(std::string_view)>& block) {
    FileHandle file(CreateFileW(widePath(pathUtf8).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || blockSize == 0 || blockSize > 0x7FFFFFFF) {
        return false;
    }
    std::string buffer(blockSize, '\0');
    for (;;) {
        std::size_t filled = 0;
        while (filled < blockSize) {
            DWORD n = 0;
            if (!ReadFile(file.get(), &buffer[filled], static_cast<DWORD>(blockSize - filled), &n,
                          nullptr)) {
                return false;
            }
            if (n == 0) {
                break;
            }
            filled += n;
        }
        if (filled == 0) {
            return true;
        }
        if (!block(std::string_view(buffer.data(), filled))) {
            return false;
        }
        if (filled < blockSize) {
            return true;
        }
    }
}

bool copyFileAtomically(const std::string& fromUtf8, const std::string& toUtf8) {
    const std::wstring target = widePath(toUtf8);
    if (target.empty()) {
        return false;
    }
    removeStaleTempFiles(toUtf8);
    const std::wstring temp = target + L".tmp" + std::to_wstring(GetCurrentProcessId());
    bool ok = false;
    {
        FileHandle out(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out.valid()) {
            return false;
        }
        ok = readFileBlocks(fromUtf8, 65536, [&](std::string_view bytes) {
            DWORD written = 0;
            return WriteFile(out.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                             nullptr) &&
                   written == bytes.size();
        });
        ok = ok && FlushFileBuffers(out.get());
        ok = out.close() && ok;
    }
    ok = ok && MoveFileExW(temp.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DeleteFileW(temp.c_str());
    }
    return ok;
}

bool renameFile(const std::string& fromUtf8, const std::string& toUtf8) {
    return MoveFileExW(widePath(fromUtf8).c_str(), widePath(toUtf8).c_str(), 0) != FALSE;
}

bool removeFile(const std::string& pathUtf8) {
    return DeleteFileW(widePath(pathUtf8).c_str()) != FALSE;
}

} // namespace quillet
