/*
 * Runs Dear ImGui on top of the game picture and lets its controls edit the world. The constructor
 * starts ImGui and installs two callbacks: SDL events pass through handleEvent(), which decides
 * whether the game still gets them, and the renderer's frame hook calls draw(), which opens one
 * ImGui frame, fills the windows and renders it. beforeFrame() and afterFrame() bracket a world
 * frame, recording its time and driving hold_; the Frame window writes to that same hold_, so a
 * tick there takes effect at the next beforeFrame(). The scene tree goes from object to component
 * to editFields(), which writes through pointers.
 */
#include "engine/devtools/dev_overlay.h"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <numeric>

#include "engine/core/camera.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/nav/nav_debug.h"
#include "engine/physics/physics_debug.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {
constexpr size_t kFrameHistory = 240;

ImU32 toImColor(const Color& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

// One object of the tree, its components and their fields, then its children.
void drawObject(GameObject& go) {
  // Every node uses the same "obj" ID, so the address tells siblings apart, and renaming an object
  // doesn't fold its node.
  ImGui::PushID(&go);
  // ImGui keeps a leaf node open, so a childless object shows its fields without a click and still
  // needs the TreePop() below.
  const bool open = ImGui::TreeNodeEx("obj", go.transform().childCount() == 0 ? ImGuiTreeNodeFlags_Leaf : 0, "%s%s",
                                      go.name.c_str(), go.activeInHierarchy() ? "" : " (inactive)");
  if (open) {
    bool active = go.activeSelf();
    if (ImGui::Checkbox("active", &active)) go.setActive(active);
    Transform& t = go.transform();
    Vec3 p = t.localPosition(), e = t.localEulerAngles(), s = t.localScale();
    if (ImGui::DragFloat3("position", &p.x, 0.05f)) t.setLocalPosition(p);
    if (ImGui::DragFloat3("rotation", &e.x, 0.5f)) t.setLocalEulerAngles(e);
    if (ImGui::DragFloat3("scale", &s.x, 0.01f)) t.setLocalScale(s);
    for (const auto& c : go.components()) {
      ImGui::PushID(c.get());
      if (ImGui::TreeNode("comp", "[%s]", c->typeName().c_str())) {
        if (const ComponentType* type = c->type(); type && type->list) {
          FieldList list;
          type->list(*c, list);
          editFields(list.fields);
        }
        ImGui::TreePop();
      }
      ImGui::PopID();
    }
    for (Transform* child : t.children()) drawObject(child->gameObject());
    ImGui::TreePop();
  }
  ImGui::PopID();
}
}  // namespace

// f.kind picks the cast, so it must match the type behind f.ptr. The results are joined with |=,
// which runs the right side every time; a short-circuiting || would stop drawing controls after
// the first change.
bool editFields(std::vector<FieldRef>& fields) {
  bool changed = false;
  for (FieldRef& f : fields) {
    ImGui::PushID(f.name.c_str());
    const char* label = f.name.c_str();
    switch (f.kind) {
      case FieldRef::Kind::Bool:
        changed |= ImGui::Checkbox(label, static_cast<bool*>(f.ptr));
        break;
      case FieldRef::Kind::Int:
        changed |= ImGui::InputInt(label, static_cast<int*>(f.ptr));
        break;
      case FieldRef::Kind::Float:
        changed |= ImGui::DragFloat(label, static_cast<float*>(f.ptr), 0.01f);
        break;
      case FieldRef::Kind::Text:
        changed |= ImGui::InputText(label, static_cast<std::string*>(f.ptr));
        break;
      case FieldRef::Kind::Vec3:
        changed |= ImGui::DragFloat3(label, &static_cast<Vec3*>(f.ptr)->x, 0.05f);
        break;
      case FieldRef::Kind::Color:
        changed |= ImGui::ColorEdit4(label, &static_cast<Color*>(f.ptr)->r);
        break;
      case FieldRef::Kind::Enum: {
        // The enum's real type is unknown here, so it is read and written as an index into
        // enumLabels.
        int at = f.enumGet(f.ptr);
        if (ImGui::Combo(label, &at, f.enumLabels.data(), static_cast<int>(f.enumLabels.size()))) {
          f.enumSet(f.ptr, at);
          changed = true;
        }
        break;
      }
      case FieldRef::Kind::Other:
        ImGui::LabelText(label, "%s", f.summary.c_str());
        break;
    }
    ImGui::PopID();
  }
  return changed;
}

DevOverlay::DevOverlay(Platform& platform, Renderer& renderer, World& world)
    : platform_(platform), renderer_(renderer), world_(world), hold_(world), frameMs_(kFrameHistory, 0.0f) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // window places are not worth a file in the data folder
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(platform.nativeWindow()), platform.nativeContext());
  ImGui_ImplOpenGL3_Init(platform.gles() ? "#version 300 es" : "#version 330 core");
  // Installed last: both callbacks capture this and need the ImGui context and backends ready.
  platform.setEventFilter([this](const void* e) { return handleEvent(e); });
  renderer.setFrameHook([this] { draw(); });
}

// The callbacks go first, since they hold this; the backends then shut down while the context they
// live in still exists.
DevOverlay::~DevOverlay() {
  platform_.setEventFilter(nullptr);
  renderer_.setFrameHook(nullptr);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

// Panels are drawn in the order added. The title is also the ImGui window ID, so two equal titles
// would share one window. A panel's draw must not add panels, because draw() is iterating over
// panels_ at that moment.
void DevOverlay::addPanel(std::string title, std::function<void()> draw) {
  panels_.push_back({std::move(title), std::move(draw)});
}

bool DevOverlay::handleEvent(const void* sdlEvent) {
  const auto& e = *static_cast<const SDL_Event*>(sdlEvent);
  if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1 && !e.key.repeat) {
    visible_ = !visible_;
    return true;
  }
  if (!visible_) return false;
  ImGui_ImplSDL2_ProcessEvent(&e);
  // Presses and moves over an overlay window are the overlay's; the rest reach the game.
  const ImGuiIO& io = ImGui::GetIO();
  // ImGui works out the capture flags in NewFrame(), so they describe the last drawn frame, not
  // the event just passed in.
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
      return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      return io.WantCaptureKeyboard;
    default:
      return false;
  }
}

void DevOverlay::beforeFrame(float realDelta) {
  // A ring: after 239 the index wraps to 0, so frameAt_ is left pointing at the oldest sample,
  // which is where the plot starts.
  frameMs_[frameAt_] = realDelta * 1000.0f;
  frameAt_ = (frameAt_ + 1) % frameMs_.size();
  hold_.before();
}

void DevOverlay::afterFrame() { hold_.after(); }

void DevOverlay::draw() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  // A hidden overlay still opens and renders an empty frame, which keeps NewFrame() and Render()
  // paired.
  if (visible_) {
    drawDebugLines();
    drawTimeWindow();
    drawSceneWindow();
    // The program's windows start folded, one title bar under the other.
    float y = 220;
    for (Panel& p : panels_) {
      ImGui::SetNextWindowPos(ImVec2(10, y), ImGuiCond_FirstUseEver);
      ImGui::SetNextWindowSize(ImVec2(320, 300), ImGuiCond_FirstUseEver);
      ImGui::SetNextWindowCollapsed(true, ImGuiCond_FirstUseEver);
      y += 26;
      // Begin() returns false for a folded window, whose content is then skipped, but End() is due
      // either way.
      if (ImGui::Begin(p.title.c_str(), nullptr, ImGuiWindowFlags_NoSavedSettings)) p.draw();
      ImGui::End();
    }
  }
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void DevOverlay::drawTimeWindow() {
  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(320, 170), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Frame", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
    const float sum = std::accumulate(frameMs_.begin(), frameMs_.end(), 0.0f);
    const float mean = sum / static_cast<float>(frameMs_.size());
    const float worst = *std::max_element(frameMs_.begin(), frameMs_.end());
    ImGui::Text("%.1f fps  %.2f ms mean  %.2f ms worst", mean > 0 ? 1000.0f / mean : 0.0f, mean, worst);
    // The scale tops out at 33.3 ms or the worst sample, so a steady 16 ms graph stays about half
    // height and a 50 ms spike still fits.
    ImGui::PlotLines("##ms", frameMs_.data(), static_cast<int>(frameMs_.size()), static_cast<int>(frameAt_), nullptr,
                     0.0f, std::max(33.3f, worst), ImVec2(-1, 50));
    float scale = Time::timeScale();
    if (ImGui::SliderFloat("time scale", &scale, 0.0f, 4.0f)) Time::setTimeScale(scale);
    ImGui::Checkbox("pause", &hold_.holding());
    ImGui::SameLine();
    // A step asked for without a hold would be dropped by FrameHold::before(), so the button is
    // greyed out.
    ImGui::BeginDisabled(!hold_.holding());
    if (ImGui::Button("step")) hold_.step();
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::Text("frame %d  t %.2f", Time::frameCount(), Time::time());
    ImGui::Checkbox("colliders", &showColliders_);
    ImGui::SameLine();
    ImGui::Checkbox("navigation", &showNavigation_);
  }
  ImGui::End();
}

void DevOverlay::drawSceneWindow() {
  ImGui::SetNextWindowPos(ImVec2(10, 190), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(320, 400), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowCollapsed(true, ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Scene", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
    // A copy: a field edit may create or destroy objects.
    const std::vector<GameObject*> roots = world_.roots();
    for (GameObject* go : roots) drawObject(*go);
  }
  ImGui::End();
}

void DevOverlay::drawDebugLines() {
  if (!showColliders_ && !showNavigation_) return;
  const Camera* cam = Camera::main();
  if (!cam) return;
  DebugLines lines;
  if (showColliders_) physicsDebugLines(world_, lines);
  if (showNavigation_) navigationDebugLines(world_, lines);
  const ImGuiIO& io = ImGui::GetIO();
  const float sx = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1;
  const float sy = io.DisplayFramebufferScale.y > 0 ? io.DisplayFramebufferScale.y : 1;
  // With a scale of 2 and a height of 720 points, heightPx is 1440, and pixel y 1000 lands at
  // (1440 - 1000) / 2 = 220 points from the top.
  const float heightPx = io.DisplaySize.y * sy;
  // Screen pixels (origin bottom-left) to overlay points (origin top-left).
  auto toOverlay = [&](const Vec3& s) { return ImVec2(s.x / sx, (heightPx - s.y) / sy); };
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  for (const DebugLine& l : lines) {
    const Vec3 a = cam->worldToScreenPoint(l.from), b = cam->worldToScreenPoint(l.to);
    if (a.z <= cam->nearClip || b.z <= cam->nearClip) continue;  // behind the camera
    dl->AddLine(toOverlay(a), toOverlay(b), toImColor(l.color));
  }
}

}  // namespace engine
