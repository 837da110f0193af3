// The sprite atlas: pictures registered by name (in code or from PNG files
// listed in a sprite sheet asset), numbered for rich text, packed into pages.
#include "engine/ui/atlas.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/sprite_sheet.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using uitest::solid;

namespace {

// The page pixel under a point of a sprite, in the sprite's own pixels (y up).
const uint8_t* texel(const Sprite& s, int x, int y) {
  // The uv corner times the page size is the sprite's first pixel: 0.25 on a page 1024 wide is
  // column 256, and x = 4 then reads column 260. An x of -1, or of the sprite's width, reads the
  // gutter beside it.
  const Image& page = *TextureStore::get(s.texture);
  int px = static_cast<int>(s.uvMin.x * page.width) + x, py = static_cast<int>(s.uvMin.y * page.height) + y;
  return &page.rgba[(static_cast<size_t>(py) * page.width + px) * 4];
}

// Also asks for full alpha, so a clear pixel never passes as black.
void expectColour(const uint8_t* p, int r, int g, int b, const std::string& what) {
  EXPECT_EQ(p[0], r) << what;
  EXPECT_EQ(p[1], g) << what;
  EXPECT_EQ(p[2], b) << what;
  EXPECT_EQ(p[3], 255) << what;
}

// Warning lines logged while it lives.
struct Warnings {
  // Must stay above id: members are set up in order, and the listener may write to this list as
  // soon as it is added.
  std::vector<std::string> lines;
  int id = Log::addListener([this](const std::string& l) {
    if (l.starts_with("warning: ")) lines.push_back(l);
  });
  // Quiet mode does not keep lines from listeners, so the warnings still arrive here.
  Warnings() { Log::setQuiet(true); }
  // The listener points at this object and has to be removed before the object is gone.
  ~Warnings() {
    Log::removeListener(id);
    Log::setQuiet(false);
  }
};

class Atlas : public uitest::FreshAtlas {};

TEST_F(Atlas, AddedPicturesAreFoundByNameAndNumberedInOrder) {
  EXPECT_EQ(SpriteAtlas::count(), 0);  // the built-in shapes have names only
  ASSERT_NE(SpriteAtlas::byName("panel"), nullptr);
  EXPECT_EQ(SpriteAtlas::byName("panel")->border, Vec4(44, 48, 44, 44));

  Image two = solid(4, 3, Color{0, 0, 1, 1});
  // Row 2 from the bottom, column 3, first byte: (2 * 4 + 3) * 4 = 44. Adding red to blue gives
  // magenta. A picture stored upside down or with a wrong row length would put it elsewhere.
  two.rgba[(2 * 4 + 3) * 4 + 0] = 255;  // the top-right pixel turns magenta
  EXPECT_EQ(SpriteAtlas::add("red", solid(5, 2, Color{1, 0, 0, 1})), 0);
  EXPECT_EQ(SpriteAtlas::add("blue", two, Vec4(1, 1, 1, 1)), 1);
  EXPECT_EQ(SpriteAtlas::count(), 2);

  const Sprite* red = SpriteAtlas::byName("red");
  const Sprite* blue = SpriteAtlas::byName("blue");
  ASSERT_TRUE(red && blue);
  EXPECT_EQ(SpriteAtlas::byIndex(0), red);
  EXPECT_EQ(SpriteAtlas::byIndex(1), blue);
  // One past the end and below zero both give null, so a number taken from text can be looked up
  // first and checked afterwards.
  EXPECT_EQ(SpriteAtlas::byIndex(2), nullptr);
  EXPECT_EQ(SpriteAtlas::byIndex(-1), nullptr);
  EXPECT_EQ(red->size, Vec2(5, 2));
  EXPECT_EQ(blue->border, Vec4(1, 1, 1, 1));
  // The far corner of a 5 x 2 picture, which shows that the whole of it was copied.
  expectColour(texel(*red, 4, 1), 255, 0, 0, "red");
  expectColour(texel(*blue, 0, 0), 0, 0, 255, "blue, bottom left");
  expectColour(texel(*blue, 3, 2), 255, 0, 255, "blue, top right");
  // The uv range covers the picture exactly.
  const Image& page = *TextureStore::get(blue->texture);
  // Exact equality: the range runs from edge to edge, with no inset of half a pixel.
  EXPECT_EQ((blue->uvMax - blue->uvMin) * Vec2(page.width, page.height), Vec2(4, 3));

  Sprite found;
  // The other way to look up: it copies the sprite out and tells by its result whether the name
  // was known.
  EXPECT_TRUE(findSprite("red", found));
  EXPECT_EQ(found.uvMin, red->uvMin);
  EXPECT_FALSE(findSprite("nothing", found));
}

TEST_F(Atlas, AddingANameAgainReplacesItsPictureAndKeepsItsNumber) {
  SpriteAtlas::add("a", solid(8, 8, Color{1, 0, 0, 1}));
  SpriteAtlas::add("b", solid(8, 8, Color{0, 1, 0, 1}));
  const Sprite* a = SpriteAtlas::byName("a");
  // The version is noted first because a repaint in place changes neither the texture number nor
  // the uv range. The version is what shows that the page's pixels changed.
  const uint64_t before = TextureStore::get(a->texture)->version;
  EXPECT_EQ(SpriteAtlas::add("a", solid(8, 8, Color{0, 0, 1, 1})), 0);  // same size: same place
  EXPECT_GT(TextureStore::get(a->texture)->version, before);            // the renderer uploads it again
  expectColour(texel(*a, 3, 3), 0, 0, 255, "repainted");
  // 20 x 10 does not fit the old 8 x 8 place, so the picture gets another one, while its number
  // and the Sprite object stay the same.
  EXPECT_EQ(SpriteAtlas::add("a", solid(20, 10, Color{1, 1, 0, 1})), 0);
  EXPECT_EQ(SpriteAtlas::byName("a"), a);  // callers' pointers follow the new picture
  EXPECT_EQ(a->size, Vec2(20, 10));
  expectColour(texel(*a, 19, 9), 255, 255, 0, "bigger");
  expectColour(texel(*SpriteAtlas::byName("b"), 7, 7), 0, 255, 0, "the neighbour is untouched");
  EXPECT_EQ(SpriteAtlas::count(), 2);
  // A program may repaint a built-in shape; it then gets a number too.
  EXPECT_EQ(SpriteAtlas::add("circle", solid(4, 4, Color{1, 0, 0, 1})), 2);
}

TEST_F(Atlas, EmptyPicturesAreRefusedWithOneWarningEach) {
  Warnings w;
  Image broken = solid(4, 4, Color{1, 1, 1, 1});
  // 4 x 4 pixels need 64 bytes. With 10 left, the size and the data disagree, and this counts as
  // empty.
  broken.rgba.resize(10);
  EXPECT_EQ(SpriteAtlas::add("none", Image{}), -1);
  EXPECT_EQ(SpriteAtlas::add("broken", broken), -1);
  EXPECT_EQ(SpriteAtlas::add("", solid(2, 2, Color{1, 1, 1, 1})), -1);
  // Compares the whole list, so a second warning for one picture would fail as well.
  EXPECT_EQ(w.lines, (std::vector<std::string>{"warning: sprite 'none': empty image, not added",
                                               "warning: sprite 'broken': empty image, not added",
                                               "warning: sprite '': no name, not added"}));
  EXPECT_EQ(SpriteAtlas::count(), 0);
  EXPECT_EQ(SpriteAtlas::byName("none"), nullptr);
}

TEST_F(Atlas, PicturesSpillOntoNewPagesWithoutOverlapping) {
  const int n = 90;  // 49 cells of 132 pixels fit a 1024 page
  // Red is i / 255, which is stored as the byte i, so each cell carries its own number.
  for (int i = 0; i < n; ++i)
    SpriteAtlas::add("cell " + std::to_string(i), solid(128, 128, Color{i / 255.0f, 1 - i / 255.0f, 0.5f, 1}));
  SpriteAtlas::add("wide", solid(SpriteAtlas::kPageSize + 10, 6, Color{1, 1, 1, 1}));
  // 1024 / 132 gives 7 cells each way, 49 to a page. The 90 cells need two pages and the wide
  // picture brings the third.
  EXPECT_GE(SpriteAtlas::pageCount(), 3);
  const Sprite* wide = SpriteAtlas::byName("wide");
  // The picture is 10 wider than a page, and the other 4 pixels are the same gutter that makes a
  // 128 cell 132.
  EXPECT_EQ(TextureStore::get(wide->texture)->width, SpriteAtlas::kPageSize + 14);  // a page of its own

  struct Box {
    int texture;
    Vec2 min, max;
  };
  std::vector<Box> boxes;
  for (int i = 0; i < n; ++i) {
    const Sprite* s = SpriteAtlas::byIndex(i);
    const Image& page = *TextureStore::get(s->texture);
    // The width serves for both axes. Overlap within one page depends only on the order along each
    // axis, which a common scale does not change.
    boxes.push_back({s->texture, s->uvMin * float(page.width), s->uvMax * float(page.width)});
    const uint8_t* p = texel(*s, 64, 64);
    EXPECT_EQ(p[0], i) << s->name;  // its own picture, not a neighbour's
    // Just outside the picture the gutter is clear.
    EXPECT_EQ(texel(*s, -1, 64)[3], 0) << s->name;
    // Column 128 is the first one past the right edge, as columns run from 0 to 127.
    EXPECT_EQ(texel(*s, 128, 64)[3], 0) << s->name;
  }
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const Box &a = boxes[i], &b = boxes[j];
      // Two boxes are apart when they lie on different pages or when one ends before the other
      // begins on either axis. Sharing an edge counts as apart.
      bool apart = a.texture != b.texture || a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y ||
                   b.max.y <= a.min.y;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
}

// A sprite sheet and its PNG files in a scratch asset folder.
class SheetFiles : public uitest::FreshAtlas {
 protected:
  void SetUp() override {
    FreshAtlas::SetUp();
    // The asset root is global, so the old one is kept for TearDown() to put back.
    previousRoot_ = Assets::root();
    dir_ = std::filesystem::temp_directory_path() / ("hogwash-atlas-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "icons");
    Assets::setRoot(dir_.string());
    // Sheets are cached under their path, and every test here writes to the same sheet.json.
    Assets::clearCache();
  }
  void TearDown() override {
    Assets::setRoot(previousRoot_);
    Assets::clearCache();
    std::filesystem::remove_all(dir_);
    FreshAtlas::TearDown();
  }
  // A 2 x 2 PNG: the top row red, the bottom row blue (PNG rows run top to bottom).
  void png(const std::string& name) {
    // Two rows of two pixels with four bytes each, which makes the row length of 8 passed below.
    const uint8_t px[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    // A failed ASSERT here leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(stbi_write_png((dir_ / name).c_str(), 2, 2, 4, px, 8));
  }
  void file(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  // Wraps the entries in the sheet's outer object, so a test writes only the part it is about.
  void sheet(const std::string& entries) {
    file("sheet.json", R"({ "type": "SpriteSheet", "sprites": [ )" + entries + " ] }");
  }
  std::string previousRoot_;
  std::filesystem::path dir_;
};

TEST_F(SheetFiles, ASheetRegistersItsPicturesInItsOrder) {
  png("icons/one.png");
  png("icons/two.png");
  // The sheet lists "two" first although its file was written second, so the numbers can only come
  // from the sheet's own order.
  sheet(R"({ "name": "two", "image": "icons/two.png", "border": [1, 0, 0, 1] },
           { "name": "one", "image": "icons/one.png" })");
  SpriteAtlas::addSheet(*Assets::load<SpriteSheet>("sheet.json"));
  ASSERT_EQ(SpriteAtlas::count(), 2);
  EXPECT_EQ(SpriteAtlas::byIndex(0)->name, "two");
  EXPECT_EQ(SpriteAtlas::byIndex(0)->border, Vec4(1, 0, 0, 1));
  const Sprite* one = SpriteAtlas::byName("one");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->size, Vec2(2, 2));
  // y runs up in a sprite, so y = 1 is the top row of this picture.
  expectColour(texel(*one, 0, 1), 255, 0, 0, "top row");
  expectColour(texel(*one, 1, 0), 0, 0, 255, "bottom row");
}

TEST_F(SheetFiles, AsTexturesASheetsPicturesAreFoundInTheStoreByTheirNames) {
  png("icons/stamp.png");
  sheet(R"({ "name": "stamp-for-texture-test", "image": "icons/stamp.png" })");
  // The name must be one that nothing else in the process has registered, or this check fails.
  EXPECT_EQ(TextureStore::find("stamp-for-texture-test"), -1);
  // This path stores each picture as a texture of its own, so its width is the picture's 2 and not
  // a page's.
  addTextures(*Assets::load<SpriteSheet>("sheet.json"));
  const Image* img = TextureStore::get(TextureStore::find("stamp-for-texture-test"));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, 2);
  EXPECT_EQ(img->rgba[0], 0);  // row 0 is the bottom: blue
  EXPECT_EQ(img->rgba[2], 255);
}

TEST_F(SheetFiles, AMissingOrBrokenPictureIsOneLineNamingItsFile) {
  png("icons/good.png");
  file("icons/text.png", "this is not a picture");
  std::ifstream in(dir_ / "icons/good.png", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The first half still begins as a real PNG, so this case gets past a look at the file's start
  // and fails on its missing data.
  file("icons/cut.png", bytes.substr(0, bytes.size() / 2));
  struct Case {
    const char* image;
    const char* message;  // after "sheet.json: /sprites/1/image: "
  } cases[] = {
      {R"("icons/none.png")", "cannot read image 'icons/none.png': file not found"},
      {R"("icons/text.png")", "cannot read image 'icons/text.png': not a readable PNG file"},
      {R"("icons/cut.png")", "cannot read image 'icons/cut.png': not a readable PNG file"},
      {R"("../outside.png")", "../outside.png: asset paths may not leave assets/"},
      {"7", "expected a PNG file path under assets/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    // The file keeps its name while its text changes, so a cached sheet from the case before would
    // be returned instead.
    Assets::clearCache();
    // The good entry comes first, which is why each message points at /sprites/1.
    sheet(R"({ "name": "good", "image": "icons/good.png" }, { "name": "bad", "image": )" + std::string(c.image) + " }");
    std::string message;
    try {
      Assets::load<SpriteSheet>("sheet.json");
    } catch (const AssetError& e) {
      message = e.what();
    }
    // When nothing is thrown the message is still empty and this check fails, so a sheet accepted
    // by mistake is noticed.
    EXPECT_TRUE(message.starts_with(std::string("sheet.json: /sprites/1/image: ") + c.message)) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
  EXPECT_EQ(SpriteAtlas::count(), 0);  // nothing half-registered
}

}  // namespace
