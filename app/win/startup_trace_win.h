// Marks of the start-up's steps for measuring under Wine: with QUILLET_STARTUP_TRACE set, each
// mark goes to the debugger output (WINEDEBUG=+timestamp,+debugstr shows them with times).
#pragma once

#include <windows.h>

namespace quillet::win {

inline void startupMark(const char* step) {
    static const bool tracing = GetEnvironmentVariableW(L"QUILLET_STARTUP_TRACE", nullptr, 0) > 0;
    if (tracing) {
        OutputDebugStringA(step);
    }
}

} // namespace quillet::win
