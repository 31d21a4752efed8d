// The update offer's system side on Windows.
#include "app/win/update_offer_win.h"

#include "platform/file.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/version.h"

#include <windows.h>

namespace quillet {

namespace {
// Converts UTF-8 to UTF-16 code units and copies them into a wstring, which on Windows has 16-bit
// wchar_t.
std::wstring wide(const std::string& utf8) {
    const std::u16string w = fromUtf8(utf8);
    return std::wstring(w.begin(), w.end());
}
} // namespace

// Each method forwards to the quillet:: free function of the same name. The qualification keeps a
// call such as fileExists from resolving to the member itself.
std::string WinUpdateOfferHost::programDirectory() {
    return moduleDirectory();
}

bool WinUpdateOfferHost::fileExists(const std::string& path) {
    return quillet::fileExists(path);
}

bool WinUpdateOfferHost::fileVersionString(const std::string& path, std::string& out) {
    return quillet::fileVersionString(path, out);
}

bool WinUpdateOfferHost::runningVersionString(std::string& out) {
    const std::string self = modulePath();
    // An empty module path gives false without querying any version.
    return !self.empty() && quillet::fileVersionString(self, out);
}

bool WinUpdateOfferHost::askYesNo(const std::string& text, const std::string& caption) {
    // Returns true only for Yes; the box has no owner window.
    return MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool WinUpdateOfferHost::runCommandLine(const std::string& commandLine, bool show, bool wait) {
    return quillet::runCommandLine(commandLine, show, wait);
}

void WinUpdateOfferHost::shellOpen(const std::string& file, const std::string& parameters,
                                   bool show) {
    quillet::shellOpen(file, parameters, show);
}

} // namespace quillet
