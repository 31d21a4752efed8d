// A fresh directory under the system's temporary folder, removed with its contents at the end.
#pragma once

#include <string>

namespace quillet::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory's UTF-8 path, ending with the platform's separator.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// Writes bytes to a file as they are (test set-up only).
void writeBytes(const std::string& pathUtf8, const std::string& bytes);
std::string readBytes(const std::string& pathUtf8);

} // namespace quillet::test
