// The level finish screen over the shipped scenes and interface: the result, the
// coin count-up, the rewarded offers, the gift, the way out with its interstitial
// and safety timer, and the scene change through the transition.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "engine/core/build_settings.h"
#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/sdk/ad_sdk.h"
#include "engine/ui/offscreen_arrows.h"
#include "engine/ui/ui.h"
#include "game/flow/scenes_transition.h"
#include "game/level/standard_level_logic.h"
#include "game/ui/pigs_room_manager.h"
#include "game_flow_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/source_paths.h"

namespace {

using engine::sdk::AdKind;
using engine::sdk::AdSdk;
using engine::sdk::AdViewer;
using LT = GameplayManager::LevelType;
constexpr int kLaunch = 0, kGameplay = 1, kRoom = 2, kFarmMap = 3;

class FinishScreenTest : public GameFlowTest {
 protected:
  void SetUp() override {
    GameFlowTest::SetUp();
    engine::Assets::setRoot(source_paths::assets());
    engine::Screen::setSize(540, 960);
    engine::Input::reset();
    AdSdk::instance().reset();
    ScenesTransition::capturedScreenshot.reset();
    ScenesTransition::fadeOutAnimation = false;
    // Ads answer at once, always fill, never fail, and the viewer watches to the end.
    network_.initDelay = 0;
    network_.loadDelay = 0;
    network_.interstitialFill = 1;
    network_.rewardedFill = 1;
    network_.displayFailure = 0;
    network_.viewer = AdViewer::Watch;
    network_.adSeconds = 1;
  }
  void TearDown() override {
    world_.reset();
    AdSdk::instance().reset();
    GameplayManager::playerSavesData.reset();
    GameFlowTest::TearDown();
  }

  // The game as it starts: the launch scene (the policy was accepted before) hands
  // over to the gameplay scene, which builds the level of this save record.
  void start(int levelsComplete = 0, bool previousWasBonus = false) {
    AdSdk::instance().configure(network_, 11);
    auto save = PlayerSavesData::CreateNewSavesData();
    save->playerAcceptedPolicy = true;
    save->levelsComplete = levelsComplete;
    save->previousWasBonus = previousWasBonus;
    save->currentLevel = levelsComplete;
    SaveSystem::SavePlayer(*save);
    world_->setScenes(engine::Assets::load<engine::BuildSettings>("settings/build.json")->scenes);
    world_->loadSceneNow(kLaunch);
    advance(0.3f);
    ASSERT_EQ(world_->activeScene(), kGameplay);
    ASSERT_TRUE(GameplayManager::Instance);
    ui_ = GameplayManager::Instance->uiLogic.get();
    ASSERT_NE(ui_, nullptr);
    ASSERT_NE(AnalyticsManager::Instance.get(), nullptr);
    // Past the 30-s gates, so an interstitial shows whenever the level count allows it.
    AnalyticsManager::Instance->lastTimeInterShown = -100;
    AnalyticsManager::Instance->lastTimeRewardedShown = -100;
  }
  void finish(bool won) { GameplayManager::Instance->FinishLevel(won); }

  void advance(float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) world_->frame(1.0f / 60);
  }
  // Steps until the next scene replaced this one; false when none came within `seconds`.
  bool sceneChangesWithin(float seconds) {
    const int loaded = world_->scenesLoaded();
    for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) {
      world_->frame(1.0f / 60);
      if (world_->scenesLoaded() != loaded) return true;
    }
    return false;
  }
  int coins() const { return GameplayManager::playerSavesData->coins; }
  static int savedCoins() { return SaveSystem::LoadPlayer()->coins; }

  static bool on(const UILogic::Object& o) { return o && o->activeInHierarchy(); }
  static std::string text(const UILogic::Text& t) { return t ? t->text : "<none>"; }
  static bool interactable(const engine::Handle<engine::UiButton>& b) { return b && b->interactable; }

  engine::sdk::AdNetwork network_;
};

TEST_F(FinishScreenTest, FirstWinCountsUpTo48AndClaimingPaysThreeTimes) {
  start();
  finish(true);
  const float finishedAt = engine::Time::time();
  EXPECT_EQ(ui_->earnedMoney, 48);
  EXPECT_EQ(coins(), 48);

  // The timeline, in seconds from the level's end.
  struct Step {
    float at;
    bool backdrop, title, coins, claim, noThanks;
    const char* label;  // the coin label, or null when hidden
  } steps[] = {
      {0.45f, false, false, false, false, false, nullptr}, {0.55f, true, false, false, false, false, nullptr},
      {0.85f, true, true, false, false, false, nullptr},   {2.35f, true, true, true, false, false, "+0 <sprite=1>"},
      {3.05f, true, true, true, true, false, nullptr},     {3.8f, true, true, true, true, false, "+48 <sprite=1>"},
  };
  float now = 0;
  for (const Step& s : steps) {
    advance(s.at - now);
    now = s.at;
    EXPECT_EQ(on(ui_->finishScreenBackground), s.backdrop) << s.at;
    EXPECT_EQ(on(ui_->levelComplete), s.title) << s.at;
    EXPECT_EQ(on(ui_->earnedCoins), s.coins) << s.at;
    EXPECT_EQ(on(ui_->claimX3Button), s.claim) << s.at;
    EXPECT_EQ(on(ui_->noThanksButton), s.noThanks) << s.at;
    if (s.label) {
      EXPECT_EQ(text(ui_->earnedCoinsText), s.label) << s.at;
    }
  }
  EXPECT_EQ(text(ui_->levelCompleteText), "Level 1 Completed!");
  EXPECT_FALSE(on(ui_->tryAgain));
  EXPECT_FALSE(on(ui_->reloadSceneButton));
  ASSERT_TRUE(interactable(ui_->claimX3ButtonButton));
  EXPECT_FLOAT_EQ(ui_->claimX3ButtonText->color.a, 1);

  ui_->ClaimX3Button();
  EXPECT_FALSE(interactable(ui_->claimX3ButtonButton));
  EXPECT_TRUE(AdSdk::instance().isShowing());
  advance(1.6f);  // the video plays to its end; the game is paused under it
  EXPECT_LT(engine::Time::time() - finishedAt, now + 0.2f);
  EXPECT_EQ(coins(), 48 + 96);
  EXPECT_EQ(savedCoins(), 48 + 96);
  EXPECT_EQ(text(ui_->earnedCoinsText), "+144 <sprite=1>");
  EXPECT_EQ(text(ui_->noThanksButtonText), "Continue");
  EXPECT_FALSE(interactable(ui_->claimX3ButtonButton)) << "the offer is used up";

  // The delayed "No thanks" still comes at 6 s of game time, and its label is the last one set.
  advance(finishedAt + 6.05f - engine::Time::time());
  EXPECT_TRUE(on(ui_->noThanksButton));
  EXPECT_EQ(text(ui_->noThanksButtonText), "No thanks");
}

// The balance starts without the level's coins, rises with the count and shows what
// a claim adds; after a loss it is the balance as it stands.
TEST_F(FinishScreenTest, TheCoinBalanceCountsUpWithTheCoinsWon) {
  start();
  GameplayManager::playerSavesData->coins = 100;
  finish(true);
  ASSERT_EQ(coins(), 148);
  const auto balance = [&] { return text(ui_->finishCoinBalanceText); };
  advance(0.45f);
  EXPECT_FALSE(on(ui_->finishCoinBalance));
  advance(0.1f);
  EXPECT_TRUE(on(ui_->finishCoinBalance));
  EXPECT_EQ(balance(), "100 <sprite=1>");
  advance(3.3f - 0.55f);  // in the middle of the count
  const std::string earned = text(ui_->earnedCoinsText);
  const int counted = std::stoi(earned.substr(1));
  EXPECT_GT(counted, 0);
  EXPECT_LT(counted, 48);
  EXPECT_EQ(balance(), std::to_string(100 + counted) + " <sprite=1>");
  advance(0.6f);
  EXPECT_EQ(balance(), "148 <sprite=1>");
  ui_->OnReceivedClaimX3Event();
  EXPECT_EQ(balance(), "244 <sprite=1>");

  TearDown();
  SetUp();
  start();
  GameplayManager::playerSavesData->coins = 30;
  finish(false);
  advance(1.0f);
  EXPECT_EQ(balance(), "30 <sprite=1>");
}

TEST_F(FinishScreenTest, ALossOffersOnlyTheRetryAndBuildsTheSameLevelAgain) {
  start();
  const std::string level = GameplayManager::Instance->level_name;
  ui_->earnedMoney = -1;  // shows that the lost level hands in its 0
  finish(false);
  EXPECT_EQ(ui_->earnedMoney, 0);
  advance(2.0f);
  EXPECT_TRUE(on(ui_->tryAgain));
  EXPECT_FALSE(on(ui_->reloadSceneButton));
  advance(5.0f);
  EXPECT_TRUE(on(ui_->tapToContinue));
  EXPECT_TRUE(on(ui_->reloadSceneButton));
  for (const auto* o :
       {&ui_->levelComplete, &ui_->earnedCoins, &ui_->claimX3Button, &ui_->noThanksButton, &ui_->giftWindow})
    EXPECT_FALSE(on(*o)) << (*o)->name;

  ui_->ReloadSceneButton();
  EXPECT_FALSE(AdSdk::instance().isShowing()) << "no interstitial before two levels are complete";
  ASSERT_TRUE(sceneChangesWithin(0.5f));
  EXPECT_EQ(world_->activeScene(), kGameplay);
  advance(0.1f);
  ASSERT_TRUE(GameplayManager::Instance);
  EXPECT_EQ(GameplayManager::Instance->level_name, level);
  EXPECT_EQ(GameplayManager::playerSavesData->coins, 0);
}

// A reward button is lit only when a video was ready as it was offered; pressing a
// dimmed one (the video went away) only turns the label to "Continue".
// The confetti falls over the field after a win: its strips move down the screen.
TEST_F(FinishScreenTest, AWinRainsConfettiALossDoesNot) {
  for (const bool won : {true, false}) {
    TearDown();
    SetUp();
    start();
    engine::GameObject* konfeti = GameplayManager::Instance->konfetiFX.get();
    ASSERT_NE(konfeti, nullptr);
    finish(won);
    EXPECT_EQ(konfeti->activeInHierarchy(), won);
    if (!won) continue;
    auto* strip = konfeti->transform().find("Strip 0")->gameObject().getComponent<engine::UiRect>();
    const float top = strip->screenRect().center().y;
    advance(4.0f);
    EXPECT_LT(strip->screenRect().center().y, top - 200) << "fallen a good part of the 960-pixel screen";
  }
}

// The title and the prompt invite the tap that starts the level: the shop takes them away.
TEST_F(FinishScreenTest, TheShopHidesTheTitleAndThePrompt) {
  start();
  engine::Transform* root = &ui_->gameObject().transform();
  engine::Transform* title = root->find("Launch Screen/Start Button/Title");
  engine::Transform* prompt = root->find("Launch Screen/Start Button/Tap To Play");
  ASSERT_TRUE(title && prompt);
  advance(0.5f);
  EXPECT_TRUE(title->gameObject().activeInHierarchy());
  EXPECT_TRUE(prompt->gameObject().activeInHierarchy());
  ui_->OpenShopButton();
  advance(0.5f);
  EXPECT_FALSE(title->gameObject().activeInHierarchy());
  EXPECT_FALSE(prompt->gameObject().activeInHierarchy());
  ui_->CloseShopButton();
  advance(0.5f);
  EXPECT_TRUE(title->gameObject().activeInHierarchy());
  EXPECT_TRUE(prompt->gameObject().activeInHierarchy());
}

// Level 10 starts with many pigs out of view: no arrow on the start screen or in the
// shop, then at most three, for the pigs nearest the leader, and none once the level is over.
TEST_F(FinishScreenTest, OffScreenArrowsShowOnlyWhilePlayingAndForTheThreeNearestPigs) {
  start(9);
  engine::UiOffscreenArrows* arrows = ui_->offscreenArrows.get();
  ASSERT_NE(arrows, nullptr);
  const auto shown = [&] { return arrows->gameObject().activeInHierarchy(); };
  advance(0.5f);
  EXPECT_FALSE(shown()) << "start screen";
  ui_->OpenShopButton();
  advance(0.5f);
  EXPECT_FALSE(shown()) << "shop";
  ui_->CloseShopButton();
  advance(0.5f);
  EXPECT_FALSE(shown()) << "start screen again";

  ui_->StartGameplayButton();
  advance(1.0f);
  ASSERT_TRUE(shown()) << "playing";
  const engine::Camera& camera = *engine::Camera::main();
  const size_t outOfView = engine::OffscreenIndicator::arrows(camera, 45).size();
  ASSERT_GT(outOfView, 3u) << "the level keeps more pigs out of view than arrows";
  const auto chosen = arrows->chosen(0.5f);
  ASSERT_EQ(chosen.size(), 3u);
  const engine::Vec3 leader = StandardLevelLogic::mainPlayer->transform().position();
  const auto far = [&](const engine::OffscreenTarget* t) {
    return engine::math::distanceSquared(t->transform().position(), leader);
  };
  float farthestChosen = 0;
  for (const auto& a : chosen) farthestChosen = std::max(farthestChosen, far(a.target));
  for (const auto& a : engine::OffscreenIndicator::arrows(camera, 45)) {
    bool picked = false;
    for (const auto& c : chosen) picked = picked || c.target == a.target;
    if (!picked) {
      EXPECT_GE(far(a.target), farthestChosen);
    }
  }

  ui_->CompleteNextLevelImage(true);
  EXPECT_FALSE(shown()) << "decided";
  finish(true);
  advance(3.0f);
  EXPECT_FALSE(shown()) << "finish screen";
}

TEST_F(FinishScreenTest, RewardButtonsAreDimmedWhileNoVideoIsReady) {
  struct Case {
    const char* what;
    LT level;
    float fill;
  } cases[] = {
      {"claim, video ready", LT::Standard, 1},
      {"claim, no video", LT::Standard, 0},
      {"gift, video ready", LT::BonusWashPigs, 1},
      {"gift, no video", LT::BonusWashPigs, 0},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    network_.rewardedFill = c.fill;
    start();
    GameplayManager::currentLevelType = c.level;
    const bool ready = c.fill > 0;
    finish(true);
    const int before = coins();
    advance(c.level == LT::Standard ? 3.1f : 0.9f);
    const bool gift = c.level != LT::Standard;
    const auto& button = gift ? ui_->openGiftButtonButton : ui_->claimX3ButtonButton;
    const auto& label = gift ? ui_->openGiftButtonText : ui_->claimX3ButtonText;
    const auto& icon = gift ? ui_->openGiftButtonAdsImage : ui_->claimX3ButtonAdsImage;
    EXPECT_TRUE(on(gift ? ui_->giftWindow : ui_->claimX3Button)) << c.what;
    EXPECT_EQ(interactable(button), ready) << c.what;
    EXPECT_FLOAT_EQ(label->color.a, ready ? 1.f : 0.5f) << c.what;
    EXPECT_FLOAT_EQ(icon->color.a, ready ? 1.f : 0.5f) << c.what;
    if (ready) continue;
    if (gift)
      ui_->OpenGiftButton();
    else
      ui_->ClaimX3Button();
    EXPECT_EQ(text(ui_->noThanksButtonText), "Continue") << c.what;
    advance(1.5f);
    EXPECT_EQ(coins(), before) << c.what;
    EXPECT_FALSE(interactable(button)) << c.what;
  }
}

TEST_F(FinishScreenTest, AfterABonusLevelTheGiftWindowLeadsToTheBonusTitleThenToThePigsRoom) {
  start();
  GameplayManager::currentLevelType = LT::BonusWashPigs;
  finish(true);
  advance(0.85f);
  EXPECT_TRUE(on(ui_->giftWindow));
  EXPECT_FALSE(on(ui_->levelComplete));
  advance(2.9f);
  EXPECT_FALSE(on(ui_->noThanksButton));
  advance(0.1f);
  ASSERT_TRUE(on(ui_->noThanksButton));
  EXPECT_EQ(text(ui_->noThanksButtonText), "No thanks");

  ui_->NoThanksButton();
  EXPECT_FALSE(on(ui_->noThanksButton));
  EXPECT_EQ(text(ui_->levelCompleteText), "Bonus Level Completed!");
  advance(0.5f);
  EXPECT_FALSE(on(ui_->giftWindow)) << "the hide clip leaves the window off";
  advance(3.3f);
  EXPECT_TRUE(on(ui_->earnedCoins));
  EXPECT_EQ(text(ui_->earnedCoinsText), "+46 <sprite=1>");
  EXPECT_TRUE(on(ui_->claimX3Button));
  EXPECT_FALSE(on(ui_->noThanksButton));
  advance(1.5f);  // the standard screen's own "No thanks", 5.2 s after it started
  ASSERT_TRUE(on(ui_->noThanksButton));

  ui_->NoThanksButton();
  ASSERT_TRUE(sceneChangesWithin(1.0f));
  EXPECT_EQ(world_->activeScene(), kRoom) << "after a bonus level comes the meta scene";
  PigsRoomManager* room = PigsRoomManager::Instance.get();
  ASSERT_NE(room, nullptr);

  // The room's exit control, shown once the room has settled, leads back to the farm.
  advance(1.6f);
  ASSERT_TRUE(on(room->exitButton));
  const engine::Vec2 exit = room->exitButton->getComponent<engine::UiRect>()->screenRect().center();
  engine::SyntheticPointer::press(exit);
  advance(0.05f);
  engine::SyntheticPointer::release(exit);
  ASSERT_TRUE(sceneChangesWithin(0.5f));
  EXPECT_EQ(world_->activeScene(), kGameplay);
}

TEST_F(FinishScreenTest, AGiftWithEverySkinUnlockedPaysThreeTimesTheCoinsWithTheSizeTag) {
  start();
  for (auto& s : *GameplayManager::playerSavesData->shopUnlockSaves) s.unlocked = true;
  GameplayManager::currentLevelType = LT::BonusCollectSheeps;
  finish(true);
  const int earned = ui_->earnedMoney;
  ASSERT_EQ(earned, 46);
  const int before = coins();
  advance(1.0f);
  ui_->OpenGiftButton();
  advance(1.6f);
  EXPECT_FALSE(on(ui_->giftBoxIcon));
  EXPECT_FALSE(on(ui_->rewardedSkin));
  EXPECT_TRUE(on(ui_->rewardedCoinsGM));
  EXPECT_EQ(text(ui_->rewardedCoinsText), "+138 <size=100><sprite=1>");
  EXPECT_EQ(coins(), before + 3 * earned);
  EXPECT_EQ(savedCoins(), before + 3 * earned);
  EXPECT_EQ(text(ui_->noThanksButtonText), "Continue");
}

// With locked skins the gift is the lowest locked skin about two times in five,
// unlocked but not yet worn; otherwise coins.
TEST_F(FinishScreenTest, AGiftSkinIsTheLowestLockedOneAndComesAboutTwoTimesInFive) {
  start();
  GameplayManager::currentLevelType = LT::BonusWashPigs;
  finish(true);
  auto& unlocks = *GameplayManager::playerSavesData->shopUnlockSaves;
  const auto unlockedCount = [&] {
    int n = 0;
    for (auto& s : unlocks) n += s.unlocked;
    return n;
  };
  const int firstLocked = UILogic::GetLockedSkinItem();
  ASSERT_GT(firstLocked, 0);
  const int skinsBefore = unlockedCount(), coinsBefore = coins();
  constexpr int kGifts = 10;
  for (int i = 0; i < kGifts; ++i) {
    const int locked = UILogic::GetLockedSkinItem();
    const int n = unlockedCount();
    ui_->OnReceivedOpenGiftEvent();
    if (unlockedCount() == n) continue;
    EXPECT_TRUE(unlocks[locked].unlocked) << i;
    EXPECT_FALSE(unlocks[locked].wasDressed) << i;
    EXPECT_FALSE(ui_->rewardedSkinIcon->sprite.empty()) << i;
  }
  const int skins = unlockedCount() - skinsBefore;
  EXPECT_GE(skins, 1);
  EXPECT_LE(skins, 7);
  EXPECT_TRUE(unlocks[firstLocked].unlocked);
  EXPECT_EQ(coins() - coinsBefore, (kGifts - skins) * 3 * ui_->earnedMoney);
}

// The room button of the start screen goes to the meta scene with no interstitial;
// the way out of a finished level asks for one.
TEST_F(FinishScreenTest, TheRoomButtonSkipsTheInterstitial) {
  struct Case {
    const char* what;
    bool room;
    bool interstitial;
    int scene;
  } cases[] = {
      {"room button", true, false, kRoom},
      {"no thanks after a win", false, true, kGameplay},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    start(4, true);  // the bonus level after the fourth win is behind: a standard level
    if (c.room) {
      ASSERT_TRUE(on(ui_->openRoomButton));
      ui_->OpenRoomButton();
    } else {
      finish(true);
      advance(6.1f);
      ui_->NoThanksButton();
    }
    const bool shown = AdSdk::instance().isShowing() && AdSdk::instance().showingKind() == AdKind::Interstitial;
    EXPECT_EQ(shown, c.interstitial) << c.what;
    ASSERT_TRUE(sceneChangesWithin(2.0f)) << c.what;
    EXPECT_EQ(world_->activeScene(), c.scene) << c.what;
  }
}

// Every third won standard level leads to the farm map on the way out; a loss, the
// levels in between and the room button do not.
TEST_F(FinishScreenTest, EveryThirdWonStandardLevelLeadsToTheFarmMap) {
  struct Case {
    const char* what;
    int levelsComplete;  // before the level
    bool won, room;
    int scene;
  } cases[] = {
      {"third win", 2, true, false, kFarmMap},
      {"fourth win", 3, true, false, kGameplay},
      {"sixth win", 5, true, false, kFarmMap},
      {"a loss at three", 3, false, false, kGameplay},
      {"a loss before the third", 2, false, false, kGameplay},
      {"room button at three", 3, false, true, kRoom},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    start(c.levelsComplete);
    if (c.room) {
      ui_->OpenRoomButton();
    } else {
      finish(c.won);
      advance(6.1f);
      c.won ? ui_->NoThanksButton() : ui_->ReloadSceneButton();
    }
    ASSERT_TRUE(sceneChangesWithin(3.0f)) << c.what;
    EXPECT_EQ(world_->activeScene(), c.scene) << c.what;
  }
}

// The fade kind leaves with the black fade-in; the strip kinds photograph the last
// frame at its end, before the scene goes.
TEST_F(FinishScreenTest, TheFadeKindTakesNoScreenCapture) {
  using AT = ScenesTransition::AnimationType;
  struct Case {
    AT kind;
    bool captured;
    bool faded;
  } cases[] = {{AT::FadeInOut, false, true}, {AT::SwipeLeft, true, false}, {AT::Random, true, false}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    start();
    bool captured = false;
    const int hook = world_->addHook(engine::Phase::EndOfFrame,
                                     [&] { captured = captured || ScenesTransition::capturedScreenshot.has_value(); });
    ScenesTransition::_instance->animationType = c.kind;
    finish(false);
    advance(2.5f);
    ui_->ReloadSceneButton();
    ASSERT_TRUE(sceneChangesWithin(1.0f)) << static_cast<int>(c.kind);
    world_->removeHook(hook);
    EXPECT_EQ(captured, c.captured) << static_cast<int>(c.kind);
    EXPECT_EQ(ScenesTransition::fadeOutAnimation, c.faded) << static_cast<int>(c.kind);
  }
}

// The game is paused under a full-screen ad: however long the viewer leaves it open, the
// safety timer does not run out beneath it and the next level does not load; closing it leaves.
TEST_F(FinishScreenTest, ALongInterstitialPausesTheGameUntilItCloses) {
  network_.viewer = AdViewer::Person;  // nobody closes the ad
  start(4, true);
  finish(true);
  advance(6.1f);
  ui_->NoThanksButton();
  ASSERT_TRUE(AdSdk::instance().isShowing());
  const float shownAt = engine::Time::time();
  EXPECT_FALSE(sceneChangesWithin(60.0f));
  EXPECT_TRUE(AdSdk::instance().isShowing());
  EXPECT_LT(engine::Time::time() - shownAt, 0.05f);
  EXPECT_EQ(AdSdk::instance().secondsLeft(), 0.0f);  // the countdown ran on
  AdSdk::instance().closeAd();
  EXPECT_TRUE(sceneChangesWithin(1.0f));
  EXPECT_EQ(world_->activeScene(), kGameplay);
}

// An ad SDK that goes silent (the ad gone, no word of its end) is left after 10 s of play.
TEST_F(FinishScreenTest, AnInterstitialThatNeverReportsBackIsLeftAfterTenSeconds) {
  network_.viewer = AdViewer::Person;
  start(4, true);
  finish(true);
  advance(6.1f);
  ui_->NoThanksButton();
  ASSERT_TRUE(AdSdk::instance().isShowing());
  advance(3.0f);
  AdSdk::instance().reset();  // the SDK forgets the ad and its listeners
  EXPECT_FALSE(sceneChangesWithin(9.9f));
  EXPECT_TRUE(sceneChangesWithin(0.2f));
  EXPECT_EQ(world_->activeScene(), kGameplay);
}

// ---- The real program ----

TEST(FinishScreenProgramTest, FiveAutoplayedLevelsGoThroughTheFinishScreenAndAgreeWithTheSave) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("hogwash-finish-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // The game-time cap only keeps a stuck run from hanging the suite.
  const auto r = runProgram("--headless --autoplay --seed 3 --levels 5 --seconds 300 --data-dir " + dir.string());
  ASSERT_EQ(r.status, 0) << r.out;

  // One line per finished level; a win pays 2L + 46, L the standard levels won so far
  // (a bonus level does not count among them). Between levels the test player may look into
  // the pigs' room, which reports each opening, purchase and free-coins reward with the
  // balance after it.
  struct Level {
    bool won;
    int coinsAfter, earned;
    int roomChange = 0;  // coins spent in (negative) or given by the room before this level
    std::vector<int> roomBalances;
  };
  std::vector<Level> levels(1);
  const std::regex line(
      R"((?:level name=(\S+) result=(\w+) time=[0-9.]+ coins=(\d+))|(?:pigs' room: bought .+ for (\d+) coins, (\d+) left)|)"
      R"((?:pigs' room: (\d+) free coins, (\d+) now)|(pigs' room: opened))");
  // A room reached from the start screen's room button builds the level once more on the way
  // back; the room that follows a bonus level stands in for the next level's scene.
  int wins = 0, roomVisits = 0, buttonVisits = 0, bought = 0;
  bool afterBonus = false;
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), line), end; it != end; ++it) {
    const auto& m = *it;
    Level& next = levels.back();
    if (m[1].matched) {
      const bool won = m[2] == "win", bonus = m[1].str().rfind("bonus_", 0) == 0;
      if (won && !bonus) ++wins;
      afterBonus = bonus;
      next.won = won;
      next.coinsAfter = std::stoi(m[3]);
      next.earned = won ? 2 * wins + 46 : 0;
      levels.emplace_back();
    } else if (m[4].matched) {
      next.roomChange -= std::stoi(m[4]);
      next.roomBalances.push_back(std::stoi(m[5]));
      ++bought;
    } else if (m[6].matched) {
      next.roomChange += std::stoi(m[6]);
      next.roomBalances.push_back(std::stoi(m[7]));
    } else {
      ++roomVisits;
      buttonVisits += !afterBonus;
      afterBonus = false;
    }
  }
  levels.pop_back();
  ASSERT_EQ(levels.size(), 5u) << r.out;
  EXPECT_GE(roomVisits, 1) << "the test player looks into the room once it has coins\n" << r.out;
  EXPECT_GE(bought, 1) << "and buys what it can afford\n" << r.out;

  // Claims x3 seen by analytics, per level (between one level's finish and the next start).
  std::vector<int> claims(levels.size(), 0);
  int finished = 0, finishEvents = 0, startEvents = 0;
  std::istringstream events(slurp(dir / "analytics.jsonl"));
  for (std::string l; std::getline(events, l);) {
    const auto e = nlohmann::json::parse(l);
    if (e["name"] == "level_start") ++startEvents;
    if (e["name"] == "level_finish") {
      ++finishEvents;
      ++finished;
    }
    const auto& p = e["params"];
    if (e["name"] == "video_ads_watch" && p.value("placement", "") == "claim_x3" && p.value("result", "") == "watched")
      ++claims.at(static_cast<size_t>(finished - 1));
  }
  EXPECT_EQ(startEvents, 5 + buttonVisits);
  EXPECT_EQ(finishEvents, 5);
  int claimed = 0;
  int expected = 0;
  for (size_t k = 0; k < levels.size(); ++k) {
    // The room's balances follow from what came before it.
    int balance = expected;
    for (int b : levels[k].roomBalances) EXPECT_GE(b, 0);
    balance += levels[k].roomChange;
    if (!levels[k].roomBalances.empty()) {
      EXPECT_EQ(levels[k].roomBalances.back(), balance) << "before level " << k + 1;
    }
    expected = balance + levels[k].earned;
    EXPECT_EQ(levels[k].coinsAfter, expected) << "level " << k + 1 << "\n" << r.out;
    EXPECT_LE(claims[k], 1);
    if (claims[k]) {
      EXPECT_TRUE(levels[k].won);
      expected += 2 * levels[k].earned;
      ++claimed;
    }
  }
  EXPECT_GE(claimed, 1) << "the test player claims on every third level";
  EXPECT_EQ(claims.back(), 0) << "the run ends at the last level's finish";

  const auto save = nlohmann::json::parse(slurp(dir / "savesData.json"));
  EXPECT_EQ(save["levelsComplete"], wins);
  EXPECT_EQ(save["level_count"], 5 + buttonVisits) << r.out;
  EXPECT_EQ(save["coins"], expected);
  int inRoom = 0;
  for (const auto& b : save["roomItemsPurchased"]) inRoom += b.get<bool>();
  EXPECT_EQ(inRoom, bought);
  fs::remove_all(dir);
}

// The game is paused under every ad: a minute-long video changes neither what is played nor
// any level's time, and the interstitials did show.
TEST(FinishScreenProgramTest, MinuteLongAdsLeaveTheLevelTimesAsTheyAre) {
  namespace fs = std::filesystem;
  auto play = [](const std::string& adSeconds) {
    const fs::path dir =
        fs::temp_directory_path() / ("hogwash-ad-pause-" + std::to_string(::getpid()) + "-" + adSeconds);
    fs::remove_all(dir);
    const auto r = runProgram("--headless --autoplay --seed 3 --levels 5 --seconds 300 --ads adSeconds=" + adSeconds +
                              " --data-dir " + dir.string());
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string events = slurp(dir / "analytics.jsonl");
    EXPECT_NE(events.find(R"("ad_type":"interstitial","placement":"ad_on_level_complete","result":"watched")"),
              std::string::npos);
    fs::remove_all(dir);
    std::string lines;
    const std::regex line(R"(level name=\S+ result=\w+ time=[0-9.]+ coins=\d+)");
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), line), end; it != end; ++it) lines += it->str() + "\n";
    return lines;
  };
  const std::string shortAds = play("1");
  EXPECT_EQ(std::count(shortAds.begin(), shortAds.end(), '\n'), 5) << shortAds;
  EXPECT_EQ(play("60"), shortAds);
}

}  // namespace
