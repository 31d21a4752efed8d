// The commands of quillet-kb, apart from the console they talk to.
#pragma once

#include "kb_tool/console.h"

#include <string>
#include <vector>

namespace quillet::kb {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;     // the command could not be done (unreadable file, ...)
constexpr int kExitUsage = 2;      // the command line is wrong
constexpr int kExitNoDatabase = 3; // the database is missing or is no Quillet database

std::string usageText();
std::string versionText();

// Runs one command line (the arguments after the program name). `programDirectory`, ending
// with its separator, is where quillet.db is looked for when --db is not given.
int run(const std::vector<std::string>& args, const std::string& programDirectory,
        Console& console);

} // namespace quillet::kb
