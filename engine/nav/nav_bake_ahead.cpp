#include "engine/nav/nav_bake_ahead.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/assets.h"
#include "engine/nav/nav_bake.h"

namespace engine {
namespace {

// A template's object as building it would leave it, before any Awake: its pose, layer,
// active flag, and its navigation components with every layer of field values that
// nested templates and their overrides give them, in the order they are read.
struct Part {
  const ComponentType* type = nullptr;
  std::vector<const Json*> fields;
  bool enabled = true;
};
struct Node {
  bool active = true;
  int layer = 0;
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1};
  std::vector<Part> parts;
  std::vector<Node> children;
};

bool isNavPart(const ComponentType* t) {
  return t && (t->cpp == typeid(NavGeometry) || t->cpp == typeid(NavMeshObstacle) || t->cpp == typeid(NavMeshSurface));
}

// Mirrors the template builder: a nested instance is its template's object with the
// overrides on top; an override's component of a type the object has reads into it.
Node mirror(const TemplateNode& n) {
  Node o;
  if (n.nested) {
    o = mirror(n.nested->root);
    if (n.hasActive) o.active = n.active;
    if (n.hasLayer) o.layer = n.layer;
    if (n.hasPosition) o.position = n.position;
    if (n.hasRotation) o.rotation = math::euler(n.euler);
    if (n.hasScale) o.scale = n.scale;
  } else {
    o.active = n.active;
    o.layer = n.layer;
    o.position = n.position;
    o.rotation = math::euler(n.euler);
    o.scale = n.scale;
  }
  for (const auto& cd : n.components) {
    if (!isNavPart(cd.type)) continue;
    Part* p = nullptr;
    if (n.nested)
      for (Part& q : o.parts)
        if (q.type->name == cd.type->name) {
          p = &q;
          break;
        }
    if (!p) p = &o.parts.emplace_back(Part{cd.type, {}, true});
    p->fields.push_back(&cd.fields);
    if (auto it = cd.fields.find("enabled"); it != cd.fields.end() && it->is_boolean()) p->enabled = it->get<bool>();
  }
  for (const TemplateNode& c : n.children) o.children.push_back(mirror(c));
  return o;
}

template <class T>
T fieldsOf(const Part& p) {
  T out;
  LoadContext ctx;
  ctx.strict = false;
  for (const Json* j : p.fields) {
    FieldReader r(*j, ctx, "");
    out.reflect(r);
  }
  return out;
}

// Every navigation component of the active objects, in the order a world's roots list
// them (each object's own components, then its children), with its object's world pose.
struct Gathered {
  struct Shape {
    NavShapeFields fields;
    Mat4 toWorld;
    int layer;
  };
  struct Obstacle {
    NavObstacleFields fields;
    Mat4 toWorld;
    Vec3 lossyScale;
  };
  std::vector<Shape> shapes;
  std::vector<Obstacle> obstacles;
  std::vector<NavSurfaceFields> surfaces;
};

// World poses compose from the root down as Transform composes them (parent * local).
void gather(const Node& o, const Mat4* parent, const Vec3& parentScale, Gathered& out) {
  if (!o.active) return;
  const Mat4 local = math::trs(o.position, o.rotation, o.scale);
  const Mat4 m = parent ? *parent * local : local;
  const Vec3 lossy = parent ? parentScale * o.scale : o.scale;
  for (const Part& p : o.parts) {
    if (p.type->cpp == typeid(NavGeometry)) {
      if (p.enabled) out.shapes.push_back({fieldsOf<NavShapeFields>(p), m, o.layer});
    } else if (p.type->cpp == typeid(NavMeshObstacle)) {
      NavObstacleFields f = fieldsOf<NavObstacleFields>(p);
      if (p.enabled && f.carve) out.obstacles.push_back({f, m, lossy});
    } else {
      out.surfaces.push_back(fieldsOf<NavSurfaceFields>(p));
    }
  }
  for (const Node& c : o.children) gather(c, &m, lossy, out);
}

// Bakes what every surface of the layout would ask for.
void bakeLayout(const NavLayout& layout) {
  Gathered g;
  const Vec3 one(1);
  for (const Template& scene : layout.scenes)
    if (scene)
      for (const TemplateNode& root : scene->root.children) gather(mirror(root), nullptr, one, g);
  for (const Template& t : layout.objects)
    if (t) gather(mirror(t->root), nullptr, one, g);
  for (const NavSurfaceFields& s : g.surfaces) {
    const auto mask = static_cast<uint32_t>(layout.layerMask.value_or(s.layerMask));
    NavTriangles geo;
    for (const auto& shape : g.shapes)
      if (shape.layer >= 0 && shape.layer < 32 && (mask >> shape.layer & 1u)) shape.fields.appendTo(geo, shape.toWorld);
    NavBakeInput in;
    in.geometry = &geo;
    in.settings = bakeSettingsOf(s);
    for (const auto& o : g.obstacles) {
      NavCarve c;
      if (carveOf(o.fields, o.toWorld, o.lossyScale, s.agentHeight, c)) in.carves.push_back(std::move(c));
    }
    bakeNavMeshAhead(in);
  }
}

class Worker {
 public:
  ~Worker() { stop(); }

  void add(std::vector<NavLayout> layouts) {
    std::lock_guard held(lock_);
    if (stopping_) return;
    for (NavLayout& l : layouts) queue_.push_back(std::move(l));
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock held(lock_);
    changed_.wait(held, [&] { return queue_.empty() && !busy_; });
  }
  void stop() {
    {
      std::lock_guard held(lock_);
      stopping_ = true;
      queue_.clear();
      changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    std::lock_guard held(lock_);
    thread_ = std::thread();
    stopping_ = false;
  }

 private:
  void run() {
    std::unique_lock held(lock_);
    for (;;) {
      changed_.wait(held, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      NavLayout next = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      held.unlock();
      try {
        bakeLayout(next);
      } catch (const std::exception&) {
        // data the worker cannot read: the surface meets it, and says so, when it builds
      }
      next = {};  // its templates are let go outside the lock
      held.lock();
      busy_ = false;
      changed_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<NavLayout> queue_;
  bool busy_ = false, stopping_ = false;
  std::thread thread_;
};

Worker& worker() {
  static Worker w;  // joined at exit, before the statics that were made before it
  return w;
}

}  // namespace

void NavBakeAhead::bake(std::vector<NavLayout> layouts) { worker().add(std::move(layouts)); }
void NavBakeAhead::wait() { worker().wait(); }
void NavBakeAhead::stop() { worker().stop(); }

}  // namespace engine
