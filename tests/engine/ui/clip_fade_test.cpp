// A clip's alpha curve fades the canvas group on the object its clip player animates.
#include <memory>

#include "engine/anim/clip.h"
#include "engine/anim/clip_player.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

using ClipFade = uitest::UiWorld;

TEST_F(ClipFade, AnAlphaCurveFadesTheGroupOnItsObject) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = "fade";
  clip->length = 0.5f;
  ClipCurve curve;
  curve.property = ClipProperty::Alpha;
  curve.keys = {{0, Vec3(1, 0, 0)}, {0.5f, Vec3(0, 0, 0)}};
  clip->curves.push_back(curve);

  // As a template builds it: both components exist before either wakes.
  GameObject* panel = world->create("Panel", &canvasObject->transform());
  panel->setActive(false);
  auto* player = panel->addComponent<ClipPlayer>();
  player->playOnEnable = false;
  auto* group = panel->addComponent<UiCanvasGroup>();
  panel->setActive(true);

  ASSERT_TRUE(player->play(clip));
  for (int i = 0; i < 15; ++i) frame();
  EXPECT_NEAR(group->alpha, 0.5f, 0.05f);
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_FLOAT_EQ(group->alpha, 0.f);
}
