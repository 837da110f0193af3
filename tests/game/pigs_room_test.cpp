// The pigs' room over the shipped scene: the automatic first showing, the ghost of
// unbought items, buying and its save, the free-coins video, the idle timer, a
// finger holding the tour, the repair of odd save lists and the way out.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/anim/clip_player.h"
#include "engine/core/build_settings.h"
#include "engine/core/files.h"
#include "engine/core/time.h"
#include "engine/render/mesh_renderer.h"
#include "engine/sdk/ad_sdk.h"
#include "engine/ui/ui.h"
#include "game/flow/scenes_transition.h"
#include "game/ui/pigs_room_manager.h"
#include "game_flow_fixture.h"
#include "tests/support/source_paths.h"

namespace {

using engine::sdk::AdSdk;
using engine::sdk::AdViewer;
using State = PigsRoomManager::CameraState;
constexpr int kLaunch = 0, kGameplay = 1, kRoom = 2, kFarmMap = 3;

class PigsRoomTest : public GameFlowTest {
 protected:
  void SetUp() override {
    GameFlowTest::SetUp();
    engine::Assets::setRoot(source_paths::assets());
    engine::Screen::setSize(540, 960);
    AdSdk::instance().reset();
    ScenesTransition::capturedScreenshot.reset();
    ScenesTransition::fadeOutAnimation = false;
    network_.initDelay = 0;
    network_.loadDelay = 0;
    network_.rewardedFill = 1;
    network_.interstitialFill = 1;
    network_.displayFailure = 0;
    network_.viewer = AdViewer::Watch;
    network_.adSeconds = 1;
    network_.closeAfter = 0.3f;
  }
  void TearDown() override {
    world_.reset();
    AdSdk::instance().reset();
    GameFlowTest::TearDown();
  }

  // The room of a save file holding these coins and bought items (or, with `file`,
  // exactly that text), reached from the launch scene as a player would.
  void open(int coins, std::vector<bool> bought = std::vector<bool>(10, false), const std::string& file = "") {
    // A fresh game each time: the ad manager and its loaded videos go with the old world.
    world_.reset();
    AdSdk::instance().reset();
    world_ = std::make_unique<engine::World>();
    AdSdk::instance().configure(network_, 5);
    auto save = PlayerSavesData::CreateNewSavesData();
    save->playerAcceptedPolicy = true;
    save->coins = coins;
    save->roomItemsPurchased = bought;
    SaveSystem::SavePlayer(*save);
    SaveSystem::Flush();  // written on the writer thread: on disk before the test's own file
    if (!file.empty()) std::ofstream(SaveSystem::Path()) << file;
    world_->setScenes(engine::Assets::load<engine::BuildSettings>("settings/build.json")->scenes);
    world_->loadSceneNow(kLaunch);
    advance(0.2f);
    world_->loadSceneNow(kRoom);
    room_ = PigsRoomManager::Instance.get();
    ASSERT_NE(room_, nullptr);
    ASSERT_EQ(room_->items.size(), 10u);
  }
  void advance(float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) world_->frame(1.0f / 60);
  }
  // Selects item i with the arrows (from no selection) and waits for the camera.
  void select(int i) {
    for (int k = 0; k <= i; ++k) room_->LeftArrowPressed();
    advance(1.1f);
  }
  bool ghosted(int i) const {
    for (auto* r : item(i).getComponentsInChildren<engine::MeshRenderer>(true))
      if (r->sharedMaterial() == room_->transparentItemsMaterial) return true;
    return false;
  }
  engine::GameObject& item(int i) const { return *room_->items[static_cast<size_t>(i)].itemGM; }
  std::string costText() const { return room_->itemCostText->text; }
  bool buyable() const { return room_->buyButton->interactable; }
  static std::shared_ptr<PlayerSavesData> saved() { return SaveSystem::LoadPlayer(); }

  engine::sdk::AdNetwork network_;
  PigsRoomManager* room_ = nullptr;
};

TEST_F(PigsRoomTest, WithoutInputTheFirstUnboughtItemShowsAsAGhostWithItsPrice) {
  struct Case {
    std::vector<int> bought;
    int shown;  // -1: nothing is shown and there is no hint
  } cases[] = {{{}, 0}, {{0, 1, 2}, 3}, {{0, 2}, 1}, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, -1}};
  for (const Case& c : cases) {
    std::vector<bool> bought(10, false);
    for (int b : c.bought) bought[static_cast<size_t>(b)] = true;
    open(1000, bought);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(item(i).activeSelf(), bought[static_cast<size_t>(i)]) << i;
    advance(1.6f);
    EXPECT_EQ(room_->cameraState, State::ShowingTheRoom);
    EXPECT_TRUE(room_->exitButton->activeSelf());
    EXPECT_EQ(room_->upgradeYourHomeGM->activeSelf(), c.shown >= 0);
    advance(3.3f);
    EXPECT_EQ(room_->currentItemID, -1) << "not before 5 s";
    advance(0.2f);
    EXPECT_EQ(room_->currentItemID, c.shown);
    if (c.shown < 0) continue;
    EXPECT_EQ(room_->cameraState, State::ShowingItems);
    EXPECT_FALSE(item(c.shown).activeSelf()) << "the ghost appears when the camera arrives";
    advance(1.1f);
    EXPECT_TRUE(item(c.shown).activeSelf());
    EXPECT_TRUE(ghosted(c.shown));
    EXPECT_TRUE(room_->ghostShown());
    EXPECT_EQ(room_->itemInfoText->text, room_->items[static_cast<size_t>(c.shown)].itemName);
    EXPECT_EQ(costText(), "Cost : " + std::to_string(room_->items[static_cast<size_t>(c.shown)].cost) + " <sprite=1>");
    const engine::Vec3 pose = room_->items[static_cast<size_t>(c.shown)].cameraPosition->transform().position();
    EXPECT_LT(engine::math::distance(room_->mainCameraTransform->position(), pose), 1e-3f);
  }
}

TEST_F(PigsRoomTest, TheGhostMaterialIsOnlyEverOnItemsNotBought) {
  std::vector<bool> bought(10, false);
  bought[1] = bought[4] = bought[9] = true;
  open(5, bought);
  advance(1.6f);
  // The bought lamp and pig house show their extra parts; unbought ones would not.
  EXPECT_TRUE(item(4).transform().child(0)->gameObject().activeSelf());
  EXPECT_TRUE(item(9).transform().child(0)->child(0)->gameObject().activeSelf());
  room_->RightArrowPressed();  // the very first right press selects the last item
  EXPECT_EQ(room_->currentItemID, 9);
  for (int step = 0; step < 10; ++step) {
    room_->LeftArrowPressed();
    const int at = room_->currentItemID;
    EXPECT_EQ(at, step);
    advance(1.1f);
    for (int i = 0; i < 10; ++i) {
      // A ghost that was left keeps its material but is switched off.
      const bool seenAsGhost = ghosted(i) && item(i).activeInHierarchy();
      EXPECT_EQ(seenAsGhost, i == at && !bought[static_cast<size_t>(i)]) << "at " << at << ", item " << i;
      if (bought[static_cast<size_t>(i)]) {
        EXPECT_FALSE(ghosted(i)) << "item " << i;
      }
      EXPECT_EQ(item(i).activeSelf(), bought[static_cast<size_t>(i)] || i == at) << "at " << at << ", item " << i;
    }
    EXPECT_EQ(buyable(), false) << "5 coins buy nothing";
    EXPECT_EQ(room_->itemPurchasedGM->activeSelf(), bought[static_cast<size_t>(at)]);
    EXPECT_EQ(room_->itemCostGM->activeSelf(), !bought[static_cast<size_t>(at)]);
  }
}

TEST_F(PigsRoomTest, BuyingChecksThePriceAndSavesAtOnce) {
  struct Case {
    const char* what;
    int coinsOverPrice;
    bool alreadyBought;
    bool buys;
  } cases[] = {
      {"exactly the price", 0, false, true},
      {"more than the price", 7, false, true},
      {"one coin short", -1, false, false},
      {"already bought", 100, true, false},
  };
  open(0);
  const int k = 2, price = room_->items[k].cost;
  for (const Case& c : cases) {
    std::vector<bool> bought(10, false);
    bought[k] = c.alreadyBought;
    const int coins = price + c.coinsOverPrice;
    open(coins, bought);
    advance(1.6f);
    select(k);
    EXPECT_EQ(buyable(), c.buys) << c.what;
    if (!c.buys && !c.alreadyBought) {
      EXPECT_EQ(room_->itemCostText->color, room_->notEnoughCoinsColor) << c.what;
    }
    // Twice: the second press (or the only one, when it cannot buy) changes nothing.
    room_->PurchaseButtonPressed();
    room_->PurchaseButtonPressed();
    const int left = c.buys ? coins - price : coins;
    EXPECT_EQ(room_->playerSavesData->coins, left) << c.what;
    EXPECT_EQ(saved()->coins, left) << c.what << ": saved at once";
    EXPECT_EQ((*saved()->roomItemsPurchased)[k], c.buys || c.alreadyBought) << c.what;
    EXPECT_EQ(room_->coinsText->text, std::to_string(left) + " <sprite=1>") << c.what;
    EXPECT_EQ(ghosted(k), !c.buys && !c.alreadyBought) << c.what << ": only an unbought item is a ghost";
    if (c.buys) {
      EXPECT_TRUE(item(k).activeSelf());
      EXPECT_FALSE(buyable());
      EXPECT_TRUE(room_->itemPurchasedGM->activeSelf());
      EXPECT_FALSE(room_->itemCostGM->activeSelf());
      EXPECT_TRUE(room_->items[k].itemAnimation->isPlaying()) << "the bought item plays its clip";
      // Its parts keep their own colours on the bought items' material.
      for (auto* r : item(k).getComponentsInChildren<engine::MeshRenderer>(true)) {
        EXPECT_EQ(r->sharedMaterial(), room_->defaultItemsMaterial);
        EXPECT_TRUE(r->color.has_value());
      }
    }
  }
}

TEST_F(PigsRoomTest, FreeCoinsComeOnlyFromAWatchedVideo) {
  struct Case {
    AdViewer viewer;
    float fill;
    int credited;
  } cases[] = {{AdViewer::Watch, 1, 25}, {AdViewer::Close, 1, 0}, {AdViewer::Watch, 0, 0}};
  for (const Case& c : cases) {
    network_.viewer = c.viewer;
    network_.rewardedFill = c.fill;
    open(50);  // the bed costs 60: 25 coins put it in reach
    advance(1.6f);
    EXPECT_EQ(room_->getFreeCoinsButtonButton->interactable, c.fill > 0);
    select(0);
    EXPECT_FALSE(buyable());
    room_->GetFreeCoinsButtonPressed();
    EXPECT_FALSE(room_->getFreeCoinsButtonButton->interactable);
    advance(2.0f);
    EXPECT_EQ(room_->playerSavesData->coins, 50 + c.credited);
    EXPECT_EQ(saved()->coins, 50 + c.credited);
    EXPECT_EQ(buyable(), c.credited > 0) << "a price out of reach may come in reach at once";
    // The control comes back only with the next loaded video.
    EXPECT_EQ(room_->getFreeCoinsButtonButton->interactable, c.fill > 0);
  }
}

TEST_F(PigsRoomTest, AfterTenIdleSecondsAtAnItemTheCameraFliesBackAndTheTourGoesOn) {
  open(0);
  advance(3.0f);  // touring
  const engine::Vec3 left = room_->mainCameraTransform->position();
  room_->LeftArrowPressed();
  EXPECT_EQ(room_->cameraPositionOnPause, left);
  advance(9.9f);
  EXPECT_EQ(room_->cameraState, State::ShowingItems);
  // A finger on the screen restarts the timer.
  room_->FullScreenButtonDown();
  room_->FullScreenButtonUp();
  advance(9.9f);
  EXPECT_EQ(room_->cameraState, State::ShowingItems);
  EXPECT_TRUE(room_->itemInfoAndBuyButton->activeSelf());
  advance(0.2f);
  EXPECT_FALSE(room_->itemInfoAndBuyButton->activeSelf());
  EXPECT_FALSE(item(0).activeSelf()) << "the ghost is hidden";
  EXPECT_EQ(room_->currentItemID, 0) << "the arrows go on from there";
  advance(2.7f);
  EXPECT_EQ(room_->cameraState, State::ShowingItems) << "still flying back";
  advance(0.4f);
  EXPECT_EQ(room_->cameraState, State::ShowingTheRoom);
  EXPECT_LT(engine::math::distance(room_->mainCameraTransform->position(), left), 0.05f);
  advance(0.5f);
  EXPECT_GT(engine::math::distance(room_->mainCameraTransform->position(), left), 0.01f) << "the tour moves on";
}

TEST_F(PigsRoomTest, AFingerHeldDuringTheTourHoldsTheCamera) {
  open(0);
  advance(2.5f);
  room_->FullScreenButtonDown();
  const engine::Vec3 at = room_->mainCameraTransform->position();
  const engine::Vec3 turned = room_->mainCameraTransform->eulerAngles();
  advance(6.0f);  // past the automatic showing, which the touch stopped
  EXPECT_EQ(room_->currentItemID, -1);
  EXPECT_EQ(room_->mainCameraTransform->position(), at);
  EXPECT_EQ(room_->mainCameraTransform->eulerAngles(), turned);
  room_->FullScreenButtonUp();
  EXPECT_EQ(room_->cameraState, State::ShowingTheRoom);
  advance(0.1f);
  const float moved = engine::math::distance(room_->mainCameraTransform->position(), at);
  EXPECT_GT(moved, 0.0f);
  EXPECT_LT(moved, 0.05f) << "from the same place";
}

TEST_F(PigsRoomTest, OddSaveListsShowASoundRoomAndAreRepairedAtTheNextSave) {
  const std::string rest = R"(,"playerAcceptedPolicy":true,"coins":500})";
  struct Case {
    const char* what;
    const char* list;
  } cases[] = {
      {"short", R"([true])"},
      {"long", R"([true,false,false,false,false,false,false,false,false,false,true,true])"},
      {"not booleans", R"([true,2,"x",null,false,{},[],false,false,false])"},
  };
  for (const Case& c : cases) {
    open(0, {}, std::string(R"({"roomItemsPurchased":)") + c.list + rest);
    ASSERT_EQ(room_->playerSavesData->roomItemsPurchased->size(), 10u) << c.what;
    EXPECT_TRUE(item(0).activeSelf()) << c.what;
    for (int i = 1; i < 10; ++i) EXPECT_FALSE(item(i).activeSelf()) << c.what << " " << i;
    advance(1.6f);
    select(1);
    room_->PurchaseButtonPressed();
    SaveSystem::Flush();
    std::ifstream in(SaveSystem::Path());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(R"("roomItemsPurchased":[true,true,false,false,false,false,false,false,false,false])"),
              std::string::npos)
        << c.what << ": " << text.str();
  }
}

// The app may be ended in the background: going there writes the open scene's record at
// once, from the room and from the farm map as from the gameplay scene.
TEST_F(PigsRoomTest, GoingToTheBackgroundSavesFromTheRoomAndTheFarmMap) {
  open(123);
  struct Case {
    int scene, visits;  // the map's record counts its visit
  };
  for (Case c : {Case{kRoom, 0}, Case{kFarmMap, 1}}) {
    if (c.scene != kRoom) world_->loadSceneNow(c.scene);
    advance(0.1f);
    SaveSystem::Flush();
    std::filesystem::remove(SaveSystem::Path());
    world_->setPaused(true, engine::PauseReason::Background);
    const std::optional<std::string> text = engine::readFile(SaveSystem::Path());
    ASSERT_TRUE(text) << "scene " << c.scene << ": on disk as the hook returns";
    const auto j = nlohmann::json::parse(*text);
    EXPECT_EQ(j["coins"], 123) << c.scene;
    EXPECT_EQ(j["mapSceneWasLoaded"], c.visits) << c.scene;
    world_->setPaused(false, engine::PauseReason::Background);
  }
}

TEST_F(PigsRoomTest, TheExitFadesOutThenLoadsTheGameplayScene) {
  open(0);
  advance(1.6f);
  room_->LeftArrowPressed();
  room_->ExitButtonPressed();
  EXPECT_FALSE(room_->exitButton->activeSelf());
  advance(0.25f);
  EXPECT_EQ(world_->activeScene(), kRoom);
  advance(0.15f);
  EXPECT_EQ(world_->activeScene(), kGameplay);
  EXPECT_FALSE(PigsRoomManager::Instance);
}

}  // namespace
