#pragma once
// Private to the physics module: a broadphase with one bounding-volume tree per collision group
// bit. An object whose box grew out of its leaf searches only the trees of the groups its mask
// takes in, so many small objects of one group that never meet each other (a crowd of triggers
// on one layer) cost one another nothing, however densely they stand.
//
// Pairs are found when an object comes or its leaf is refitted, and dropped in
// calculateOverlappingPairs once the leaves of a refitted object and its partner no longer touch.
// Leaves are the object's box, widened a little all round and more ahead of its motion, so that
// small steps and the sway of a walk (up and down, side to side) need no refit.
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <btBulletCollisionCommon.h>

namespace engine {

class LayeredBroadphase final : public btBroadphaseInterface {
 public:
  LayeredBroadphase() = default;
  ~LayeredBroadphase() override;
  LayeredBroadphase(const LayeredBroadphase&) = delete;
  LayeredBroadphase& operator=(const LayeredBroadphase&) = delete;

  // How far a refitted leaf stretches ahead of the motion, as a share of the box's half size.
  float prediction = 0.5f;
  // How far a refitted leaf stretches on every side, as a share of the box's half size.
  float margin = 0.1f;
  // Leaves refitted since the broadphase was made: a box that stays inside its leaf costs none.
  int refits() const { return refits_; }

  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
               const btVector3& aabbMin, const btVector3& aabbMax) override;
  void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  btOverlappingPairCache* getOverlappingPairCache() override { return &pairs_; }
  const btOverlappingPairCache* getOverlappingPairCache() const override { return &pairs_; }
  void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
  void printStats() override {}

 private:
  struct Proxy;
  static constexpr int kMixed = 32;  // the tree of groups that are not one bit
  static int treeOf(int group);
  void findPairs(Proxy& p);

  btDbvt trees_[kMixed + 1];
  btHashedOverlappingPairCache pairs_;
  btNodeStack stack_;                      // for findPairs, on the main thread
  btAlignedObjectArray<Proxy*> refitted_;  // leaves refitted since the last pair clean-up
  int nextId_ = 0;
  int refits_ = 0;
};

}  // namespace engine
