#pragma once
// The app-wide component that reports level events to the analytics services.
#include <string>

#include "engine/core/object.h"
#include "engine/sdk/analytics_sdk.h"

class AnalyticsManager : public engine::Component {
 public:
  static inline engine::Handle<AnalyticsManager> Instance;

  void Awake() override;

  void OnLevelStart(const std::string& level_name, bool level_random, const std::string& level_type);
  void OnLevelFinish(float startSceneTime, const std::string& level_name, bool level_random, bool winOrLose,
                     const std::string& level_type);

 private:
  // The reused parameter map: an insert never replaces, and each event empties it.
  void Add(const std::string& key, engine::sdk::ParamValue value);
  void Send(const std::string& name, bool toSocial, bool sendBuffer);
  engine::sdk::Params eventParameters;
};
