// The updater's command line: the switch "/m" with its mode digit, then the update address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillet::refetcher {

struct UpdaterCommand {
    char mode = '0';           // '0' or '1'; both run the same sequence
    std::string updateAddress; // never empty
};

// Reads the whole command line (the program's own name may come first). Returns nothing when
// the line has no "/m" at its start or after a blank, or when the mode digit is not 0 or 1:
// the program then ends at once. The address is the text after the mode digit up to the first
// blank or tab; when that is empty the built-in address applies.
std::optional<UpdaterCommand> parseUpdaterCommandLine(std::string_view commandLine,
                                                      std::string_view builtInAddress);

} // namespace quillet::refetcher
