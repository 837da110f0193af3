/*
 * Packs named pictures into square texture pages and hands out sprites that say which texture and
 * which part of it to draw. A picture goes through place, which finds or makes its entry, gets a
 * slot from allocate, has paint copy the pixels, and then fills in the sprite. One atlas, built on
 * first use with the built-in shapes already in it, serves the static SpriteAtlas functions and
 * findSprite.
 */
#include "engine/ui/atlas.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/sprite_sheet.h"
#include "engine/ui/shapes.h"

namespace engine {
namespace {

constexpr int kGutter = 2;  // clear pixels around each picture, so filtering never reaches a neighbour

struct Page {
  std::shared_ptr<Image> image;
  int texture = 0;
  int x = 0, y = 0, shelf = 0;  // next free spot on the current shelf, and that shelf's height
};

struct Slot {
  int page = 0, x = 0, y = 0, w = 0, h = 0;  // the picture's pixels, inside its gutter
};

struct Entry {
  Sprite sprite;
  Slot slot;
};

// Owns the entries; byName and numbered only point into them, so an entry must not be erased or
// moved while the atlas lives.
struct Atlas {
  std::vector<Page> pages;
  std::deque<Entry> entries;  // stable addresses: callers keep Sprite pointers
  std::unordered_map<std::string, Entry*> byName;
  std::vector<Entry*> numbered;  // <sprite=N>

  Entry* find(const std::string& name) {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
  }

  Page& newPage(int size) {
    Page p;
    p.image = std::make_shared<Image>();
    p.image->resize(size, size);
    // The name uses the page count before the push, so the first page is "ui/atlas/0".
    p.texture = TextureStore::add("ui/atlas/" + std::to_string(pages.size()), p.image);
    pages.push_back(p);
    return pages.back();
  }

  // Shelf packing: left to right along a shelf, shelves bottom to top, then a new page.
  Slot allocate(int w, int h) {
    // Space is reserved with the gutter on both sides: a 128 by 48 picture takes 132 by 52.
    const int sw = w + 2 * kGutter, sh = h + 2 * kGutter;
    if (sw > SpriteAtlas::kPageSize || sh > SpriteAtlas::kPageSize) {
      // The page is square because place divides both texture coordinates by the one width. It is
      // larger than kPageSize, which is how the loop below recognises and skips it.
      newPage(std::max(sw, sh));
      return take(static_cast<int>(pages.size()) - 1, sw, sh);
    }
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
      Page& p = pages[i];
      const int size = p.image->width;
      if (size != SpriteAtlas::kPageSize) continue;  // a page of its own
      // The shelf has no width left, so the next one starts on top of it. With x at 924, a picture
      // needing 132 would end at 1056, past 1024; x returns to 0 and y rises by the height of the
      // tallest slot on the closed shelf.
      if (p.x + sw > size) p.x = 0, p.y += p.shelf, p.shelf = 0;
      if (p.y + sh <= size) return take(i, sw, sh);
    }
    newPage(SpriteAtlas::kPageSize);
    return take(static_cast<int>(pages.size()) - 1, sw, sh);
  }

  Slot take(int page, int sw, int sh) {
    Page& p = pages[page];
    // The slot excludes the gutter: the first 128 by 128 picture on a page sits at 2, 2, and the
    // next one starts at x 134.
    Slot s{page, p.x + kGutter, p.y + kGutter, sw - 2 * kGutter, sh - 2 * kGutter};
    p.x += sw;
    p.shelf = std::max(p.shelf, sh);
    return s;
  }

  void paint(const Slot& s, const Image& src) {
    Image& dst = *pages[s.page].image;
    for (int y = -kGutter; y < s.h + kGutter; ++y)
      for (int x = -kGutter; x < s.w + kGutter; ++x) {
        // The gutter is written too, as clear black, so a replaced picture leaves no old colours
        // there for bleed to pick up.
        uint8_t* d = &dst.rgba[(static_cast<size_t>(s.y + y) * dst.width + s.x + x) * 4];
        const bool inside = x >= 0 && y >= 0 && x < s.w && y < s.h;
        for (int k = 0; k < 4; ++k) d[k] = inside ? src.rgba[(static_cast<size_t>(y) * src.width + x) * 4 + k] : 0;
      }
    // Each pass carries colour one pixel further, so filling the gutter takes as many passes as
    // kGutter is wide.
    bleed(dst, s);
    bleed(dst, s);
    ++dst.version;
  }

  // Clear pixels of the slot and its gutter take a neighbour's colour, so filtering never pulls in black.
  static void bleed(Image& img, const Slot& s) {
    const int x0 = s.x - kGutter, y0 = s.y - kGutter, w = s.w + 2 * kGutter, h = s.h + 2 * kGutter;
    // Neighbours are read from this copy; reading the live image would let colour run along the
    // scan direction within a single pass.
    std::vector<uint8_t> before(static_cast<size_t>(w) * h * 4);
    auto px = [&](int x, int y) { return &img.rgba[(static_cast<size_t>(y0 + y) * img.width + x0 + x) * 4]; };
    for (int y = 0; y < h; ++y) std::copy_n(px(0, y), w * 4, &before[static_cast<size_t>(y) * w * 4]);
    static const int dx[] = {1, -1, 0, 0, 1, 1, -1, -1}, dy[] = {0, 0, 1, -1, 1, -1, 1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* d = px(x, y);
        // Only colour is lent below. Alpha stays 0, so the filled pixels remain invisible.
        if (d[3] != 0) continue;
        for (int k = 0; k < 8; ++k) {
          int nx = x + dx[k], ny = y + dy[k];
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const uint8_t* n = &before[(static_cast<size_t>(ny) * w + nx) * 4];
          if (n[3] == 0 && (n[0] | n[1] | n[2]) == 0) continue;  // nothing to lend yet
          d[0] = n[0], d[1] = n[1], d[2] = n[2];
          break;
        }
      }
  }

  // Places or replaces a picture; numbered pictures get the next number unless they have one.
  int place(const std::string& name, const Image& img, Vec4 border, bool number) {
    // The byte count must match exactly, since paint indexes the source by width and height
    // without further checks.
    if (name.empty() || img.width <= 0 || img.height <= 0 ||
        img.rgba.size() != static_cast<size_t>(img.width) * img.height * 4) {
      Log::warning("sprite '" + name + "': " + (name.empty() ? "no name" : "empty image") + ", not added");
      return -1;
    }
    // A known name keeps its entry, so Sprite pointers already handed out show the new picture.
    Entry* e = find(name);
    if (!e) {
      entries.push_back(Entry{});
      e = &entries.back();
      e->sprite.name = name;
      byName[name] = e;
    }
    // A new entry has a 0 by 0 slot and so always allocates. A replacement of the same size is
    // painted over the old pixels; another size moves to a new slot.
    if (e->slot.w != img.width || e->slot.h != img.height) e->slot = allocate(img.width, img.height);
    paint(e->slot, img);
    const Page& p = pages[e->slot.page];
    const float size = static_cast<float>(p.image->width);
    e->sprite.texture = p.texture;
    // A 128 pixel wide picture at x 2 on a 1024 page spans u from 2/1024 to 130/1024, leaving the
    // gutter out.
    e->sprite.uvMin = Vec2(e->slot.x, e->slot.y) / size;
    e->sprite.uvMax = Vec2(e->slot.x + e->slot.w, e->slot.y + e->slot.h) / size;
    e->sprite.size = Vec2(img.width, img.height);
    e->sprite.border = border;
    // A built-in shape has no number until a program adds a picture under its name; it then gets
    // the next free one.
    auto it = std::find(numbered.begin(), numbered.end(), e);
    if (it != numbered.end()) return static_cast<int>(it - numbered.begin());
    if (!number) return -1;
    numbered.push_back(e);
    return static_cast<int>(numbered.size()) - 1;
  }
};

std::unique_ptr<Atlas> freshAtlas() {
  auto fresh = std::make_unique<Atlas>();
  for (const BuiltInShape& s : paintBuiltInShapes()) fresh->place(s.name, *s.image, s.border, false);
  return fresh;
}

std::unique_ptr<Atlas>& atlasSlot() {
  static std::unique_ptr<Atlas> a = freshAtlas();
  return a;
}

Atlas& atlas() { return *atlasSlot(); }

}  // namespace

int SpriteAtlas::add(const std::string& name, const Image& image, Vec4 border) {
  return atlas().place(name, image, border, true);
}

void SpriteAtlas::addSheet(const SpriteSheet& sheet) {
  for (const auto& e : sheet.sprites) {
    if (e.image.image)
      add(e.name, *e.image.image, e.border);
    else
      Log::warning("sprite '" + e.name + "': no picture from '" + e.image.path + "', not added");
  }
}

const Sprite* SpriteAtlas::byIndex(int index) {
  auto& n = atlas().numbered;
  return index >= 0 && index < static_cast<int>(n.size()) ? &n[index]->sprite : nullptr;
}

const Sprite* SpriteAtlas::byName(const std::string& name) {
  Entry* e = atlas().find(name);
  return e ? &e->sprite : nullptr;
}

void SpriteAtlas::reset() {
  std::unique_ptr<Atlas>& slot = atlasSlot();  // the first atlas names its pages before the fresh one
  // The fresh atlas is complete before the assignment destroys the old one. It counts its pages
  // from 0 again, so it registers the same texture names.
  slot = freshAtlas();
}

int SpriteAtlas::count() { return static_cast<int>(atlas().numbered.size()); }
int SpriteAtlas::pageCount() { return static_cast<int>(atlas().pages.size()); }
std::shared_ptr<Image> SpriteAtlas::page(int index) {
  auto& p = atlas().pages;
  return index >= 0 && index < static_cast<int>(p.size()) ? p[index].image : nullptr;
}

// Atlas sprites come first, so one hides a texture of the same name. When neither is found, out is
// left untouched.
bool findSprite(const std::string& name, Sprite& out) {
  if (const Sprite* s = SpriteAtlas::byName(name)) {
    out = *s;
    return true;
  }
  int id = TextureStore::find(name);
  if (id < 0) return false;
  Image* img = TextureStore::get(id);
  out = Sprite{};
  out.name = name;
  out.texture = id;
  out.size = img ? Vec2(img->width, img->height) : Vec2(1);
  return true;
}

}  // namespace engine
