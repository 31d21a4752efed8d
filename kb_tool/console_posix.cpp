// The console of quillet-kb on POSIX systems.
#include "kb_tool/console.h"

#include <cstdio>
#include <limits.h>
#include <unistd.h>

namespace quillet::kb {

void SystemConsole::out(std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

void SystemConsole::outBytes(std::string_view bytes) {
    out(bytes);
}

void SystemConsole::err(std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

bool SystemConsole::errIsTerminal() const {
    return isatty(STDERR_FILENO) == 1;
}

std::vector<std::string> SystemConsole::arguments(int argc, char** argv) {
    // Skips argv[0], the program name, when argc is positive; with argc 0 the range is empty and
    // so is the result.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string SystemConsole::programDirectory() {
    char path[PATH_MAX];
    // One byte is kept spare, and the string is built from the returned length n because readlink
    // adds no terminator. If /proc/self/exe cannot be read, the result is "./".
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return "./";
    }
    const std::string exe(path, static_cast<std::size_t>(n));
    // Keeps everything up to and including the last '/', so "/opt/q/quillet-kb" gives "/opt/q/".
    return exe.substr(0, exe.rfind('/') + 1);
}

} // namespace quillet::kb
