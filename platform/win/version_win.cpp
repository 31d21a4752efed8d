// File versions read with GetFileVersionInfoW and VerQueryValueW.
#include "platform/version.h"

#include "platform/text.h"

#include <cstdio>
#include <vector>
#include <windows.h>

namespace quillet {

std::optional<FileVersionBlock> readFileVersionBlock(const std::string& pathUtf8) {
    const std::u16string wide16 = fromUtf8(pathUtf8);
    const std::wstring path(wide16.begin(), wide16.end());
    if (path.empty()) {
        return std::nullopt;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) {
        return std::nullopt;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
        fixed == nullptr || fixedSize < sizeof(VS_FIXEDFILEINFO)) {
        return std::nullopt;
    }
    FileVersionBlock block;
    block.parts[0] = HIWORD(fixed->dwFileVersionMS);
    block.parts[1] = LOWORD(fixed->dwFileVersionMS);
    block.parts[2] = HIWORD(fixed->dwFileVersionLS);
    block.parts[3] = LOWORD(fixed->dwFileVersionLS);
    void* translation = nullptr;
    UINT translationSize = 0;
    block.hasTranslationTable = VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                                               &translation, &translationSize) &&
                                translation != nullptr && translationSize >= 4;
    return block;
}

std::string formatFileVersion(const FileVersionBlock& block) {
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(block.parts[0]),
                  static_cast<int>(block.parts[1]), static_cast<int>(block.parts[2]),
                  static_cast<int>(block.parts[3]));
    return text;
}

bool fileVersionString(const std::string& pathUtf8, std::string& out) {
    const std::optional<FileVersionBlock> block = readFileVersionBlock(pathUtf8);
    if (!block) {
        return false;
    }
    out = formatFileVersion(*block);
    return true;
}

} // namespace quillet
