/*
 * Finds which boxes may touch, using one dynamic tree per single-bit collision group and one more
 * for mixed groups, so a search can skip groups its mask leaves out. Leaves hold boxes stretched
 * beyond the real ones, so small moves cost no tree work. Creating or refitting a proxy adds pairs
 * at once; pairs that came apart stay until calculateOverlappingPairs drops them. Pair finding
 * shares one traversal stack, so it must not run on two threads at once.
 */
#include "engine/physics/layered_broadphase.h"

#include <bit>
#include <new>

namespace engine {

struct LayeredBroadphase::Proxy : btBroadphaseProxy {
  using btBroadphaseProxy::btBroadphaseProxy;
  // The node in trees_[tree]. Its volume may be larger than the proxy's own box.
  btDbvtNode* leaf = nullptr;
  int tree = 0;
  // True while the proxy is in refitted_, which keeps it from being listed twice.
  bool refitted = false;
};

namespace {

// Calls the library's callbacks with the proxy of each leaf a tree query meets.
struct RayVisitor : btDbvt::ICollide {
  btBroadphaseRayCallback* callback = nullptr;
  void Process(const btDbvtNode* leaf) override { callback->process(static_cast<btBroadphaseProxy*>(leaf->data)); }
};

struct BoxVisitor : btDbvt::ICollide {
  btBroadphaseAabbCallback* callback = nullptr;
  void Process(const btDbvtNode* leaf) override { callback->process(static_cast<btBroadphaseProxy*>(leaf->data)); }
};

struct LeafFreer : btDbvt::ICollide {
  void Process(const btDbvtNode* leaf) override {
    auto* p = static_cast<btBroadphaseProxy*>(leaf->data);
    p->~btBroadphaseProxy();
    btAlignedFree(p);
  }
};

}  // namespace

LayeredBroadphase::~LayeredBroadphase() {
  // Frees the proxies that were never destroyed. The tree nodes themselves belong to the trees,
  // which free them afterwards.
  LeafFreer freer;
  for (btDbvt& t : trees_)
    if (t.m_root) btDbvt::enumLeaves(t.m_root, freer);
}

// Bit n goes to tree n: group 8 gives tree 3. Group 6 has two bits and goes to the mixed tree, as
// do 0 and -1.
int LayeredBroadphase::treeOf(int group) {
  const auto g = static_cast<unsigned>(group);
  return std::has_single_bit(g) ? std::countr_zero(g) : kMixed;
}

// New pairs of a proxy whose leaf came or changed: the trees of the groups its mask takes in,
// and the tree of mixed groups. The pair cache's filter has the last word on each pair.
void LayeredBroadphase::findPairs(Proxy& p) {
  struct Finder : btDbvt::ICollide {
    btHashedOverlappingPairCache* pairs = nullptr;
    Proxy* self = nullptr;
    void Process(const btDbvtNode* leaf) override {
      auto* other = static_cast<Proxy*>(leaf->data);
      // The query also meets the proxy's own leaf. Adding a pair the cache already holds makes no
      // second one.
      if (other != self) pairs->addOverlappingPair(self, other);
    }
  } finder;
  finder.pairs = &pairs_;
  finder.self = &p;
  const auto mask = static_cast<unsigned>(p.m_collisionFilterMask);
  // With mask 5 this searches trees 0 and 2 and the mixed tree. The mixed tree cannot be skipped
  // by its index, as its leaves have differing groups.
  for (int t = 0; t <= kMixed; ++t) {
    if (!trees_[t].m_root || (t < kMixed && !((mask >> t) & 1u))) continue;
    trees_[t].collideTVNoStackAlloc(trees_[t].m_root, p.leaf->volume, stack_, finder);
  }
}

btBroadphaseProxy* LayeredBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int,
                                                  void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                                  btDispatcher*) {
  // Bullet's vectors need 16-byte alignment, so this memory must go back through btAlignedFree.
  void* at = btAlignedAlloc(sizeof(Proxy), 16);
  auto* p = new (at) Proxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
  // Set before findPairs, because the pair cache orders and hashes pairs by this id.
  p->m_uniqueId = ++nextId_;
  p->tree = treeOf(collisionFilterGroup);
  p->leaf = trees_[p->tree].insert(btDbvtVolume::FromMM(aabbMin, aabbMax), p);
  findPairs(*p);
  return p;
}

void LayeredBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  auto* p = static_cast<Proxy*>(proxy);
  trees_[p->tree].remove(p->leaf);
  pairs_.removeOverlappingPairsContainingProxy(p, dispatcher);
  // Otherwise calculateOverlappingPairs would reach a freed proxy through the list.
  if (p->refitted) refitted_.remove(p);
  p->~Proxy();
  btAlignedFree(p);
}

void LayeredBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                btDispatcher*) {
  auto* p = static_cast<Proxy*>(proxy);
  // Taken before the old corner is overwritten; its signs give the direction of motion below.
  const btVector3 moved = aabbMin - p->m_aabbMin;
  p->m_aabbMin = aabbMin;
  p->m_aabbMax = aabbMax;
  btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
  // Still inside the stretched leaf: the exact box is stored, and neither tree nor pairs need a
  // change.
  if (p->leaf->volume.Contain(box)) return;
  // Stretched on every side, and further ahead of the motion on each axis, by shares of the
  // half size.
  const btVector3 half = (aabbMax - aabbMin) * 0.5f;
  // With half size 1, margin 0.1 and prediction 0.5, a box moving along +x grows by 0.1 at its low
  // x side and by 0.6 at its high one.
  const btVector3 round = half * margin, ahead = half * prediction;
  btVector3 lo = aabbMin - round, hi = aabbMax + round;
  for (int i = 0; i < 3; ++i) {
    if (moved[i] < 0) lo[i] -= ahead[i];
    if (moved[i] > 0) hi[i] += ahead[i];
  }
  ++refits_;
  box = btDbvtVolume::FromMM(lo, hi);
  trees_[p->tree].update(p->leaf, box);
  if (!p->refitted) {
    p->refitted = true;
    refitted_.push_back(p);
  }
  // This can only add pairs; those that no longer overlap wait for calculateOverlappingPairs.
  findPairs(*p);
}

void LayeredBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
  aabbMin = proxy->m_aabbMin;
  aabbMax = proxy->m_aabbMax;
}

void LayeredBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                                const btVector3& aabbMin, const btVector3& aabbMax) {
  RayVisitor visitor;
  visitor.callback = &rayCallback;
  // Zero corners mean a plain ray, which can use the tighter ray walk.
  const bool swept = !aabbMin.fuzzyZero() || !aabbMax.fuzzyZero();
  // A swept shape's candidates are the leaves its box meets on the way; the callback tests them.
  btVector3 lo = rayFrom, hi = rayFrom;
  // Takes the lower and upper ends whatever the direction: a ray from x 5 to x 1 with a shape of
  // half width 0.5 sweeps x 0.5 to 5.5.
  lo.setMin(rayTo);
  hi.setMax(rayTo);
  const btDbvtVolume sweep = btDbvtVolume::FromMM(lo + aabbMin, hi + aabbMax);
  for (btDbvt& t : trees_) {
    if (!t.m_root) continue;
    if (swept)
      t.collideTV(t.m_root, sweep, visitor);
    else
      btDbvt::rayTest(t.m_root, rayFrom, rayTo, visitor);
  }
}

// Leaves are stretched, so the callback can receive a proxy whose exact box lies outside the one
// asked for.
void LayeredBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                                 btBroadphaseAabbCallback& callback) {
  BoxVisitor visitor;
  visitor.callback = &callback;
  const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
  for (btDbvt& t : trees_)
    if (t.m_root) t.collideTV(t.m_root, box, visitor);
}

// Pairs of a refitted proxy whose leaves came apart go, with their contacts; the trees are
// tidied a little.
void LayeredBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  for (btDbvt& t : trees_)
    if (t.m_leaves > 2) t.optimizeIncremental(1);
  // Pairs come apart only when a leaf changes, so without refits there is nothing to drop.
  if (refitted_.size() == 0) return;
  btBroadphasePairArray& pairs = pairs_.getOverlappingPairArray();
  for (int i = 0; i < pairs.size();) {
    auto* a = static_cast<Proxy*>(pairs[i].m_pProxy0);
    auto* b = static_cast<Proxy*>(pairs[i].m_pProxy1);
    // Compares the stretched leaves, not the exact boxes. A pair dropped while its leaves still
    // overlap could be missed later, since setAabb searches again only when a box leaves its leaf.
    if ((a->refitted || b->refitted) && !Intersect(a->leaf->volume, b->leaf->volume))
      pairs_.removeOverlappingPair(a, b, dispatcher);  // the last pair takes slot i
    else
      ++i;
  }
  // Flags are cleared before the list is emptied; a flag left set would keep its proxy out of the
  // list at its next refit.
  for (int i = 0; i < refitted_.size(); ++i) refitted_[i]->refitted = false;
  refitted_.resize(0);
}

// Joins the root boxes, so the result includes the stretching. With no proxies it is a zero box at
// the origin.
void LayeredBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
  bool any = false;
  btDbvtVolume all;
  for (const btDbvt& t : trees_) {
    if (!t.m_root) continue;
    if (any)
      Merge(all, t.m_root->volume, all);
    else
      all = t.m_root->volume;
    any = true;
  }
  aabbMin = any ? all.Mins() : btVector3(0, 0, 0);
  aabbMax = any ? all.Maxs() : btVector3(0, 0, 0);
}

}  // namespace engine
