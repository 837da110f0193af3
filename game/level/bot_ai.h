#pragma once
// The rival bot's controller, beside its leader's PlayerBehaviour. The steering
// itself arrives with the rival bots; the leader already calls these points.
#include <array>
#include <utility>

#include "engine/core/fields.h"
#include "engine/core/object.h"

class PigBehaviour;

class BotAI : public engine::Component {
 public:
  enum class BotType : int { Easy = 0, Medium = 1, Aggressive = 2 };
  BotType botType = BotType::Easy;

  template <class V>
  void reflect(V& v) {
    v("botType", botType);
  }

  void ActivateBot() {}
  void SomePigsWasCollected(PigBehaviour*) {}
  void BotTriggeredBigMud() {}
  void BotHasPaintedAPoint() {}
  void LevelFinished() {}
};

constexpr auto enumNames(BotAI::BotType) {
  return std::array{std::pair{"Easy", BotAI::BotType::Easy}, std::pair{"Medium", BotAI::BotType::Medium},
                    std::pair{"Aggressive", BotAI::BotType::Aggressive}};
}
