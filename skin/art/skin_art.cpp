// The catalogue of skin elements: sizes, colours and the painters of buttons, frames, lists
// and icons.
#include "skin/art/skin_art.h"

#include "skin/art/brand_art.h"

#include <algorithm>
#include <functional>
#include <map>

namespace quillet::skin {
namespace {

using PaintFn = std::function<void(Picture&)>;

// Larger requests are refused rather than allocated.
constexpr int kMaxSide = 8192;

// The three colours that elementColour reports for an entry, as border, text and inner. The
// painters never read them; each painter captures its own colours.
struct Colours {
    Rgba border;
    Rgba text;
    Rgba inner;
};

// One catalogue element. info holds the natural size and flags. radius and iconSize feed
// elementMetric, where an iconSize of 0 means the height is reported instead. paint draws into a
// Picture whose canvas renderElement has already created at the final size and left fully
// transparent.
struct Entry {
    ElementInfo info;
    Colours colours;
    int radius = 0;
    int iconSize = 0;
    PaintFn paint;
};

// The calm blues of the panel (RGB(176,205,234)) and its neighbours.
constexpr Rgba kInk = rgb(31, 53, 80);
constexpr Rgba kInkDisabled = rgb(151, 165, 181);
constexpr Rgba kFrameDark = rgb(123, 155, 194);
constexpr Rgba kFrameLight = rgb(221, 233, 245);
constexpr Rgba kAccent = rgb(74, 134, 197);
constexpr Rgba kIconInk = rgb(47, 86, 128);
constexpr Rgba kWhite = rgb(255, 255, 255);
constexpr Rgba kItemText = rgb(51, 51, 51);

// top and bottom are the ends of the body's vertical gradient, and border is the one-pixel
// outline.
struct ButtonLook {
    Rgba top;
    Rgba bottom;
    Rgba border;
    Rgba firstLine; // the line under the top edge: a highlight, or a shadow when pressed
};

// Paints in three passes, each drawn over the last. First the gradient body, then a 1-px line on
// row 1 from x 3 to width-3 so it stays clear of the rounded corners, then the outline. The canvas
// is never cleared, so pixels outside the rounded corners stay transparent. For a 60 x 22 button
// the line runs from x 3 to 57.
void paintButton(Picture& p, const ButtonLook& look) {
    Canvas& c = p.canvas;
    const RectF all{0, 0, static_cast<float>(c.width()), static_cast<float>(c.height())};
    // The fill (radius 3 on a rect inset by 0.5) and the outline (radius 3.5 on the full rect)
    // both put their corner centres 3.5 px in from each edge, so fill and frame follow one curve.
    // The gradient runs from y 1 to height-1 so its end colours fall on the rows just inside the
    // border.
    c.fillRoundRect(all.inset(0.5f), 3, Paint::vertical(look.top, look.bottom, 1, all.bottom - 1));
    c.fillRect({3, 1, all.right - 3, 2}, Paint::solid(look.firstLine));
    c.strokeRoundRect(all, 3.5f, 1, Paint::solid(look.border));
}

// Draws a one-pixel frame on the inner edge pixels of [left,right) x [top,bottom) with setRect, so
// it overwrites rather than blends. The corner pixels are written twice with the same colour.
void frameRect(Canvas& c, int left, int top, int right, int bottom, Rgba colour) {
    c.setRect(left, top, right, top + 1, colour);
    c.setRect(left, bottom - 1, right, bottom, colour);
    c.setRect(left, top, left + 1, bottom, colour);
    c.setRect(right - 1, top, right, bottom, colour);
}

// Gives an opaque result: clear sets every pixel, then the outer frame covers the edge pixels and
// the inner frame the ring one pixel in. At 120 x 22 the outer frame takes columns 0 and 119 and
// the inner frame columns 1 and 118.
void paintEditFrame(Picture& p, Rgba fill, Rgba outer, Rgba inner) {
    Canvas& c = p.canvas;
    c.clear(fill);
    frameRect(c, 0, 0, c.width(), c.height(), outer);
    frameRect(c, 1, 1, c.width() - 1, c.height() - 1, inner);
}

void paintListHeader(Picture& p, Rgba top, Rgba bottom, Rgba line) {
    Canvas& c = p.canvas;
    const float h = static_cast<float>(c.height());
    // Source-over onto an opaque pixel stays opaque, so clearing first keeps the whole header
    // opaque whatever the gradient's coverage. The white top row and the bottom line are then set
    // on top of it.
    c.clear(bottom);
    c.fillRect({0, 0, static_cast<float>(c.width()), h}, Paint::vertical(top, bottom, 0, h));
    c.setRect(0, 0, c.width(), 1, kWhite);
    c.setRect(0, c.height() - 1, c.width(), c.height(), line);
}

void paintListItem(Picture& p, Rgba top, Rgba bottom, Rgba separator, bool accent) {
    Canvas& c = p.canvas;
    const float h = static_cast<float>(c.height());
    c.clear(bottom);
    c.fillRect({0, 0, static_cast<float>(c.width()), h}, Paint::vertical(top, bottom, 0, h));
    c.setRect(0, c.height() - 1, c.width(), c.height(), separator);
    // The 3-px accent bar is only drawn on items wider than 12 px, so an item 8 px wide gets none
    // even when accent is true.
    if (accent && c.width() > 12) {
        c.setRect(0, 0, 3, c.height(), kAccent);
    }
}

// When expanded, two strokes meeting at (4.5, 5.8) form a downward V inside the 9 x 9 glyph. When
// collapsed, the same points have x and y swapped, which mirrors the V across the diagonal so it
// points right.
void paintChevron(Picture& p, bool expanded, Rgba colour) {
    Canvas& c = p.canvas;
    const Paint ink = Paint::solid(colour);
    if (expanded) {
        c.strokeLine({2, 3.3f}, {4.5f, 5.8f}, 1.4f, ink);
        c.strokeLine({4.5f, 5.8f}, {7, 3.3f}, 1.4f, ink);
    } else {
        c.strokeLine({3.3f, 2}, {5.8f, 4.5f}, 1.4f, ink);
        c.strokeLine({5.8f, 4.5f}, {3.3f, 7}, 1.4f, ink);
    }
}

// Four small filled arrows, 9 px each: down, up, right, left.
void paintArrowStrip(Picture& p) {
    // Each arrow stays inside its own 9-px slot: x 0-9, 9-18, 18-27 and 27-36. This matches the
    // strip's width of 36 and its icon size of 9 in addIcons.
    Canvas& c = p.canvas;
    const Paint ink = Paint::solid(kIconInk);
    c.fillPolygon({{1, 2.3f}, {8, 2.3f}, {4.5f, 6.8f}}, ink);
    c.fillPolygon({{10, 6.7f}, {17, 6.7f}, {13.5f, 2.2f}}, ink);
    c.fillPolygon({{20.3f, 1}, {20.3f, 8}, {24.8f, 4.5f}}, ink);
    c.fillPolygon({{33.7f, 1}, {33.7f, 8}, {29.2f, 4.5f}}, ink);
}

// A person: a round head over rounded shoulders, in a square of `size` at (x, y).
void paintPerson(Canvas& c, float x, float y, float size, Rgba colour) {
    // s scales a 16-unit design to the requested size. For example, size 12.5 gives s = 0.78125
    // and a head radius of about 2.58.
    const float s = size / 16;
    c.fillCircle({x + 8 * s, y + 5.2f * s}, 3.3f * s, Paint::solid(colour));
    // The shoulder rect reaches 20 * s, below the square's bottom at 16 * s, so its lower rounded
    // corners lie outside. The coverage lambda returns 0 below y + size, which leaves a flat base.
    const RectF shoulders{x + 2.2f * s, y + 9.6f * s, x + 13.8f * s, y + 20 * s};
    const float bottom = y + size;
    c.fillArea(shoulders.left, shoulders.top, shoulders.right, bottom, Paint::solid(colour),
               [&](float px, float py) {
                   return py > bottom ? 0.0f : roundRectCoverage(px, py, shoulders, 5.6f * s);
               });
}

// 16-px icons: a person, and a person with a plus sign.
void paintPersonStrip(Picture& p) {
    // The second, smaller person occupies x 16.5-29 and y 3-15.5. The plus sign is drawn
    // afterwards, so it blends over that person's upper right.
    Canvas& c = p.canvas;
    const Rgba ink = rgb(47, 95, 150);
    paintPerson(c, 0, 0, 16, ink);
    paintPerson(c, 16.5f, 3, 12.5f, ink);
    const Paint plus = Paint::solid(kAccent);
    // The horizontal bar (4 x 1.4) and the vertical bar (1.4 x 4) are both centred on (28.5, 3.5).
    c.fillRect({26.5f, 2.8f, 30.5f, 4.2f}, plus);
    c.fillRect({27.8f, 1.5f, 29.2f, 5.5f}, plus);
}

// A customer in a list: a person inside a disc.
void paintAvatar(Picture& p, Rgba disc, Rgba figure) {
    Canvas& c = p.canvas;
    const PointF centre{8, 8};
    c.fillCircle(centre, 8, Paint::solid(disc));
    c.fillCircle({8, 6.3f}, 2.9f, Paint::solid(figure));
    const RectF shoulders{3.2f, 10, 12.8f, 20};
    // Taking the smaller coverage intersects the shoulders with a circle of radius 7.2 inside the
    // disc of radius 8. This trims the figure so about 0.8 px of disc remains around its lower
    // edge.
    c.fillArea(0, 9, 16, 16, Paint::solid(figure), [&](float x, float y) {
        return std::min(roundRectCoverage(x, y, shoulders, 4.8f),
                        circleCoverage(x, y, centre, 7.2f));
    });
}

// A reminder still to come: an amber clock. Done: a green disc with a tick.
void paintReminder(Picture& p, bool done) {
    Canvas& c = p.canvas;
    // The done icon returns early. The pending clock fills its face before stroking the ring so
    // the ring lands on top, then draws two hands from the centre (7, 7.5) and two short strokes
    // near the top corners.
    if (done) {
        c.fillCircle({7, 7}, 6.5f, Paint::solid(rgb(62, 155, 92)));
        c.strokeLine({4, 7.2f}, {6.2f, 9.4f}, 1.6f, Paint::solid(kWhite));
        c.strokeLine({6.2f, 9.4f}, {10.2f, 4.8f}, 1.6f, Paint::solid(kWhite));
        return;
    }
    const Rgba amber = rgb(217, 130, 43);
    c.fillCircle({7, 7.5f}, 6, Paint::solid(rgb(255, 246, 232)));
    c.strokeCircle({7, 7.5f}, 6, 1.5f, Paint::solid(amber));
    c.strokeLine({7, 7.5f}, {7, 4.2f}, 1.4f, Paint::solid(amber));
    c.strokeLine({7, 7.5f}, {9.4f, 8.8f}, 1.4f, Paint::solid(amber));
    c.strokeLine({1.8f, 2.6f}, {3.4f, 1.2f}, 1.4f, Paint::solid(amber));
    c.strokeLine({12.2f, 2.6f}, {10.6f, 1.2f}, 1.4f, Paint::solid(amber));
}

// Builds a scalable, translucent entry with radius 3 and iconSize 0, so elementMetric reports h as
// the icon size. firstLine is exposed as the inner colour. look is captured by value because the
// argument is usually a temporary that is gone before paint runs.
Entry button(int w, int h, const ButtonLook& look, Rgba text) {
    return {{w, h, true, true}, {look.border, text, look.firstLine}, 3, 0, [look](Picture& p) {
                paintButton(p, look);
            }};
}

// Registers four states for each of the two button kinds. map::operator[] replaces any earlier
// entry with the same id, so the last registration of a key wins.
void addPushButtons(std::map<ElementId, Entry>& m) {
    // The plain buttons: nearly white, for "备注" and the floating list's toggle.
    m[{kPushButtonClass, 1, kStateNormal}] =
        button(60, 22, {rgb(253, 254, 255), rgb(229, 238, 248), rgb(142, 173, 208), kWhite}, kInk);
    m[{kPushButtonClass, 1, kStateHot}] =
        button(60, 22, {rgb(255, 255, 255), rgb(226, 239, 252), kAccent, kWhite}, kInk);
    m[{kPushButtonClass, 1, kStatePressed}] = button(
        60, 22, {rgb(207, 224, 242), rgb(226, 236, 247), rgb(79, 128, 184), rgb(185, 206, 228)},
        kInk);
    m[{kPushButtonClass, 1, kStateDisabled}] = button(
        60, 22, {rgb(240, 243, 247), rgb(234, 239, 244), rgb(184, 199, 215), rgb(246, 248, 250)},
        kInkDisabled);
    // The tool buttons with an icon: tinted to sit in the panel's blue.
    m[{kProgramClass, kToolButtonPart, kStateNormal}] = button(
        74, 22, {rgb(241, 247, 253), rgb(214, 229, 245), rgb(134, 168, 206), rgb(252, 253, 255)},
        kInk);
    m[{kProgramClass, kToolButtonPart, kStateHot}] =
        button(74, 22, {rgb(252, 253, 255), rgb(218, 234, 251), kAccent, kWhite}, kInk);
    m[{kProgramClass, kToolButtonPart, kStatePressed}] = button(
        74, 22, {rgb(196, 216, 239), rgb(216, 230, 245), rgb(76, 125, 181), rgb(176, 200, 226)},
        kInk);
    m[{kProgramClass, kToolButtonPart, kStateDisabled}] = button(
        74, 22, {rgb(232, 238, 245), rgb(226, 233, 241), rgb(179, 195, 212), rgb(240, 244, 248)},
        kInkDisabled);
}

// Edit frames are scalable but opaque. Each Look is captured by value into its painter, so the
// loop's local array can go out of scope.
void addEditFrames(std::map<ElementId, Entry>& m) {
    struct Look {
        int state;
        Rgba outer;
        Rgba inner;
        Rgba fill;
        Rgba text;
    };
    const Look looks[] = {
        {1, kFrameDark, kFrameLight, rgb(234, 243, 247), rgb(31, 42, 55)},
        {2, rgb(95, 147, 204), rgb(227, 238, 250), rgb(240, 247, 250), rgb(31, 42, 55)},
        {3, kAccent, rgb(207, 226, 246), rgb(255, 255, 255), rgb(31, 42, 55)},
        {4, rgb(184, 199, 215), rgb(238, 242, 246), rgb(244, 246, 248), kInkDisabled},
    };
    for (const Look& l : looks) {
        m[{kEditFrameClass, 1, l.state}] = {
            {120, 22, true, false}, {l.outer, l.text, l.inner}, 0, 0, [l](Picture& p) {
                paintEditFrame(p, l.fill, l.outer, l.inner);
            }};
    }
}

// The lists share one look; the tiled result list (part 5) has no accent bar, since its
// images repeat every few pixels.
void addList(std::map<ElementId, Entry>& m, int part, Rgba background, int width, int rowHeight,
             int headerHeight) {
    const bool accent = part != kSearchListPart;
    const Rgba separator = rgb(232, 238, 245);
    // All eight entries of a list share its width, row height and header height. Only the two
    // chevrons are fixed at 9 x 9 and translucent.
    m[{kProgramClass, part, kListBackground}] = {
        {width, rowHeight, true, false},
        {kFrameDark, background, kFrameLight},
        0,
        0,
        [background](Picture& p) { p.canvas.clear(background); }};
    m[{kProgramClass, part, kListHeader}] = {
        {width, headerHeight, true, false},
        {rgb(183, 205, 229), kInk, kWhite},
        0,
        0,
        [](Picture& p) {
            paintListHeader(p, rgb(244, 248, 252), rgb(222, 234, 246), rgb(183, 205, 229));
        }};
    m[{kProgramClass, part, kListHeaderSelected}] = {
        {width, headerHeight, true, false},
        {rgb(143, 178, 216), rgb(20, 51, 90), kWhite},
        0,
        0,
        [](Picture& p) {
            paintListHeader(p, rgb(227, 238, 250), rgb(204, 223, 243), rgb(143, 178, 216));
        }};
    // A plain item passes the background colour as both gradient ends, so its fill is flat.
    m[{kProgramClass, part, kListItem}] = {{width, rowHeight, true, false},
                                           {separator, kItemText, background},
                                           0,
                                           0,
                                           [background, separator](Picture& p) {
                                               paintListItem(p, background, background, separator,
                                                             false);
                                           }};
    m[{kProgramClass, part, kListItemHot}] = {
        {width, rowHeight, true, false},
        {separator, kItemText, rgb(238, 245, 253)},
        0,
        0,
        [separator](Picture& p) {
            paintListItem(p, rgb(241, 247, 254), rgb(234, 243, 252), separator, false);
        }};
    // Only the selected item passes accent, so only selected rows get the bar.
    m[{kProgramClass, part, kListItemSelected}] = {
        {width, rowHeight, true, false},
        {rgb(163, 186, 232), kItemText, rgb(220, 234, 248)},
        0,
        0,
        [accent](Picture& p) {
            paintListItem(p, rgb(228, 239, 251), rgb(214, 230, 247), rgb(196, 215, 238), accent);
        }};
    const Rgba glyph = rgb(90, 127, 168);
    m[{kProgramClass, part, kListGlyphExpanded}] = {
        {9, 9, false, true}, {glyph, glyph, glyph}, 0, 9, [glyph](Picture& p) {
            paintChevron(p, true, glyph);
        }};
    m[{kProgramClass, part, kListGlyphCollapsed}] = {
        {9, 9, false, true}, {glyph, glyph, glyph}, 0, 9, [glyph](Picture& p) {
            paintChevron(p, false, glyph);
        }};
}

// Every icon is fixed-size and translucent, with iconSize set to its height. For example, the 36 x
// 9 arrow strip reports 9, and the 32 x 16 person strip reports 16.
void addIcons(std::map<ElementId, Entry>& m) {
    m[kSmallArrowStrip] = {
        {36, 9, false, true}, {kIconInk, kIconInk, kIconInk}, 0, 9, paintArrowStrip};
    m[kPersonStrip] = {{32, 16, false, true},
                       {rgb(47, 95, 150), rgb(47, 95, 150), kAccent},
                       0,
                       16,
                       paintPersonStrip};
    const Rgba amber = rgb(217, 130, 43);
    const Rgba green = rgb(62, 155, 92);
    m[kReminderPending] = {{14, 14, false, true}, {amber, amber, amber}, 0, 14, [](Picture& p) {
                               paintReminder(p, false);
                           }};
    m[kReminderDone] = {{14, 14, false, true}, {green, green, green}, 0, 14, [](Picture& p) {
                            paintReminder(p, true);
                        }};
    struct AvatarLook {
        int state;
        Rgba disc;
        Rgba figure;
    };
    // The third look inverts the colours: an accent-blue disc with a white figure. A radius metric
    // of 8 on a 16-px element is half its side.
    const AvatarLook avatars[] = {{8, rgb(213, 229, 245), rgb(74, 134, 197)},
                                  {9, rgb(195, 217, 240), rgb(58, 116, 178)},
                                  {10, rgb(74, 134, 197), kWhite}};
    for (const AvatarLook& a : avatars) {
        m[{kProgramClass, kUserIconPart, a.state}] = {
            {16, 16, false, true}, {a.disc, a.figure, a.disc}, 8, 16, [a](Picture& p) {
                paintAvatar(p, a.disc, a.figure);
            }};
    }
}

// Sizes and painters come from brand_art.h. Only the collapsed-list picture is translucent.
void addPictures(std::map<ElementId, Entry>& m) {
    m[kSplashImage] = {{kSplashWidth, kSplashHeight, false, false},
                       {kFrameDark, rgb(30, 58, 95), kFrameLight},
                       12,
                       0,
                       paintSplash};
    m[kAboutImage] = {{kAboutWidth, kAboutHeight, false, false},
                      {kFrameDark, rgb(0, 0, 0), kFrameLight},
                      12,
                      0,
                      paintAbout};
    m[kCollapsedListPicture] = {{90, 90, false, true},
                                {rgb(143, 176, 212), rgb(47, 79, 117), kWhite},
                                8,
                                0,
                                paintCollapsedListPicture};
    m[kNoteFlashPicture] = {
        {90, 20, false, false}, {kFrameDark, rgb(46, 125, 79), kFrameLight}, 0, 0, paintNoteFlash};
}

// Built once, on the first call, through a function-local static, so later calls reuse the same
// map. The add order matters only where keys collide, and then the later add wins.
const std::map<ElementId, Entry>& catalogue() {
    static const std::map<ElementId, Entry> entries = [] {
        std::map<ElementId, Entry> m;
        addPushButtons(m);
        addEditFrames(m);
        // The search list's natural width is only 8 px, below the 13 px that paintListItem needs
        // before it will draw an accent bar.
        addList(m, kSearchListPart, rgb(255, 255, 255), 8, 30, 24);
        addList(m, kCategoryListPart, rgb(245, 249, 253), 100, 24, 23);
        addList(m, kAnswerListPart, rgb(255, 255, 255), 100, 30, 24);
        addList(m, kGeneralListPart, rgb(255, 255, 255), 100, 30, 24);
        addIcons(m);
        addPictures(m);
        return m;
    }();
    return entries;
}

// Returns nullptr for an unknown id. Otherwise the pointer stays valid for the rest of the
// program, because the static map is never changed after it is built.
const Entry* find(ElementId id) {
    const auto& m = catalogue();
    const auto it = m.find(id);
    return it == m.end() ? nullptr : &it->second;
}

} // namespace

// Copies the keys in map order, which is ascending by ElementId's operator<, as the header
// promises.
const std::vector<ElementId>& knownElements() {
    static const std::vector<ElementId> ids = [] {
        std::vector<ElementId> v;
        for (const auto& [id, entry] : catalogue()) {
            v.push_back(id);
        }
        return v;
    }();
    return ids;
}

std::optional<ElementInfo> elementInfo(ElementId id) {
    const Entry* e = find(id);
    if (!e) {
        return std::nullopt;
    }
    return e->info;
}

// Returns nothing for an unknown id or an unrecognised property. toColorRef produces the
// 0x00BBGGRR form, which drops alpha.
std::optional<std::uint32_t> elementColour(ElementId id, int property) {
    const Entry* e = find(id);
    if (!e) {
        return std::nullopt;
    }
    switch (property) {
    case kBorderColour:
        return toColorRef(e->colours.border);
    case kTextColour:
        return toColorRef(e->colours.text);
    case kInnerBorderColour:
        return toColorRef(e->colours.inner);
    default:
        return std::nullopt;
    }
}

std::optional<int> elementMetric(ElementId id, int property) {
    const Entry* e = find(id);
    if (!e) {
        return std::nullopt;
    }
    if (property == kCornerRadiusMetric) {
        return e->radius;
    }
    if (property == kIconSizeMetric) {
        // With no iconSize the height is used, so a 60 x 22 button reports 22.
        return e->iconSize > 0 ? e->iconSize : e->info.height;
    }
    return std::nullopt;
}

// Width and height fall back to the natural size independently. A scalable element asked for (200,
// 0) is drawn at 200 x its natural height, while a fixed element ignores both arguments. The
// picture's text list starts empty, and only paint can add runs to it.
std::optional<Picture> renderElement(ElementId id, int width, int height) {
    const Entry* e = find(id);
    if (!e) {
        return std::nullopt;
    }
    if (!e->info.scalable || width <= 0) {
        width = e->info.width;
    }
    if (!e->info.scalable || height <= 0) {
        height = e->info.height;
    }
    // Only the upper bound is checked, before anything is allocated. For example, 8192 x 20 is
    // drawn, but 9000 x 20 gives nothing.
    if (width > kMaxSide || height > kMaxSide) {
        return std::nullopt;
    }
    Picture p{Canvas(width, height), {}};
    e->paint(p);
    return p;
}

} // namespace quillet::skin
