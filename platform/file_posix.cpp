// File access for the native build.
#include "platform/file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

// Reads 64 KiB at a time until fread returns 0. ferror then tells a read error apart from end of
// file. An empty file gives true and empty bytes.
bool readWholeFile(const std::string& pathUtf8, std::string& bytes) {
    bytes.clear();
    std::FILE* f = std::fopen(pathUtf8.c_str(), "rb");
    if (!f) {
        return false;
    }
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        bytes.append(buffer, n);
    }
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

namespace {
// Whether a process of that id runs (or may run: one we may not signal still exists).
bool processRuns(long pid) {
    // Signal 0 checks for the process without sending anything. EPERM means the process exists
    // under another user, so its temporary file is kept. A pid of 0 or below never counts as
    // running.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}
} // namespace

void removeStaleTempFiles(const std::string& pathUtf8) {
    // For "/data/kb.db", dir is "/data/" with its slash and prefix is "kb.db.tmp", so dir + name
    // is a full path. Without a slash, the directory is "." and bare names are unlinked.
    const std::size_t slash = pathUtf8.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : pathUtf8.substr(0, slash + 1);
    const std::string prefix =
        (slash == std::string::npos ? pathUtf8 : pathUtf8.substr(slash + 1)) + ".tmp";
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        long pid = 0;
        if (tempFileProcess(e->d_name, prefix, pid) && !processRuns(pid)) {
            ::unlink(
                (slash == std::string::npos ? std::string(e->d_name) : dir + e->d_name).c_str());
        }
    }
    ::closedir(d);
}

bool writeFileAtomically(const std::string& pathUtf8, std::string_view bytes) {
    removeStaleTempFiles(pathUtf8);
    // The process id in the name keeps concurrent writers of one target apart. It also lets
    // removeStaleTempFiles skip this file while the process runs.
    const std::string temp = pathUtf8 + ".tmp" + std::to_string(getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    // write may accept fewer bytes than asked, so the loop advances by what was written. A zero or
    // negative return stops it with ok false.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    // fsync comes before the rename so the data is on disk before the target name points at it.
    // close sits on the left of && so it runs even after a failure.
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), pathUtf8.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

bool readFileBlocks(const std::string& pathUtf8, std::size_t blockSize,
                    const std::function<bool(std::string_view)>& block) {
    const int fd = ::open(pathUtf8.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    std::string buffer(blockSize, '\0');
    bool ok = true;
    for (;;) {
        // Fill the block whole, so every block but the last has the full size.
        std::size_t filled = 0;
        // Retries reads interrupted by a signal. A return of 0 means end of file and leaves ok
        // true; a negative return is an error.
        while (filled < blockSize) {
            const ssize_t n = ::read(fd, &buffer[filled], blockSize - filled);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            filled += static_cast<std::size_t>(n);
        }
        // Stops on an error, on an empty block at end of file, or when the callback refuses. Only
        // the empty final block keeps ok true. A 100-byte file read in 64-byte blocks hands over
        // 64 bytes, then 36, and the short block ends the loop at 419. A 128-byte file ends at 416
        // on a third, empty read.
        if (!ok || filled == 0 || !block(std::string_view(buffer.data(), filled))) {
            ok = ok && filled == 0;
            break;
        }
        if (filled < blockSize) {
            break;
        }
    }
    ::close(fd);
    return ok;
}

bool copyFileAtomically(const std::string& fromUtf8, const std::string& toUtf8) {
    removeStaleTempFiles(toUtf8);
    const std::string temp = toUtf8 + ".tmp" + std::to_string(getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    // Each block is written whole; a failed write makes the callback return false, and
    // readFileBlocks then reports false.
    bool ok = readFileBlocks(fromUtf8, 65536, [&](std::string_view bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    });
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), toUtf8.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

bool fileExists(const std::string& pathUtf8) {
    struct stat st;
    return ::stat(pathUtf8.c_str(), &st) == 0;
}

// When unlink fails after link, the file stays under both names and false is returned.
bool renameFile(const std::string& fromUtf8, const std::string& toUtf8) {
    // link + unlink never replaces an existing target, unlike rename.
    if (::link(fromUtf8.c_str(), toUtf8.c_str()) != 0) {
        return false;
    }
    return ::unlink(fromUtf8.c_str()) == 0;
}

bool removeFile(const std::string& pathUtf8) {
    return ::unlink(pathUtf8.c_str()) == 0;
}

} // namespace quillet
