// Reading the update server's reply and deciding what to do.
#include "refetcher/reply.h"

#include <climits>

namespace quillet::refetcher {

namespace {
// Only ASCII letters change, so the bytes of multibyte text pass through untouched.
std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// The value after `key` up to the first of `stops`; false when the key is missing.
bool valueOf(const std::string& text, std::string_view key, const char* stops, std::string& out) {
    // The search runs on the lower-cased reply, so keys match in any case; the first occurrence
    // wins.
    const std::size_t at = text.find(key);
    if (at == std::string::npos) {
        return false;
    }
    const std::size_t begin = at + key.size();
    // With empty stops, as for "need=", find_first_of returns npos and the value runs to the end
    // of the text.
    const std::size_t end = text.find_first_of(stops, begin);
    out = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    return true;
}

// atoi: leading white space, an optional sign, then digits; anything else ends the number.
// Out-of-range values saturate instead of overflowing.
int decimalValue(std::string_view text) {
    std::size_t i = 0;
    // These are the C locale's white-space characters: space and tab through carriage return.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping at each step keeps long long from overflowing on long digit runs and lets
        // "-2147483648" come out as exactly INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        return static_cast<int>(-value);
    }
    // Positive values above the range saturate: "99999999999" gives 2147483647.
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::string withoutBlanks(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ' && c != '\t') {
            out += c;
        }
    }
    return out;
}
} // namespace

CheckOutcome evaluateReply(std::string_view reply) {
    const std::string text = lowerCase(reply);
    CheckOutcome outcome;
    std::string need;
    // Both keys are required; the result stays kCheckFailed from CheckOutcome's default.
    if (!valueOf(text, "md5=", "\r\n;", outcome.reply.md5) || !valueOf(text, "need=", "", need)) {
        outcome.message = check_message::kReplyMalformed;
        return outcome;
    }
    // The need value holds the rest of the reply, e.g. "2\r\nurl=...", and decimalValue stops at
    // the first non-digit, giving 2.
    outcome.reply.need = decimalValue(need);
    // A value that is not a number, such as "need=x", also reads as 0.
    if (outcome.reply.need == 0) {
        outcome.result = kNothingToDownload;
        outcome.message = check_message::kNoDownloadNeeded;
        return outcome;
    }
    std::string url;
    if (valueOf(text, "url=", "\r\n", url)) {
        outcome.reply.url = withoutBlanks(url);
    }
    valueOf(text, "version=", "\r\n", outcome.reply.version);
    // Checked only after need, so a reply without a url still means nothing to download when need
    // is 0; a url made only of blanks counts as missing.
    if (outcome.reply.url.empty()) {
        outcome.result = kCheckFailed;
        outcome.message = check_message::kNoDownloadLink;
        return outcome;
    }
    // need 2, 3 and 4 give 4, 5 and 6; any other non-zero value, negative ones included, gives 3,
    // all within needsDownload's range, and message stays empty.
    switch (outcome.reply.need) {
    case 2:
        outcome.result = 4;
        break;
    case 3:
        outcome.result = 5;
        break;
    case 4:
        outcome.result = 6;
        break;
    default:
        outcome.result = 3;
        break;
    }
    return outcome;
}

std::string requestAddress(std::string_view updateAddress, std::string_view currentVersion) {
    // The version is appended as it is; an empty one gives an address ending in "?version=".
    std::string address(updateAddress);
    address += "?version=";
    address += currentVersion;
    return address;
}

} // namespace quillet::refetcher
