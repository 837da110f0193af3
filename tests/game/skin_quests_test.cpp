// Quests that unlock skins: each quest counted by the event of play that drives it,
// unlocking the skin that names it once, and only for the player's own crowd.
#include "game/flow/skin_quests.h"

#include <functional>
#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/bonus/chicken_behaviour.h"
#include "game/level/cow_behaviour.h"
#include "game/level/destroyables_logic.h"
#include "game/level/farmer_behaviour.h"
#include "tests/game/level_fixture.h"

using engine::Vec3;
using Q = PlayersSkins::QuestType;
using LT = GameplayManager::LevelType;
using Tip = SkinQuests::Tip;

// Fixture that starts a level and raises quest events mostly through the handlers of props,
// animals, the farmer and the interface. That way the tests cover the path from a game event to
// the progress in the save, the unlocked skin and the flag on the interface.
class SkinQuestsTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    startLevel();
    leader()->transform().setPositionAndRotation(Vec3(0, 0, -6), engine::Quat(1, 0, 0, 0));
    // Skin 0 is worn from the start; skin i + 1 names quest i.
    auto* table = world_->create("Skin Table")->addComponent<MainPlayerSettings>();
    // Sized before the loop writes to it by index. The loop starts at 1 because skin 0 has no
    // quest to complete.
    table->playersSkins.resize(PlayerSavesData::kSkinCount);
    for (int i = 1; i < PlayerSavesData::kSkinCount; ++i)
      table->playersSkins[static_cast<size_t>(i)].questType = static_cast<Q>(i - 1);
    // A static pointer to a component owned by this test's world, so TearDown has to clear it.
    GameplayManager::questsSettings = table;
    // Loops over the addresses of the interface's tip fields so that each gets an object of its
    // own. They start hidden, since hiding a tip that was not on screen must not count.
    for (auto* tip : {&ui_->mainTutorial, &ui_->washAllPigsTip, &ui_->collectAllSheepsTip, &ui_->collectAllChickensTip,
                      &ui_->destroyAllfurnitureTip}) {
      *tip = world_->create("Tip");
      (*tip)->setActive(false);
    }
  }
  void TearDown() override {
    // Cleared before the base class tears the level down, so no static pointer is left aimed at a
    // destroyed component.
    GameplayManager::questsSettings = nullptr;
    LevelTest::TearDown();
  }
  PlayerSavesData& save() { return *GameplayManager::playerSavesData; }
  bool unlocked(int skin) { return (*save().shopUnlockSaves)[static_cast<size_t>(skin)].unlocked; }
  // The reverse of the table built in SetUp, where skin i holds quest i - 1: quest 4 belongs to
  // skin 5.
  static int skinOf(Q q) { return static_cast<int>(q) + 1; }
  static engine::Collider& collider(engine::Component* c) { return *c->getComponent<engine::Collider>(); }

  // The object is inactive while it is put together, so its body, trigger and type are all set by
  // the time it becomes active. Without gravity it stays where it was made.
  DestroyablesLogic* addProp(DestroyablesLogic::Type type) {
    auto* go = world_->create("Prop");
    go->setActive(false);
    go->addComponent<engine::Rigidbody>()->useGravity = false;
    go->addComponent<engine::SphereCollider>()->isTrigger = true;
    auto* p = go->addComponent<DestroyablesLogic>();
    p->_type = type;
    go->setActive(true);
    return p;
  }
  // The head is a child object with its own trigger collider, and the cow is told about both
  // before it is activated. hitCow sends the ball against this collider.
  CowBehaviour* addCow() {
    auto* go = world_->create("Cow");
    go->setActive(false);
    go->transform().setPosition(Vec3(6, 0, 0));
    auto* head = world_->create("Head", &go->transform());
    head->layer = 14;
    auto* c = head->addComponent<engine::SphereCollider>();
    c->isTrigger = true;
    auto* cow = go->addComponent<CowBehaviour>();
    cow->headTransform = head;
    cow->headCollider = c;
    go->setActive(true);
    return cow;
  }
  // Returns the component on the root object of the new instance. Callers use the result without a
  // null check, so the template must carry a T there.
  template <class T>
  T* addFromTemplate(const std::string& path, const Vec3& at) {
    auto* go = world_->instantiate(engine::Assets::loadTemplate(path), at, engine::Quat(1, 0, 0, 0));
    return go->getComponent<T>();
  }

  // The events of play, each as the game raises it, by the leader given.
  void hitPumpkin(PlayerBehaviour* by) { addProp(DestroyablesLogic::Type::Pumpkin)->OnTriggerEnter(collider(by)); }
  // The cow never meets the leader in this event. The ball takes its kicker from the first
  // contact, and that leader is credited when the ball meets the head, so the two calls must stay
  // in this order.
  void hitCow(PlayerBehaviour* by) {
    CowBehaviour* cow = addCow();
    DestroyablesLogic* ball = addProp(DestroyablesLogic::Type::Ball);
    ball->OnTriggerEnter(collider(by));        // kicked ...
    ball->OnTriggerEnter(*cow->headCollider);  // ... onto the cow's head
  }
  // A new chicken is made for every call, so a repeated event does not depend on the state an
  // earlier hit left behind.
  void hitChicken(PlayerBehaviour* by) {
    addFromTemplate<ChickenBehaviour>("templates/chicken.json", Vec3(3, 0, 3))->OnTriggerEnter(collider(by));
  }
  // Calls the fall handler directly with the leader to be credited, without playing out a
  // collision.
  void hitFarmer(PlayerBehaviour* by) {
    addFromTemplate<FarmerBehaviour>("templates/farmer.json", Vec3(-5, 0, 5))->FarmerFalledDown(by);
  }
  // A tip on screen that the player's play hides.
  void followTip(Tip tip) {
    // The main tutorial is shown by its own method, while the other tips are simply switched on.
    // In each case the matching TurnOff call is what should count the tip.
    switch (tip) {
      case Tip::Main:
        ui_->TurnOnMainTutorial();
        ui_->TurnOffMainTutorial();
        break;
      case Tip::WashPigs:
        ui_->washAllPigsTip->setActive(true);
        ui_->TurnOffWashAllPigsTip();
        break;
      case Tip::CollectSheep:
        ui_->collectAllSheepsTip->setActive(true);
        ui_->TurnOffCollectAllSheepsTip();
        break;
      case Tip::CollectChickens:
        ui_->collectAllChickensTip->setActive(true);
        ui_->TurnOffCollectAllChickensTip();
        break;
      case Tip::DestroyFurniture:
        ui_->destroyAllfurnitureTip->setActive(true);
        ui_->TurnOffDestroyAllFurnitureTip();
        break;
    }
  }
  void followAllTips() {
    for (Tip t : {Tip::Main, Tip::WashPigs, Tip::CollectSheep, Tip::CollectChickens, Tip::DestroyFurniture})
      followTip(t);
  }
};

// Every case goes through four steps: one event short of the goal, the event that reaches it, the
// checks on the unlock, and one event too many.
TEST_F(SkinQuestsTest, EachQuestIsCountedByItsEventAndUnlocksItsSkinOnce) {
  struct Case {
    Q quest;
    int times;  // events that reach the goal
    std::function<void()> event;
  } cases[] = {
      {Q::CompleteFirstLevel, 1, [] { SkinQuests::LevelWon(static_cast<int>(LT::Standard)); }},
      {Q::CompleteBonusLevel, 1, [] { SkinQuests::LevelWon(static_cast<int>(LT::BonusWashPigs)); }},
      {Q::HitAnyPumpkin, 1, [this] { hitPumpkin(leader()); }},
      {Q::HitChicken, 1, [this] { hitChicken(leader()); }},
      {Q::HitCow, 1, [this] { hitCow(leader()); }},
      {Q::HitTheFarmer, 1, [this] { hitFarmer(leader()); }},
      {Q::CompleteAllTutors, 1, [this] { followAllTips(); }},
      {Q::CompleteBonusLevelCollectChickens, 1,
       [] { SkinQuests::LevelWon(static_cast<int>(LT::BonusCollectChickens)); }},
      {Q::CompleteBonusLevelDestroyRoom, 1, [] { SkinQuests::LevelWon(static_cast<int>(LT::Room)); }},
      {Q::Complete25Levels, 25, [] { SkinQuests::LevelWon(static_cast<int>(LT::Standard)); }},
      {Q::Complete40Levels, 40, [] { SkinQuests::LevelWon(static_cast<int>(LT::Standard)); }},
  };
  for (auto& c : cases) {
    const int skin = skinOf(c.quest);
    SCOPED_TRACE(skin);
    // Each case from a record with no progress and only the first skin.
    save().questProgress = {};
    // Starts at 1 so that skin 0 stays unlocked as in a new record; the others go back to locked
    // and never worn.
    for (int i = 1; i < PlayerSavesData::kSkinCount; ++i) (*save().shopUnlockSaves)[static_cast<size_t>(i)] = {};
    // Raises times - 1 events: 24 for the goal of 25, and none for a goal of 1, where the check
    // below then sees the cleared record.
    for (int i = 1; i < c.times; ++i) c.event();
    EXPECT_FALSE(unlocked(skin)) << "one event short of the goal";
    // A standard win feeds several quests at once, so on the way to 40 wins other skins are
    // unlocked and raise this flag. It is lowered here so that the check after the last event sees
    // that event's own unlock.
    ui_->newSkinUnlocked = false;
    c.event();
    EXPECT_TRUE(unlocked(skin));
    EXPECT_FALSE((*save().shopUnlockSaves)[static_cast<size_t>(skin)].wasDressed);  // the shop badge shows
    EXPECT_EQ(SkinQuests::Steps(save(), c.quest), SkinQuests::Goal(c.quest));
    EXPECT_TRUE(ui_->newSkinUnlocked);
    EXPECT_EQ(ui_->newSkinUnlockedIndex, skin);
    // Once: the event again neither counts past the goal nor celebrates again.
    ui_->newSkinUnlocked = false;
    c.event();
    EXPECT_FALSE(ui_->newSkinUnlocked);
    EXPECT_EQ(SkinQuests::Steps(save(), c.quest), SkinQuests::Goal(c.quest));
  }
}

// Checks both limits of the reward: events caused by a bot leave progress at 0, and a quest
// finished for a skin already owned still counts its step but raises no flag.
TEST_F(SkinQuestsTest, OnlyThePlayersCrowdCountsAndABoughtSkinIsNotCelebrated) {
  PlayerBehaviour* bot = addBot(Vec3(4, 0, -6));
  hitPumpkin(bot);
  hitChicken(bot);
  hitCow(bot);
  hitFarmer(bot);
  for (Q q : {Q::HitAnyPumpkin, Q::HitChicken, Q::HitCow, Q::HitTheFarmer}) {
    EXPECT_EQ(SkinQuests::Steps(save(), q), 0) << static_cast<int>(q);
    EXPECT_FALSE(unlocked(skinOf(q)));
  }
  // The pumpkin's skin was bought before the quest was done: nothing more happens.
  (*save().shopUnlockSaves)[static_cast<size_t>(skinOf(Q::HitAnyPumpkin))] = {true, true};
  hitPumpkin(leader());
  EXPECT_EQ(SkinQuests::Steps(save(), Q::HitAnyPumpkin), 1);
  EXPECT_FALSE(ui_->newSkinUnlocked);
}

TEST_F(SkinQuestsTest, ATipCountsOnceAndOnlyWhenItWasOnScreen) {
  // SetUp left this tip hidden, so turning it off must add nothing to the progress.
  ui_->TurnOffWashAllPigsTip();  // never shown
  followTip(Tip::Main);
  followTip(Tip::Main);
  ui_->TurnOnMainTutorial();  // stays hidden for the rest of the level
  ui_->TurnOffMainTutorial();
  EXPECT_EQ(SkinQuests::Steps(save(), Q::CompleteAllTutors), 1);
  // Tip progress is stored as one bit per tip, not as a number of tips. Setting the same bit again
  // changes nothing, which is why following the main tip twice still gives one step.
  EXPECT_EQ(save().questProgress[static_cast<size_t>(Q::CompleteAllTutors)], 1 << static_cast<int>(Tip::Main));
}

TEST_F(SkinQuestsTest, AFinishedLevelCountsOnlyAWinAndItsFinishSaveKeepsTheUnlock) {
  auto* gm = GameplayManager::Instance.get();
  gm->FinishLevel(false);
  EXPECT_EQ(SkinQuests::Steps(save(), Q::CompleteFirstLevel), 0);
  // The lost level is over, so a new one is started before the win. The manager is then read from
  // Instance again, not through gm, which was taken from the earlier level.
  startLevel();
  GameplayManager::Instance->FinishLevel(true);
  // Reads the record back from the data folder, so the checks below hold only if the quest was
  // counted before the finish save was written.
  auto back = SaveSystem::LoadPlayer();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->questProgress[static_cast<size_t>(Q::CompleteFirstLevel)], 1);
  // The single win moved two quests: the first-level quest is done and the 25-level quest stands
  // at 1.
  EXPECT_EQ(back->questProgress[static_cast<size_t>(Q::Complete25Levels)], 1);
  EXPECT_TRUE((*back->shopUnlockSaves)[static_cast<size_t>(skinOf(Q::CompleteFirstLevel))].unlocked);
}

TEST(SkinQuestLabel, DescriptionThenProgressAndCurrentQuestIsTheLowestLockedSkin) {
  PlayerSavesData save = *PlayerSavesData::CreateNewSavesData();
  save.questProgress[static_cast<size_t>(Q::Complete25Levels)] = 3;
  // Bits 0, 2 and 4 are set, so three tips have been followed. The label must show 3/5, the number
  // of bits, and not the stored value 21.
  save.questProgress[static_cast<size_t>(Q::CompleteAllTutors)] = 0b10101;
  const std::vector<std::string> lines(11, "Do it");
  EXPECT_EQ(SkinQuests::Label(save, Q::Complete25Levels, lines), "Do it\n3/25");
  EXPECT_EQ(SkinQuests::Label(save, Q::CompleteAllTutors, lines), "Do it\n3/5");
  EXPECT_EQ(SkinQuests::Label(save, Q::HitCow, {}), "\n0/1");  // no line given: the progress alone

  std::vector<PlayersSkins> table(PlayerSavesData::kSkinCount);
  // A new record has skin 0 unlocked, which makes skin 1 the lowest locked one.
  EXPECT_EQ(SkinQuests::CurrentQuestSkin(save, table), 1);
  (*save.shopUnlockSaves)[1].unlocked = true;
  EXPECT_EQ(SkinQuests::CurrentQuestSkin(save, table), 2);
  for (auto& s : *save.shopUnlockSaves) s.unlocked = true;
  EXPECT_EQ(SkinQuests::CurrentQuestSkin(save, table), -1);
  table.resize(1);  // a short table: no quest to show beyond it
  (*save.shopUnlockSaves)[5].unlocked = false;
  // Skin 5 is locked but the table has a single entry, so the search must stop at the table's end
  // and find nothing instead of reading past it.
  EXPECT_EQ(SkinQuests::CurrentQuestSkin(save, table), -1);
}
