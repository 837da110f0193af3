#include "game/ads/analytics_manager.h"

#include <algorithm>

#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/flow/gameplay_manager.h"

HW_COMPONENT(AnalyticsManager);

void AnalyticsManager::Awake() {
  if (Instance && Instance.get() != this) {
    engine::World::current().destroy(&gameObject());
    return;
  }
  Instance = this;
  engine::World::current().dontDestroyOnLoad(&gameObject());
}

void AnalyticsManager::Add(const std::string& key, engine::sdk::ParamValue value) {
  bool present = std::any_of(eventParameters.begin(), eventParameters.end(), [&](auto& p) { return p.first == key; });
  if (!present) eventParameters.emplace_back(key, std::move(value));
}

void AnalyticsManager::Send(const std::string& name, bool toSocial, bool sendBuffer) {
  auto& analytics = engine::sdk::AnalyticsSdk::instance();
  analytics.reportEvent(name, eventParameters);
  if (sendBuffer) analytics.sendEventsBuffer();
  auto& social = engine::sdk::SocialSdk::instance();
  if (toSocial && social.isInitialized()) social.logAppEvent(name, eventParameters);
  eventParameters.clear();
}

void AnalyticsManager::OnLevelStart(const std::string& level_name, bool level_random, const std::string& level_type) {
  const PlayerSavesData& save = *GameplayManager::playerSavesData;
  Add("level_number", save.currentLevel);
  Add("level_name", level_name);
  Add("level_count", save.level_count);
  Add("level_random", level_random ? 1 : 0);
  Add("level_type", level_type);
  Send("level_start", true, true);
}

void AnalyticsManager::OnLevelFinish(float startSceneTime, const std::string& level_name, bool level_random,
                                     bool winOrLose, const std::string& level_type) {
  const PlayerSavesData& save = *GameplayManager::playerSavesData;
  Add("level_number", save.currentLevel);
  Add("level_name", level_name);
  Add("level_count", save.level_count);
  Add("level_random", level_random ? 1 : 0);
  Add("level_type", level_type);
  Add("result", std::string(winOrLose ? "win" : "lose"));
  Add("time", engine::math::roundToInt(engine::Time::time() - startSceneTime));
  Send("level_finish", true, true);
}
