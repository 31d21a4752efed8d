// "意见反馈" from the tray menu of quillet.exe under Wine: the feedback page opens in the
// web-page dialog where the system can draw pages, and in the default browser where it cannot
// (this Wine has no HTML engine), without an empty window either way.
#include "platform/win/handles_win.h"
#include "support/temp_dir.h"
#include "update/wine_test_support_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet {
namespace {

using test::Child;
using test::HttpCase;
using test::waitUntil;

HWND findMainWindow() {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (GetPropW(w, L"TarnwickMainWnd")) {
            return w;
        }
    }
    return nullptr;
}

DWORD processOf(HWND w) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    return pid;
}

// A shown top-level window of that process with the given class ("#32768": a menu).
HWND findShown(DWORD pid, const wchar_t* className, const wchar_t* title = nullptr) {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        wchar_t cls[64] = {};
        wchar_t text[64] = {};
        GetClassNameW(w, cls, 64);
        GetWindowTextW(w, text, 64);
        if (processOf(w) == pid && IsWindowVisible(w) && wcscmp(cls, className) == 0 &&
            (!title || wcscmp(text, title) == 0)) {
            return w;
        }
    }
    return nullptr;
}

// Whether this machine's system can draw web pages in a window (the HTML document engine).
bool htmlEngineAvailable() {
    constexpr CLSID kHtmlDocument = {
        0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
    win::ComScope com;
    IUnknown* document = nullptr;
    const bool made =
        SUCCEEDED(CoCreateInstance(kHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&document)));
    if (document) {
        document->Release();
    }
    return made;
}

void pressKey(HWND target, UINT key) {
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

TEST(Feedback, TrayMenuOpensTheFeedbackPageWithoutAnEmptyWindow) {
    ASSERT_TRUE(test::httpServerRuns()) << "run under tools/http_test_server.py";
    ASSERT_EQ(findMainWindow(), nullptr) << "another copy is running";
    test::TempDir dir;
    for (const auto& [from, name] :
         {std::pair<const char*, const char*>{QUILLET_E2E_EXE, "quillet.exe"},
          {QUILLET_SKIN_DLL, "skin.dll"},
          {QUILLET_INSTALLED_DB, "quillet.db"}}) {
        ASSERT_TRUE(test::copyFileTo(from, dir.file(name))) << name;
    }
    test::writeBytes(dir.file("conf.dat"), "[USER]\r\nshowtoday=0\r\n");
    const HttpCase server = HttpCase::fresh("feedback");
    server.put("suggest", "<html><body>意见反馈</body></html>");
    const test::WineBrowserIsCurl browser;
    std::string base = server.url("");
    base.pop_back();
    Child quillet("\"" + dir.file("quillet.exe") + "\"", {{"QUILLET_WEB_BASE_URL", base}});
    ASSERT_TRUE(quillet.started());
    HWND main = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (main = findMainWindow()) != nullptr; }, 30000));
    const DWORD pid = processOf(main);

    // The operator right-clicks the tray icon, goes down to "意见反馈" and presses Enter.
    const UINT trayMessage = RegisterWindowMessageW(L"WM_TRAYICON");
    PostMessageW(main, trayMessage, 207, WM_RBUTTONUP);
    HWND menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = findShown(pid, L"#32768")) != nullptr; }, 10000));
    // 知识库管理, 备注管理器, 添加常见问题, 新增用户, 自动启动, 帮助, 意见反馈 (separators
    // skipped).
    for (int i = 0; i < 7; ++i) {
        pressKey(main, VK_DOWN);
    }
    pressKey(main, VK_RETURN);
    EXPECT_TRUE(waitUntil([&] { return findShown(pid, L"#32768") == nullptr; }, 10000));

    const bool engine = htmlEngineAvailable();
    std::printf("[ feedback ] the HTML engine is %s here\n", engine ? "available" : "missing");
    if (engine) {
        HWND dialog = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (dialog = findShown(pid, L"#32770", L"意见反馈")) != nullptr; }, 20000));
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(waitUntil([&] { return !IsWindow(dialog); }, 10000));
    } else {
        // The page went to the default browser (curl here), and no window appeared. (The
        // usage report reaches the same server at start; it is not a page.)
        const auto pages = [&] {
            std::vector<std::string> out;
            for (const std::string& request : server.requests()) {
                if (request.find("/log.do?") == std::string::npos) {
                    out.push_back(request);
                }
            }
            return out;
        };
        ASSERT_TRUE(waitUntil([&] { return !pages().empty(); }, 30000))
            << "the feedback page was not opened";
        EXPECT_EQ(pages(), std::vector<std::string>{"GET /" + server.name() + "/suggest"});
        Sleep(500);
        EXPECT_EQ(findShown(pid, L"#32770", L"意见反馈"), nullptr) << "an empty window appeared";
    }

    // The program goes on: "退出" still ends it with 1.
    PostMessageW(main, WM_COMMAND, 32779, 0);
    ASSERT_TRUE(quillet.waitFor(20000));
    EXPECT_EQ(quillet.exitCode(), 1u);
}

} // namespace
} // namespace quillet
