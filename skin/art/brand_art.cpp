// The product's pictures: the quill mark, the splash and about cards, the list pictures.
#include "skin/art/brand_art.h"

#include <algorithm>
#include <cmath>

namespace quillet::skin {
namespace {

// The shared palette: navy and subtitle for the titles, the accent for the splash's discs and
// watermark.
constexpr Rgba kNavy = rgb(30, 58, 95);
constexpr Rgba kSubtitle = rgb(79, 111, 146);
constexpr Rgba kAccent = rgb(74, 134, 197);
constexpr Rgba kCardBorder = rgb(143, 176, 212);
constexpr Rgba kWhite = rgb(255, 255, 255);

// The quill's vane in the unit square scaled to s at (x, y): nib at the lower left, tip at
// the upper right.
std::vector<PointF> quillVane(float x, float y, float s) {
    auto at = [&](float u, float v) { return PointF{x + u * s, y + v * s}; };
    // appendCubic adds 20 points per curve after its start, so the vane is a 41-point polygon; the
    // second curve ends where the first began, closing the outline.
    std::vector<PointF> pts{at(0.33f, 0.71f)};
    appendCubic(pts, at(0.33f, 0.71f), at(0.17f, 0.50f), at(0.48f, 0.12f), at(0.88f, 0.08f), 20);
    appendCubic(pts, at(0.88f, 0.08f), at(0.84f, 0.34f), at(0.62f, 0.62f), at(0.33f, 0.71f), 20);
    return pts;
}

// Removes coverage along a line (a notch or the shaft cut out of the vane).
void eraseLine(Canvas& c, PointF a, PointF b, float width) {
    const float h = width / 2;
    // The box around the segment is widened by half the width plus a pixel of slack and clipped to
    // the canvas, so only pixels that can be touched are visited.
    const int x0 = std::max(0, static_cast<int>(std::min(a.x, b.x) - h) - 1);
    const int y0 = std::max(0, static_cast<int>(std::min(a.y, b.y) - h) - 1);
    const int x1 = std::min(c.width(), static_cast<int>(std::max(a.x, b.x) + h) + 2);
    const int y1 = std::min(c.height(), static_cast<int>(std::max(a.y, b.y) + h) + 2);
    const float vx = b.x - a.x;
    const float vy = b.y - a.y;
    const float len2 = vx * vx + vy * vy;
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            const float cx = px + 0.5f;
            const float cy = py + 0.5f;
            // t projects the pixel centre onto the segment, clamped to its ends, which gives round
            // caps; a zero-length segment acts as the single point a.
            float t = len2 > 0 ? ((cx - a.x) * vx + (cy - a.y) * vy) / len2 : 0;
            t = std::clamp(t, 0.0f, 1.0f);
            const float d = std::hypot(cx - (a.x + t * vx), cy - (a.y + t * vy)) - h;
            // A pixel centre exactly half a width from the line loses half its coverage; one half
            // a pixel further in loses all of it.
            const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (cover <= 0) {
                continue;
            }
            std::uint32_t& p = c.pixels()[static_cast<std::size_t>(py) * c.width() + px];
            // The pixels hold premultiplied colour, so scaling all four bytes by one factor thins
            // the pixel without shifting its hue; at cover 0.25 each byte is multiplied by 0.75.
            const float keep = 1 - cover;
            auto scale = [keep](std::uint32_t v) {
                return static_cast<std::uint32_t>(static_cast<float>(v) * keep + 0.5f);
            };
            p = (scale(p >> 24) << 24) | (scale((p >> 16) & 0xFF) << 16) |
                (scale((p >> 8) & 0xFF) << 8) | scale(p & 0xFF);
        }
    }
}

// The quill's coverage as a mask (alpha only) of size x size.
Canvas quillMask(float size) {
    // The mask is square, rounded up to whole pixels: the tile's quill of 48.96 gets a 49-pixel
    // mask.
    const int n = static_cast<int>(std::ceil(size));
    Canvas m(n, n);
    const Paint white = Paint::solid(kWhite);
    m.fillPolygon(quillVane(0, 0, size), white);
    auto at = [size](float u, float v) { return PointF{u * size, v * size}; };
    // The shaft through the vane, and notches in the vane's edges.
    const float thin = std::max(0.9f, size * 0.022f);
    eraseLine(m, at(0.37f, 0.64f), at(0.80f, 0.17f), thin);
    eraseLine(m, at(0.72f, 0.44f), at(0.63f, 0.43f), thin * 1.2f);
    eraseLine(m, at(0.58f, 0.59f), at(0.50f, 0.56f), thin * 1.2f);
    eraseLine(m, at(0.42f, 0.30f), at(0.49f, 0.35f), thin * 1.1f);
    // The bare end of the shaft, down to the nib.
    m.strokeLine(at(0.15f, 0.89f), at(0.37f, 0.65f), std::max(1.2f, size * 0.05f), white);
    return m;
}

// Blends `colour` through the mask's alpha, the mask's corner at (x, y); with `onCard` only
// where the destination already has card pixels.
void stamp(Canvas& dst, const Canvas& mask, int x, int y, Rgba colour, bool onCard) {
    for (int my = 0; my < mask.height(); ++my) {
        for (int mx = 0; mx < mask.width(); ++mx) {
            const int dx = x + mx;
            const int dy = y + my;
            if (dx < 0 || dy < 0 || dx >= dst.width() || dy >= dst.height()) {
                continue;
            }
            // The mask was filled in white, so its alpha byte alone carries the quill's coverage.
            const float a = (mask.pixel(mx, my) >> 24) / 255.0f;
            // The destination's own alpha scales the blend, so the mark fades over the card's
            // anti-aliased corners and vanishes off the card.
            const float card = onCard ? (dst.pixel(dx, dy) >> 24) / 255.0f : 1.0f;
            if (a > 0 && card > 0) {
                dst.blend(dx, dy, colour, a * card);
            }
        }
    }
}

// A soft disc of colour, kept inside the card's rounded outline.
void cardDisc(Canvas& c, const RectF& card, float radius, PointF centre, float r, Rgba colour) {
    // The whole canvas is visited and the disc's coverage is cut to the card's, so a centre off
    // the canvas, such as (395, -20), still tints only the part within the card.
    c.fillArea(0, 0, static_cast<float>(c.width()), static_cast<float>(c.height()),
               Paint::solid(colour), [&](float x, float y) {
                   return std::min(circleCoverage(x, y, centre, r),
                                   roundRectCoverage(x, y, card, radius));
               });
}

// A horizontal band (y from top to bottom) inside the card's rounded outline.
void cardBand(Canvas& c, const RectF& card, float radius, float top, float bottom,
              const Paint& paint) {
    c.fillArea(card.left, top, card.right, bottom, paint, [&](float x, float y) {
        // The band's edges ramp over one pixel, reaching half coverage exactly at top and bottom.
        const float band = std::clamp(std::min(y - top, bottom - y) + 0.5f, 0.0f, 1.0f);
        return std::min(band, roundRectCoverage(x, y, card, radius));
    });
}

TextRun text(std::wstring s, int left, int top, int right, int bottom, int px, int weight,
             Rgba colour, TextFace face, TextAlign align = TextAlign::Left) {
    // The runs are kept beside the canvas in the picture rather than painted into it here.
    return {std::move(s), left, top, right, bottom, px, weight, colour, face, align};
}

// A globe: the mark of a web link.
void paintGlobe(Canvas& c, PointF centre, float r, Rgba colour) {
    const Paint ink = Paint::solid(colour);
    c.strokeCircle(centre, r, 1.3f, ink);
    c.strokeLine({centre.x - r + 1, centre.y}, {centre.x + r - 1, centre.y}, 1.1f, ink);
    // The meridian is an ellipse with half-width 0.45 r and half-height r - 0.6; d approximates
    // the distance to it in pixels, and coverage keeps a line about 1.1 pixels wide around it.
    const float a = r * 0.45f;
    c.fillArea(centre.x - r, centre.y - r, centre.x + r, centre.y + r, ink, [&](float x, float y) {
        const float dx = (x - centre.x) / a;
        const float dy = (y - centre.y) / (r - 0.6f);
        const float d = (std::sqrt(dx * dx + dy * dy) - 1) * a;
        return std::clamp(0.5f - (std::fabs(d) - 0.55f), 0.0f, 1.0f);
    });
}

} // namespace

void paintQuill(Canvas& canvas, float x, float y, float size, Rgba colour) {
    // The corner is rounded to whole pixels, and a new mask is built on each call.
    stamp(canvas, quillMask(size), static_cast<int>(std::lround(x)),
          static_cast<int>(std::lround(y)), colour, false);
}

void paintQuillTile(Canvas& c, float x, float y, float size) {
    const RectF tile{x, y, x + size, y + size};
    // Corners are 23% of the size: 16.56 pixels for the 72-pixel splash tile.
    const float radius = size * 0.23f;
    // A faint shadow under the tile, then the tile, a glossy top and the quill.
    c.fillRoundRect({tile.left + 1, tile.top + 2, tile.right + 1, tile.bottom + 2}, radius,
                    Paint::solid(rgb(31, 63, 105).withAlpha(40)));
    c.fillRoundRect(tile, radius,
                    Paint::vertical(rgb(96, 160, 222), rgb(43, 96, 160), tile.top, tile.bottom));
    // The gloss covers the top half, fading from white at alpha 60 to nothing, clipped to the
    // tile's rounded outline.
    c.fillArea(tile.left, tile.top, tile.right, tile.top + size * 0.5f,
               Paint::vertical(kWhite.withAlpha(60), kWhite.withAlpha(0), tile.top,
                               tile.top + size * 0.5f),
               [&](float px, float py) { return roundRectCoverage(px, py, tile, radius); });
    // A 16% margin: a 72-pixel tile holds a quill of 72 - 2 × 11.52 = 48.96 pixels.
    const float inset = size * 0.16f;
    paintQuill(c, x + inset, y + inset, size - 2 * inset, kWhite);
}

void applyColourKey(Canvas& canvas, Rgba key) {
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const Rgba c = canvas.colourAt(x, y);
            // Alpha below 128 becomes the key, the rest turn opaque in their un-premultiplied
            // colour; a corner pixel at alpha 100 becomes the key, one at 200 solid colour.
            canvas.setRect(x, y, x + 1, y + 1, c.a < 128 ? key : c.withAlpha(255));
        }
    }
}

void paintSplash(Picture& p) {
    Canvas& c = p.canvas;
    const RectF card{0, 0, static_cast<float>(c.width()), static_cast<float>(c.height())};
    const float radius = 12;
    c.fillRoundRect(card, radius,
                    Paint::vertical(rgb(255, 255, 255), rgb(220, 233, 246), 0, card.bottom));
    // Both discs are centred near or past the card's right edge, so only their arcs tint it.
    cardDisc(c, card, radius, {395, -20}, 150, kAccent.withAlpha(16));
    cardDisc(c, card, radius, {450, 110}, 120, kAccent.withAlpha(12));
    // The 150-pixel watermark reaches from (262, 92) to (412, 242), inside the 420 × 260 card, and
    // lands only on card pixels.
    stamp(c, quillMask(150), 262, 92, kAccent.withAlpha(24), true);
    c.strokeRoundRect(card, radius, 1, Paint::solid(kCardBorder));
    paintQuillTile(c, 44, 62, 72);
    p.text.push_back(text(L"Quillet", 134, 54, 410, 110, 46, 600, kNavy, TextFace::Display));
    p.text.push_back(text(L"QQ客服辅助软件", 137, 112, 410, 134, 17, 400, kSubtitle, TextFace::Ui));
    p.text.push_back(
        text(L"让每一次回复更从容", 137, 138, 410, 156, 12, 400, rgb(122, 147, 174), TextFace::Ui));
    p.text.push_back(
        text(L"正在启动，请稍候…", 44, 197, 376, 214, 12, 400, rgb(94, 122, 152), TextFace::Ui));
    // Keying comes last, after the border, so the anti-aliased corners resolve into key or solid
    // pixels.
    applyColourKey(c, kColourKey);
}

void paintAbout(Picture& p) {
    Canvas& c = p.canvas;
    const RectF card{0, 0, static_cast<float>(c.width()), static_cast<float>(c.height())};
    const float radius = 12;
    // The light gradient ends at the footer top, where the dark band takes over.
    const float footer = kAboutFooterTop;
    c.fillRoundRect(card, radius,
                    Paint::vertical(rgb(255, 255, 255), rgb(232, 240, 249), 0, footer));
    cardDisc(c, card, radius, {400, -30}, 120, kAccent.withAlpha(14));
    cardBand(c, card, radius, footer, card.bottom,
             Paint::vertical(rgb(43, 78, 121), rgb(27, 52, 84), footer, card.bottom));
    // A one-pixel highlight along the footer's top edge, kept one pixel in from each side.
    c.setRect(1, kAboutFooterTop, c.width() - 1, kAboutFooterTop + 1, rgb(88, 126, 170));
    stamp(c, quillMask(104), 326, 158, kWhite.withAlpha(20), true);
    c.strokeRoundRect(card, radius, 1, Paint::solid(rgb(110, 143, 182)));
    paintQuillTile(c, 30, 30, 64);
    // On the footer just left of the link line, which starts at x 116; the half-pixel centre lines
    // the globe up with pixel centres.
    paintGlobe(c, {102.5f, 162.5f}, 6.5f, rgb(114, 240, 255).withAlpha(210));
    p.text.push_back(text(L"Quillet", 115, 22, 405, 66, 38, 600, kNavy, TextFace::Display));
    p.text.push_back(text(L"QQ客服辅助软件", 117, 68, 405, 88, 15, 400, kSubtitle, TextFace::Ui));
    p.text.push_back(text(L"专注QQ客服的快捷回复助手", 116, 192, 404, 208, 12, 400,
                          rgb(169, 190, 216), TextFace::Ui));
    p.text.push_back(text(L"点击任意处关闭", 200, 234, 404, 250, 11, 400, rgb(125, 150, 182),
                          TextFace::Ui, TextAlign::Right));
    applyColourKey(c, kColourKey);
}

void paintCollapsedListPicture(Picture& p) {
    Canvas& c = p.canvas;
    const RectF card{0, 0, static_cast<float>(c.width()), static_cast<float>(c.height())};
    c.fillRoundRect(card, 8, Paint::vertical(rgb(250, 252, 255), rgb(227, 237, 248), 0, 90));
    c.strokeRoundRect(card, 8, 1, Paint::solid(kCardBorder));
    // An open book.
    const Paint page = Paint::vertical(rgb(96, 160, 222), rgb(52, 107, 170), 18, 52);
    // The pages slant from the covers toward a 3-pixel gap between x 43.5 and 46.5 that reads as
    // the spine.
    c.fillPolygon({{24, 22}, {43.5f, 26}, {43.5f, 52}, {24, 48}}, page);
    c.fillPolygon({{66, 22}, {46.5f, 26}, {46.5f, 52}, {66, 48}}, page);
    const Paint line = Paint::solid(kWhite.withAlpha(200));
    // Three text lines per page, 6 pixels apart, each sloping 2.5 pixels down toward the spine.
    for (float dy : {0.0f, 6.0f, 12.0f}) {
        c.strokeLine({28, 29 + dy}, {40, 31.5f + dy}, 1.2f, line);
        c.strokeLine({62, 29 + dy}, {50, 31.5f + dy}, 1.2f, line);
    }
    p.text.push_back(
        text(L"知识库", 0, 57, 90, 74, 14, 700, rgb(47, 79, 117), TextFace::Ui, TextAlign::Centre));
    p.text.push_back(text(L"点击展开", 0, 74, 90, 88, 11, 400, rgb(122, 147, 174), TextFace::Ui,
                          TextAlign::Centre));
}

void paintNoteFlash(Picture& p) {
    Canvas& c = p.canvas;
    c.clear(kWhite); // the confirmation window is white
    const Rgba green = rgb(62, 155, 92);
    c.fillCircle({9, 10}, 8, Paint::solid(green));
    c.strokeLine({5.2f, 10.2f}, {8, 13}, 1.8f, Paint::solid(kWhite));
    c.strokeLine({8, 13}, {13, 7.2f}, 1.8f, Paint::solid(kWhite));
    p.text.push_back(text(L"备注已添加", 21, 3, 90, 19, 12, 400, rgb(46, 125, 79), TextFace::Ui));
}

} // namespace quillet::skin
