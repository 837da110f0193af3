// The skin shop of the gameplay interface over the shipped interface and player
// templates: prices, buying, unlocking by rewarded video with the simulated ad SDK,
// the badge on the shop button, the shop camera and the skin put on at level start.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/input.h"
#include "engine/sdk/ad_sdk.h"
#include "engine/ui/ui.h"
#include "game/level/main_player_settings.h"
#include "game/level/standard_level_logic.h"
#include "game/ui/ui_logic.h"
#include "level_fixture.h"
#include "tests/support/source_paths.h"

namespace {

using LT = GameplayManager::LevelType;
using engine::sdk::AdSdk;
using engine::sdk::AdViewer;

// Fixture that builds the interface and the player from their templates without running a level.
// saves_ is the same record the interface reads through GameplayManager, so a test can set coins
// or unlocks directly and then look at what the buttons do.
class SkinShopTest : public GameFlowTest {
 protected:
  // Also called from inside tests that loop over cases, always after TearDown, so it must rebuild
  // whatever a case may have changed.
  void SetUp() override {
    GameFlowTest::SetUp();
    engine::Screen::setSize(540, 960);
    engine::Input::reset();
    // Screen, input and the ad SDK are shared by the whole process; the resets here and in
    // TearDown keep one test's presses and ads out of the next.
    AdSdk::instance().reset();
    saves_ = PlayerSavesData::CreateNewSavesData();
    GameplayManager::playerSavesData = saves_;
    GameplayManager::currentLevelType = LT::Standard;

    engine::Assets::setRoot(source_paths::assets());
    ui_ = world_->instantiate(engine::Assets::loadTemplate("templates/ui/gameplay_ui.json"))->getComponent<UILogic>();
    ASSERT_NE(ui_, nullptr);
    // Placed away from the origin, so the shop camera test can tell a pivot moved to the pig from
    // one that never moved.
    pig_ = world_->instantiate(engine::Assets::loadTemplate("templates/player.json"), engine::Vec3(3, 0, -2),
                               engine::Quat(1, 0, 0, 0));
    skins_ = pig_->getComponent<MainPlayerSettings>();
    ASSERT_NE(skins_, nullptr);
    StandardLevelLogic::mainPlayer = pig_;
    StandardLevelLogic::mainPlayerSettings = skins_;
    GameplayManager::questsSettings = skins_;
    // These values do nothing until withAds hands the network to the SDK, so a test that wants
    // other ones has to set them before that call.
    network_.initDelay = 0;
    network_.loadDelay = 0;
    network_.adSeconds = 2;
    network_.closeAfter = 0.5f;
  }
  void TearDown() override {
    // The static pointers refer to objects in world_, so they are cleared before the world is
    // destroyed.
    StandardLevelLogic::mainPlayer = nullptr;
    StandardLevelLogic::mainPlayerSettings = nullptr;
    GameplayManager::questsSettings = nullptr;
    GameplayManager::playerSavesData.reset();
    GameplayManager::Instance = nullptr;
    world_.reset();
    AdSdk::instance().reset();
    engine::Input::reset();
    GameFlowTest::TearDown();
  }

  // The ad manager with the simulated network started; `fill` 0 leaves no video loaded.
  // A sleeping game manager points at the HUD, as the gameplay scene's does.
  void withAds(float fill) {
    // Kept in network_, so a later copy of it carries this fill unless the test changes it.
    network_.rewardedFill = fill;
    AdSdk::instance().configure(network_, 7);
    world_->create("Analytics")->addComponent<AnalyticsManager>();
    engine::GameObject* stage = world_->create("Stage");
    // Switched off before the manager is added, so the manager never becomes active and starts no
    // level of its own. Instance is therefore set by hand below.
    stage->setActive(false);
    auto* gm = stage->addComponent<GameplayManager>();
    gm->uiLogic = ui_;
    GameplayManager::Instance = gm;
    // Six frames, enough for a network without delays to start and load its first video.
    advance(0.1f);
  }
  void advance(float seconds) {
    // Steps the world in frames of a 60th of a second: 0.5 s is 30 frames. Rounding keeps a
    // product that lands just under a whole number from losing a frame.
    for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) world_->frame(1.0f / 60);
  }
  // A press and release on a control, as a finger would.
  void tap(engine::Component* c) {
    // On a null control this leaves the helper, not the test; the failure is recorded and the test
    // goes on without a press.
    ASSERT_NE(c, nullptr);
    const engine::Vec2 at = c->getComponent<engine::UiRect>()->screenRect().center();
    engine::SyntheticPointer::press(at);
    // The frame between press and release lets the interface see the button held down before it is
    // let go.
    world_->frame(1.0f / 60);
    engine::SyntheticPointer::release(at);
    world_->frame(1.0f / 60);
  }
  // Goes through the start screen and its real shop button, with half a second after each step for
  // the screens to change.
  void openShop() {
    ui_->LaunchSceneUI();
    advance(0.5f);
    tap(ui_->openShopButtonButton.get());
    advance(0.5f);
  }

  engine::UiButton* button(int i) { return ui_->shopItemsButton.at(static_cast<size_t>(i)).get(); }
  bool interactable(int i) { return button(i)->interactable; }
  // A price is hidden by switching off its object, while the video icon is hidden by disabling its
  // image, so the two helpers ask different questions.
  bool priceShown(int i) { return ui_->shopCoinsCostText.at(static_cast<size_t>(i))->gameObject().activeSelf(); }
  bool videoShown(int i) { return ui_->shopAdsIconsImage.at(static_cast<size_t>(i))->enabled(); }
  engine::Color background(int i) { return ui_->shopItemsButtonImage.at(static_cast<size_t>(i))->color; }
  bool wearing(int i) { return skins_->playersSkins.at(static_cast<size_t>(i)).accessory->activeSelf(); }
  // Returns a reference into the live record, so tests can unlock a skin by assigning through it.
  ShopUnlockSaves& skin(int i) { return saves_->shopUnlockSaves->at(static_cast<size_t>(i)); }
  static bool on(const UILogic::Object& o) { return o && o->activeInHierarchy(); }
  // The record as written to the data folder.
  std::shared_ptr<PlayerSavesData> savedFile() { return SaveSystem::LoadPlayer(); }

  std::shared_ptr<PlayerSavesData> saves_;
  engine::GameObject* pig_ = nullptr;
  MainPlayerSettings* skins_ = nullptr;
  engine::sdk::AdNetwork network_;
};

// The price is 300 + 100 * index, so skin 5 costs 800 and the last skin, 11, costs 1400.
TEST_F(SkinShopTest, PriceGrowsByAHundredCoinsPerSkin) {
  const std::pair<int, int> cases[] = {{0, 300}, {1, 400}, {5, 800}, {11, 1400}};
  for (auto [index, cost] : cases) EXPECT_EQ(UILogic::CalculateSkinCost(index), cost) << "skin " << index;
}

TEST_F(SkinShopTest, FourHundredCoinsBuySkinOneAtOncePutItOnAndSaveIt) {
  // Exactly the price of skin 1, the boundary at which a purchase must still go through and leave
  // 0 coins.
  saves_->coins = 400;
  withAds(1);
  openShop();
  ASSERT_TRUE(on(ui_->shopWindow));
  EXPECT_EQ(ui_->playersCoinsText->text, "400 <sprite=1>");
  EXPECT_TRUE(priceShown(1));
  EXPECT_EQ(ui_->shopCoinsCostText[1]->text, "400<sprite=1>");
  EXPECT_FALSE(videoShown(1));
  EXPECT_FALSE(priceShown(2)) << "500 coins are out of reach";
  EXPECT_TRUE(videoShown(2));

  tap(button(1));
  EXPECT_EQ(saves_->coins, 0);
  EXPECT_EQ(ui_->playersCoinsText->text, "0 <sprite=1>");
  EXPECT_TRUE(skin(1).unlocked);
  EXPECT_TRUE(skin(1).wasDressed);
  EXPECT_EQ(saves_->currentSkinIndex, 1);
  EXPECT_TRUE(wearing(1));
  EXPECT_FALSE(AdSdk::instance().isShowing()) << "bought with coins, no video";
  EXPECT_EQ(background(1), ui_->currentItemButton);
  EXPECT_EQ(background(0), ui_->unlockedItemButton);
  EXPECT_FALSE(priceShown(1));
  EXPECT_EQ(ui_->shopItemsIconsImage[1]->sprite, "skins/01");

  // Reading the file back shows that the purchase was saved at once, without waiting for the level
  // to end.
  auto file = savedFile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->coins, 0);
  EXPECT_EQ(file->currentSkinIndex, 1);
  EXPECT_TRUE(file->shopUnlockSaves->at(1).unlocked);
}

TEST_F(SkinShopTest, WithTooFewCoinsTheButtonTakesPressesOnlyWhileAVideoIsLoaded) {
  // One coin short of the cheapest locked skin, so a video is the one way left to unlock it.
  saves_->coins = 399;
  withAds(0);  // nothing loads
  openShop();
  EXPECT_TRUE(videoShown(1));
  EXPECT_FALSE(priceShown(1));
  EXPECT_FALSE(interactable(1));

  // A video arrives: the ad manager tells the open shop.
  auto filled = network_;
  filled.rewardedFill = 1;
  // The SDK gets a changed copy of the network, and the manager then has to ask again, because the
  // first request found no video.
  AdSdk::instance().configure(filled, 7);
  AnalyticsManager::Instance->LoadRewardedAd();
  advance(0.2f);
  ASSERT_TRUE(AnalyticsManager::Instance->RewardedIsReady());
  EXPECT_TRUE(interactable(1));

  tap(button(1));
  EXPECT_TRUE(AdSdk::instance().isShowing());
  EXPECT_EQ(AnalyticsManager::Instance->currentRewardedPlacement, "unlock_skin_1");
  // While the video is showing, the locked skins take no presses, so a second video or purchase
  // cannot start. Skin 0 is owned and stays usable.
  for (int i = 1; i < PlayerSavesData::kSkinCount; ++i) EXPECT_FALSE(interactable(i)) << "locked skin " << i;
  EXPECT_TRUE(interactable(0));
}

TEST_F(SkinShopTest, RewardedVideoUnlocksOnlyWhenWatchedAndNeverTakesCoins) {
  const struct {
    const char* what;
    AdViewer viewer;
    bool unlocked;
  } cases[] = {{"watched", AdViewer::Watch, true}, {"closed early", AdViewer::Close, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // gtest has already called SetUp once, so each case tears that down and builds afresh. The
    // calls stay paired, and gtest's own TearDown closes the last case.
    TearDown();
    SetUp();
    // Set after SetUp but before withAds, which passes the viewer's behaviour to the SDK.
    network_.viewer = c.viewer;
    // Below the price of every locked skin, so pressing skin 3 has to go by way of a video, and
    // any change in coins would be an error.
    saves_->coins = 250;
    withAds(1);
    openShop();
    tap(button(3));
    // Longer than the 2 s video, so both the watched and the closed case are over when the checks
    // run.
    advance(3);  // the video runs its course and closes
    EXPECT_EQ(skin(3).unlocked, c.unlocked);
    EXPECT_EQ(wearing(3), c.unlocked);
    EXPECT_EQ(saves_->currentSkinIndex, c.unlocked ? 3 : 0);
    EXPECT_EQ(saves_->coins, 250);
    EXPECT_EQ(ui_->shopLockIconsImage[3]->enabled(), !c.unlocked);
    auto file = savedFile();
    if (c.unlocked) {
      ASSERT_NE(file, nullptr);
      EXPECT_TRUE(file->shopUnlockSaves->at(3).unlocked);
    }
  }
}

TEST_F(SkinShopTest, AffordableSkinsWaitForTheNextLoadedVideoAfterAVideoCloses) {
  saves_->coins = 500;  // skins 1 and 2 affordable, 3 not
  network_.viewer = AdViewer::Close;
  withAds(1);
  openShop();
  // Hold the next load back so the buttons' state after the close can be seen.
  auto slow = network_;
  slow.loadDelay = 5;
  // The 5 s delay applies to the load that follows this video, and leaves a gap in which no video
  // is ready.
  AdSdk::instance().configure(slow, 7);
  tap(button(3));
  // The viewer closes after 0.5 s, so by now the video is gone, while the next one needs 5 s and
  // cannot be ready.
  advance(2);  // closed early, reloading
  ASSERT_FALSE(AdSdk::instance().isShowing());
  ASSERT_FALSE(AnalyticsManager::Instance->RewardedIsReady());
  // Skins 1 and 2 could be paid for with coins, yet they too stay off until a video has loaded.
  EXPECT_FALSE(interactable(1));
  EXPECT_FALSE(interactable(2));
  EXPECT_FALSE(interactable(3)) << "no video loaded";
  EXPECT_TRUE(priceShown(2));

  // Seven seconds since the press, past the close at 0.5 s plus the 5 s load.
  advance(5);  // the video has loaded again
  for (int i : {1, 2, 3}) EXPECT_TRUE(interactable(i)) << "skin " << i;
}

TEST_F(SkinShopTest, VideoReadyLeavesTheButtonsOfAClosedShopAlone) {
  saves_->coins = 0;
  withAds(1);
  openShop();
  // Set by hand as a marker. With a video loaded, a refresh of the shop would switch this button
  // on, so finding it still off shows that the closed shop was left alone.
  button(4)->interactable = false;
  ui_->CloseShopButton();
  advance(0.5f);
  ui_->RewardedAdsIsReady();
  EXPECT_FALSE(interactable(4));
}

TEST_F(SkinShopTest, GiftSkinShowsTheBadgeUntilItIsWorn) {
  skin(6).unlocked = true;  // won as a gift, never worn
  ui_->LaunchSceneUI();
  EXPECT_TRUE(on(ui_->warningIconOnShopButton));
  EXPECT_EQ(saves_->currentSkinIndex, 0) << "the start screen puts the saved skin on";

  // Calls the button's handler directly, since neither the shop window nor the ads matter for
  // putting on a skin already owned.
  ui_->ShopItemButton(6);
  EXPECT_FALSE(ui_->warningIconOnShopButton->activeSelf());
  EXPECT_TRUE(skin(6).wasDressed);
  EXPECT_TRUE(wearing(6));
}

TEST_F(SkinShopTest, PressingTheWornSkinOnlyPutsItOnAgainAndSaves) {
  saves_->coins = 5000;
  // The old file is removed, so the one found after the press can only have been written by it.
  std::filesystem::remove(SaveSystem::Path());
  ui_->ShopItemButton(0);
  EXPECT_EQ(saves_->coins, 5000);
  EXPECT_EQ(saves_->currentSkinIndex, 0);
  EXPECT_FALSE(skin(1).unlocked);
  ASSERT_NE(savedFile(), nullptr) << "written again";
  for (int i = 1; i < PlayerSavesData::kSkinCount; ++i) EXPECT_FALSE(wearing(i));
}

// The wash level is the exception: the saved skin is neither put on nor marked as worn, so its
// badge is not used up there.
TEST_F(SkinShopTest, LevelStartPutsTheSavedSkinOnExceptInTheWashLevel) {
  const struct {
    LT type;
    bool dressed;
  } cases[] = {{LT::Standard, true},
               {LT::BonusCollectSheeps, true},
               {LT::BonusCollectChickens, true},
               {LT::Room, true},
               {LT::BonusWashPigs, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    TearDown();
    SetUp();
    skin(2).unlocked = true;
    saves_->currentSkinIndex = 2;
    // Has to follow SetUp, which puts the level type back to Standard.
    GameplayManager::currentLevelType = c.type;
    // Only the standard level keeps the settings handle; the others have just their leader.
    if (c.type != LT::Standard) StandardLevelLogic::mainPlayerSettings = nullptr;
    ui_->LaunchSceneUI();
    EXPECT_EQ(wearing(2), c.dressed);
    EXPECT_EQ(skin(2).wasDressed, c.dressed);
  }
}

TEST_F(SkinShopTest, AllSkinsUnlockedShowNoPricesNoVideosAndFullPictures) {
  for (auto& s : *saves_->shopUnlockSaves) s.unlocked = true;
  saves_->coins = 0;
  // withAds is not called, so this also shows the shop opening without an ad manager.
  openShop();
  for (int i = 0; i < PlayerSavesData::kSkinCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(priceShown(i));
    EXPECT_FALSE(videoShown(i));
    EXPECT_FALSE(ui_->shopLockIconsImage[static_cast<size_t>(i)]->enabled());
    // White at full alpha leaves the picture untinted, as an owned skin should look.
    EXPECT_EQ(ui_->shopItemsIconsImage[static_cast<size_t>(i)]->color, (engine::Color{1, 1, 1, 1}));
  }
  EXPECT_EQ(UILogic::GetLockedSkinItem(), -1);
}

TEST_F(SkinShopTest, LockedSkinForTheGiftIsTheLowestLockedOne) {
  const struct {
    std::vector<int> locked;
    int expected;
  } cases[] = {{{}, -1}, {{2, 5}, 2}, {{11}, 11}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1}};
  for (const auto& c : cases) {
    // Everything is unlocked first and then the listed skins are locked, so no case inherits locks
    // from the one before.
    for (auto& s : *saves_->shopUnlockSaves) s.unlocked = true;
    for (int i : c.locked) skin(i).unlocked = false;
    EXPECT_EQ(UILogic::GetLockedSkinItem(), c.expected);
  }
}

// Degrees between the pivot's forward axis and the heading `yaw` (0 is +z, 90 is +x).
float offHeading(const engine::Transform& t, float yaw) {
  // The heading becomes a flat unit vector (sin, 0, cos); a yaw of 90 gives (1, 0, 0).
  const float a = yaw * engine::math::kDeg2Rad;
  const float cosine = glm::dot(t.forward(), engine::Vec3(std::sin(a), 0, std::cos(a)));
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN, so it
  // is clamped. The angle has no sign: 22.5 degrees to either side gives the same result.
  return std::acos(std::clamp(cosine, -1.0f, 1.0f)) * engine::math::kRad2Deg;
}

TEST_F(SkinShopTest, OpenShopSwingsACameraOnThePigAndClosingPutsTheStartScreenBack) {
  ui_->LaunchSceneUI();
  advance(0.5f);
  ui_->OpenShopButton();
  auto* camera = ui_->cameraForShop.get();
  auto& pivot = ui_->cameraForShopParent->transform();
  EXPECT_TRUE(camera->activeInHierarchy());
  EXPECT_GT(camera->getComponent<engine::Camera>()->depth, 0) << "drawn after the main camera";
  // The pivot must stand on the pig, so that turning it carries the camera around the pig.
  EXPECT_NEAR(glm::length(pivot.position() - pig_->transform().position()), 0, 1e-4f);
  EXPECT_FALSE(on(ui_->startGameplayButton));

  // 0 to 180 degrees in 2 s with an ease in and out, then back the same way.
  const struct {
    float at, yaw, tolerance;
  } swing[] = {{0.5f, 22.5f, 4}, {2, 180, 1}, {3.5f, 22.5f, 4}, {4, 0, 1}, {6, 180, 1}};
  float now = 0;
  for (const auto& s : swing) {
    // The times in the table count from the opening of the shop, so each step advances by the
    // difference from the one before.
    advance(s.at - now);
    now = s.at;
    EXPECT_LT(offHeading(pivot, s.yaw), s.tolerance) << "at " << s.at << " s";
  }

  engine::Transform* close = ui_->shopWindow->transform().find("Close");
  ASSERT_NE(close, nullptr);
  tap(close->gameObject().getComponent<engine::UiButton>());
  // Taken after the tap has closed the shop; half a second later the direction must be exactly the
  // same, which a swing still running would change.
  const engine::Vec3 facing = pivot.forward();
  advance(0.5f);
  EXPECT_EQ(pivot.forward(), facing) << "the swing stopped";
  EXPECT_FALSE(camera->activeInHierarchy());
  EXPECT_FALSE(on(ui_->shopWindow));
  EXPECT_TRUE(on(ui_->startGameplayButton));
  EXPECT_TRUE(on(ui_->openShopButton));
  EXPECT_TRUE(on(ui_->openRoomButton));
}

// Through the game manager: a standard level puts on the skin of the saved record.
class SkinAtLevelStartTest : public LevelTest {};

TEST_F(SkinAtLevelStartTest, StandardLevelWearsTheSavedSkin) {
  auto saved = PlayerSavesData::CreateNewSavesData();
  saved->shopUnlockSaves->at(1).unlocked = true;
  saved->currentSkinIndex = 1;
  // The record must be in the data folder before startLevel, because the level takes its skin from
  // the saved file.
  SaveSystem::SavePlayer(*saved);
  startLevel();
  ASSERT_NE(StandardLevelLogic::mainPlayerSettings.get(), nullptr);
  EXPECT_TRUE(StandardLevelLogic::mainPlayerSettings->playersSkins[1].accessory->activeSelf());
  EXPECT_TRUE(GameplayManager::playerSavesData->shopUnlockSaves->at(1).wasDressed);
}

}  // namespace

// The skin pictures are painted on a worker from program start and stored when the game first
// shows them: twelve pictures, each a drawn pig (not blank) and each its own skin.
TEST(SkinIcons, PaintedAheadTheyAreStoredOnceWhole) {
  UILogic::PrepareSkinIcons();
  UILogic::PaintSkinIcons();
  // Counted after the first painting, so that the second call is measured against a store that
  // already holds the pictures.
  const int stored = engine::TextureStore::count();
  UILogic::PaintSkinIcons();  // a second call stores nothing new
  EXPECT_EQ(engine::TextureStore::count(), stored);
  std::vector<std::vector<uint8_t>> seen;
  for (int i = 0; i < PlayerSavesData::kSkinCount; ++i) {
    // Names are padded to two digits: skin 9 is "skins/09" and skin 10 is "skins/10".
    const std::string name = (i < 10 ? "skins/0" : "skins/") + std::to_string(i);
    const int id = engine::TextureStore::find(name);
    ASSERT_GE(id, 0) << name;
    const engine::Image* img = engine::TextureStore::get(id);
    ASSERT_NE(img, nullptr);
    size_t opaque = 0;
    // Alpha is the fourth byte of each pixel, so the walk starts at 3 and steps by 4; each fully
    // opaque pixel adds 1.
    for (size_t p = 3; p < img->rgba.size(); p += 4) opaque += img->rgba[p] == 255;
    // The first division by 4 turns bytes into pixels and the second takes a quarter of them, so
    // more than a quarter of the picture must be opaque.
    EXPECT_GT(opaque, img->rgba.size() / 4 / 4) << name << ": a pig face covers much of the picture";
    // Whole pixel buffers are compared with those of the earlier skins, so two skins drawn alike
    // would be caught even under different names.
    EXPECT_EQ(std::find(seen.begin(), seen.end(), img->rgba), seen.end()) << name << " repeats another skin";
    seen.push_back(img->rgba);
  }
}
