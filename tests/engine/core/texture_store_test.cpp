// The texture store names pictures for the whole process; a reset hides the names
// while the ids already handed out keep what they show.
#include <gtest/gtest.h>

#include "engine/core/image.h"

using namespace engine;

namespace {

std::shared_ptr<Image> picture(int w) {
  auto img = std::make_shared<Image>();
  img->resize(w, 1);
  return img;
}

TEST(TextureStore, ResetForgetsNamesAndKeepsTheIdsHeld) {
  TextureStore::reset();
  auto first = picture(3);
  const int held = TextureStore::add("reset-test/a", first);
  const int other = TextureStore::add("reset-test/b", picture(4));
  ASSERT_EQ(TextureStore::find("reset-test/a"), held);

  TextureStore::reset();
  EXPECT_EQ(TextureStore::find("reset-test/a"), -1);
  EXPECT_EQ(TextureStore::find("reset-test/b"), -1);
  EXPECT_EQ(TextureStore::get(held), first.get());  // a holder of the id still draws it
  EXPECT_EQ(TextureStore::find("white"), 0);
  ASSERT_NE(TextureStore::get(0), nullptr);
  EXPECT_EQ(TextureStore::get(0)->rgba, (std::vector<uint8_t>{255, 255, 255, 255}));

  // Added again, a name takes its old id back (so repeated resets never pile up pictures);
  // a new name gets a new one.
  auto second = picture(5);
  EXPECT_EQ(TextureStore::add("reset-test/a", second), held);
  EXPECT_EQ(TextureStore::find("reset-test/a"), held);
  EXPECT_EQ(TextureStore::get(held), second.get());
  EXPECT_EQ(TextureStore::find("reset-test/b"), -1);
  const int fresh = TextureStore::add("reset-test/c", picture(6));
  EXPECT_NE(fresh, held);
  EXPECT_NE(fresh, other);
  TextureStore::reset();
}

// A released picture is gone with its name; its id is never handed out again, so an old
// holder of it draws nothing rather than somebody else's picture.
TEST(TextureStore, AReleasedIdStaysEmpty) {
  const int id = TextureStore::add("release-test/a", picture(3));
  const int releases = TextureStore::releases();
  TextureStore::release(id);
  EXPECT_EQ(TextureStore::get(id), nullptr);
  EXPECT_EQ(TextureStore::find("release-test/a"), -1);
  EXPECT_EQ(TextureStore::releases(), releases + 1);
  TextureStore::release(id);  // twice, and the white picture: nothing more happens
  TextureStore::release(0);
  EXPECT_EQ(TextureStore::releases(), releases + 1);
  ASSERT_NE(TextureStore::get(0), nullptr);
  const int again = TextureStore::add("release-test/a", picture(4));
  EXPECT_NE(again, id);
  EXPECT_EQ(TextureStore::get(id), nullptr);
  TextureStore::reset();
  EXPECT_NE(TextureStore::add("release-test/a", picture(5)), id);  // nor after a reset
  TextureStore::reset();
}

}  // namespace
