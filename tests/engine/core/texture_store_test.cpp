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

}  // namespace
