// Temporary directories and raw file access for tests.
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace quillet::test {

namespace {
// On Windows, u8path reads the bytes as UTF-8; a plain path would read them in the local code page
// and garble non-ASCII folder names.
fs::path fromUtf8Path(const std::string& s) {
#if defined(_WIN32)
    return fs::u8path(s);
#else
    return fs::path(s);
#endif
}
} // namespace

TempDir::TempDir() {
    // The counter keeps two directories created within one clock tick apart in the same process.
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path dir = fs::temp_directory_path() / ("quillet-test-" + std::to_string(stamp) +
                                                      "-" + std::to_string(++counter));
    fs::create_directories(dir);
    path_ = dir.u8string();
    // The trailing separator lets file() append a bare name.
    path_ += static_cast<char>(fs::path::preferred_separator);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(fromUtf8Path(path_), ec);
}

void writeBytes(const std::string& pathUtf8, const std::string& bytes) {
    std::ofstream out(fromUtf8Path(pathUtf8), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string readBytes(const std::string& pathUtf8) {
    std::ifstream in(fromUtf8Path(pathUtf8), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace quillet::test
