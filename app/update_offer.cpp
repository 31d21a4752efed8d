// Version comparison, the installer command line and the update offer at start.
#include "app/update_offer.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace quillet {

namespace {
// Every dot starts a new part, so "1.2" gives "1" and "2", "1." gives "1" and an empty part, and
// an empty text gives one empty part.
std::vector<std::string_view> splitAtDots(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t dot = text.find('.');
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(dot + 1);
    }
}

// The runtime's decimal conversion: white space, a sign, digits; saturates instead of
// overflowing.
long long partValue(std::string_view part) {
    std::size_t i = 0;
    // Skips space and the control characters tab through carriage return, as the C library's
    // white-space test does.
    while (i < part.size() && (part[i] == ' ' || (part[i] >= '\t' && part[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) {
        negative = part[i] == '-';
        ++i;
    }
    long long value = 0;
    // Reading stops at the first non-digit, so "3a" reads as 3 and an empty part as 0.
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
        // Capping at INT_MAX + 1 keeps the product from overflowing and still lets "-2147483648"
        // reach INT_MIN exactly after negation.
        value =
            std::min<long long>(value * 10 + (part[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    value = negative ? -value : value;
    // Example: "99999999999" reads as INT_MAX.
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}
} // namespace

bool isNewerVersion(std::string_view candidate, std::string_view current) {
    const std::vector<std::string_view> a = splitAtDots(candidate);
    const std::vector<std::string_view> b = splitAtDots(current);
    // The shorter list is padded with zeros, so "1.2" and "1.2.0" are equal and not newer.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const long long x = i < a.size() ? partValue(a[i]) : 0;
        const long long y = i < b.size() ? partValue(b[i]) : 0;
        if (x != y) {
            // Example: "1.2.10" against "1.2.9" differs first at the third part, 10 > 9, so true.
            return x > y;
        }
    }
    return false;
}

std::string localUpdatePackagePath(const std::string& programDirectory) {
    return programDirectory + "data\\setup.exe";
}

std::string installerCommandLine(const std::string& programDirectory) {
    return "\"" + programDirectory + "\\data\\setup.exe\" /D=" + programDirectory;
}

bool checkLocalUpdatePackage(UpdateOfferHost& host) {
    const std::string directory = host.programDirectory();
    // Without the program's directory there is no package path to check.
    if (directory.empty()) {
        return false;
    }
    const std::string package = localUpdatePackagePath(directory);
    std::string packageVersion;
    std::string runningVersion;
    // Each check short-circuits: a missing package, a missing version in either file or a version
    // that is not newer ends the check before the operator is asked.
    if (!host.fileExists(package) || !host.fileVersionString(package, packageVersion) ||
        !host.runningVersionString(runningVersion) ||
        !isNewerVersion(packageVersion, runningVersion)) {
        return false;
    }
    if (!host.askYesNo(kUpdatePrompt, kMessageCaption)) {
        return false;
    }
    // Shown window, no wait, so the caller can end the process while the installer runs.
    host.runCommandLine(installerCommandLine(directory), true, false);
    return true;
}

std::string updateUrl(std::string_view webBaseUrl) {
    return std::string(webBaseUrl) + "/upgrade.jsp";
}

void launchRefetcher(UpdateOfferHost& host, const std::string& updateAddress) {
    // The parameters are "/m0" followed directly by the address, with no space between them.
    host.shellOpen("\"" + host.programDirectory() + "\\refetcher.exe\"", "/m0" + updateAddress,
                   false);
}

} // namespace quillet
