#include "engine/physics/trigger_pairs.h"

#include <cstdint>

#include "engine/physics/physics_world.h"
#include "engine/physics/sphere_box_overlap.h"

namespace engine {
namespace {

// One sphere or box of an object: its pose is the object's, or a compound child's within it.
struct Part {
  const btCollisionShape* shape;
  const btTransform* object;
  const btTransform* child;  // none for a shape standing for the whole object
  ColliderState* collider;
  bool sphere() const { return shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE; }
  btVector3 centre() const { return child ? (*object)(child->getOrigin()) : object->getOrigin(); }
  btTransform pose() const { return child ? *object * *child : *object; }
};

// The pair's overlaps are kept as one bit per pair of parts in the low half of the pair's spare
// word (the pair cache zeroes it for a new pair and never reads it), so at most this many part
// pairs, of objects of at most so many parts.
constexpr int kMaxPartPairs = 32;
constexpr int kMaxParts = 16;

bool simple(const btCollisionShape* s) {
  const int t = s->getShapeType();
  return t == SPHERE_SHAPE_PROXYTYPE || t == BOX_SHAPE_PROXYTYPE;
}

// The parts of an object, or -1 when one of them is not a sphere or a box; `boxes` tells
// whether any is a box.
int partsOf(const btCollisionObject& o, Part* out, bool& boxes) {
  const auto* info = static_cast<const SimInfo*>(o.getUserPointer());
  if (!info) return -1;
  const btCollisionShape* shape = o.getCollisionShape();
  if (info->collider || (info->body && info->body->direct)) {
    if (!simple(shape)) return -1;
    out[0] = {shape, &o.getWorldTransform(), nullptr, info->collider ? info->collider : info->body->direct};
    boxes = !out[0].sphere();
    return 1;
  }
  if (!info->body || shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return -1;
  const auto& compound = *static_cast<const btCompoundShape*>(shape);
  const int n = compound.getNumChildShapes();
  if (n > kMaxParts) return -1;
  boxes = false;
  for (int i = 0; i < n; ++i) {
    const btCollisionShape* child = compound.getChildShape(i);
    if (!simple(child)) return -1;
    out[i] = {child, &o.getWorldTransform(), &compound.getChildTransform(i),
              static_cast<ColliderState*>(child->getUserPointer())};
    boxes = boxes || !out[i].sphere();
  }
  return n;
}

btScalar radiusOf(const btCollisionShape* s) { return static_cast<const btSphereShape*>(s)->getRadius(); }

// Whether two parts overlap, as the library's sphere-sphere test and our sphere-box one see it.
// Two boxes are never asked about.
bool overlap(const Part& a, const Part& b) {
  if (a.sphere() && b.sphere()) {
    const btScalar len = (a.centre() - b.centre()).length();
    return len - (radiusOf(a.shape) + radiusOf(b.shape)) <= 0;
  }
  const Part& s = a.sphere() ? a : b;
  const Part& box = a.sphere() ? b : a;
  return sphereBoxContact(radiusOf(s.shape), s.centre(), *static_cast<const btBoxShape*>(box.shape), box.pose())
             .distance <= 0;
}

// What a pair decided here keeps in its spare word: the bits of its overlaps, and that it is
// one of ours (its parts are spheres and boxes it keeps while the pair lasts: an object whose
// shape changes is taken out and put back, and its pairs made anew).
struct PairWord {
  uint32_t found = 0;
  bool ours = false;
};
static_assert(sizeof(void*) == 8, "the pair's spare word holds 64 bits");
constexpr uintptr_t kOurs = uintptr_t{1} << 32;

PairWord readWord(const btBroadphasePair& pair) {
  const auto w = reinterpret_cast<uintptr_t>(pair.m_internalInfo1);
  return {static_cast<uint32_t>(w), (w & kOurs) != 0};
}

void writeWord(btBroadphasePair& pair, PairWord w) {
  pair.m_internalInfo1 = reinterpret_cast<void*>(uintptr_t{w.found} | (w.ours ? kOurs : 0));
}

// The objects' boxes as the broadphase last took them (an awake object's anew in this pass).
bool boxesMeet(const btBroadphasePair& pair) {
  const btBroadphaseProxy& p0 = *pair.m_pProxy0;
  const btBroadphaseProxy& p1 = *pair.m_pProxy1;
  return TestAabbAgainstAabb2(p0.m_aabbMin, p0.m_aabbMax, p1.m_aabbMin, p1.m_aabbMax);
}

bool isTrigger(const btCollisionObject& o) {
  const auto* info = static_cast<const SimInfo*>(o.getUserPointer());
  return info && info->trigger;
}

}  // namespace

TriggerPairDispatcher::TriggerPairDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
  setNearCallback(&TriggerPairDispatcher::nearPair);
  touches.reserve(64);
}

void TriggerPairDispatcher::nearPair(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
  auto& self = static_cast<TriggerPairDispatcher&>(d);
  const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  const PairWord word = readWord(pair);
  // Two sleepers that overlapped nowhere still do not, whoever decides their pair.
  const bool awake = d.needsCollision(o0, o1);
  if (!awake && !pair.m_algorithm && word.found == 0) return;
  // Boxes that miss each other hold parts that do not meet (a pair's leaves may touch while they
  // do not): a pair known to be decided here is done without looking at its parts.
  const bool near = !awake || boxesMeet(pair);
  if (!near && word.ours) {
    writeWord(pair, {0, true});
    return;
  }
  Part a[kMaxParts], b[kMaxParts];
  int na = -1, nb = -1;
  bool boxesA = false, boxesB = false;  // two boxes are left to the library
  const bool ours = !pair.m_algorithm && (isTrigger(*o0) || isTrigger(*o1)) && (na = partsOf(*o0, a, boxesA)) >= 0 &&
                    (nb = partsOf(*o1, b, boxesB)) >= 0 && na * nb <= kMaxPartPairs && !(boxesA && boxesB);
  if (!ours) {
    defaultNearCallback(pair, d, info);
    return;
  }
  // The bits of the pair's overlaps; a pair of two sleepers is not tested again.
  uint32_t found = word.found;
  if (awake) {
    found = 0;
    for (int i = 0; i < na && near; ++i)
      for (int j = 0; j < nb; ++j)
        if (overlap(a[i], b[j])) found |= 1u << (i * nb + j);
    writeWord(pair, {found, true});
  }
  for (int i = 0; i < na && found; ++i)
    for (int j = 0; j < nb; ++j)
      if ((found >> (i * nb + j)) & 1u) self.touches.emplace_back(a[i].collider, b[j].collider);
}

}  // namespace engine
