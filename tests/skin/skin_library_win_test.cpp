// skin.dll through the program's loader: loading, the scheme's operations, every named triple.
#include "../widgets/test_dib_win.h"
#include "skin/art/skin_art.h"
#include "skin/skin_scheme_win.h"

#include <gtest/gtest.h>

#include <thread>

// Wraps the FAILED check on an HRESULT and adds the expression's source text to the failure
// message.
#define EXPECT_FAILED(expr) EXPECT_TRUE(FAILED(expr)) << #expr

namespace quillet::skin {
namespace {

// kPanel is the background the skin draws over. kSentinel is a fill that any write by the skin
// would change.
constexpr COLORREF kPanel = RGB(176, 205, 234);
constexpr COLORREF kSentinel = RGB(1, 2, 3);

std::string name(ElementId e) {
    return "(" + std::to_string(e.cls) + ", " + std::to_string(e.part) + ", " +
           std::to_string(e.state) + ")";
}

// Keeps everything up to and including the last slash or backslash. Without a separator, npos + 1
// wraps to 0 and the result is empty.
std::wstring folderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// With a null handle GetModuleFileNameW names the running executable. The zeroed buffer yields an
// empty string if the call writes nothing.
std::wstring modulePath(HMODULE m) {
    wchar_t buffer[MAX_PATH] = {};
    ::GetModuleFileNameW(m, buffer, MAX_PATH);
    return buffer;
}

// The triples that the program's windows ask of the skin.
std::vector<ElementId> namedTriples() {
    // These are the same triples as the art library's list, in another order, so both layers are
    // checked against one set.
    std::vector<ElementId> v = {{16, 1, 1}, {51, 4, 0}, {51, 4, 1}, {51, 9, 1},
                                {51, 9, 4}, {51, 9, 6}, {51, 9, 7}, {51, 11, 1},
                                {51, 8, 8}, {51, 8, 9}, {51, 8, 10}};
    for (int s = 1; s <= 4; ++s) {
        v.push_back({1, 1, s});
        v.push_back({51, 1, s});
    }
    for (int part : {5, 6, 7}) {
        for (int s = 0; s <= 7; ++s) {
            v.push_back({51, part, s});
        }
    }
    return v;
}

TEST(SkinLibrary, IsLoadedOnceFromTheProgramFolder) {
    const HMODULE first = skinLibrary();
    ASSERT_NE(first, nullptr);
    // A second call must return the same handle, so the library is loaded only once.
    EXPECT_EQ(skinLibrary(), first);
    const std::wstring path = modulePath(first);
    EXPECT_EQ(folderOf(path), folderOf(modulePath(nullptr)));
    // The last nine characters must be "\skin.dll", compared without regard to case.
    EXPECT_EQ(_wcsicmp(path.substr(path.size() - 9).c_str(), L"\\skin.dll"), 0);

    win::ComPtr<ISkinScheme> a;
    win::ComPtr<ISkinScheme> b;
    // A return of 0 means the lookup succeeded, and both lookups must yield the same scheme
    // object.
    EXPECT_EQ(lookupCurrentScheme(a), 0);
    EXPECT_EQ(lookupCurrentScheme(b), 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get()) << "one current scheme";
    ASSERT_NE(::GetProcAddress(first, "GetCurrentScheme"), nullptr);
    wchar_t label[64] = {};
    EXPECT_EQ(a->GetName(label, 64), S_OK);
    EXPECT_NE(label[0], L'\0');
}

TEST(SkinLibrary, EveryNamedTripleHasANaturalSizeAndDrawsOnlyInsideItsRectangle) {
    const SkinScheme scheme = SkinScheme::current();
    ASSERT_TRUE(scheme);
    for (ElementId e : namedTriples()) {
        SCOPED_TRACE(name(e));
        const std::optional<SIZE> size = scheme.imageSize(e);
        ASSERT_TRUE(size);
        EXPECT_GT(size->cx, 0);
        EXPECT_GT(size->cy, 0);

        // The element is drawn at (4,4) on a canvas 8 pixels larger. The bands on all four sides
        // must stay the panel colour, which proves nothing is drawn outside the natural rectangle.
        test::Dib natural(size->cx + 8, size->cy + 8, kPanel);
        ASSERT_TRUE(scheme.drawNatural(natural.dc(), e, 4, 4));
        const RECT inside{4, 4, 4 + size->cx, 4 + size->cy};
        EXPECT_GT(natural.countDifferent(inside, kPanel), 0);
        EXPECT_EQ(natural.countDifferent({0, 0, natural.width(), 4}, kPanel), 0);
        EXPECT_EQ(natural.countDifferent({0, 0, 4, natural.height()}, kPanel), 0);
        EXPECT_EQ(
            natural.countDifferent({inside.right, 0, natural.width(), natural.height()}, kPanel),
            0);
        EXPECT_EQ(
            natural.countDifferent({0, inside.bottom, natural.width(), natural.height()}, kPanel),
            0);

        // The stretched draw targets (10,10)–(130,50), and the bands above and below that
        // rectangle must stay untouched.
        test::Dib stretched(140, 60, kPanel);
        ASSERT_TRUE(scheme.drawStretched(stretched.dc(), e, RECT{10, 10, 130, 50}));
        EXPECT_GT(stretched.countDifferent({10, 10, 130, 50}, kPanel), 0);
        EXPECT_EQ(stretched.countDifferent({0, 0, 140, 10}, kPanel), 0);
        EXPECT_EQ(stretched.countDifferent({0, 50, 140, 60}, kPanel), 0);
    }
}

TEST(SkinLibrary, ColourPropertiesOfFramesAndButtonsAnswer) {
    const SkinScheme scheme = SkinScheme::current();
    const ElementId frame{16, 1, 1};
    const std::optional<COLORREF> border = scheme.colour(frame, kBorderColour);
    const std::optional<COLORREF> inner = scheme.colour(frame, kInnerBorderColour);
    ASSERT_TRUE(border && inner);
    // The frame's outer and inner borders differ from each other, and the outer border differs
    // from the panel colour.
    EXPECT_NE(*border, *inner);
    EXPECT_NE(*border, kPanel) << "the panel's frame must show on its background";
    for (int cls : {1, 51}) {
        for (int state = 1; state <= 4; ++state) {
            for (int property : {kBorderColour, kTextColour, kInnerBorderColour}) {
                EXPECT_TRUE(scheme.colour({cls, 1, state}, property))
                    << cls << "/" << state << "/" << property;
            }
        }
    }
    for (int part : {5, 6, 7}) {
        EXPECT_TRUE(scheme.colour({51, part, 0}, kTextColour)) << "list background, part " << part;
    }
    // 3802 is not one of the colour properties, so the lookup returns nothing.
    EXPECT_FALSE(scheme.colour(frame, 3802));
}

TEST(SkinLibrary, UnknownTriplesFailWithoutTouchingTheDeviceContext) {
    win::ComPtr<ISkinScheme> s;
    lookupCurrentScheme(s);
    ASSERT_TRUE(s);
    test::Dib dib(64, 64, kSentinel);
    // None of these triples is known, so every method must fail. HasElement answers S_FALSE, which
    // is a success code meaning "no", rather than an error.
    const ElementId unknown[] = {{0, 0, 0}, {51, 4, 7}, {51, 3, 1}, {1, 1, 0}, {999, 1, 1}};
    for (ElementId e : unknown) {
        SCOPED_TRACE(name(e));
        RECT r{};
        COLORREF c = 0;
        int metric = 0;
        HBITMAP bitmap = nullptr;
        EXPECT_FAILED(s->DrawStretched(dib.dc(), e.cls, e.part, e.state, 0, 0, 30, 30, SRCCOPY));
        EXPECT_FAILED(s->DrawNatural(dib.dc(), e.cls, e.part, e.state, 0, 0, 0, 0));
        EXPECT_FAILED(s->DrawSection(dib.dc(), e.cls, e.part, e.state, 0, 0, 9, 9, 0, 0, 9, 9));
        EXPECT_FAILED(s->DrawTiled(dib.dc(), e.cls, e.part, e.state, 0, 0, 30, 30));
        EXPECT_FAILED(s->GetImageRect(e.cls, e.part, e.state, &r));
        EXPECT_FAILED(s->GetColour(e.cls, e.part, e.state, kTextColour, &c));
        EXPECT_FAILED(s->GetMetric(e.cls, e.part, e.state, kCornerRadiusMetric, &metric));
        EXPECT_FAILED(s->CreateElementBitmap(e.cls, e.part, e.state, 0, 0, &bitmap));
        // A failed CreateElementBitmap must leave its out parameter null, so the caller has
        // nothing to free.
        EXPECT_EQ(bitmap, nullptr);
        EXPECT_EQ(s->HasElement(e.cls, e.part, e.state), S_FALSE);
    }
    // The sentinel fill must be intact after all those calls.
    EXPECT_EQ(dib.countDifferent({0, 0, 64, 64}, kSentinel), 0);

    // Known element, impossible requests.
    EXPECT_EQ(s->GetImageRect(51, 4, 0, nullptr), E_POINTER);
    EXPECT_EQ(s->GetColour(16, 1, 1, kBorderColour, nullptr), E_POINTER);
    EXPECT_FAILED(s->DrawSection(dib.dc(), 51, 9, 1, 0, 0, 9, 9, 30, 0, 9, 9)); // past the strip
    EXPECT_FAILED(s->DrawStretched(nullptr, 51, 1, 1, 0, 0, 10, 10, SRCCOPY));
    EXPECT_EQ(dib.countDifferent({0, 0, 64, 64}, kSentinel), 0);
}

TEST(SkinLibrary, SectionsPickOneIconOfAStrip) {
    const SkinScheme scheme = SkinScheme::current();
    test::Dib down(9, 9, kPanel);
    test::Dib up(9, 9, kPanel);
    // drawSection takes the destination rectangle and then the source rectangle. Source x 0–9 is
    // the first icon and 9–18 the second.
    ASSERT_TRUE(scheme.drawSection(down.dc(), kSmallArrowStrip, {0, 0, 9, 9}, {0, 0, 9, 9}));
    ASSERT_TRUE(scheme.drawSection(up.dc(), kSmallArrowStrip, {0, 0, 9, 9}, {9, 0, 18, 9}));
    // The down arrow is wide at the top, the up arrow at the bottom.
    EXPECT_GT(down.countDark({0, 0, 9, 4}, 150), down.countDark({0, 5, 9, 9}, 150));
    EXPECT_GT(up.countDark({0, 5, 9, 9}, 150), up.countDark({0, 0, 9, 4}, 150));
}

TEST(SkinLibrary, RoundedButtonsShowThePanelInTheirCorners) {
    const SkinScheme scheme = SkinScheme::current();
    for (ElementId e : {ElementId{1, 1, 1}, ElementId{51, 1, 2}}) {
        test::Dib dib(74, 22, kPanel);
        // The button is stretched to fill the whole 74×22 surface. The rounded corners must leave
        // the panel showing while the centre is painted.
        ASSERT_TRUE(scheme.drawStretched(dib.dc(), e, 0, 0, 74, 22));
        EXPECT_EQ(dib.at(0, 0), kPanel) << name(e);
        EXPECT_EQ(dib.at(73, 21), kPanel) << name(e);
        EXPECT_NE(dib.at(37, 11), kPanel) << name(e);
    }
}

TEST(SkinLibrary, SplashAndAboutCarryTheKeyAndTheWordmark) {
    const SkinScheme scheme = SkinScheme::current();
    for (ElementId e : {kSplashImage, kAboutImage}) {
        SCOPED_TRACE(name(e));
        test::Dib dib(420, 260, kSentinel);
        ASSERT_TRUE(scheme.drawNatural(dib.dc(), e, 0, 0));
        // The key is drawn as real magenta rather than left transparent. Every one of the 420·260
        // pixels differs from the sentinel, so the whole card is copied.
        EXPECT_EQ(dib.at(0, 0), RGB(255, 0, 255));
        EXPECT_EQ(dib.at(419, 259), RGB(255, 0, 255));
        EXPECT_EQ(dib.countDifferent({0, 0, 420, 260}, kSentinel), 420 * 260);
        // "Quillet" is drawn in dark letters right of the mark.
        EXPECT_GT(dib.countDark({115, 20, 410, 112}, 110), 150);
    }
    // The about box's own text areas stay free of the picture's letters.
    test::Dib about(420, 260, kSentinel);
    scheme.drawNatural(about.dc(), kAboutImage, 0, 0);
    // The text boxes must have no pixel darker than 150. The footer band must have none darker
    // than 20.
    EXPECT_EQ(about.countDark({115, 99, 320, 143}, 150), 0);
    EXPECT_EQ(about.countDark({116, 146, 360, 181}, 20), 0) << "nothing pitch-black on the footer";
}

TEST(SkinLibrary, BitmapsOfElementsAndDrawingFromTwoThreads) {
    win::ComPtr<ISkinScheme> s;
    lookupCurrentScheme(s);
    ASSERT_TRUE(s);
    HBITMAP raw = nullptr;
    // Sizes of 0 ask for the natural size, so the splash bitmap is 420×260. UniqueBitmap takes
    // ownership of the handle.
    ASSERT_EQ(s->CreateElementBitmap(51, 4, 0, 0, 0, &raw), S_OK);
    win::UniqueBitmap bitmap(raw);
    BITMAP info{};
    ASSERT_TRUE(::GetObjectW(bitmap.get(), sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 420);
    EXPECT_EQ(info.bmHeight, 260);

    // The splash thread and the user-interface thread draw at the same time.
    auto draw = [&s](int* failures) {
        test::Dib dib(100, 30, kPanel);
        for (int i = 0; i < 150; ++i) {
            *failures +=
                FAILED(s->DrawStretched(dib.dc(), 51, 1, 1 + i % 4, 0, 0, 60 + i % 7, 22, SRCCOPY));
            *failures += FAILED(s->DrawNatural(dib.dc(), 51, 9, 1, 0, 0, 0, 0));
        }
    };
    int a = 0;
    int b = 0;
    std::thread other(draw, &a);
    draw(&b);
    other.join();
    // Any failed call on either thread counts, and the total must be zero.
    EXPECT_EQ(a + b, 0);
}

} // namespace
} // namespace quillet::skin
