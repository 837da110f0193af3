/*
 * Turns tagged text into positioned, coloured quads. parse resolves the tags into items that
 * already carry their pixel size, colour and measurements; layoutText then wraps those items into
 * lines, measures each line and emits quads from the top down. Glyphs come from one process-wide
 * Font, opened on first use, which rasterises a glyph when it is first asked for, packs it into an
 * atlas page and keeps it. The working lists are per thread and reused, so the list parse returns
 * lasts only until the next parse on that thread.
 */
#include "engine/ui/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/core/image.h"
#include "engine/core/log.h"
#include "engine/ui/atlas.h"

namespace engine {
namespace {

constexpr int kPage = 1024;  // glyph atlas page size

// The font library's memory, counted: drawing a glyph for the first time allocates, laying
// out text whose glyphs are drawn already does not.
std::atomic<long> g_fontAllocs{0};
void* fontAlloc(FT_Memory, long size) {
  g_fontAllocs.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(static_cast<size_t>(size));
}
void fontFree(FT_Memory, void* block) { std::free(block); }
void* fontRealloc(FT_Memory, long, long size, void* block) {
  g_fontAllocs.fetch_add(1, std::memory_order_relaxed);
  return std::realloc(block, static_cast<size_t>(size));
}
FT_MemoryRec_ g_fontMemory{nullptr, fontAlloc, fontFree, fontRealloc};

// FT_Init_FreeType's library on our memory.
bool openLibrary(FT_Library& lib) {
  if (FT_New_Library(&g_fontMemory, &lib)) return false;
  FT_Add_Default_Modules(lib);
  FT_Set_Default_Properties(lib);
  return true;
}

// Tries the two usual paths before walking any folder. The scan puts the file name in the outer
// loop, so Quicksand under either root is preferred to DejaVu under the first.
std::string findFont() {
  const char* direct[] = {"/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
  for (const char* p : direct) {
    std::error_code ec;
    if (std::filesystem::exists(p, ec)) return p;
  }
  // Packaged elsewhere: look the files up by name under the font folders.
  for (const char* want : {"Quicksand-Bold.ttf", "DejaVuSans-Bold.ttf"}) {
    for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
      std::error_code ec;
      if (!std::filesystem::is_directory(root, ec)) continue;
      for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
           it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == want) return it->path().string();
    }
  }
  return {};
}

// One rasterised character, measured in pixels. left and top place the bitmap's top-left corner
// relative to the pen and the baseline; drawable stays false for blanks and failures, while
// advance may still count.
struct Glyph {
  bool drawable = false;
  int width = 0, height = 0, left = 0, top = 0;
  float advance = 0;
  Vec2 uvMin{0}, uvMax{0};
  int texture = 0;
};

struct Metrics {
  float ascent = 0, descent = 0, height = 0;  // descent positive, below the baseline
};

struct Page {
  std::shared_ptr<Image> image;
  int texture = 0;
  int x = 1, y = 1, rowHeight = 0;
};

class Font {
 public:
  // On failure face_ is null and path_ empty, so ok() and path() agree; the object stays usable,
  // with estimated metrics and glyphs that draw nothing.
  Font() {
    path_ = findFont();
    if (path_.empty()) {
      Log::warning("no interface font found under /usr/share/fonts (install fonts-quicksand)");
      return;
    }
    if (!openLibrary(lib_) || FT_New_Face(lib_, path_.c_str(), 0, &face_)) {
      Log::warning("cannot open the interface font " + path_);
      face_ = nullptr;
      path_.clear();
    }
  }
  ~Font() {
    if (face_) FT_Done_Face(face_);
    if (lib_) FT_Done_Library(lib_);
  }
  const std::string& path() const { return path_; }
  bool ok() const { return face_ != nullptr; }

  Metrics metrics(int px) {
    auto it = metrics_.find(px);
    if (it != metrics_.end()) return it->second;
    Metrics m;
    if (ok()) {
      // Scaled from design units so the numbers do not depend on hinting.
      float k = static_cast<float>(px) / face_->units_per_EM;
      m.ascent = face_->ascender * k;
      m.descent = -face_->descender * k;
      m.height = std::max(face_->height * k, m.ascent + m.descent);
    } else {
      m = {px * 0.8f, px * 0.2f, px * 1.2f};
    }
    metrics_[px] = m;
    return m;
  }

  // Returns the cached glyph or rasterises it now. The reference stays valid for the Font's life,
  // because map nodes do not move and nothing erases them; parsed items depend on that.
  const Glyph& glyph(uint32_t cp, int px, bool bold) {
    // Bold sits in bit 0, the size from bit 1 and the codepoint from bit 20. pixelSize caps sizes
    // at 512, which ends at bit 10, so the fields cannot overlap.
    uint64_t key = (static_cast<uint64_t>(cp) << 20) | (static_cast<uint64_t>(px) << 1) | (bold ? 1 : 0);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    // The entry exists before rasterising starts, so a glyph that fails is remembered as blank and
    // not tried again.
    Glyph& g = glyphs_[key];
    if (!ok()) return g;
    FT_Set_Pixel_Sizes(face_, 0, px);
    if (FT_Load_Char(face_, cp, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP)) return g;
    FT_GlyphSlot slot = face_->glyph;
    // Measured in 64ths of a pixel: at 40 px the strength is 128, or 2 pixels, a twentieth of the
    // size.
    FT_Pos strength = bold ? px * 64 / 20 : 0;
    if (bold && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&slot->outline, strength);
    // The advance grows by the same strength, or bold letters would crowd each other. It is set
    // before rendering so that a blank such as a space still moves the pen.
    g.advance = (slot->advance.x + strength) / 64.0f;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    if (g.width == 0 || g.height == 0) return g;
    Page& page = room(g.width, g.height);
    Image& img = *page.image;
    for (int row = 0; row < g.height; ++row) {
      // FreeType rows run top-down, ours bottom-up.
      const uint8_t* src = bm.buffer + row * bm.pitch;
      // For a 10-row glyph at page.y 1, source row 0 lands on image row 10 and row 9 on image row
      // 1.
      int dy = page.y + (g.height - 1 - row);
      for (int col = 0; col < g.width; ++col) {
        uint8_t* d = &img.rgba[(static_cast<size_t>(dy) * kPage + page.x + col) * 4];
        d[0] = d[1] = d[2] = 255;
        d[3] = src[col];
      }
    }
    ++img.version;
    g.uvMin = Vec2(static_cast<float>(page.x) / kPage, static_cast<float>(page.y) / kPage);
    g.uvMax = Vec2(static_cast<float>(page.x + g.width) / kPage, static_cast<float>(page.y + g.height) / kPage);
    g.texture = page.texture;
    g.drawable = true;
    // Two clear texels before the next glyph keep filtering from picking up its edge.
    page.x += g.width + 2;
    page.rowHeight = std::max(page.rowHeight, g.height);
    return g;
  }

 private:
  // Shelf packing; a new page when the current one is full.
  Page& room(int w, int h) {
    // Only the newest page is considered. At x 1000 a glyph 30 wide would reach 1031, past 1024,
    // so a new shelf starts above the tallest glyph of the old one. The returned reference holds
    // until another page is added.
    if (!pages_.empty()) {
      Page& p = pages_.back();
      if (p.x + w + 1 > kPage) {
        p.x = 1;
        p.y += p.rowHeight + 2;
        p.rowHeight = 0;
      }
      if (p.y + h + 1 <= kPage) return p;
    }
    Page p;
    p.image = std::make_shared<Image>();
    p.image->resize(kPage, kPage);
    // White everywhere so filtering at glyph edges never darkens; alpha carries the shape.
    for (size_t i = 0; i < p.image->rgba.size(); i += 4)
      p.image->rgba[i] = p.image->rgba[i + 1] = p.image->rgba[i + 2] = 255;
    p.texture = TextureStore::add("ui/glyphs" + std::to_string(pages_.size()), p.image);
    pages_.push_back(p);
    return pages_.back();
  }

  std::string path_;
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
  std::map<uint64_t, Glyph> glyphs_;
  std::map<int, Metrics> metrics_;
  std::vector<Page> pages_;
};

Font& font() {
  static Font f;
  return f;
}

// Rounds to whole pixels so nearby sizes share glyphs, and clamps: 0.3 becomes 1 and 900 becomes
// 512.
int pixelSize(float size) { return std::clamp(static_cast<int>(std::lround(size)), 1, 512); }

// Decodes one UTF-8 character and moves i past it; i must be inside s. The lead byte tells how
// many bytes follow: C3 A9 gives 3, then 3 * 64 + 41 = 233. A sequence cut off by the end of the
// text stops there.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  uint32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra && i < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  return cp;
}

// Accepts the value with or without double quotes and writes out only on success. #ff8000 gives
// red 1, green 128 / 255 and blue 0, with alpha 1 because its two digits are absent.
bool parseHexColor(std::string_view v, Color& out) {
  if (!v.empty() && v.front() == '"' && v.back() == '"' && v.size() >= 2) v = v.substr(1, v.size() - 2);
  if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return false;
  auto byte = [&](size_t at, float& f) {
    unsigned n = 0;
    for (size_t k = at; k < at + 2; ++k) {
      char ch = v[k];
      int d = ch >= '0' && ch <= '9'   ? ch - '0'
              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                       : -1;
      if (d < 0) return false;
      n = n * 16 + d;
    }
    f = n / 255.0f;
    return true;
  };
  Color c{0, 0, 0, 1};
  if (!byte(1, c.r) || !byte(3, c.g) || !byte(5, c.b)) return false;
  if (v.size() == 9 && !byte(7, c.a)) return false;
  out = c;
  return true;
}

// The whole value must be a number, so 12px fails although stof reads the 12; stof throws on text
// that is no number, which also counts as failure. out may have changed even when the result is
// false.
bool parseNumber(std::string_view v, float& out) {
  if (v.empty()) return false;
  try {
    size_t used = 0;
    out = std::stof(std::string(v), &used);
    return used == v.size() && out >= 0;
  } catch (...) {
    return false;
  }
}

enum class Kind { Glyph, Sprite, Space, Newline };

// One character, icon or break with its measurements settled, so wrapping needs no glyph lookups.
// glyph is null for sprites and newlines, and a newline has no advance.
struct Item {
  Kind kind = Kind::Glyph;
  uint32_t cp = 0;
  int px = 0;
  Color color;
  bool tagColor = false;  // the colour comes from a <color> tag
  bool bold = false;
  const Glyph* glyph = nullptr;
  const Sprite* sprite = nullptr;
  float advance = 0, ascent = 0, descent = 0, lineHeight = 0;
};

// Sprites sit a little below the baseline and stand a little taller than capitals.
constexpr float kSpriteHeight = 1.1f, kSpriteDrop = 0.18f, kSpriteGap = 0.06f;

// The lists one layout works with, kept between layouts so that laying text out again
// allocates nothing once they have room.
struct Scratch {
  std::vector<Item> items;
  std::vector<float> sizes;
  std::vector<Color> colors;
};
Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

// Size and colour tags act on stacks whose first entry is the style's own value; a surplus closing
// tag cannot pop that entry and simply vanishes from the text.
const std::vector<Item>& parse(std::string_view s, const TextStyle& style, float scale) {
  std::vector<Item>& items = scratch().items;
  std::vector<float>& sizes = scratch().sizes;
  std::vector<Color>& colors = scratch().colors;
  items.clear();
  sizes.assign(1, style.size);
  colors.assign(1, style.color);
  int boldDepth = style.bold ? 1 : 0;
  Font& f = font();
  // Stamps the item with the state in force now, so a tag affects only what follows it. A size of
  // 48 at scale 0.5 is measured and drawn at 24 px.
  auto push = [&](Item it) {
    it.px = pixelSize(sizes.back() * scale);
    it.color = colors.back();
    it.tagColor = colors.size() > 1;
    it.bold = boldDepth > 0;
    Metrics m = f.metrics(it.px);
    it.ascent = m.ascent;
    it.descent = m.descent;
    it.lineHeight = m.height;
    if (it.kind == Kind::Sprite) {
      float h = it.px * kSpriteHeight;
      Vec2 sz = it.sprite->size;
      // At 20 px a square sprite is 22 high and 22 wide, plus 1.2 of space on each side: 24.4 in
      // all. layoutText subtracts the same gaps again, so the two formulas must change together.
      it.advance = h * sz.x / std::max(sz.y, 1.0f) + 2 * it.px * kSpriteGap;
      it.ascent = std::max(m.ascent, h - it.px * kSpriteDrop);
      it.descent = std::max(m.descent, it.px * kSpriteDrop);
      it.lineHeight = std::max(m.height, h * 1.1f);
    } else if (it.kind != Kind::Newline) {
      it.glyph = &f.glyph(it.cp, it.px, it.bold);
      it.advance = it.glyph->advance;
    }
    items.push_back(it);
  };
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '<') {
      size_t close = s.find('>', i);
      if (close != std::string_view::npos) {
        std::string_view tag = s.substr(i + 1, close - i - 1);
        std::string_view key = tag.substr(0, tag.find('='));
        std::string_view val = tag.find('=') == std::string_view::npos ? "" : tag.substr(tag.find('=') + 1);
        bool known = true;
        float num = 0;
        Color col;
        if (key == "sprite" && parseNumber(val, num) && SpriteAtlas::byIndex(static_cast<int>(num))) {
          Item it;
          it.kind = Kind::Sprite;
          it.sprite = SpriteAtlas::byIndex(static_cast<int>(num));
          push(it);
        } else if (key == "size" && parseNumber(val, num) && num > 0) {
          sizes.push_back(num);
        } else if (tag == "/size") {
          if (sizes.size() > 1) sizes.pop_back();
        } else if (key == "color" && parseHexColor(val, col)) {
          colors.push_back(col);
        } else if (tag == "/color") {
          if (colors.size() > 1) colors.pop_back();
        } else if (tag == "b") {
          ++boldDepth;
        } else if (tag == "/b") {
          boldDepth = std::max(0, boldDepth - 1);
        } else {
          known = false;
        }
        if (known) {
          i = close + 1;
          continue;
        }
      }
    }
    Item it;
    // Moves i on before the branches below, which lets a carriage return be skipped with continue.
    // Tabs become single spaces.
    it.cp = nextCodepoint(s, i);
    if (it.cp == '\n')
      it.kind = Kind::Newline;
    else if (it.cp == ' ' || it.cp == '\t')
      it.kind = Kind::Space, it.cp = ' ';
    else if (it.cp == '\r')
      continue;
    push(it);
  }
  return items;
}

}  // namespace

long fontLibraryAllocations() { return g_fontAllocs.load(std::memory_order_relaxed); }

const std::string& uiFontPath() { return font().path(); }
float fontAscent(float pixelSize) { return font().metrics(engine::pixelSize(pixelSize)).ascent; }
float fontLineHeight(float pixelSize) { return font().metrics(engine::pixelSize(pixelSize)).height; }

TextLayout layoutText(std::string_view rich, const TextStyle& style, float scale, const ScreenRect& box) {
  TextLayout out;
  layoutText(rich, style, scale, box, out);
  return out;
}

void layoutText(std::string_view rich, const TextStyle& style, float scale, const ScreenRect& box, TextLayout& out) {
  out.quads.clear();
  out.isSprite.clear();
  out.ownColor.clear();
  out.lines.clear();
  out.size = Vec2(0);
  const std::vector<Item>& items = parse(rich, style, scale);
  const float maxWidth = style.wrap ? box.size().x : 1e30f;

  // Greedy word wrap: a word moves to the next line when it would cross the edge;
  // a word wider than the box stays alone on its line.
  struct LineSpan {
    size_t begin, end;
    float width;
  };
  thread_local std::vector<LineSpan> spans;
  spans.clear();
  size_t lineBegin = 0;
  // pen includes the spaces after a word and visible does not, so trailing spaces do not push
  // centred or right-aligned text sideways.
  float pen = 0, visible = 0;
  size_t i = 0;
  while (i < items.size()) {
    if (items[i].kind == Kind::Newline) {
      spans.push_back({lineBegin, i, visible});
      lineBegin = ++i;
      pen = visible = 0;
      continue;
    }
    size_t j = i;
    float word = 0;
    while (j < items.size() && (items[j].kind == Kind::Glyph || items[j].kind == Kind::Sprite))
      word += items[j++].advance;
    float space = 0;
    size_t k = j;
    while (k < items.size() && items[k].kind == Kind::Space) space += items[k++].advance;
    // With a box 100 wide and the pen at 60, a word of 50 starts a new line. Requiring i past
    // lineBegin avoids an empty line before an overlong word, and the 0.01 absorbs float rounding.
    if (j > i && i > lineBegin && pen + word > maxWidth + 0.01f) {
      spans.push_back({lineBegin, i, visible});
      lineBegin = i;
      pen = visible = 0;
    }
    visible = j > i ? pen + word : visible;
    pen += word + space;
    i = k;
  }
  // Adds the last line unconditionally, so empty text still yields one line of the base height.
  spans.push_back({lineBegin, items.size(), visible});

  Metrics base = font().metrics(pixelSize(style.size * scale));
  float total = 0;
  for (auto& sp : spans) {
    TextLine line;
    line.width = sp.width;
    line.ascent = base.ascent;
    line.descent = base.descent;
    float lh = 0;
    bool any = false;
    for (size_t k = sp.begin; k < sp.end; ++k) {
      const Item& it = items[k];
      if (!any) line.ascent = line.descent = 0;  // the line's own items decide, not the base size
      any = true;
      line.ascent = std::max(line.ascent, it.ascent);
      line.descent = std::max(line.descent, it.descent);
      lh = std::max(lh, it.lineHeight);
    }
    if (!any) lh = base.height;
    line.height = std::max(lh, line.ascent + line.descent) * style.lineSpacing;
    total += line.height;
    out.lines.push_back(line);
  }

  // Screen y grows upward: in a box from 0 to 100, 40 of text starts at 100 for Top, 70 for Middle
  // and 40 for Bottom.
  float top = style.valign == TextVAlign::Top      ? box.max.y
              : style.valign == TextVAlign::Bottom ? box.min.y + total
                                                   : box.center().y + total * 0.5f;
  float y = top;
  for (size_t li = 0; li < spans.size(); ++li) {
    TextLine& line = out.lines[li];
    float gap = line.height - (line.ascent + line.descent);
    line.baseline = std::round(y - gap * 0.5f - line.ascent);
    y -= line.height;
    float x = style.align == TextAlign::Left    ? box.min.x
              : style.align == TextAlign::Right ? box.max.x - line.width
                                                : box.center().x - line.width * 0.5f;
    x = std::round(x);
    line.firstQuad = static_cast<int>(out.quads.size());
    for (size_t k = spans[li].begin; k < spans[li].end; ++k) {
      const Item& it = items[k];
      if (it.kind == Kind::Sprite) {
        float h = it.px * kSpriteHeight;
        float w = it.advance - 2 * it.px * kSpriteGap;
        Quad2D q;
        q.min = Vec2(x + it.px * kSpriteGap, line.baseline - it.px * kSpriteDrop);
        q.max = q.min + Vec2(w, h);
        q.uvMin = it.sprite->uvMin;
        q.uvMax = it.sprite->uvMax;
        q.texture = it.sprite->texture;
        q.color = Color{1, 1, 1, it.color.a};  // icons keep their own colours
        out.quads.push_back(q);
        // quads, isSprite and ownColor grow together, because recolouring reads them by one shared
        // index.
        out.isSprite.push_back(1);
        out.ownColor.push_back(it.tagColor);
      } else if (it.glyph && it.glyph->drawable) {
        const Glyph& g = *it.glyph;
        Quad2D q;
        // Glyphs snap to whole pixels to stay sharp, while x keeps its fraction so the rounding
        // does not add up along the line.
        q.min = Vec2(std::round(x) + g.left, line.baseline + g.top - g.height);
        q.max = q.min + Vec2(g.width, g.height);
        q.uvMin = g.uvMin;
        q.uvMax = g.uvMax;
        q.texture = g.texture;
        q.color = it.color;
        out.quads.push_back(q);
        out.isSprite.push_back(0);
        out.ownColor.push_back(it.tagColor);
      }
      x += it.advance;
    }
    line.quadCount = static_cast<int>(out.quads.size()) - line.firstQuad;
    out.size.x = std::max(out.size.x, line.width);
  }
  out.size.y = total;
}

}  // namespace engine
