// Why a file cannot be read or written, in the operator's words ("文件不存在", "权限不够", ...).
#pragma once

#include <string>

namespace quillet::kb {

// The reason, from the system's own answer, why the file cannot be opened for reading.
std::string readProblem(const std::string& pathUtf8);
// The reason why the file cannot be written: its folder is missing, it is a folder, or the
// system refuses to create a file there (permission, full or read-only disk, ...).
std::string writeProblem(const std::string& pathUtf8);
// The reason for a C library error number.
std::string reasonOfErrno(int error);

} // namespace quillet::kb
