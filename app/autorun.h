// "自动启动": the Run value that starts the program at log-on, for operators with or without
// administrator rights.
#pragma once

#include <string>

namespace quillet {

enum class RunHive { LocalMachine, CurrentUser };

// The Run key of one hive ("SOFTWARE\Microsoft\Windows\CurrentVersion\Run", value "zevovuro").
class RunKeyAccess {
public:
    virtual ~RunKeyAccess() = default;
    // -1 when the key cannot be opened for reading, 0 when the value is absent, 1 when read.
    virtual int read(RunHive hive, std::string& value) = 0;
    virtual bool write(RunHive hive, const std::string& value) = 0;
    // True when the value is gone afterwards (also when it was not there).
    virtual bool remove(RunHive hive) = 0;
};

constexpr const char* kAutorunValueName = "zevovuro";

// 1 when either hive's value is exactly this program's path; 0 when not; -1 when neither
// hive's Run key can be read.
int queryAutorun(RunKeyAccess& keys, const std::string& exePath);
// On: the machine-wide value, or the operator's own when that cannot be written. Off: both.
// 0 on success, -1 on failure.
int setAutorun(RunKeyAccess& keys, const std::string& exePath, bool on);
// The tray command: off when the query answers 1, else on.
int toggleAutorun(RunKeyAccess& keys, const std::string& exePath);

} // namespace quillet
