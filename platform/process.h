// The running program's location and starting other programs (Windows build only).
#pragma once

#include <string>

namespace quillet {

// Full path of the running executable; empty when the system cannot tell.
std::string modulePath();

// Directory of the running executable with its trailing backslash, or empty.
std::string moduleDirectory();

// Starts a process from the whole command line: with the default show command when `show`
// is set, hidden otherwise; waits for it without limit when `wait` is set. When the process
// cannot be created the same command line goes to ShellExecute with the verb "open" (normal
// or hidden window). True when the process was created, false when the fallback was taken.
bool runCommandLine(const std::string& commandLineUtf8, bool show, bool wait);

// ShellExecute with the verb "open"; false when the shell reports failure.
bool shellOpen(const std::string& fileUtf8, const std::string& parametersUtf8, bool show);

} // namespace quillet
