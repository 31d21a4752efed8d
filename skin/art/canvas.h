// A 32-bit premultiplied-alpha pixel canvas with anti-aliased shapes and gradients.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillet::skin {

// A colour with straight (not premultiplied) alpha, components 0-255.
struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    Rgba withAlpha(std::uint8_t alpha) const { return {r, g, b, alpha}; }
    friend bool operator==(const Rgba& x, const Rgba& y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }
    friend bool operator!=(const Rgba& x, const Rgba& y) { return !(x == y); }
};

constexpr Rgba rgb(int r, int g, int b) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
            static_cast<std::uint8_t>(b), 255};
}
// The colour a third of the way from a to b is mix(a, b, 1/3).
Rgba mix(Rgba a, Rgba b, float t);
// 0x00BBGGRR, as Windows keeps colours.
std::uint32_t toColorRef(Rgba c);

struct PointF {
    float x = 0;
    float y = 0;
};

struct RectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    float width() const { return right - left; }
    float height() const { return bottom - top; }
    RectF inset(float d) const { return {left + d, top + d, right - d, bottom - d}; }
};

// What fills a shape: one colour, or a linear gradient from `from` (colour c0) to `to` (c1),
// vertical or horizontal in canvas coordinates.
struct Paint {
    enum class Kind { Solid, Vertical, Horizontal };
    Kind kind = Kind::Solid;
    Rgba c0;
    Rgba c1;
    float from = 0;
    float to = 1;

    static Paint solid(Rgba c) { return {Kind::Solid, c, c, 0, 1}; }
    static Paint vertical(Rgba top, Rgba bottom, float y0, float y1) {
        return {Kind::Vertical, top, bottom, y0, y1};
    }
    static Paint horizontal(Rgba left, Rgba right, float x0, float x1) {
        return {Kind::Horizontal, left, right, x0, x1};
    }
    Rgba at(float x, float y) const;
};

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height); // fully transparent

    int width() const { return width_; }
    int height() const { return height_; }
    // Premultiplied 0xAARRGGBB, rows top to bottom: the memory layout of a 32-bit DIB.
    const std::vector<std::uint32_t>& pixels() const { return pixels_; }
    std::vector<std::uint32_t>& pixels() { return pixels_; }
    std::uint32_t pixel(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y) * width_ + x];
    }
    // The pixel with alpha undone (for checks and colour keys); transparent gives {0,0,0,0}.
    Rgba colourAt(int x, int y) const;
    bool opaque() const;

    // Replaces every pixel (no blending).
    void clear(Rgba c);
    // Replaces the pixels of the rectangle with c (no blending; whole pixels only).
    void setRect(int left, int top, int right, int bottom, Rgba c);
    // Source-over blending of c at the coverage 0..1.
    void blend(int x, int y, Rgba c, float coverage);

    void fillRect(const RectF& r, const Paint& paint);
    void fillRoundRect(const RectF& r, float radius, const Paint& paint);
    // A frame of the given width inside r, following the rounded corners.
    void strokeRoundRect(const RectF& r, float radius, float width, const Paint& paint);
    void fillCircle(PointF centre, float radius, const Paint& paint);
    void strokeCircle(PointF centre, float radius, float width, const Paint& paint);
    // A line with round ends.
    void strokeLine(PointF a, PointF b, float width, const Paint& paint);
    // A polygon (non-zero winding), anti-aliased by 4 x 4 samples per pixel.
    void fillPolygon(const std::vector<PointF>& points, const Paint& paint);
    // Any shape given by its coverage (0..1) at a pixel centre, within the bounds; shapes
    // combine by taking the smaller (intersection) or larger (union) coverage.
    template <typename Coverage>
    void fillArea(float left, float top, float right, float bottom, const Paint& paint,
                  Coverage coverage);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// Coverage helpers for fillArea: signed distances turned into pixel coverage.
float roundRectCoverage(float x, float y, const RectF& r, float radius);
float circleCoverage(float x, float y, PointF centre, float radius);

template <typename Coverage>
void Canvas::fillArea(float left, float top, float right, float bottom, const Paint& paint,
                      Coverage coverage) {
    const int x0 = left < 1 ? 0 : static_cast<int>(left) - 1;
    const int y0 = top < 1 ? 0 : static_cast<int>(top) - 1;
    const int x1 = right + 2 > width_ ? width_ : static_cast<int>(right) + 2;
    const int y1 = bottom + 2 > height_ ? height_ : static_cast<int>(bottom) + 2;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            const float c = coverage(px, py);
            if (c > 0) {
                blend(x, y, paint.at(px, py), c);
            }
        }
    }
}

// A cubic Bézier from p0 to p3 as `segments` straight pieces appended to `out` (p0 excluded).
void appendCubic(std::vector<PointF>& out, PointF p0, PointF p1, PointF p2, PointF p3,
                 int segments = 12);

} // namespace quillet::skin
