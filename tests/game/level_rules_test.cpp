// The rules every level template must keep, each refused with one line naming the file and
// the object that needs what is missing.
#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "tests/game/game_flow_fixture.h"

namespace {

using LevelRulesTest = GameFlowTest;

std::string faultOf(const std::string& level) {
  try {
    engine::Assets::loadTemplate(level)->prototype();
  } catch (const engine::AssetError& e) {
    return e.what();
  }
  return "";
}

TEST_F(LevelRulesTest, EachBrokenRuleIsOneLineWithItsPlace) {
  struct Case {
    const char* level;
    const char* says;
  } cases[] = {
      {"levels/rules_without_logic.json", "levels/rules_without_logic.json: /components: a level's root carries"},
      {"levels/rules_bots_without_big_mud.json",
       "levels/rules_bots_without_big_mud.json: /children/1/children/0: 'Rival' carries BotAI, so the level needs a "
       "big mud pool (MudSettings with mudType Big); it has none"},
      // A template instance is named by its entry in the level.
      {"levels/rules_farmer_without_surface.json",
       "levels/rules_farmer_without_surface.json: /children/0: 'Farmer' carries FarmerBehaviour, so the level needs "
       "a navigation surface (NavMeshSurface); it has none"},
      // A sheep level without what its kind needs, at its logic.
      {"levels/rules_sheep_without_surface.json",
       "levels/rules_sheep_without_surface.json: /components: the sheep need a navigation surface (NavMeshSurface)"},
      {"levels/rules_sheep_without_barn.json",
       "levels/rules_sheep_without_barn.json: /components: the sheep need a barn: CollectSheepsLevelLogic.barn is not "
       "set"},
      // The barn's floor off the navigation layer: the sheep could never get in.
      {"levels/rules_sheep_barn_off_the_ground.json",
       "levels/rules_sheep_barn_off_the_ground.json: /components: the barn area (x -3.45 to 4.3, z 18.8 to 26) has no "
       "walkable ground"},
      {"levels/rules_room_without_surface.json",
       "levels/rules_room_without_surface.json: /components: the leader needs a navigation surface "
       "(NavMeshSurface) to run on; the room has none"},
      {"levels/rules_room_without_furniture.json",
       "levels/rules_room_without_furniture.json: /components: a room needs furniture to smash (RoomObjects); "
       "this one has none"},
  };
  for (auto& c : cases) {
    std::string fault = faultOf(c.level);
    EXPECT_EQ(fault.rfind(c.says, 0), 0u) << c.level << ": " << fault;
    EXPECT_EQ(fault.find('\n'), std::string::npos) << fault;
  }
  // An inactive big pool still counts: levels switch parts on as they play.
  EXPECT_EQ(faultOf("levels/rules_all_kept.json"), "");
  EXPECT_EQ(faultOf("levels/bonus_sheep.json"), "");
}

TEST_F(LevelRulesTest, APropOrACowsHeadOnTheWrongLayerIsNamedWithItsLayer) {
  const std::string fault = faultOf("templates/props_on_wrong_layers.json");
  EXPECT_NE(fault.find("templates/props_on_wrong_layers.json: /children/1: 'Buried Ball' carries DestroyablesLogic on "
                       "physics layer 9; a prop stands on a layer that meets leaders (10) and pigs (11)"),
            std::string::npos)
      << fault;
  EXPECT_NE(fault.find("templates/props_on_wrong_layers.json: /children/2/children/0: 'Head', the head collider of cow "
                       "'Cow', is on physics layer 0; cow heads stand on layer 14"),
            std::string::npos)
      << fault;
  EXPECT_EQ(fault.find("Good Ball"), std::string::npos) << fault;
}

}  // namespace
