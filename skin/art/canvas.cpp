// Pixel canvas: blending, signed-distance shapes and sampled polygons.
#include "skin/art/canvas.h"

#include <algorithm>
#include <cmath>

namespace quillet::skin {
namespace {

float clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Coverage of a pixel whose centre lies at signed distance d from a shape's edge.
float coverageAt(float d) {
    // A linear one-pixel ramp with d negative inside the shape: d of -0.5 gives 1, 0 gives 0.5,
    // 0.5 gives 0.
    return clamp01(0.5f - d);
}

float roundRectDistance(float x, float y, const RectF& r, float radius) {
    const float cx = (r.left + r.right) / 2;
    const float cy = (r.top + r.bottom) / 2;
    const float hx = r.width() / 2;
    const float hy = r.height() / 2;
    // The radius is limited to half the shorter side, so radius 12 on a 10-pixel-high rectangle
    // becomes 5 and the ends turn fully round.
    radius = std::max(0.0f, std::min(radius, std::min(hx, hy)));
    // qx and qy measure how far the point lies beyond the rectangle shrunk by the radius; the
    // result is negative inside, zero on the outline and positive outside.
    const float qx = std::fabs(x - cx) - (hx - radius);
    const float qy = std::fabs(y - cy) - (hy - radius);
    const float ox = std::max(qx, 0.0f);
    const float oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float segmentDistance(float x, float y, PointF a, PointF b) {
    const float vx = b.x - a.x;
    const float vy = b.y - a.y;
    const float len2 = vx * vx + vy * vy;
    // Projection onto the segment, clamped to its ends; a zero-length segment measures from a.
    float t = len2 > 0 ? ((x - a.x) * vx + (y - a.y) * vy) / len2 : 0;
    t = clamp01(t);
    const float dx = x - (a.x + t * vx);
    const float dy = y - (a.y + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

std::uint8_t toByte(float v) {
    const float c = v < 0 ? 0 : (v > 255 ? 255 : v);
    // Clamps to 0..255 and rounds to nearest: 127.5 becomes 128.
    return static_cast<std::uint8_t>(c + 0.5f);
}

} // namespace

float roundRectCoverage(float x, float y, const RectF& r, float radius) {
    return coverageAt(roundRectDistance(x, y, r, radius));
}

float circleCoverage(float x, float y, PointF centre, float radius) {
    return coverageAt(std::hypot(x - centre.x, y - centre.y) - radius);
}

Rgba mix(Rgba a, Rgba b, float t) {
    t = clamp01(t);
    auto lerp = [t](std::uint8_t x, std::uint8_t y) {
        return toByte(static_cast<float>(x) + (static_cast<float>(y) - x) * t);
    };
    // Per channel, alpha included: mixing 0 and 255 at t 0.5 gives 128.
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

std::uint32_t toColorRef(Rgba c) {
    // Red in the low byte and blue in the third, as a Windows COLORREF; alpha is dropped.
    return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) |
           (static_cast<std::uint32_t>(c.b) << 16);
}

Rgba Paint::at(float x, float y) const {
    // A solid paint or a zero-length span returns the first colour, which also avoids dividing by
    // zero.
    if (kind == Kind::Solid || to == from) {
        return c0;
    }
    const float v = kind == Kind::Vertical ? y : x;
    // Vertical gradients run along y, the rest along x; mix clamps t, so points before from or
    // past to keep the end colours.
    return mix(c0, c1, (v - from) / (to - from));
}

Canvas::Canvas(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * height_, 0u) {}

Rgba Canvas::colourAt(int x, int y) const {
    const std::uint32_t p = pixel(x, y);
    const std::uint32_t a = p >> 24;
    if (a == 0) {
        return {0, 0, 0, 0};
    }
    // Undoes premultiplication: a stored red of 64 at alpha 128 reads back as 64 × 255 / 128 =
    // 127.5, rounded to 128.
    auto undo = [a](std::uint32_t v) { return toByte(static_cast<float>(v) * 255.0f / a); };
    return {undo((p >> 16) & 0xFF), undo((p >> 8) & 0xFF), undo(p & 0xFF),
            static_cast<std::uint8_t>(a)};
}

bool Canvas::opaque() const {
    return std::all_of(pixels_.begin(), pixels_.end(),
                       [](std::uint32_t p) { return (p >> 24) == 0xFF; });
}

void Canvas::clear(Rgba c) {
    setRect(0, 0, width_, height_, c);
}

void Canvas::setRect(int left, int top, int right, int bottom, Rgba c) {
    const float a = c.a / 255.0f;
    // The colour is premultiplied once, and the rectangle's pixels are replaced, not blended.
    const std::uint32_t value = (static_cast<std::uint32_t>(c.a) << 24) |
                                (static_cast<std::uint32_t>(toByte(c.r * a)) << 16) |
                                (static_cast<std::uint32_t>(toByte(c.g * a)) << 8) |
                                static_cast<std::uint32_t>(toByte(c.b * a));
    // Bounds are clipped to the canvas.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    for (int y = top; y < bottom; ++y) {
        std::fill(pixels_.begin() + static_cast<long>(y) * width_ + left,
                  pixels_.begin() + static_cast<long>(y) * width_ + right, value);
    }
}

void Canvas::blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    // The colour's own alpha times the coverage, clamped to 0..1, weighs the new colour against
    // what is there.
    const float a = c.a / 255.0f * clamp01(coverage);
    if (a <= 0) {
        return;
    }
    std::uint32_t& p = pixels_[static_cast<std::size_t>(y) * width_ + x];
    const float keep = 1 - a;
    const float da = static_cast<float>(p >> 24);
    const float dr = static_cast<float>((p >> 16) & 0xFF);
    const float dg = static_cast<float>((p >> 8) & 0xFF);
    const float db = static_cast<float>(p & 0xFF);
    // Source-over on premultiplied pixels: half-covered opaque white on a transparent pixel gives
    // alpha 128 and colour bytes 128.
    p = (static_cast<std::uint32_t>(toByte(255 * a + da * keep)) << 24) |
        (static_cast<std::uint32_t>(toByte(c.r * a + dr * keep)) << 16) |
        (static_cast<std::uint32_t>(toByte(c.g * a + dg * keep)) << 8) |
        static_cast<std::uint32_t>(toByte(c.b * a + db * keep));
}

void Canvas::fillRect(const RectF& r, const Paint& paint) {
    fillArea(r.left, r.top, r.right, r.bottom, paint, [&r](float x, float y) {
        // Exact area of the pixel square inside r.
        const float w = std::min(x + 0.5f, r.right) - std::max(x - 0.5f, r.left);
        const float h = std::min(y + 0.5f, r.bottom) - std::max(y - 0.5f, r.top);
        return w > 0 && h > 0 ? clamp01(w) * clamp01(h) : 0.0f;
    });
}

void Canvas::fillRoundRect(const RectF& r, float radius, const Paint& paint) {
    fillArea(r.left, r.top, r.right, r.bottom, paint,
             [&](float x, float y) { return roundRectCoverage(x, y, r, radius); });
}

void Canvas::strokeRoundRect(const RectF& r, float radius, float width, const Paint& paint) {
    // The ring is the outer shape minus the inset one, whose radius shrinks by the width; when the
    // inset shape is empty the whole shape is filled.
    const RectF inner = r.inset(width);
    const float innerRadius = std::max(0.0f, radius - width);
    fillArea(r.left, r.top, r.right, r.bottom, paint, [&](float x, float y) {
        const float outer = roundRectCoverage(x, y, r, radius);
        const float in = inner.width() > 0 && inner.height() > 0
                             ? roundRectCoverage(x, y, inner, innerRadius)
                             : 0.0f;
        return std::max(0.0f, outer - in);
    });
}

void Canvas::fillCircle(PointF c, float radius, const Paint& paint) {
    fillArea(c.x - radius, c.y - radius, c.x + radius, c.y + radius, paint,
             [&](float x, float y) { return circleCoverage(x, y, c, radius); });
}

void Canvas::strokeCircle(PointF c, float radius, float width, const Paint& paint) {
    fillArea(c.x - radius, c.y - radius, c.x + radius, c.y + radius, paint, [&](float x, float y) {
        const float d = std::hypot(x - c.x, y - c.y);
        // The ring is centred width/2 inside the radius, so the stroke lies wholly within the
        // circle's outline.
        return coverageAt(std::fabs(d - (radius - width / 2)) - width / 2);
    });
}

void Canvas::strokeLine(PointF a, PointF b, float width, const Paint& paint) {
    const float h = width / 2;
    // The box is widened by half the width so the round caps fall inside it.
    fillArea(std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h,
             std::max(a.y, b.y) + h, paint,
             [&](float x, float y) { return coverageAt(segmentDistance(x, y, a, b) - h); });
}

void Canvas::fillPolygon(const std::vector<PointF>& pts, const Paint& paint) {
    // Fewer than three points, or an empty canvas, draws nothing.
    if (pts.size() < 3 || width_ == 0) {
        return;
    }
    float top = pts[0].y;
    float bottom = pts[0].y;
    for (const PointF& p : pts) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    // Rows run from the floor of the top to the ceiling of the bottom, clipped to the canvas.
    const int y1 = std::min(height_, static_cast<int>(std::ceil(bottom)) + 1);
    // Each pixel takes 4 × 4 samples of weight 1/16, so a pixel half inside gets about 0.5.
    constexpr int kSamples = 4;
    constexpr float kWeight = 1.0f / (kSamples * kSamples);
    std::vector<float> cover(static_cast<std::size_t>(width_));
    std::vector<std::pair<float, int>> crossings;
    for (int y = y0; y < y1; ++y) {
        std::fill(cover.begin(), cover.end(), 0.0f);
        bool any = false;
        for (int s = 0; s < kSamples; ++s) {
            const float sy = y + (s + 0.5f) / kSamples;
            crossings.clear();
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const PointF& p = pts[i];
                const PointF& q = pts[(i + 1) % pts.size()];
                // The half-open test counts a vertex lying on a sample row once, not twice, and
                // skips horizontal edges.
                if ((p.y <= sy && q.y > sy) || (q.y <= sy && p.y > sy)) {
                    const float x = p.x + (sy - p.y) / (q.y - p.y) * (q.x - p.x);
                    // An edge going down in y adds +1 and one going up adds -1, so overlapping or
                    // self-crossing parts follow the non-zero rule.
                    crossings.emplace_back(x, q.y > p.y ? 1 : -1);
                }
            }
            std::sort(crossings.begin(), crossings.end());
            // Between a crossing and the next, the winding number after the first decides.
            int winding = 0;
            for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].second;
                if (winding == 0) {
                    continue;
                }
                const float xa = crossings[i].first;
                const float xb = crossings[i + 1].first;
                const int pa = std::max(0, static_cast<int>(std::floor(xa)));
                // The span's end is clamped to the last column; each sample is then kept only when
                // it lies in [xa, xb).
                const int pb = std::min(width_ - 1, static_cast<int>(std::floor(xb)));
                for (int px = pa; px <= pb; ++px) {
                    for (int k = 0; k < kSamples; ++k) {
                        const float sx = px + (k + 0.5f) / kSamples;
                        if (sx >= xa && sx < xb) {
                            cover[static_cast<std::size_t>(px)] += kWeight;
                            any = true;
                        }
                    }
                }
            }
        }
        // Rows that no sample touched skip the blend pass.
        if (!any) {
            continue;
        }
        for (int x = 0; x < width_; ++x) {
            const float c = cover[static_cast<std::size_t>(x)];
            if (c > 0) {
                // The paint is read at the pixel centre and blended with the summed coverage.
                blend(x, y, paint.at(x + 0.5f, y + 0.5f), c);
            }
        }
    }
}

void appendCubic(std::vector<PointF>& out, PointF p0, PointF p1, PointF p2, PointF p3,
                 int segments) {
    // Points for t = 1/segments up to 1 are appended, so p0 is never added and the last point is
    // exactly p3; segments 0 adds nothing.
    for (int i = 1; i <= segments; ++i) {
        const float t = static_cast<float>(i) / segments;
        const float u = 1 - t;
        const float a = u * u * u;
        const float b = 3 * u * u * t;
        const float c = 3 * u * t * t;
        const float d = t * t * t;
        out.push_back(
            {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
}

} // namespace quillet::skin
