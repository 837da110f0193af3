// The font library takes its memory through a counted hook, so allocation tests see a
// glyph drawn for the first time; laying out glyphs already drawn takes none.
#include <gtest/gtest.h>

#include "engine/ui/text.h"

using namespace engine;

namespace {

TEST(FontMemory, AGlyphDrawnForTheFirstTimeIsCountedAndADrawnOneIsNot) {
  ASSERT_FALSE(uiFontPath().empty()) << "no interface font on this system";
  // A size no other test draws at, and a new one each time the test runs in one process, since
  // drawn glyphs stay cached for the process.
  static int runs = 0;
  TextStyle style;
  style.size = static_cast<float>(37 + 50 * runs++);
  const ScreenRect box{{0, 0}, {2000, 500}};
  TextLayout out;
  fontAscent(style.size);  // the font is open before counting starts
  const long before = fontLibraryAllocations();
  layoutText("Q&7", style, 1, box, out);
  const long drawing = fontLibraryAllocations() - before;
  layoutText("7Q&", style, 1, box, out);
  EXPECT_GT(drawing, 0);
  EXPECT_EQ(fontLibraryAllocations() - before, drawing);
}

}  // namespace
