// The web-page dialog's placement for an asked size, and the names of its scripting methods.
#include "widgets/html_dlg_layout.h"

#include <gtest/gtest.h>

#include <climits>

namespace quillet::widgets {
namespace {

TEST(HtmlDialogRect, CentresTheAskedSizeOverTheOwnerOrTheWorkAreaAndKeepsItInside) {
    const Rect work{0, 0, 1600, 960}; // a taskbar below
    const Rect panel{300, 700, 900, 727};
    const Rect nearRightEdge{1400, 100, 1600, 300};
    const struct {
        const char* what;
        long long width, height;
        const Rect* owner;
        Rect expected;
    } cases[] = {
        {"no owner: the work area's centre", 640, 480, nullptr, {480, 240, 1120, 720}},
        {"centred over the owner", 400, 300, &panel, {400, 564, 800, 864}},
        {"owner near the right edge: pushed back inside",
         600,
         400,
         &nearRightEdge,
         {1000, 0, 1600, 400}},
        {"larger than the work area: the work area", 4000, 3000, nullptr, {0, 0, 1600, 960}},
        {"tiny: raised to the smallest size",
         10,
         5,
         nullptr,
         {720, 420, 720 + kHtmlDialogMinWidth, 420 + kHtmlDialogMinHeight}},
        {"page's extreme numbers", INT_MAX, LLONG_MAX, &panel, {0, 0, 1600, 960}},
    };
    // Each case returns a value. The extreme sizes INT_MAX and LLONG_MAX are cut down to the work
    // area, like any other size that is too large.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = htmlDialogRect(c.width, c.height, c.owner, work);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, c.expected) << r->left << "," << r->top << "," << r->right << ","
                                  << r->bottom;
    }
}

TEST(HtmlDialogRect, WorkAreaAwayFromTheOriginAndOwnerOffScreen) {
    const Rect work{-1280, 40, 0, 1024}; // a second monitor on the left, taskbar on top
    const Rect owner{-5000, -5000, -4800, -4900};
    // Centring over an owner far to the upper left would put the dialog outside the work area, so
    // it is pushed into the work area's top-left corner (−1280, 40).
    const auto r = htmlDialogRect(500, 300, &owner, work);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (Rect{-1280, 40, -780, 340}));
    // Without an owner: (1280−500)/2 = 390 gives left −890, and (984−300)/2 = 342 gives top 40 +
    // 342 = 382.
    const auto centred = htmlDialogRect(500, 300, nullptr, work);
    ASSERT_TRUE(centred);
    EXPECT_EQ(*centred, (Rect{-890, 382, -390, 682}));
}

TEST(HtmlDialogRect, NoSizeKeepsTheWindowAsItIs) {
    const Rect work{0, 0, 800, 600};
    for (const auto& [w, h] :
         {std::pair<long long, long long>{0, 0}, {0, 300}, {400, 0}, {-1, 300}, {400, INT_MIN}}) {
        // A zero or negative width or height yields no rect at all, so the window keeps its
        // present size and place.
        EXPECT_FALSE(htmlDialogRect(w, h, nullptr, work).has_value()) << w << " x " << h;
    }
}

TEST(HtmlScriptMethods, NamesInAnyCaseAndTheirArguments) {
    EXPECT_EQ(htmlScriptMethod("CloseHtmlDialog"), HtmlScriptMethod::CloseHtmlDialog);
    EXPECT_EQ(htmlScriptMethod("closehtmldialog"), HtmlScriptMethod::CloseHtmlDialog);
    EXPECT_EQ(htmlScriptMethod("RESIZEHTMLDIALOG"), HtmlScriptMethod::ResizeHtmlDialog);
    // A name must match whole; letter case is ignored. A prefix, a trailing character, spaces, a
    // full-width first letter and the empty name all fail.
    for (const char* unknown : {"", "CloseHtmlDialo", "CloseHtmlDialogX", "Close Html Dialog",
                                "ＣloseHtmlDialog", "close"}) {
        EXPECT_FALSE(htmlScriptMethod(unknown).has_value()) << unknown;
    }
    // CloseHtmlDialog takes no argument; ResizeHtmlDialog takes a width and a height.
    EXPECT_EQ(htmlScriptArgumentCount(HtmlScriptMethod::CloseHtmlDialog), 0u);
    EXPECT_EQ(htmlScriptArgumentCount(HtmlScriptMethod::ResizeHtmlDialog), 2u);
}

} // namespace
} // namespace quillet::widgets
