// The game's windows in the developer overlay: the save record, a level picker and the
// simulated ad network's knobs.
#include "app/dev_panels.h"

#include <imgui.h>

#include "engine/core/world.h"
#include "engine/devtools/dev_overlay.h"
#include "engine/sdk/ad_sdk.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/gameplay_settings.h"
#include "game/flow/player_saves_data.h"

namespace hogwash {

namespace {
constexpr int kGameplayScene = 1;

void saveRecordPanel() {
  auto& data = GameplayManager::playerSavesData;
  if (!data) {
    ImGui::TextUnformatted("no save record loaded yet");
    return;
  }
  auto fields = engine::FieldList::of(*data);
  engine::editFields(fields);
  if (ImGui::Button("save")) SaveSystem::SavePlayer(*data);
  ImGui::SameLine();
  if (ImGui::Button("reload")) {
    if (auto loaded = SaveSystem::LoadPlayer()) *data = *loaded;
  }
}

// Plays a chosen level next: the gameplay scene reloads with it as the level override.
void levelList(engine::World& world, const char* title, const std::vector<engine::Template>& levels) {
  if (!ImGui::TreeNode(title)) return;
  for (size_t i = 0; i < levels.size(); ++i) {
    if (!levels[i]) continue;
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Selectable(levels[i]->file.c_str(), GameplayManager::debugLevelOverride == levels[i])) {
      GameplayManager::debugLevelOverride = levels[i];
      world.loadScene(kGameplayScene);
    }
    ImGui::PopID();
  }
  ImGui::TreePop();
}

void levelPanel(engine::World& world) {
  GameplayManager* gm = GameplayManager::Instance.get();
  if (!gm || !gm->gameplaySettings) {
    ImGui::TextUnformatted("the gameplay scene is not loaded");
    return;
  }
  ImGui::Text("playing: %s", gm->level_name.c_str());
  if (GameplayManager::debugLevelOverride && ImGui::Button("back to the level sequence")) {
    GameplayManager::debugLevelOverride = nullptr;
    world.loadScene(kGameplayScene);
  }
  levelList(world, "main levels", gm->gameplaySettings->MainLevelsList);
  levelList(world, "random levels", gm->gameplaySettings->RandomLevelsList);
}

// Changes apply to the loads and shows asked for after them.
void adNetworkPanel() {
  auto& sdk = engine::sdk::AdSdk::instance();
  engine::sdk::AdNetwork network = sdk.network();
  auto fields = engine::FieldList::of(network);
  if (engine::editFields(fields)) sdk.setNetwork(network);
}
}  // namespace

void addDevPanels(engine::DevOverlay& overlay, engine::World& world) {
  overlay.addPanel("Save record", saveRecordPanel);
  overlay.addPanel("Levels", [&world] { levelPanel(world); });
  overlay.addPanel("Ad network", adNetworkPanel);
}

}  // namespace hogwash
