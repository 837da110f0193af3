// Decorations: the windmill's wandering speed, the loudspeaker's notes from its clip's
// event, the hook that hides an object at its clip's end, and the frame-rate counter.
#include <algorithm>
#include <memory>

#include "engine/anim/clip_player.h"
#include "engine/core/camera.h"
#include "engine/core/random.h"
#include "engine/fx/particles.h"
#include "game/decor/animations_events.h"
#include "game/decor/fps_show.h"
#include "game/decor/speaker_animation_events.h"
#include "game/decor/tower_windmill.h"
#include "game/flow/gameplay_settings.h"
#include "game/flow/particles_pool_system.h"
#include "tests/game/game_flow_fixture.h"

using engine::Vec3;

namespace {

std::shared_ptr<engine::AnimationClip> clipWithEvent(float length, bool loop, float at, const char* method) {
  auto clip = std::make_shared<engine::AnimationClip>();
  clip->length = length;
  clip->loop = loop;
  engine::ClipEvent e;
  e.time = at;
  e.method = method;
  clip->events.push_back(e);
  return clip;
}

}  // namespace

class DecorTest : public GameFlowTest {
 protected:
  void frames(int n) {
    for (int i = 0; i < n; ++i) world_->frame(1.0f / 60.0f);
  }
};

TEST_F(DecorTest, TheWindmillWandersBetweenTwoAndTwentyFiveDegreesASecond) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    engine::Random::seed(seed);
    auto* mill = world_->create("Sails")->addComponent<TowerWindmill>();
    const float first = mill->speed();
    float low = first, high = first;
    bool steadyForFiveSeconds = true, changed = false;
    float turned = 0, expected = 0;
    for (int f = 0; f < 60 * 40; ++f) {
      const float before = mill->speed();
      const float yaw = mill->transform().localEulerAngles().y;
      world_->frame(1.0f / 60.0f);
      // Each frame turns the sails by the speed of that frame (within a frame's change).
      float step = mill->transform().localEulerAngles().y - yaw;
      if (step < 0) step += 360;
      turned += step;
      expected += (before + mill->speed()) * 0.5f / 60.0f;
      low = std::min(low, mill->speed());
      high = std::max(high, mill->speed());
      if (f < 60 * 5 - 1 && mill->speed() != first) steadyForFiveSeconds = false;
      changed = changed || mill->speed() != first;
    }
    EXPECT_GE(low, TowerWindmill::kMinSpeed) << seed;
    EXPECT_LE(high, TowerWindmill::kMaxSpeed) << seed;
    EXPECT_TRUE(steadyForFiveSeconds) << seed;
    EXPECT_TRUE(changed) << seed;
    EXPECT_NEAR(turned, expected, expected * 0.02f) << seed;
    world_->destroyNow(&mill->gameObject());
  }
}

TEST_F(DecorTest, AWindmillSpeedChangeEasesInOverOneAndAHalfSeconds) {
  auto* mill = world_->create("Sails")->addComponent<TowerWindmill>();
  frames(60 * 5);  // just before the first change
  const float from = mill->speed();
  frames(45);  // half-way: InCubic has covered an eighth of the way
  const float mid = mill->speed();
  frames(60);
  const float to = mill->speed();
  ASSERT_GT(std::abs(to - from), 1.f);  // the fixture's seed draws a clear change
  EXPECT_NEAR((mid - from) / (to - from), 0.125f, 0.05f);
  frames(60 * 2);  // nothing more until the next change
  EXPECT_FLOAT_EQ(mill->speed(), to);
}

TEST_F(DecorTest, TheSpeakersClipPuffsNotesAtItsWorldPosition) {
  auto settings = std::make_shared<GameplaySettings>();
  settings->speakerFX = engine::Assets::loadTemplate("templates/hit_fx.json");
  world_->create("Pool")->addComponent<ParticlesPoolSystem>();
  auto* go = world_->create("Speaker");
  go->setActive(false);
  go->transform().setPosition(Vec3(5, 0, 5));
  auto* speaker = go->addComponent<SpeakerAnimationEvents>();
  speaker->gameplaySettings = settings;
  speaker->fxSpawnPosition = Vec3(1, 2, 3);
  speaker->fxSpawnRotation = Vec3(0, 90, 0);
  go->addComponent<engine::ClipPlayer>()->clip = clipWithEvent(0.5f, true, 0.25f, "SpawnMusicParticle");
  go->setActive(true);
  frames(60);  // two loops: two puffs
  const auto& pool = ParticlesPoolSystem::Instance->poolDictionary.at(ParticlesPoolSystem::KeyOf(settings->speakerFX));
  ASSERT_EQ(pool.size(), 1);  // the first puff had ended before the second
  auto& puff = pool.front()->transform();
  EXPECT_NEAR(engine::math::magnitude(puff.position() - Vec3(1, 2, 3)), 0, 1e-4f);  // not relative to the speaker
  EXPECT_NEAR(puff.eulerAngles().y, 90, 1e-3f);
  // No notes set: the event does nothing.
  speaker->gameplaySettings = std::make_shared<GameplaySettings>();
  frames(60);
}

TEST_F(DecorTest, DisableObjectHidesTheObjectWhoseClipCallsIt) {
  auto* go = world_->create("Birds");
  go->setActive(false);
  go->addComponent<AnimationsEvents>();
  go->addComponent<engine::ClipPlayer>()->clip = clipWithEvent(1.f, false, 1.f, "DisableObject");
  go->setActive(true);
  frames(50);
  EXPECT_TRUE(go->activeSelf());
  frames(20);
  EXPECT_FALSE(go->activeSelf());
}

TEST_F(DecorTest, TheFrameRateCounterSettlesFromTenTimesTheRate) {
  engine::Screen::setSize(1920, 1080);
  auto* fps = world_->create("FPS")->addComponent<FPSShow>();
  engine::Screen::setSize(540, 960);
  EXPECT_EQ(fps->w, 1920);
  EXPECT_EQ(fps->h, 1080);
  EXPECT_FLOAT_EQ(fps->style.fontSize, 18);
  EXPECT_FLOAT_EQ(fps->rect.width, 1920);
  EXPECT_FLOAT_EQ(fps->rect.height, 18);
  EXPECT_EQ(fps->text(), "");  // nothing measured yet
  world_->frame(1.0f / 60.0f);
  EXPECT_EQ(fps->text(), "600 fps");
  frames(200);
  EXPECT_EQ(fps->text(), "60 fps");
}
