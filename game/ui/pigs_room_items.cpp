// The pigs' room items: their set-up at scene start, stepping with the arrows,
// the ghost of an unbought item, the item panel, buying and the free coins.
#include <climits>

#include "engine/anim/clip_player.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "game/ads/analytics_manager.h"
#include "game/flow/vornel_extensions.h"
#include "game/ui/pigs_room_manager.h"

namespace {
void setActive(const PigsRoomManager::Object& o, bool on) {
  if (o) o->setActive(on);
}
std::string coinBalance(int coins) { return std::to_string(coins) + " <sprite=1>"; }
}  // namespace

// ---- Questions ----

bool PigsRoomManager::IsPurchased(int item) const {
  // A missing save record, a negative index and an index past the saved list all read as not
  // bought, so callers may pass the -1 that stands for no selection.
  if (!playerSavesData || !playerSavesData->roomItemsPurchased || item < 0) return false;
  const std::vector<bool>& bought = *playerSavesData->roomItemsPurchased;
  return item < static_cast<int>(bought.size()) && bought[static_cast<size_t>(item)];
}

bool PigsRoomManager::CanBuy(int item) const {
  if (!HasItem(item) || IsPurchased(item) || !playerSavesData) return false;
  const int cost = items[static_cast<size_t>(item)].cost;
  // The save record must hold the item's entry, or the purchase could not be kept.
  const auto& bought = playerSavesData->roomItemsPurchased;
  // A price equal to the balance is affordable: 50 coins buy an item that costs 50. A negative
  // cost is refused, since subtracting it in PurchaseButtonPressed would add coins.
  return bought && item < static_cast<int>(bought->size()) && cost >= 0 && playerSavesData->coins >= cost;
}

int PigsRoomManager::FirstNotPurchased() const {
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (!IsPurchased(i)) return i;
  return -1;
}

// ---- Scene start ----

void PigsRoomManager::SetUpItems() {
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    Items& item = items[static_cast<size_t>(i)];
    if (!item.itemGM) continue;
    // Bought items need no ghost, so their renderer lists stay empty; only the others have their
    // look recorded for ShowBought to put back.
    if (IsPurchased(i)) {
      item.itemGM->setActive(true);
      ActivateExtraPart(i);
      continue;
    }
    // Cleared first so that a repeated call does not append the same renderers twice. Both lists
    // grow together below: entry k of itemColors belongs to entry k of itemRenderers, and
    // ShowBought relies on that pairing.
    item.itemRenderers.clear();
    item.itemColors.clear();
    for (engine::MeshRenderer* r : item.itemGM->getComponentsInChildren<engine::MeshRenderer>(true)) {
      item.itemRenderers.emplace_back(r);
      item.itemColors.push_back(r->color);
    }
    item.itemAnimation = item.itemGM->getComponent<engine::ClipPlayer>();
  }
}

void PigsRoomManager::ActivateExtraPart(int item) {
  engine::Transform* part = &items[static_cast<size_t>(item)].itemGM->transform();
  // The depth is how many first-child steps lead to the extra part: 1 for item 4, 2 for item 9. It
  // is 0 for the rest, where the loop does not run and nothing is switched on.
  const int depth = item == kItemWithExtraChild ? 1 : item == kItemWithExtraGrandchild ? 2 : 0;
  for (int d = 0; d < depth; ++d) {
    // A hierarchy shorter than expected ends the search without switching on the parent instead.
    if (part->childCount() == 0) return;
    part = part->child(0);
  }
  if (depth > 0) part->gameObject().setActive(true);
}

// ---- Stepping through the items ----

void PigsRoomManager::LeftArrowPressed() { StepItem(+1); }
// The left arrow goes forward through the list and the right one back. _AutoShowNextItem counts on
// the left one going forward.
void PigsRoomManager::RightArrowPressed() { StepItem(-1); }

// Both ends wrap. With 10 items, forward from 9 gives (9 + 1 + 10) % 10 = 0 and back from 0 gives
// (0 - 1 + 10) % 10 = 9. Adding n keeps the dividend from going negative, where % would give a
// negative index.
void PigsRoomManager::StepItem(int step) {
  const int n = static_cast<int>(items.size());
  if (n == 0) return;
  // This must come before the index changes, because it hides the item that currentItemID still
  // points to.
  ResetCurrentItem();
  // From the start (-1) one step forward selects the first item, one back the last.
  currentItemID = currentItemID < 0 ? (step > 0 ? 0 : n - 1) : (currentItemID + step + n) % n;
  MoveCameraToCurrentItem();
  UpdateItemInfoAndBuyButton();
  TurnOffUpgradeYourHomeTip();
}

void PigsRoomManager::ResetCurrentItem() {
  // A bought item is part of the room and stays visible; only an unbought one is hidden along with
  // its pulse.
  if (!HasItem(currentItemID) || IsPurchased(currentItemID)) return;
  ghostTween_.kill();
  setActive(items[static_cast<size_t>(currentItemID)].itemGM, false);
}

void PigsRoomManager::TurnOffUpgradeYourHomeTip() {
  // The flag lets the hiding clip play once. The first step also cancels the pending automatic
  // show, so it cannot move the selection later.
  if (upgradeYourHomeTipIsHidden) return;
  upgradeYourHomeTipIsHidden = true;
  if (upgradeYourHomeAnimation && uiHideClip) upgradeYourHomeAnimation->play(uiHideClip);
  stopRoutine(autoShowItemRoutine);
}

// ---- The ghost ----

void PigsRoomManager::ShowGhost() {
  // This runs when the camera's flight ends, and the item may have been bought during the flight.
  // The test then leaves the solid item as it is.
  if (!HasItem(currentItemID) || IsPurchased(currentItemID) || !transparentItemsMaterial) return;
  Items& item = items[static_cast<size_t>(currentItemID)];
  setActive(item.itemGM, true);
  // All parts share one material, so a single tween on its alpha fades them together.
  // ResetCurrentItem hides the previous ghost for the same reason: the material serves one ghost
  // at a time.
  for (auto& r : item.itemRenderers)
    if (r) r->setSharedMaterial(transparentItemsMaterial);
  // The callback holds its own shared pointer, so the material outlives any change to the field
  // while the pulse runs.
  std::shared_ptr<engine::Material> ghost = transparentItemsMaterial;
  ghost->color.a = 0;
  ghostTween_.kill();
  // The alpha rises from 0 to 0.5 in 0.8 seconds and falls back in the next 0.8, until the tween
  // is killed.
  ghostTween_ = engine::Tweens::fromTo(this, 0.0f, kGhostAlpha, kGhostFadeSeconds, [ghost](float a) {
                  ghost->color.a = a;
                }).loops(-1, engine::LoopType::Yoyo);
}

// ---- The item panel ----

void PigsRoomManager::UpdateItemInfoAndBuyButton() {
  // Free coins can arrive before any item is selected; the panel is then left alone.
  if (!HasItem(currentItemID)) return;
  const Items& item = items[static_cast<size_t>(currentItemID)];
  setActive(itemInfoAndBuyButton, true);
  // The panel is shared by all items, so each update first restores the full state and then takes
  // away what does not apply. Without this, the warning colour or disabled button of the last item
  // would carry over.
  if (buyButton) buyButton->interactable = true;
  setActive(itemCostGM, true);
  setActive(itemPurchasedGM, true);
  if (itemCostText) itemCostText->setColor(defaultItemCostColor);
  if (itemInfoText) itemInfoText->setText(item.itemName);
  if (IsPurchased(currentItemID)) {
    setActive(itemCostGM, false);
    if (buyButton) buyButton->interactable = false;
    return;
  }
  setActive(itemPurchasedGM, false);
  if (itemCostText) itemCostText->setText("Cost : " + std::to_string(item.cost) + " <sprite=1>");
  // The item is known to be unbought here, so this is mostly a matter of price, though a save
  // record without an entry for the item ends here too.
  if (!CanBuy(currentItemID)) {
    if (buyButton) buyButton->interactable = false;
    if (itemCostText) itemCostText->setColor(notEnoughCoinsColor);
  }
}

void PigsRoomManager::ShowCoins(bool bounce) {
  if (coinsText && playerSavesData) coinsText->setText(coinBalance(playerSavesData->coins));
  if (bounce && coinsAnimation && onceBounce) coinsAnimation->play(onceBounce);
}

// ---- Buying ----

void PigsRoomManager::PurchaseButtonPressed() {
  // The control is only interactable for an affordable unbought item; a call that
  // gets here otherwise changes nothing.
  if (!CanBuy(currentItemID)) return;
  const int id = currentItemID;
  (*playerSavesData->roomItemsPurchased)[static_cast<size_t>(id)] = true;
  // CanBuy has checked that the cost is covered, so the balance cannot drop below zero: 40 coins
  // less a cost of 25 leaves 15.
  playerSavesData->coins -= items[static_cast<size_t>(id)].cost;
  // Saved only after both the bought flag and the balance have changed, so the stored record does
  // not hold one without the other.
  SaveSystem::SavePlayer(*playerSavesData);
  engine::Log::info("pigs' room: bought " + items[static_cast<size_t>(id)].itemName + " for " +
                    std::to_string(items[static_cast<size_t>(id)].cost) + " coins, " +
                    std::to_string(playerSavesData->coins) + " left");

  ShowCoins(true);
  // The bought flag is already set, so this switches the panel to its purchased state.
  UpdateItemInfoAndBuyButton();
  ShowBought(id);
  RestartIdleTimer();
}

void PigsRoomManager::ShowBought(int id) {
  Items& item = items[static_cast<size_t>(id)];
  // The pulse ends before the default material goes back on the renderers.
  ghostTween_.kill();
  setActive(item.itemGM, true);
  for (size_t k = 0; k < item.itemRenderers.size(); ++k) {
    engine::MeshRenderer* r = item.itemRenderers[k].get();
    if (!r) continue;
    r->setSharedMaterial(defaultItemsMaterial);
    if (k < item.itemColors.size()) r->color = item.itemColors[k];
  }
  ActivateExtraPart(id);
  if (item.itemAnimation) item.itemAnimation->play();
}

// ---- Free coins ----

void PigsRoomManager::GetFreeCoinsButtonPressed() {
  RestartIdleTimer();
  // Switched off before the video is requested, so a second press cannot ask for another.
  // RewardedAdsIdReady switches it on again.
  MakeFreeCoinsButton(false);
  AnalyticsManager* ads = AnalyticsManager::Instance.get();
  if (!ads) return;  // no video: the control waits for the next loaded one
  // The reward may come after the room has been left, so the callback goes through a handle it can
  // test instead of a bare pointer.
  engine::Handle<PigsRoomManager> self(this);
  ads->ShowRewardedAndInvokeCallbacks(
      "get_free_coins",
      [self] {
        if (self) self->OnReceivedGetFreeCoins();
      },
      nullptr);
}

void PigsRoomManager::OnReceivedGetFreeCoins() {
  if (!playerSavesData) return;
  int& coins = playerSavesData->coins;
  // The limit is tested before adding, because signed overflow is undefined. 100 coins become 125,
  // while a balance within 25 of INT_MAX stops at INT_MAX.
  coins = coins > INT_MAX - kFreeCoins ? INT_MAX : coins + kFreeCoins;
  SaveSystem::SavePlayer(*playerSavesData);
  engine::Log::info("pigs' room: " + std::to_string(kFreeCoins) + " free coins, " + std::to_string(coins) + " now");
  ShowCoins(true);
  // An item that was too dear may be affordable now, so its price colour and the buy button are
  // worked out again.
  UpdateItemInfoAndBuyButton();
}

void PigsRoomManager::RewardedAdsIdReady() { MakeFreeCoinsButton(true); }

void PigsRoomManager::MakeFreeCoinsButton(bool interactable) {
  if (getFreeCoinsButtonButton) getFreeCoinsButtonButton->interactable = interactable;
  const float a = interactable ? 1.f : kDimmedAlpha;
  if (getFreeCoinsButtonText) Vornel::Extensions::SetAlpha(*getFreeCoinsButtonText, a);
  if (getFreeCoinsButtonAdsImage) Vornel::Extensions::SetAlpha(*getFreeCoinsButtonAdsImage, a);
}
