// The texture store names pictures for the whole process; a reset forgets the names
// while ids already handed out keep drawing what they drew.
#include <gtest/gtest.h>

#include "engine/core/image.h"

using namespace engine;

namespace {

std::shared_ptr<Image> picture(int w) {
  auto img = std::make_shared<Image>();
  img->resize(w, 1);
  return img;
}

TEST(TextureStore, ResetForgetsNamesButNotThePicturesOfIdsHeld) {
  TextureStore::reset();
  auto first = picture(3);
  const int held = TextureStore::add("reset-test/a", first);
  ASSERT_EQ(TextureStore::find("reset-test/a"), held);

  TextureStore::reset();
  EXPECT_EQ(TextureStore::find("reset-test/a"), -1);
  EXPECT_EQ(TextureStore::get(held), first.get());  // a holder of the id still draws it
  EXPECT_EQ(TextureStore::find("white"), 0);
  ASSERT_NE(TextureStore::get(0), nullptr);
  EXPECT_EQ(TextureStore::get(0)->rgba, (std::vector<uint8_t>{255, 255, 255, 255}));

  auto second = picture(5);
  const int again = TextureStore::add("reset-test/a", second);
  EXPECT_NE(again, held);  // the old id's picture is not replaced
  EXPECT_EQ(TextureStore::get(held), first.get());
  EXPECT_EQ(TextureStore::get(again), second.get());
  TextureStore::reset();
}

}  // namespace
