// File versions from an executable's version resource (Windows build only).
#pragma once

#include <optional>
#include <string>

namespace quillet {

struct FileVersionBlock {
    unsigned parts[4] = {0, 0, 0, 0}; // major, minor, build, revision
    bool hasTranslationTable = false; // "\VarFileInfo\Translation" lists a language
};

// The fixed file-version block of the file; nothing when it has no version resource.
std::optional<FileVersionBlock> readFileVersionBlock(const std::string& pathUtf8);

// "%d.%d.%d.%d" of the four parts.
std::string formatFileVersion(const FileVersionBlock& block);

// The file's version string; false (and `out` untouched) when it has no version block.
bool fileVersionString(const std::string& pathUtf8, std::string& out);

} // namespace quillet
