// The splash with skin.dll beside the program: its own thread, size, colour key, strip, close.
#include "test_window_win.h"
#include "widgets/splash_window_win.h"

#include <gtest/gtest.h>

namespace quillet::widgets {
namespace {

TEST(SplashWindow, ShowsTheSkinImageOnItsOwnThreadUntilClosed) {
    CSplashWindow splash;
    // start only launches the splash thread; waitUntilReady then blocks until that thread has made
    // its window or given up.
    ASSERT_TRUE(splash.start());
    ASSERT_TRUE(splash.waitUntilReady());
    ASSERT_TRUE(splash.ready());
    const HWND w = splash.window();
    ASSERT_TRUE(::IsWindow(w));
    EXPECT_NE(::GetWindowThreadProcessId(w, nullptr), ::GetCurrentThreadId());
    EXPECT_TRUE(::IsWindowVisible(w));

    RECT r{};
    ::GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 420);
    EXPECT_EQ(r.bottom - r.top, 260);
    // Centred on the primary screen; the tolerance of 1 allows for halving an odd difference.
    EXPECT_NEAR(r.left, (::GetSystemMetrics(SM_CXSCREEN) - 420) / 2, 1) << "centred";
    EXPECT_NEAR(r.top, (::GetSystemMetrics(SM_CYSCREEN) - 260) / 2, 1);
    // Without createOwner the splash has no owner window.
    EXPECT_EQ(::GetWindow(w, GW_OWNER), nullptr);

    EXPECT_TRUE(::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_LAYERED);
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(w, &key, &alpha, &flags));
    // Pixels of this magenta are transparent on screen, because the layered window uses it as its
    // colour key.
    EXPECT_EQ(key, RGB(255, 0, 255));
    EXPECT_TRUE(flags & LWA_COLORKEY);

    wchar_t title[32] = {};
    ::GetWindowTextW(w, title, 32);
    EXPECT_STREQ(title, L"Quillet");

    // The progress strip: a child where the picture leaves room for it, moving on its timer.
    const HWND strip = ::FindWindowExW(w, nullptr, L"QuilletSliderBar", nullptr);
    ASSERT_TRUE(strip);
    RECT sr{};
    ::GetWindowRect(strip, &sr);
    ::MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&sr), 2);
    // GetWindowRect gave screen coordinates; they were mapped into the splash's client area so
    // that they compare directly with stripRect.
    const RECT expected = CSplashWindow::stripRect(420, 260);
    EXPECT_EQ(sr.left, expected.left);
    EXPECT_EQ(sr.top, expected.top);
    EXPECT_EQ(sr.right, expected.right);
    EXPECT_EQ(sr.bottom, expected.bottom);
    const LRESULT start = ::SendMessageW(strip, CSliderBar::kGetPosition, 0, 0);
    // Positions move in steps of kStep, so any position read is a multiple of it.
    EXPECT_EQ(start % CSplashWindow::kStep, 0);
    LRESULT now = start;
    // Polls for at most 500 × 10 ms = 5 s.
    for (int i = 0; i < 500 && now == start; ++i) {
        ::Sleep(10);
        now = ::SendMessageW(strip, CSliderBar::kGetPosition, 0, 0);
    }
    EXPECT_NE(now, start) << "the strip moves on its own thread's timer";

    // Another window in front (here one of this thread's): the splash is brought before it.
    test::CommandWindow other(10, 10, 100, 50);
    ::ShowWindow(other.hwnd(), SW_SHOW);
    ::SetForegroundWindow(other.hwnd());
    ASSERT_EQ(::GetForegroundWindow(), other.hwnd());
    splash.bringToFront();
    for (int i = 0; i < 200 && ::GetForegroundWindow() != w; ++i) {
        ::Sleep(10); // the splash thread takes the activation asynchronously
    }
    EXPECT_EQ(::GetForegroundWindow(), w);

    splash.close();
    // close destroys the window before it returns, so the window is gone at once.
    EXPECT_FALSE(::IsWindow(w));
    EXPECT_EQ(splash.window(), nullptr);
    splash.close(); // a second close does nothing
}

TEST(SplashWindow, GivesUpWithoutItsImageAndHonoursItsOptions) {
    SplashOptions missing;
    // An image id the skin lacks: the thread starts but makes no window.
    missing.image = {51, 4, 9};
    CSplashWindow none(missing);
    ASSERT_TRUE(none.start());
    EXPECT_FALSE(none.waitUntilReady());
    // ready is true once the thread has finished trying, even though it made no window;
    // waitUntilReady is what reports the failure.
    EXPECT_TRUE(none.ready());
    EXPECT_EQ(none.window(), nullptr);
    none.close();

    SplashOptions plain;
    // CLR_INVALID turns the colour key off, and the layered style with it.
    plain.colourKey = CLR_INVALID;
    // createOwner gives the splash an owner window that stays hidden.
    plain.createOwner = true;
    plain.title = L"启动中";
    CSplashWindow splash(plain);
    splash.start();
    ASSERT_TRUE(splash.waitUntilReady());
    const HWND w = splash.window();
    EXPECT_FALSE(::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_LAYERED);
    const HWND owner = ::GetWindow(w, GW_OWNER);
    ASSERT_TRUE(owner);
    EXPECT_FALSE(::IsWindowVisible(owner));
    wchar_t title[32] = {};
    ::GetWindowTextW(w, title, 32);
    EXPECT_STREQ(title, L"启动中");
    // Destroying the object closes the window and ends the thread.
}

TEST(SplashWindow, ObjectThatWasNeverStartedEndsQuietly) {
    CSplashWindow splash;
    EXPECT_FALSE(splash.ready());
    EXPECT_EQ(splash.window(), nullptr);
    splash.close();
}

} // namespace
} // namespace quillet::widgets
