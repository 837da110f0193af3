/*
 * Sends presses, moves and releases to the interface frame by frame and checks who gets them.
 * Input events are queued first and take effect in the next frame(), where the topmost element
 * under the pointer takes the press and keeps it until the release. Input::consumed() then tells
 * gameplay that the press is not its own. The Pointer tests build their elements in code on the
 * fixture's canvas, while the SceneData tests load them from JSON templates, where buttons find
 * their methods by name through the table ShopLogic fills in.
 */
#include <filesystem>
#include <fstream>

#include "engine/core/assets.h"
#include "engine/core/registry.h"
#include "engine/platform/platform.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using uitest::RectSetup;

// A stand-in for the game's interface logic: methods callable by name.
class ShopLogic : public Component {
 public:
  // Static, because the template creates the component and the test has no pointer to it.
  // SceneData::SetUp() sets both back to 0.
  static inline int shopPressed = 0, startPressed = 0;
  void ShopButtonPressed() { ++shopPressed; }
  void StartGameplayButton() { ++startPressed; }
  // The strings are what "method" in a template is matched against, so renaming one here breaks
  // the bindings below.
  static void methods(MethodTable<ShopLogic>& m) {
    m("ShopButtonPressed", &ShopLogic::ShopButtonPressed);
    m("StartGameplayButton", &ShopLogic::StartGameplayButton);
  }
};
// Lets a template create the component from "type": "ShopLogic".
HW_COMPONENT(ShopLogic);

namespace {

class Pointer : public uitest::UiWorld {};

// Centred 200x100 reference box: screen 220..320 x 455..505.
const RectSetup kBox{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}};
// The first point is the centre of kBox, the second lies 195 pixels above its top edge at 505.
const Vec2 kInside{270, 480}, kOutside{270, 700};

TEST_F(Pointer, ButtonFiresOnReleaseInsideOnly) {
  struct Case {
    const char* what;
    Vec2 down, up;
    bool interactable;
    int clicks;
  } cases[] = {
      {"press and release inside", kInside, {300, 500}, true, 1},
      {"released outside", kInside, kOutside, true, 0},
      {"pressed outside, released inside", kOutside, kInside, true, 0},
      {"not interactable", kInside, kInside, false, 0},
  };
  int clicks = 0;
  // One button serves all cases, so each must end with the pointer up. tap() releases even where
  // no click is expected.
  UiButton* b = button("Button", kBox, &clicks);
  for (auto& c : cases) {
    clicks = 0;
    b->interactable = c.interactable;
    tap(c.down, c.up);
    EXPECT_EQ(clicks, c.clicks) << c.what;
  }
}

TEST_F(Pointer, ClickComesOnTheReleaseFrameAndPressedTintShows) {
  int clicks = 0;
  UiButton* b = button("Button", kBox, &clicks);
  SyntheticPointer::press(kInside);
  frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(b->isPressed());
  // The button is the only thing drawn here, so quad 0 is its own image.
  EXPECT_EQ(quads()[0].color, b->pressedColor);
  SyntheticPointer::moveTo(kOutside);  // dragged off: no longer shown pressed
  frame();
  EXPECT_FALSE(b->isPressed());
  // Coming back before the release makes the click count again: leaving the button does not cancel
  // the press.
  SyntheticPointer::moveTo(kInside);
  frame();
  SyntheticPointer::release(kInside);
  frame();
  EXPECT_EQ(clicks, 1);
  b->interactable = false;
  // Read without another frame() after the change, so the tint follows the button's state and not
  // an event.
  EXPECT_EQ(quads()[0].color, b->disabledColor);
}

TEST_F(Pointer, QuickTapWithinOneFrameClicks) {
  int clicks = 0;
  button("Button", kBox, &clicks);
  // Both events wait for the same frame. Reading only the pointer's final state there would miss
  // the tap.
  SyntheticPointer::press(kInside);
  SyntheticPointer::release(kInside);
  frame();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Pointer, PressesOnTheInterfaceAreConsumed) {
  int clicks = 0;
  UiButton* b = button("Button", kBox, &clicks);
  // A press on empty canvas is left to the game. It is released before the next part, because a
  // press belongs to whatever it began on.
  SyntheticPointer::press(kOutside);
  frame();
  EXPECT_FALSE(Input::consumed());
  SyntheticPointer::release(kOutside);
  frame();

  SyntheticPointer::press(kInside);
  frame();
  EXPECT_TRUE(Input::consumed());  // gameplay reading the pointer in Update sees it taken
  frame();
  EXPECT_TRUE(Input::consumed());  // for as long as the press lasts
  SyntheticPointer::release(kInside);
  frame();
  // Still taken on the frame of the release, so the game does not see the end of a press it never
  // got.
  EXPECT_TRUE(Input::consumed());

  b->interactable = false;  // a disabled button still takes the press, without a click
  SyntheticPointer::press(kInside);
  frame();
  EXPECT_TRUE(Input::consumed());
  SyntheticPointer::release(kInside);
  frame();
  // Still the one click from before the button was disabled.
  EXPECT_EQ(clicks, 1);
}

// A finger that goes down on a control stays with it: a second finger on another control
// neither clicks that one nor takes the press away; sliding off and back, then lifting,
// clicks as the mouse does, and the whole press stays the interface's.
TEST_F(Pointer, ATouchThatStartsOnAControlStaysWithIt) {
  int clicksA = 0, clicksB = 0;
  button("A", kBox, &clicksA);
  // 220 above the centre puts B at 220..320 x 650..750, with kOutside in its middle.
  button("B", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 220}, {200, 100}}, &clicksB);  // around kOutside
  PointerTracker touch;
  // Window and picture have the same size, so no scaling comes into the coordinates.
  touch.setSizes(540, 960, 540, 960);
  // Window-normalised touch coordinates (top-left origin) of a pixel (bottom-left origin).
  auto at = [](Vec2 px) { return Vec2(px.x / 540, (959 - px.y) / 960); };
  // kInside becomes about (0.5, 0.499). The third point is near the bottom left corner, clear of
  // both buttons.
  const Vec2 a = at(kInside), b = at(kOutside), off = at({20, 20});

  touch.fingerDown(1, a.x, a.y);
  frame();
  EXPECT_TRUE(Input::consumed());
  // The second finger goes down on B while the first still holds A, and it is lifted before the
  // first one moves.
  touch.fingerDown(2, b.x, b.y);
  frame();
  touch.fingerUp(2, b.x, b.y);
  frame();
  EXPECT_EQ(clicksB, 0);
  touch.fingerMove(1, off.x, off.y);
  frame();
  EXPECT_TRUE(Input::held());
  EXPECT_TRUE(Input::consumed());  // gameplay does not get a press that began on a control
  touch.fingerMove(1, a.x, a.y);
  frame();
  touch.fingerUp(1, a.x, a.y);
  frame();
  EXPECT_EQ(clicksA, 1);
  EXPECT_EQ(clicksB, 0);
}

TEST_F(Pointer, TopmostElementTakesThePress) {
  int under = 0, over = 0;
  button("Under", kBox, &under);
  // Same box, created later, so it lies on top of the other button.
  UiButton* top = button("Over", kBox, &over);
  tap(kInside, kInside);
  EXPECT_EQ(under, 0);
  EXPECT_EQ(over, 1);

  // A panel above both blocks them; letting presses through its group reaches the top button.
  auto* panel = element("Panel", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  // The stretched anchors make the panel cover the canvas, and its image alone is enough to stop
  // presses.
  panel->addComponent<UiImage>();
  tap(kInside, kInside);
  EXPECT_EQ(over, 1);
  EXPECT_EQ(UiSystem::hit(kInside), panel);
  panel->addComponent<UiCanvasGroup>()->blocksRaycasts = false;
  tap(kInside, kInside);
  EXPECT_EQ(over, 2);
  // Decorative images that are no raycast targets never block either.
  panel->getComponent<UiCanvasGroup>()->blocksRaycasts = true;
  panel->getComponent<UiImage>()->raycastTarget = false;
  tap(kInside, kInside);
  EXPECT_EQ(over, 3);
  // A group that is not interactable keeps its buttons from firing.
  top->gameObject().addComponent<UiCanvasGroup>()->interactable = false;
  tap(kInside, kInside);
  // The disabled button still takes the press: the one under it gets nothing either.
  EXPECT_EQ(over, 3);
  EXPECT_EQ(under, 0);
}

TEST_F(Pointer, HigherSortOrderCanvasIsHitFirst) {
  int low = 0, high = 0;
  button("Low", kBox, &low);
  auto* go = world->create("Popup");
  // The popup has a canvas of its own, and the order number alone decides that it is asked before
  // the fixture's canvas.
  go->addComponent<Canvas>()->sortOrder = 5;
  auto* bgo = world->create("PopupButton", &go->transform());
  auto* r = bgo->addComponent<UiRect>();
  r->sizeDelta = Vec2(200, 100);
  bgo->addComponent<UiButton>()->addListener([&] { ++high; });
  tap(kInside, kInside);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(low, 0);
}

TEST_F(Pointer, ChildImageOfAButtonClicksTheButton) {
  int clicks = 0;
  UiButton* b = button("Button", kBox, &clicks);
  // The icon sits in the middle of the button, right where the tap lands. It is hit first and has
  // no click of its own, so the press goes up to its parent.
  auto* icon = element("Icon", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40}}, &b->gameObject());
  icon->addComponent<UiImage>()->sprite = "circle";
  tap(kInside, kInside);
  EXPECT_EQ(clicks, 1);
}

// A button that tints its children greys its whole shape, not only its own image.
TEST_F(Pointer, AButtonThatTintsItsChildrenTintsTheImagesBelowIt) {
  int clicks = 0;
  UiButton* b = button("Button", kBox, &clicks);
  b->disabledColor = {0.5f, 0.5f, 0.5f, 1};
  auto* face = element("Face", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, &b->gameObject());
  face->addComponent<UiImage>()->color = {0, 1, 0, 1};
  b->interactable = false;
  // Quad 0 is the button's own image and quad 1 the face, as children are drawn after their
  // parent.
  EXPECT_EQ(quads()[1].color, (Color{0, 1, 0, 1}));  // left alone by default
  b->tintChildren = true;
  // The tint is multiplied in: green 1 times 0.5 gives 0.5. The face's own colour is untouched,
  // which is why it comes back once the button is enabled.
  EXPECT_EQ(quads()[1].color, (Color{0, 0.5f, 0, 1}));
  b->interactable = true;
  EXPECT_EQ(quads()[1].color, (Color{0, 1, 0, 1}));
}

TEST_F(Pointer, TouchAreaReportsPressAndRelease) {
  auto* go = element("TapToStart", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  auto* area = go->addComponent<UiTouchArea>();
  std::vector<std::string> events;
  area->addPressListener([&](Vec2 p) { events.push_back("press " + std::to_string(int(p.x))); });
  area->addReleaseListener([&](Vec2 p) { events.push_back("release " + std::to_string(int(p.x))); });
  SyntheticPointer::press({100, 100});
  frame();
  EXPECT_TRUE(area->isPressed());
  EXPECT_TRUE(Input::consumed());
  // The release is reported with the place where the pointer was lifted, 400, and not where it
  // went down.
  SyntheticPointer::moveTo({400, 300});
  frame();
  SyntheticPointer::release({400, 300});
  frame();
  EXPECT_FALSE(area->isPressed());
  EXPECT_EQ(events, (std::vector<std::string>{"press 100", "release 400"}));

  // A button drawn over the area takes its presses.
  int clicks = 0;
  button("Shop", kBox, &clicks);
  tap(kInside, kInside);
  // Still the two events from before, as the button took both the press and the release.
  EXPECT_EQ(events.size(), 2u);
  EXPECT_EQ(clicks, 1);
}

// Has no canvas from a fixture, so it sets the screen size itself and points the asset root at a
// scratch folder for the templates.
class SceneData : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::setSize(540, 960);
    Input::reset();
    dir = std::filesystem::temp_directory_path() / ("hw_ui_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "templates");
    oldRoot = Assets::root();
    Assets::setRoot(dir.string());
    // Cached templates would otherwise outlast the folder they were read from.
    Assets::clearCache();
    ShopLogic::shopPressed = ShopLogic::startPressed = 0;
  }
  void TearDown() override {
    Assets::setRoot(oldRoot);
    Assets::clearCache();
    std::filesystem::remove_all(dir);
    Input::reset();
  }
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
  std::filesystem::path dir;
  std::string oldRoot;
};

TEST_F(SceneData, ButtonBoundByNameCallsTheComponentMethod) {
  // The first button names the component as well as the method. The second gives only the target
  // and the method, which is enough to find it. Both targets are found by the object's name within
  // the template.
  write("templates/hud.json", R"({
    "name": "HUD",
    "components": [ { "type": "Canvas" } ],
    "children": [
      { "name": "Logic", "components": [ { "type": "ShopLogic" } ] },
      { "name": "ShopButton",
        "components": [
          { "type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
            "anchoredPosition": [-40, 40], "sizeDelta": [200, 200] },
          { "type": "UiImage", "sprite": "button", "color": "#5cd65c" },
          { "type": "UiButton", "onClick": [
            { "target": { "ref": "Logic" }, "component": "ShopLogic", "method": "ShopButtonPressed" } ] } ] },
      { "name": "Start",
        "components": [
          { "type": "UiRect", "sizeDelta": [400, 160] },
          { "type": "UiButton", "onClick": [ { "target": { "ref": "Logic" }, "method": "StartGameplayButton" } ] } ] }
    ] })");
  World world;
  GameObject* hud = world.instantiate(Assets::loadTemplate("templates/hud.json"));
  ASSERT_NE(hud, nullptr);
  // Press and release fall on separate frames here, each with its own world.frame(), as this
  // fixture has no tap().
  auto tapAt = [&](Vec2 p) {
    SyntheticPointer::press(p);
    world.frame(1.0f / 60);
    SyntheticPointer::release(p);
    world.frame(1.0f / 60);
  };
  tapAt({470, 70});  // the shop button spans 420..520 x 20..120
  EXPECT_EQ(ShopLogic::shopPressed, 1);
  EXPECT_EQ(ShopLogic::startPressed, 0);
  // The start button is centred and spans 70..470 x 400..560, well above the shop button, so only
  // one of them can answer.
  tapAt({270, 480});
  EXPECT_EQ(ShopLogic::startPressed, 1);
  EXPECT_EQ(ShopLogic::shopPressed, 1);
}

TEST_F(SceneData, BadBindingsAreReportedAtLoad) {
  write("templates/bad.json", R"({
    "name": "HUD", "components": [ { "type": "Canvas" } ],
    "children": [ { "name": "B", "components": [
      { "type": "UiButton", "onClick": [ { "target": { "ref": "Nowhere" }, "method": "X" } ] } ] } ] })");
  World world;
  // Loading and instantiating stand in one expression, so the test holds whichever of them finds
  // the unknown target. What counts is that it fails before any press.
  EXPECT_THROW(world.instantiate(Assets::loadTemplate("templates/bad.json")), AssetError);
}

}  // namespace
