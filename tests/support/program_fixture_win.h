// Test fixture for driving the real program under Wine: a copy of it in a fresh folder,
// started against the local web server, and the waits every such test begins with.
// The including test target defines QUILLET_E2E_EXE, QUILLET_SKIN_DLL and QUILLET_INSTALLED_DB.
#pragma once

#include "qq/win/standin_process_win.h"
#include "support/program_win.h"
#include "support/temp_dir.h"
#include "update/wine_test_support_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace quillet::test {

class ProgramTest : public ::testing::Test {
protected:
    // Copies quillet.exe, skin.dll, the installed quillet.db and `extra` (source, name) into
    // the test's folder. Call from SetUp with ASSERT_NO_FATAL_FAILURE.
    void copyProgram(const std::vector<std::pair<const char*, const char*>>& extra = {}) {
        ASSERT_TRUE(httpServerRuns()) << "run under tools/http_test_server.py";
        ASSERT_EQ(findMainWindow(), nullptr) << "another copy is running";
        std::vector<std::pair<const char*, const char*>> files = {
            {QUILLET_E2E_EXE, "quillet.exe"},
            {QUILLET_SKIN_DLL, "skin.dll"},
            {QUILLET_INSTALLED_DB, "quillet.db"}};
        files.insert(files.end(), extra.begin(), extra.end());
        for (const auto& [from, name] : files) {
            ASSERT_TRUE(copyFileTo(from, dir.file(name))) << name;
        }
    }

    // Starts the copy; the test build takes the web server's address from its environment.
    Child startProgram(const HttpCase& server) {
        std::string base = server.url("");
        base.pop_back(); // no trailing slash
        return Child("\"" + dir.file("quillet.exe") + "\"", {{"QUILLET_WEB_BASE_URL", base}});
    }

    // "退出" from the tray menu: the program ends with 1.
    static void quit(Child& quillet, HWND main) {
        PostMessageW(main, WM_COMMAND, 32779, 0);
        ASSERT_TRUE(quillet.waitFor(20000));
        EXPECT_EQ(quillet.exitCode(), 1u);
    }

    // The started program's hidden main window; null when it never came.
    static HWND awaitMainWindow() {
        HWND main = nullptr;
        waitUntil([&] { return (main = findMainWindow()) != nullptr; }, 30000);
        return main;
    }

    // The panel docked under the chat, bringing the chat forward while waiting as the operator
    // would click on it; null when it never docked.
    static HWND awaitDockedPanel(HWND main, HWND chat) {
        HWND panel = nullptr;
        pumpUntil(
            [&] {
                bringForward(chat);
                return (panel = findDockedPanel(main, chat)) != nullptr;
            },
            20000);
        return panel;
    }

    TempDir dir;
};

} // namespace quillet::test
