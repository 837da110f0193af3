#include "game/autoplay/room_play.h"

#include <climits>

#include "engine/core/time.h"
#include "engine/ui/ui.h"
#include "game/ui/pigs_room_manager.h"

namespace {
constexpr float kLookSeconds = 1.5f;    // at a bought item before leaving
constexpr float kVideoWaitSeconds = 1;  // after the free-coins video, for its reward to arrive
constexpr int kNeverLookedIn = -1;

struct Memory {
  bool visits = true;
  int cheapest = kNeverLookedIn;  // the cheapest unbought item's price at the last visit
  engine::Handle<PigsRoomManager> visit;
  int target = -1;  // the item it is buying on this visit
  float boughtAt = -1, videoAt = -1;
  bool videoWanted = false;
};
Memory& memory() {
  static Memory m;
  return m;
}

float now() { return engine::Time::unscaledTime(); }

// The cheapest item it can afford, or -1; and the cheapest price still unbought.
int cheapestAffordable(const PigsRoomManager& room, int& cheapestPrice) {
  int best = -1;
  cheapestPrice = INT_MAX;
  for (int i = 0; i < static_cast<int>(room.items.size()); ++i) {
    if (room.IsPurchased(i)) continue;
    const int cost = room.items[static_cast<size_t>(i)].cost;
    if (cost < cheapestPrice) cheapestPrice = cost;
    if (room.CanBuy(i) && (best < 0 || cost < room.items[static_cast<size_t>(best)].cost)) best = i;
  }
  return best;
}

bool freeCoinsOffered(const PigsRoomManager& room) {
  return room.getFreeCoinsButtonButton && room.getFreeCoinsButtonButton->isInteractable() &&
         room.getFreeCoinsButtonButton->gameObject().activeInHierarchy();
}
}  // namespace

void RoomPlay::reset(bool visits) {
  memory() = Memory{};
  memory().visits = visits;
}

bool RoomPlay::wantsRoom(int coins) {
  const int cheapest = memory().cheapest;
  if (!memory().visits) return false;
  return cheapest == kNeverLookedIn ? coins > 0 : coins >= cheapest;
}

bool RoomPlay::controls(std::vector<std::string>& out) {
  out.clear();
  PigsRoomManager* room = PigsRoomManager::Instance.get();
  if (!room || !room->playerSavesData) return false;
  Memory& m = memory();
  if (m.visit != room) m = Memory{m.visits, m.cheapest, room};
  if (!m.visits) {
    out.push_back("ExitButtonPressed");
    return true;
  }

  int cheapestPrice = INT_MAX;
  const int affordable = cheapestAffordable(*room, cheapestPrice);
  m.cheapest = cheapestPrice;
  if (m.target >= 0 && room->IsPurchased(m.target)) {
    if (m.boughtAt < 0) m.boughtAt = now();
    if (now() - m.boughtAt >= kLookSeconds) out.push_back("ExitButtonPressed");
    return true;
  }
  if (m.target < 0 && affordable >= 0) m.target = affordable;
  if (m.target >= 0) {
    const bool arrived = room->currentItemID == m.target &&
                         room->cameraState == PigsRoomManager::CameraState::ShowingItems && room->ghostShown();
    if (room->currentItemID != m.target)
      out.push_back("LeftArrowPressed");
    else if (arrived)
      out.push_back("PurchaseButtonPressed");
    return true;
  }
  // Nothing it can afford: a video may close the gap. Once pressed the control turns
  // off; the reward arrives a little after the video.
  const int coins = room->playerSavesData->coins;
  if (m.videoAt < 0 && cheapestPrice != INT_MAX && cheapestPrice - coins <= PigsRoomManager::kFreeCoins) {
    if (freeCoinsOffered(*room)) {
      m.videoWanted = true;
      out.push_back("GetFreeCoinsButtonPressed");
      return true;
    }
    if (m.videoWanted) m.videoAt = now();
  }
  if (m.videoAt >= 0 && now() - m.videoAt < kVideoWaitSeconds) return true;
  out.push_back("ExitButtonPressed");
  return true;
}
