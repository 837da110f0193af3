#pragma once
// Rich-text layout with real font metrics. Understood tags:
//   <sprite=N>            inline icon: the sprite numbered N (see atlas.h), sized to the text
//   <size=N> ... </size>  font size in reference pixels
//   <color=#rrggbb> ... </color>  (also #rrggbbaa)
//   <b> ... </b>          bolder strokes
// Anything else between angle brackets is shown as written. "\n" breaks a line.
// The font is found on the system at run time (Quicksand Bold, else DejaVu Sans Bold).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/draw2d.h"
#include "engine/core/enum_names.h"

namespace engine {

// Screen-pixel rectangle, origin bottom-left.
struct ScreenRect {
  Vec2 min{0}, max{0};
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
  bool contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
};

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };
constexpr auto enumNames(TextAlign) {
  return std::array{std::pair{"Left", TextAlign::Left}, std::pair{"Center", TextAlign::Center},
                    std::pair{"Right", TextAlign::Right}};
}
constexpr auto enumNames(TextVAlign) {
  return std::array{std::pair{"Top", TextVAlign::Top}, std::pair{"Middle", TextVAlign::Middle},
                    std::pair{"Bottom", TextVAlign::Bottom}};
}

struct TextStyle {
  float size = 48;  // reference pixels
  Color color{1, 1, 1, 1};
  TextAlign align = TextAlign::Center;
  TextVAlign valign = TextVAlign::Middle;
  bool wrap = true;
  bool bold = false;
  float lineSpacing = 1;  // multiplies the font's line height
};

struct TextLine {
  float width = 0;   // without trailing spaces
  float height = 0;  // distance to the next line
  float ascent = 0, descent = 0;
  float baseline = 0;  // screen y
  int firstQuad = 0, quadCount = 0;
};

struct TextLayout {
  std::vector<Quad2D> quads;      // screen pixels, not yet moved by any transform
  std::vector<uint8_t> isSprite;  // per quad: 1 for an inline icon
  std::vector<uint8_t> ownColor;  // per quad: 1 when a <color> tag, not the style, gave its colour
  std::vector<TextLine> lines;
  Vec2 size{0};  // widest line, total height
};

// Lays text out inside box. Sizes are reference pixels times scale (screen pixels
// per reference pixel); glyphs are rasterised at the resulting pixel size.
TextLayout layoutText(std::string_view rich, const TextStyle& style, float scale, const ScreenRect& box);
// The same into a layout whose lists are reused: no allocation once they have room.
void layoutText(std::string_view rich, const TextStyle& style, float scale, const ScreenRect& box, TextLayout& out);

// Path of the font in use, empty when none was found.
const std::string& uiFontPath();
// Ascender and line height in screen pixels for a pixel size (tests, custom layouts).
float fontAscent(float pixelSize);
float fontLineHeight(float pixelSize);
// Blocks the font library has taken from the heap so far (for allocation tests).
long fontLibraryAllocations();

}  // namespace engine
