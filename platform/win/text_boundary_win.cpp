// UTF-8 <-> std::wstring for the Win32 layer, over the shared converters.
#include "platform/text.h"
#include "platform/win/handles_win.h"

namespace quillet::win {

std::wstring widen(const std::string& utf8) {
    const std::u16string u = fromUtf8(utf8);
    return std::wstring(u.begin(), u.end());
}

std::string narrow(const std::wstring& wide) {
    return toUtf8(std::u16string(wide.begin(), wide.end()));
}

} // namespace quillet::win
