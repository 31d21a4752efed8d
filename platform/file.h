// Whole-file reads and crash-safe writes, with UTF-8 paths on every system.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

// Reads the whole file; false when it cannot be opened or read.
bool readWholeFile(const std::string& pathUtf8, std::string& bytes);

// Writes the bytes to a temporary file beside the target, flushes it to disk and renames it
// over the target, so a crash leaves either the old file or the new one. On failure the
// target is untouched and the temporary file is removed.
bool writeFileAtomically(const std::string& pathUtf8, std::string_view bytes);

bool fileExists(const std::string& pathUtf8);
// Renames a file; fails rather than replace an existing target.
bool renameFile(const std::string& fromUtf8, const std::string& toUtf8);
bool removeFile(const std::string& pathUtf8);

} // namespace quillet
