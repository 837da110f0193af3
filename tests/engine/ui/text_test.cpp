/*
 * Lays out tagged strings and checks the lines and quads that come back: heights, widths,
 * wrapping, alignment, inline icons and colours. Most tests go through lay(), which fixes the
 * scale at 1; those that need wrapping off, a vertical alignment or another scale call layoutText
 * directly. Expected values mostly come from the font metric functions or from laying out a
 * shorter string, so they hold for whichever system font is found. The fixture resets the
 * process-wide sprite atlas around each test.
 */
#include "engine/ui/text.h"

#include <gtest/gtest.h>

#include "engine/ui/atlas.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

// Wide enough that the short strings here break only at a newline.
const ScreenRect kWide{{0, 0}, {2000, 500}};

TextLayout lay(std::string_view s, float size = 40, ScreenRect box = kWide, TextAlign a = TextAlign::Left) {
  TextStyle st;
  st.size = size;
  st.align = a;
  return layoutText(s, st, 1, box);
}

class Text : public uitest::FreshAtlas {};

TEST_F(Text, FontIsFoundOnTheSystem) { EXPECT_FALSE(uiFontPath().empty()); }

TEST_F(Text, PlainLineUsesTheFontMetrics) {
  TextLayout t = lay("Level 12");
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.quads.size(), 7u);  // the space draws nothing
  EXPECT_NEAR(t.lines[0].height, fontLineHeight(40), 1e-3f);
  // Loose bounds that suit different fonts: eight characters at size 40 must average between 10
  // and 40 pixels each, 80 to 320 in all.
  EXPECT_GT(t.lines[0].width, 40 * 2);
  EXPECT_LT(t.lines[0].width, 40 * 8);
}

TEST_F(Text, SpriteTagAddsAnIconOfTheTextSize) {
  // The order matters: "gold" must be the second picture added to get index 1, which the name
  // check below confirms.
  SpriteAtlas::add("first", uitest::disc(64, Color{1, 0, 0, 1}));
  SpriteAtlas::add("gold", uitest::disc(128, Color{1, 0.8f, 0, 1}));
  TextLayout plain = lay("150");
  TextLayout coin = lay("150<sprite=1>");
  ASSERT_EQ(coin.quads.size(), 4u);
  const Quad2D& icon = coin.quads.back();
  EXPECT_EQ(coin.isSprite.back(), 1);
  const Sprite* s = SpriteAtlas::byIndex(1);
  EXPECT_EQ(s->name, "gold");
  EXPECT_EQ(icon.texture, s->texture);
  EXPECT_EQ(icon.uvMin, s->uvMin);
  // The line must grow by at least the icon's drawn width, give or take one pixel.
  EXPECT_GT(coin.lines[0].width - plain.lines[0].width, icon.max.x - icon.min.x - 1);
  EXPECT_GT(icon.max.y - icon.min.y, 40 * 0.9f);  // about the size of the text around it
  EXPECT_LT(icon.max.y - icon.min.y, 40 * 1.3f);
  // A sprite in larger text makes the whole line taller.
  TextLayout big = lay("150<size=100><sprite=1></size>");
  EXPECT_GT(big.lines[0].height, fontLineHeight(90));
}

TEST_F(Text, SizeTagSetsTheLineHeight) {
  TextLayout t = lay("small\n<size=100>BIG</size> and small\nsmall");
  ASSERT_EQ(t.lines.size(), 3u);
  EXPECT_NEAR(t.lines[0].height, fontLineHeight(40), 1e-3f);
  EXPECT_NEAR(t.lines[1].height, fontLineHeight(100), 1e-3f);
  EXPECT_NEAR(t.lines[2].height, fontLineHeight(40), 1e-3f);
  EXPECT_NEAR(t.size.y, 2 * fontLineHeight(40) + fontLineHeight(100), 1e-3f);
  // Baselines step down by each line's own ascent.
  EXPECT_GT(t.lines[0].baseline - t.lines[1].baseline, fontAscent(100) * 0.9f);
}

TEST_F(Text, WrapsAtWordsWithinTheWidth) {
  float twoWords = lay("coins and").lines[0].width;
  // Five pixels of slack let "coins and" fit while "gifts" has to move down.
  ScreenRect box{{0, 0}, {twoWords + 5, 500}};
  TextLayout t = lay("coins and gifts", 40, box);
  ASSERT_EQ(t.lines.size(), 2u);
  // The space at the break adds nothing to the width, so the wrapped line measures the same as
  // "coins and" laid out alone.
  EXPECT_NEAR(t.lines[0].width, twoWords, 1e-3f);
  EXPECT_NEAR(t.lines[1].width, lay("gifts").lines[0].width, 1e-3f);
  // A word wider than the box stays whole on its own line.
  TextLayout longWord = lay("a Supercalifragilistic b", 40, {{0, 0}, {60, 500}});
  EXPECT_EQ(longWord.lines.size(), 3u);
  TextStyle noWrap;
  noWrap.size = 40;
  noWrap.wrap = false;
  EXPECT_EQ(layoutText("coins and gifts", noWrap, 1, box).lines.size(), 1u);
}

TEST_F(Text, AlignmentPlacesLinesInTheBox) {
  ScreenRect box{{100, 100}, {600, 400}};
  struct Case {
    TextAlign align;
    // The x each line is placed against: the box's left edge 100, its middle (100 + 600) / 2 =
    // 350, or its right edge 600.
    float left;
  } cases[] = {{TextAlign::Left, 100}, {TextAlign::Center, 350}, {TextAlign::Right, 600}};
  for (auto& c : cases) {
    TextLayout t = lay("Hello", 40, box, c.align);
    float w = t.lines[0].width;
    float start = c.align == TextAlign::Left ? c.left : c.align == TextAlign::Center ? c.left - w / 2 : c.left - w;
    EXPECT_NEAR(t.quads.front().min.x, start, 6) << int(c.align);  // first glyph sits at its bearing
    EXPECT_LE(t.quads.back().max.x, start + w + 6);
  }
  TextStyle st;
  st.size = 40;
  st.valign = TextVAlign::Top;
  TextLayout top = layoutText("Hi", st, 1, box);
  // y grows upwards, so the top edge is 400 and the baseline hangs one ascent below it; for Bottom
  // it stands one descent above 100.
  EXPECT_NEAR(top.lines[0].baseline, 400 - top.lines[0].ascent, 1.0f);
  st.valign = TextVAlign::Bottom;
  TextLayout bottom = layoutText("Hi", st, 1, box);
  EXPECT_NEAR(bottom.lines[0].baseline, 100 + bottom.lines[0].descent, 1.0f);
}

TEST_F(Text, ColourTagsAndUnknownTags) {
  TextLayout t = lay("a<color=#ff0000>b</color>c");
  ASSERT_EQ(t.quads.size(), 3u);
  EXPECT_EQ(t.quads[0].color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(t.quads[1].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(t.quads[2].color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(lay("<wave>").quads.size(), 6u);         // shown as written
  EXPECT_EQ(lay("<sprite=999>").quads.size(), 12u);  // no such icon: shown as written
  EXPECT_GT(lay("<b>Bold</b>").lines[0].width, lay("Bold").lines[0].width);
}

TEST_F(Text, ScaleRasterisesAtScreenSize) {
  TextStyle st;
  st.size = 80;
  // Size 80 at scale 0.5 is 40 pixels on screen, so height and width must match a layout of size
  // 40 at scale 1.
  TextLayout half = layoutText("Pigs", st, 0.5f, kWide);
  EXPECT_NEAR(half.lines[0].height, fontLineHeight(40), 1e-3f);
  EXPECT_NEAR(half.lines[0].width, lay("Pigs").lines[0].width, 1e-3f);
}

}  // namespace
