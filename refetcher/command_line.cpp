// Command-line rules of the updater.
#include "refetcher/command_line.h"

namespace quillet::refetcher {

namespace {
// The bounds check keeps pos + 1 inside the text, so a lone "/" at the very end is no switch.
bool isSwitch(std::string_view text, std::size_t pos) {
    return pos + 1 < text.size() && text[pos] == '/' &&
           (text[pos + 1] == 'm' || text[pos + 1] == 'M');
}

// Only the line's start or the place right after a space counts: in "a /m1" the switch is found at
// 2, while a tab before "/m" is not accepted.
std::optional<std::size_t> findSwitch(std::string_view line) {
    if (isSwitch(line, 0)) {
        return 0;
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ' && isSwitch(line, i + 1)) {
            return i + 1;
        }
    }
    return std::nullopt;
}
} // namespace

std::optional<UpdaterCommand> parseUpdaterCommandLine(std::string_view commandLine,
                                                      std::string_view builtInAddress) {
    const std::optional<std::size_t> at = findSwitch(commandLine);
    if (!at) {
        return std::nullopt;
    }
    // The mode digit sits right after the two switch characters: for "a /m1u v", at is 2, modePos
    // is 4, the mode is '1' and the address is "u".
    const std::size_t modePos = *at + 2;
    if (modePos >= commandLine.size() ||
        (commandLine[modePos] != '0' && commandLine[modePos] != '1')) {
        return std::nullopt;
    }
    UpdaterCommand command;
    command.mode = commandLine[modePos];
    const std::string_view rest = commandLine.substr(modePos + 1);
    // With no blank or tab, find_first_of gives npos and substr takes the rest of the line.
    const std::size_t end = rest.find_first_of(" \t");
    command.updateAddress = std::string(rest.substr(0, end));
    // "/m0" followed by a blank or the end of the line leaves the address empty.
    if (command.updateAddress.empty()) {
        command.updateAddress = std::string(builtInAddress);
    }
    return command;
}

} // namespace quillet::refetcher
