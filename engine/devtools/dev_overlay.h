#pragma once
// The developer overlay: Dear ImGui windows over the frame, for the people who build
// the game. It shows the frame time, holds and steps the clock, lists the scene tree
// with each component's fields (editable in place), draws the colliders and the
// walkable surfaces over the picture, and hosts windows the program adds (the save
// record, a level picker, ...). F1 shows and hides it. Only a program that asks for it
// makes one; a normal run never does.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/field_list.h"
#include "engine/devtools/frame_hold.h"

namespace engine {

class Platform;
class Renderer;
class World;

class DevOverlay {
 public:
  // Hooks into the platform's events and the renderer's frame; both outlive it.
  DevOverlay(Platform& platform, Renderer& renderer, World& world);
  ~DevOverlay();
  DevOverlay(const DevOverlay&) = delete;
  DevOverlay& operator=(const DevOverlay&) = delete;

  bool visible() const { return visible_; }
  void setVisible(bool on) { visible_ = on; }

  // A window of the program's own: draw() fills it with ImGui calls each frame.
  void addPanel(std::string title, std::function<void()> draw);

  // Around each world frame: holds the world while the overlay pauses it, lets one
  // frame through for a step, and keeps the frame-time history.
  void beforeFrame(float realDelta);
  void afterFrame();

  FrameHold& hold() { return hold_; }

 private:
  bool handleEvent(const void* sdlEvent);
  void draw();
  void drawTimeWindow();
  void drawSceneWindow();
  void drawDebugLines();

  Platform& platform_;
  Renderer& renderer_;
  World& world_;
  struct Panel {
    std::string title;
    std::function<void()> draw;
  };
  std::vector<Panel> panels_;
  bool visible_ = true;
  FrameHold hold_;
  bool showColliders_ = false, showNavigation_ = false;
  std::vector<float> frameMs_;
  size_t frameAt_ = 0;
};

// ImGui controls for a record's listed fields; true when a value changed.
bool editFields(std::vector<FieldRef>& fields);

}  // namespace engine
