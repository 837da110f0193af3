#pragma once
// Collects what the analytics SDK writes and what the social logger logs while
// it lives (the SDKs themselves keep nothing they have sent).
#include <vector>

#include "engine/sdk/analytics_sdk.h"

struct EventRecorder {
  std::vector<engine::sdk::Event> sent, social;
  EventRecorder() {
    engine::sdk::AnalyticsSdk::instance().setSentListener([this](const engine::sdk::Event& e) { sent.push_back(e); });
    engine::sdk::SocialSdk::instance().setLoggedListener([this](const engine::sdk::Event& e) { social.push_back(e); });
  }
  ~EventRecorder() {
    engine::sdk::AnalyticsSdk::instance().setSentListener(nullptr);
    engine::sdk::SocialSdk::instance().setLoggedListener(nullptr);
  }
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;
};
