// Whole-file reads and crash-safe writes, with UTF-8 paths on every system.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillet {

// Reads the whole file; false when it cannot be opened or read.
bool readWholeFile(const std::string& pathUtf8, std::string& bytes);

// Writes the bytes to a temporary file beside the target ("<target>.tmp<process id>"), flushes
// it to disk and renames it over the target, so a crash leaves either the old file or the new
// one. On failure the target is untouched and the temporary file is removed. Temporary files
// of the same target left by processes that no longer run (killed while writing) are removed
// first.
bool writeFileAtomically(const std::string& pathUtf8, std::string_view bytes);

// Removes "<target>.tmp<digits>" files beside the target whose process no longer runs.
void removeStaleTempFiles(const std::string& pathUtf8);

// Whether a file name is "<prefix><decimal process id>"; the id goes to `pid`.
inline bool tempFileProcess(std::string_view name, std::string_view prefix, long& pid) {
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 10 ||
        name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    pid = 0;
    for (const char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9') {
            return false;
        }
        pid = pid * 10 + (c - '0');
    }
    return true;
}

// Reads the file in blocks of `blockSize` bytes (the last may be shorter), handing each to
// `block`, which returns false to stop early. False when the file cannot be opened or read,
// or `block` stopped.
bool readFileBlocks(const std::string& pathUtf8, std::size_t blockSize,
                    const std::function<bool(std::string_view)>& block);

// Reads a whole file of at most `maxBytes`; false for a larger one (then `bytes` is empty).
inline bool readFileUpTo(const std::string& pathUtf8, std::uint64_t maxBytes, std::string& bytes) {
    bytes.clear();
    const bool ok = readFileBlocks(pathUtf8, 65536, [&](std::string_view block) {
        if (block.size() > maxBytes - bytes.size()) {
            return false;
        }
        bytes.append(block);
        return true;
    });
    if (!ok) {
        bytes.clear();
    }
    return ok;
}

// Copies a file block by block through a temporary file beside the target, flushed and
// renamed over it, as writeFileAtomically does.
bool copyFileAtomically(const std::string& fromUtf8, const std::string& toUtf8);

bool fileExists(const std::string& pathUtf8);
// Renames a file; fails rather than replace an existing target.
bool renameFile(const std::string& fromUtf8, const std::string& toUtf8);
bool removeFile(const std::string& pathUtf8);

} // namespace quillet
