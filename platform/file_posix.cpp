// File access for the native build.
#include "platform/file.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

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

bool writeFileAtomically(const std::string& pathUtf8, std::string_view bytes) {
    const std::string temp = pathUtf8 + ".tmp" + std::to_string(getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), pathUtf8.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

bool fileExists(const std::string& pathUtf8) {
    struct stat st;
    return ::stat(pathUtf8.c_str(), &st) == 0;
}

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
