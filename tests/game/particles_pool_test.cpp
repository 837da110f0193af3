// The shared effect pool: preload from the gameplay settings, reuse of free
// copies in order, growth while every copy still plays, and life across scenes.
#include <fstream>

#include "engine/core/math.h"
#include "engine/fx/particles.h"
#include "game/flow/particles_pool_system.h"
#include "game_flow_fixture.h"
#include "tests/support/source_paths.h"

namespace {

using engine::Quat;
using engine::Vec3;
namespace fs = std::filesystem;

// A short effect: one burst, over in well under half a second.
std::string effect(const char* name, bool loop, const char* stopAction, const char* position = "[0, 0, 0]") {
  // The pieces are pasted into the JSON as they are, with no escaping, so name, stopAction and
  // position must already be valid JSON text. The burst at time 0 emits three particles that live
  // 0.15 s within a 0.2 s duration.
  return std::string(R"({ "name": ")") + name + R"(", "position": )" + position +
         R"(, "components": [ { "type": "ParticleSystem", "duration": 0.2, "loop": )" + (loop ? "true" : "false") +
         R"(, "startLifetime": 0.15, "rateOverTime": 0, "bursts": [ { "time": 0, "count": 3 } ], "maxParticles": 8,
         "stopAction": ")" +
         stopAction + R"(" } ] })";
}

// Builds a private asset folder with four small effects, of which only two are listed in the
// settings, so preloaded pools and pools made on demand can be told apart. Call startPoolScene()
// before using pool() or queue().
class ParticlesPoolTest : public GameFlowTest {
 protected:
  // The order matters: the files are written first, then the asset root is moved to them, and only
  // then are the templates loaded by their relative paths.
  void SetUp() override {
    GameFlowTest::SetUp();
    // The flow fixtures plus a few effects and settings that list them.
    root_ = dir_ / "assets";
    // The fixtures are copied so that the extra files written below never land in the source tree.
    fs::copy(fs::path(source_paths::fixtures()) / "game", root_, fs::copy_options::recursive);
    write("templates/pool.json",
          R"({ "name": "Particles Pool", "components": [ { "type": "ParticlesPoolSystem" } ] })");
    // The raised position lets a preloaded copy show that it kept the template's own placement.
    write("templates/fx/puff.json", effect("Puff", false, "none", "[0, 3, 0]"));
    write("templates/fx/notes.json", effect("Notes", true, "none"));
    write("templates/fx/other.json", effect("Other", false, "none"));
    // The only effect that destroys its copy at the end, which leaves the pool to cope with a lost
    // one.
    write("templates/fx/gone.json", effect("Gone", false, "destroy"));
    std::ifstream in(root_ / "settings/gameplay.json");
    engine::Json settings = engine::Json::parse(in);
    settings["collectPigFX"] = "templates/fx/puff.json";
    settings["speakerFX"] = "templates/fx/notes.json";  // the other eight stay unset
    write("settings/gameplay_fx.json", settings.dump());
    engine::Assets::setRoot(root_.string());
    puff = engine::Assets::loadTemplate("templates/fx/puff.json");
    notes = engine::Assets::loadTemplate("templates/fx/notes.json");
    other = engine::Assets::loadTemplate("templates/fx/other.json");
  }
  // The folders are made first because an ofstream does not create them. The stream is a
  // temporary, so the text is flushed and closed before the next statement reads it.
  void write(const std::string& rel, const std::string& text) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << text;
  }
  // The gameplay scene as its scene file builds it, with the pool template set.
  GameplayManager* startPoolScene() {
    auto& w = *world_;
    // Loops over a copy of the root list, since destroying a root changes the world's own list.
    // Roots that survive scene loads are kept, so a second call acts like a scene change with the
    // earlier pool still there.
    for (engine::GameObject* r : std::vector<engine::GameObject*>(w.roots()))
      if (!r->survivesSceneLoad()) w.destroyNow(r);
    ui_ = w.create("UI")->addComponent<UILogic>();
    engine::GameObject* go = w.create("Game Manager");
    // Kept off until every field is set, so that the manager is first switched on with its
    // settings, UI and pool template in place.
    go->setActive(false);
    auto* gm = go->addComponent<GameplayManager>();
    gm->gameplaySettings = engine::Assets::load<GameplaySettings>("settings/gameplay_fx.json");
    gm->audioManagerData = engine::Assets::load<AudioManager>("settings/audio.json");
    gm->aiSettings = engine::Assets::load<AISettings>("settings/ai.json");
    gm->uiLogic = ui_;
    gm->particlePoolSystemTemplate = engine::Assets::loadTemplate("templates/pool.json");
    go->setActive(true);
    world_->frame(1.0f / 60.0f);
    return gm;
  }
  // Dereferences Instance without a check, so it is valid only once a pool exists.
  ParticlesPoolSystem& pool() { return *ParticlesPoolSystem::Instance; }
  // Returns a reference to the live queue, so a caller that holds it sees later growth and
  // reordering. at() throws for a template that has no pool instead of adding an empty one.
  const ParticlesPoolSystem::CopyQueue& queue(const engine::Template& t) {
    return pool().poolDictionary.at(ParticlesPoolSystem::KeyOf(t));
  }
  static engine::ParticleSystem& fx(engine::GameObject* copy) { return *copy->getComponent<engine::ParticleSystem>(); }
  // Steps of 1/60 s: 40 frames are about 0.67 s, longer than the 0.2 s duration and 0.15 s
  // lifetime together, so a one-shot effect has ended by then.
  void frames(int n) {
    for (int i = 0; i < n; ++i) world_->frame(1.0f / 60.0f);
  }

  fs::path root_;
  engine::Template puff, notes, other;
};

TEST_F(ParticlesPoolTest, PreloadMakesTwoSleepingCopiesOfEachSetEffect) {
  startPoolScene();
  ASSERT_TRUE(ParticlesPoolSystem::Instance);
  EXPECT_TRUE(pool().gameObject().survivesSceneLoad());
  EXPECT_EQ(pool().poolDictionary.size(), 2u);  // unset entries are skipped
  for (const engine::Template* t : {&puff, &notes}) {
    const auto& q = queue(*t);
    ASSERT_EQ(q.size(), 2);
    for (int i = 0; i < 2; ++i) {
      engine::GameObject* copy = q.at(i);
      EXPECT_FALSE(copy->activeSelf());
      // Both files say "none", so Disable here can only have been set by the pool.
      EXPECT_EQ(copy->transform().parent(), &pool().transform());
      // Preloaded effects switch themselves off when they end.
      EXPECT_EQ(fx(copy).stopAction, engine::StopAction::Disable);
    }
  }
  EXPECT_NEAR(queue(puff).front()->transform().position().y, 3, 1e-5f);  // the template's own placement
  EXPECT_EQ(pool().loopedParticlesIDs, std::vector<int32_t>{ParticlesPoolSystem::KeyOf(notes)});
}

// The settings do not list this effect, so its pool can come only from the request itself.
TEST_F(ParticlesPoolTest, FirstUseOfAnUnknownTemplateMakesAPoolOfOneAndPlaysIt) {
  startPoolScene();
  const Quat turn = engine::math::euler(Vec3(0, 90, 0));
  engine::GameObject* copy = ParticlesPoolSystem::CreateParticlesGM(other, Vec3(1, 2, 3), turn);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(queue(other).size(), 1);
  EXPECT_EQ(queue(other).front(), copy);
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_TRUE(fx(copy).isPlaying());
  EXPECT_NEAR(glm::distance(copy->transform().position(), Vec3(1, 2, 3)), 0, 1e-5f);
  EXPECT_NEAR(engine::math::angle(copy->transform().rotation(), turn), 0, 0.01f);
  EXPECT_EQ(fx(copy).stopAction, engine::StopAction::None);  // not preloaded: keeps its own

  // It ends but stays switched on: the next request restarts that same copy.
  frames(40);
  // The copy is active yet no longer playing, so a pool that took only inactive copies as free
  // would grow here instead of reusing it.
  ASSERT_TRUE(copy->activeSelf());
  ASSERT_FALSE(fx(copy).isPlaying());
  EXPECT_EQ(ParticlesPoolSystem::CreateParticlesGM(other, Vec3(5, 0, 0), Quat(1, 0, 0, 0)), copy);
  EXPECT_TRUE(fx(copy).isPlaying());
  EXPECT_EQ(queue(other).size(), 1);
}

// Three requests without a frame between them meet two preloaded copies, so the third finds both
// busy and must add one.
TEST_F(ParticlesPoolTest, RequestsUseFreeCopiesInOrderAndGrowWhileAllPlay) {
  startPoolScene();
  const auto& q = queue(puff);
  engine::GameObject* first = q.at(0);
  engine::GameObject* second = q.at(1);
  const Vec3 at[] = {Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(3, 0, 0)};
  engine::GameObject* got[3];
  for (int i = 0; i < 3; ++i) got[i] = ParticlesPoolSystem::CreateParticlesGM(puff, at[i], Quat(1, 0, 0, 0));
  EXPECT_EQ(got[0], first);
  EXPECT_EQ(got[1], second);
  ASSERT_NE(got[2], nullptr);
  EXPECT_NE(got[2], first);
  EXPECT_NE(got[2], second);
  ASSERT_EQ(q.size(), 3);
  EXPECT_EQ(q.at(0), first);  // the busy front stays where it is
  EXPECT_EQ(q.at(2), got[2]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(got[i]->activeSelf());
    EXPECT_NEAR(glm::distance(got[i]->transform().position(), at[i]), 0, 1e-5f);
  }
  // The copy added by growth gets the same stop action as the preloaded ones; without it, it would
  // stay switched on after ending.
  EXPECT_EQ(fx(got[2]).stopAction, engine::StopAction::Disable);

  // Once they end they switch off, and the pool reuses them without growing.
  frames(40);
  for (engine::GameObject* g : got) EXPECT_FALSE(g->activeSelf());
  EXPECT_EQ(ParticlesPoolSystem::CreateParticlesGM(puff, Vec3(0), Quat(1, 0, 0, 0)), first);
  EXPECT_EQ(q.size(), 3);
  // A reused copy goes to the back. With the copies named A, B and C, the queue was A, B, C after
  // the three requests; this one takes A and leaves B, C, A.
  EXPECT_EQ(q.at(2), first);
}

TEST_F(ParticlesPoolTest, SecondCreatePoolForATemplateAddsNothing) {
  startPoolScene();
  const size_t children = pool().transform().children().size();
  // Asks for five where two exist, to show that a repeated call does not top the pool up either.
  pool().CreatePool(puff, 5);
  EXPECT_EQ(queue(puff).size(), 2);
  pool().CreatePool(other, 3);
  pool().CreatePool(other, 3);
  EXPECT_EQ(queue(other).size(), 3);
  // Only the first call for the new effect adds children: 0 for the preloaded one, then 3, then 0.
  EXPECT_EQ(pool().transform().children().size(), children + 3);
}

TEST_F(ParticlesPoolTest, SceneLoadKeepsTheOnePoolAndItsCopies) {
  startPoolScene();
  ParticlesPoolSystem* before = ParticlesPoolSystem::Instance.get();
  engine::GameObject* used = ParticlesPoolSystem::CreateParticlesGM(other, Vec3(0), Quat(1, 0, 0, 0));
  frames(40);
  // The second call clears the scene's roots and starts a new manager, while the pool object
  // survives with its queues.
  startPoolScene();
  EXPECT_EQ(ParticlesPoolSystem::Instance.get(), before);
  EXPECT_EQ(world_->findObjectsOfType<ParticlesPoolSystem>(true).size(), 1u);
  EXPECT_EQ(queue(puff).size(), 2);  // not preloaded again
  EXPECT_EQ(ParticlesPoolSystem::CreateParticlesGM(other, Vec3(0), Quat(1, 0, 0, 0)), used);
}

TEST_F(ParticlesPoolTest, DisableLoopedParticlesSwitchesOffOnlyLoopingEffects) {
  startPoolScene();
  engine::GameObject* looping[] = {ParticlesPoolSystem::CreateParticlesGM(notes, Vec3(0), Quat(1, 0, 0, 0)),
                                   ParticlesPoolSystem::CreateParticlesGM(notes, Vec3(0), Quat(1, 0, 0, 0))};
  engine::GameObject* once = ParticlesPoolSystem::CreateParticlesGM(puff, Vec3(0), Quat(1, 0, 0, 0));
  // Five frames are about 0.08 s, still inside the 0.15 s particle life, so the one-shot has not
  // switched itself off before the check.
  frames(5);  // all three playing
  for (engine::GameObject* g : {looping[0], looping[1], once}) ASSERT_TRUE(fx(g).isPlaying());
  pool().DisableLoopedParticles();
  for (engine::GameObject* g : looping) EXPECT_FALSE(g->activeSelf());
  EXPECT_TRUE(once->activeSelf());
  // Both looping requests used the two preloaded copies, and switching them off leaves them in the
  // queue.
  EXPECT_EQ(queue(notes).size(), 2);
}

TEST_F(ParticlesPoolTest, RequestsWithoutPoolOrTemplateAreSkipped) {
  // The template is already loaded in SetUp, so the null result comes from the absent pool alone.
  EXPECT_EQ(ParticlesPoolSystem::CreateParticlesGM(puff, Vec3(0), Quat(1, 0, 0, 0)), nullptr);  // no pool yet
  startPoolScene();
  EXPECT_EQ(ParticlesPoolSystem::CreateParticlesGM(nullptr, Vec3(0), Quat(1, 0, 0, 0)), nullptr);
  // The null request leaves no entry behind: still just the two preloaded pools.
  EXPECT_EQ(pool().poolDictionary.size(), 2u);
}

TEST_F(ParticlesPoolTest, ACopyThatDestroyedItselfIsReplaced) {
  startPoolScene();
  engine::Template gone = engine::Assets::loadTemplate("templates/fx/gone.json");
  engine::GameObject* first = ParticlesPoolSystem::CreateParticlesGM(gone, Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_NE(first, nullptr);
  frames(40);  // its own stop action destroys it
  // The old pointer is dead by now and is not compared with the new one, as a new object may be
  // given the same address.
  engine::GameObject* next = ParticlesPoolSystem::CreateParticlesGM(gone, Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(fx(next).isPlaying());
  // One, not two: the destroyed copy's place in the queue is not kept beside its replacement.
  EXPECT_EQ(queue(gone).size(), 1);
}

TEST_F(ParticlesPoolTest, KeysFollowTheTemplate) {
  EXPECT_EQ(ParticlesPoolSystem::KeyOf(puff),
            ParticlesPoolSystem::KeyOf(engine::Assets::loadTemplate("templates/fx/puff.json")));
  EXPECT_NE(ParticlesPoolSystem::KeyOf(puff), ParticlesPoolSystem::KeyOf(other));
  // A template freed and loaded again is a new template with a new key.
  const int32_t old = ParticlesPoolSystem::KeyOf(other);
  // The fixture's own reference has to go as well as the cache's, or the old template would stay
  // alive. Its key was saved as a plain number beforehand.
  other.reset();
  engine::Assets::clearCache();
  EXPECT_NE(ParticlesPoolSystem::KeyOf(engine::Assets::loadTemplate("templates/fx/other.json")), old);
}

// Runs on the plain flow fixture with the shipped assets, so it checks the real settings and
// effect files, not the small ones written above.
TEST_F(GameFlowTest, TheGamesPoolPreloadsItsTenEffects) {
  engine::Assets::setRoot(source_paths::assets());
  engine::GameObject* holder = world_->create("Game Manager");
  holder->setActive(false);  // only its settings are wanted here
  auto* gm = holder->addComponent<GameplayManager>();
  gm->gameplaySettings = engine::Assets::load<GameplaySettings>("settings/gameplay.json");
  // Set by hand because the holder is never switched on, and before the pool is instantiated,
  // since the preloaded copies are checked without a frame being run.
  GameplayManager::Instance = gm;
  world_->instantiate(engine::Assets::loadTemplate("templates/particles_pool.json"));
  ASSERT_TRUE(ParticlesPoolSystem::Instance);
  const ParticlesPoolSystem& pool = *ParticlesPoolSystem::Instance;
  EXPECT_EQ(pool.poolDictionary.size(), 10u);
  for (const auto& [key, q] : pool.poolDictionary) {
    EXPECT_EQ(q.size(), 2) << key;
    for (int i = 0; i < q.size(); ++i) EXPECT_FALSE(q.at(i)->activeSelf()) << key;
  }
  EXPECT_TRUE(pool.loopedParticlesIDs.empty());  // every effect of the game is a one-shot
  for (const auto& fx : gm->gameplaySettings->GetParticlesTemplates()) {
    ASSERT_TRUE(fx.ps);
    engine::GameObject* copy = ParticlesPoolSystem::CreateParticlesGM(fx.ps, Vec3(0), Quat(1, 0, 0, 0));
    ASSERT_NE(copy, nullptr) << fx.ps->file;
    EXPECT_TRUE(copy->getComponent<engine::ParticleSystem>()->isPlaying()) << fx.ps->file;
  }
  // 180 frames make 3 s, the longest a shipped effect may take to end and switch itself off.
  for (int i = 0; i < 60 * 3; ++i) world_->frame(1.0f / 60.0f);
  for (const auto& [key, q] : pool.poolDictionary) {
    EXPECT_EQ(q.size(), 2) << key;  // one request each used a free copy
    for (int i = 0; i < q.size(); ++i) EXPECT_FALSE(q.at(i)->activeSelf()) << key << " still on after 3 s";
  }
}

}  // namespace
