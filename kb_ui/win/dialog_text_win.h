// Reading a dialog control's whole text.
#pragma once

#include <windows.h>

#include <string>

namespace quillet::kb {

inline std::wstring dialogText(HWND dialog, int id) {
    HWND control = ::GetDlgItem(dialog, id);
    // A missing control counts as empty, so n is 0 and an empty string is returned.
    const int n = control ? ::GetWindowTextLengthW(control) : 0;
    if (n <= 0) {
        return {};
    }
    // One extra slot takes the terminator; the resize then trims to the characters actually
    // copied, or to nothing when the call fails.
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    const int got = ::GetWindowTextW(control, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

} // namespace quillet::kb
