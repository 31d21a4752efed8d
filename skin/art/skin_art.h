// What skin.dll draws: the catalogue of elements, their natural sizes, colours and pictures.
#pragma once

#include "skin/art/canvas.h"
#include "skin/skin_ids.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillet::skin {

// Pixels outside the rounded splash and about cards have exactly this colour.
constexpr Rgba kColourKey = rgb(255, 0, 255);

struct ElementInfo {
    int width = 0; // natural size
    int height = 0;
    bool scalable = false; // drawn afresh at any size; otherwise drawn at its natural size
    bool translucent = false;
};

// Text laid over a picture by whoever can render fonts (the DLL, with GDI).
enum class TextFace { Display, Ui };
enum class TextAlign { Left, Centre, Right };
struct TextRun {
    std::wstring text;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int pixelHeight = 12; // character height
    int weight = 400;
    Rgba colour;
    TextFace face = TextFace::Ui;
    TextAlign align = TextAlign::Left;
};

struct Picture {
    Canvas canvas;
    std::vector<TextRun> text;
};

// Every element the skin answers, in ascending order.
const std::vector<ElementId>& knownElements();
std::optional<ElementInfo> elementInfo(ElementId id);
// A colour property as 0x00BBGGRR.
std::optional<std::uint32_t> elementColour(ElementId id, int property);
std::optional<int> elementMetric(ElementId id, int property);
// The element drawn at width x height (0 = natural); elements that are not scalable are
// always drawn at their natural size. Nothing for an unknown element or an absurd size.
std::optional<Picture> renderElement(ElementId id, int width = 0, int height = 0);

} // namespace quillet::skin
