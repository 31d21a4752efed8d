// The product's pictures: the quill mark, the splash, the about card and the list pictures.
#pragma once

#include "skin/art/skin_art.h"

namespace quillet::skin {

constexpr int kSplashWidth = 420;
constexpr int kSplashHeight = 260;
constexpr int kAboutWidth = 420;
constexpr int kAboutHeight = 260;
// The about card's dark footer starts here: the link line (116, 145)-(360, 180) sits on it,
// the version and copyright lines above it on the light part.
constexpr int kAboutFooterTop = 144;

// The app tile: a rounded square with the white quill, size x size at (x, y).
void paintQuillTile(Canvas& canvas, float x, float y, float size);
// The quill alone, in one colour, fitted into the square (x, y, size).
void paintQuill(Canvas& canvas, float x, float y, float size, Rgba colour);

void paintSplash(Picture& picture);
void paintAbout(Picture& picture);
void paintCollapsedListPicture(Picture& picture);
void paintNoteFlash(Picture& picture);

// Pixels mostly outside the card become the colour key; the rest become opaque.
void applyColourKey(Canvas& canvas, Rgba key);

} // namespace quillet::skin
