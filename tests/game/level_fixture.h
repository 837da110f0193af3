#pragma once
// A standard level built by the game manager from the small fixtures in tests/fixtures/game.
#include "engine/core/time.h"
#include "engine/fx/line_renderer.h"
#include "game/level/main_player_settings.h"
#include "game/level/pig_behaviour.h"
#include "game/level/player_behaviour.h"
#include "game/level/standard_level_logic.h"
#include "tests/game/game_flow_fixture.h"

class LevelTest : public GameFlowTest {
 protected:
  StandardLevelLogic* startLevel(const std::string& level = "levels/play_round.json") {
    GameplayManager::debugLevelOverride = engine::Assets::loadTemplate(level);
    startScene("settings/gameplay_play.json");
    GameplayManager::debugLevelOverride = nullptr;
    return StandardLevelLogic::_instance.get();
  }
  PlayerBehaviour* leader() { return StandardLevelLogic::_instance->mainPlayerBehaviour.get(); }
  PigBehaviour* pig(int i) { return StandardLevelLogic::pigs.at(static_cast<size_t>(i)).get(); }
  engine::LineRenderer* trail(int id) {
    return StandardLevelLogic::_instance->dirtLineRendererIDs.at(static_cast<size_t>(id));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world_->frame(1.0f / 60.0f);
  }
  // Play seconds of game time.
  void play(float seconds) { frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
  // A bot leader made from the player's template and listed as the level's rival.
  PlayerBehaviour* addBot(const engine::Vec3& at) {
    auto& t = GameplayManager::Instance->gameplaySettings->player;
    auto* go = world_->instantiate(t, at, engine::Quat(1, 0, 0, 0));
    auto* b = go->getComponent<PlayerBehaviour>();
    b->playerIsBot = true;
    StandardLevelLogic::bots.emplace_back(b);
    StandardLevelLogic::levelHasBots = true;
    return b;
  }
};
