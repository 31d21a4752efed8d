// Why a file cannot be read or written, asked of the system through the C library.
#include "kb_tool/file_reason.h"

#include "platform/text.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quillet::kb {

namespace {

namespace fs = std::filesystem;

// Opens with the C library so that errno carries the system's answer (a wide name on
// Windows, so any file name comes through).
std::FILE* openFile(const std::string& pathUtf8, const char* mode) {
#ifdef _WIN32
    const std::u16string path = fromUtf8(pathUtf8);
    const std::u16string wideMode = fromUtf8(mode);
    return _wfopen(reinterpret_cast<const wchar_t*>(path.c_str()),
                   reinterpret_cast<const wchar_t*>(wideMode.c_str()));
#else
    return std::fopen(pathUtf8.c_str(), mode);
#endif
}

fs::path pathOf(const std::string& utf8) {
    return fs::u8path(utf8);
}

} // namespace

std::string reasonOfErrno(int error) {
    switch (error) {
    case ENOENT:
        return "文件不存在";
    case EACCES:
    case EPERM:
        return "权限不够（或文件正被别的程序使用）";
    case EISDIR:
        return "这是一个文件夹，不是文件";
    case ENOSPC:
        return "磁盘空间不够";
    case EROFS:
        return "磁盘是只读的";
    case ENAMETOOLONG:
        return "文件名太长";
    case EMFILE:
    case ENFILE:
        return "打开的文件太多";
    case EIO:
        return "读写磁盘出错";
    default:
        return "系统错误 " + std::to_string(error);
    }
}

std::string readProblem(const std::string& pathUtf8) {
    std::error_code ec;
    const fs::path path = pathOf(pathUtf8);
    if (fs::is_directory(path, ec)) {
        return reasonOfErrno(EISDIR);
    }
    errno = 0;
    std::FILE* f = openFile(pathUtf8, "rb");
    if (!f) {
        return reasonOfErrno(errno != 0 ? errno : EIO);
    }
    std::fclose(f);
    return "读不出文件内容";
}

std::string writeProblem(const std::string& pathUtf8) {
    std::error_code ec;
    const fs::path path = pathOf(pathUtf8);
    if (fs::is_directory(path, ec)) {
        return reasonOfErrno(EISDIR);
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) {
        return "所在的文件夹不存在";
    }
    // The file is written under a temporary name beside the target: try making one.
    const std::string probe = pathUtf8 + ".quillet-kb-probe";
    errno = 0;
    std::FILE* f = openFile(probe, "wb");
    if (!f) {
        return reasonOfErrno(errno != 0 ? errno : EIO);
    }
    std::fclose(f);
    fs::remove(pathOf(probe), ec);
    if (fs::exists(path, ec)) {
        // An existing target that cannot be replaced.
        errno = 0;
        std::FILE* target = openFile(pathUtf8, "ab");
        if (!target) {
            return reasonOfErrno(errno != 0 ? errno : EIO);
        }
        std::fclose(target);
    }
    return "写入磁盘失败";
}

} // namespace quillet::kb
