/*
 * Keeps pictures in a process-wide table where an id is an index, with names mapped to ids beside
 * it. Slots are never erased, so an id keeps its meaning after reset() or release(). The second
 * part keeps the list of 2D quads and its drawn flag per world, as a system of the current World.
 */
#include "engine/core/image.h"

#include <map>

#include "engine/core/draw2d.h"
#include "engine/core/world.h"

namespace engine {
namespace {
struct Store {
  std::vector<std::shared_ptr<Image>> images;
  std::map<std::string, int> byName;
  std::map<std::string, int> forgotten;  // names a reset hid, with the ids they get back
  int releases = 0;
  Store() {
    auto white = std::make_shared<Image>();
    white->resize(1, 1);
    white->rgba = {255, 255, 255, 255};
    images.push_back(white);
    byName["white"] = 0;
  }
};
Store& store() {
  // Never deleted, so the store stays usable while other static objects are destroyed at exit.
  static Store* s = new Store;
  return *s;
}
}  // namespace

int TextureStore::add(const std::string& name, std::shared_ptr<Image> img) {
  auto& s = store();
  if (auto it = s.byName.find(name); it != s.byName.end()) {
    s.images[it->second] = std::move(img);
    return it->second;
  }
  // If "hero" had id 3 before a reset, adding it again moves the name back to byName and fills
  // slot 3 with the new picture.
  if (auto it = s.forgotten.find(name); it != s.forgotten.end()) {
    const int id = it->second;
    s.forgotten.erase(it);
    s.byName[name] = id;
    s.images[id] = std::move(img);
    return id;
  }
  s.images.push_back(std::move(img));
  int id = static_cast<int>(s.images.size()) - 1;
  s.byName[name] = id;
  return id;
}
int TextureStore::find(const std::string& name) {
  auto& s = store();
  auto it = s.byName.find(name);
  return it == s.byName.end() ? -1 : it->second;
}
Image* TextureStore::get(int id) {
  auto& s = store();
  return id >= 0 && id < static_cast<int>(s.images.size()) ? s.images[id].get() : nullptr;
}
int TextureStore::count() { return static_cast<int>(store().images.size()); }
void TextureStore::release(int id) {
  auto& s = store();
  // Slot 0 is protected, and releasing an id twice is not counted twice.
  if (id <= 0 || id >= static_cast<int>(s.images.size()) || !s.images[id]) return;
  // The slot stays, empty, because removing it would shift the ids after it.
  s.images[id].reset();
  std::erase_if(s.byName, [id](const auto& e) { return e.second == id; });
  std::erase_if(s.forgotten, [id](const auto& e) { return e.second == id; });
  ++s.releases;
}
int TextureStore::releases() { return store().releases; }
void TextureStore::reset() {
  auto& s = store();
  // Taken out first so that "white" does not land among the forgotten names; it is put back with
  // id 0 below.
  s.byName.erase("white");
  s.forgotten.merge(s.byName);
  s.byName = {{"white", 0}};
}

}  // namespace engine

#include "engine/core/draw2d.h"
namespace engine {
namespace {
struct FrameQuads {
  std::vector<Quad2D> items;
  bool drawn = false;
};
}  // namespace

// The current world's quads; with no world, a list nothing draws.
std::vector<Quad2D>& DrawList2D::quads() {
  if (World* w = World::currentOrNull()) return w->system<FrameQuads>().items;
  static auto* none = new std::vector<Quad2D>;
  return *none;
}

bool DrawList2D::drawn() {
  World* w = World::currentOrNull();
  // Looks the system up without asking for one to be made; none counts as not drawn.
  const FrameQuads* q = w ? w->findSystem<FrameQuads>() : nullptr;
  return q && q->drawn;
}
void DrawList2D::setDrawn(World& w, bool drawn) { w.system<FrameQuads>().drawn = drawn; }
}  // namespace engine
