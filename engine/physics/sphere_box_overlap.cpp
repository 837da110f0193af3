/*
 * Finds sphere and box contacts in closed form for pairs where at least one object has no contact
 * response, and leaves pairs that push each other to Bullet's own algorithm. Registration puts a
 * create function into the dispatcher for each order of the two shapes, and that function picks
 * the algorithm when a pair is set up. The algorithm then works out which side is the sphere, gets
 * the contact in the box's frame and reports it in world space through the manifold.
 */
#include "engine/physics/sphere_box_overlap.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <new>

namespace engine {
namespace {

// The contact it reports is the one the generic test would find: the point on the second
// shape, the normal from the second shape towards the first, and the signed distance.
class SphereBoxOverlap final : public btActivatingCollisionAlgorithm {
 public:
  SphereBoxOverlap(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                   const btCollisionObjectWrapper* w1)
      : btActivatingCollisionAlgorithm(ci, w0, w1), manifold_(ci.m_manifold) {}

  ~SphereBoxOverlap() override {
    // A manifold handed in through the construction info belongs to the caller; only one obtained
    // here goes back to the dispatcher.
    if (own_ && manifold_) m_dispatcher->releaseManifold(manifold_);
  }

  void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1, const btDispatcherInfo&,
                        btManifoldResult* result) override {
    if (!manifold_) {
      manifold_ = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
      own_ = true;
    }
    result->setPersistentManifold(manifold_);
    const bool sphereFirst = w0->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
    const btCollisionObjectWrapper* sw = sphereFirst ? w0 : w1;
    const btCollisionObjectWrapper* bw = sphereFirst ? w1 : w0;
    const btScalar r = static_cast<const btSphereShape*>(sw->getCollisionShape())->getRadius();
    const auto* box = static_cast<const btBoxShape*>(bw->getCollisionShape());
    const btTransform& pose = bw->getWorldTransform();
    const btVector3 centre = sw->getWorldTransform().getOrigin();
    const SphereBoxContact c = sphereBoxContact(r, centre, *box, pose);
    const btVector3& n = c.n;
    const btScalar margin = box->getMargin();
    const btScalar distance = c.distance;
    // Gaps up to the breaking threshold count too, so a contact can have a positive distance:
    // being in the manifold does not by itself mean touching.
    if (distance <= manifold_->getContactBreakingThreshold()) {
      const btVector3 normal = pose.getBasis() * n;
      // The normal leaves the box. With the box second it fits as it is, and the point lies on the
      // box's rounded surface; with the sphere second it is negated, and the point lies on the
      // sphere.
      if (sphereFirst)
        result->addContactPoint(normal, pose(c.q + n * margin), distance);
      else
        result->addContactPoint(-normal, centre - normal * r, distance);
    }
    if (own_) result->refreshContactPoints();
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (manifold_ && own_) manifolds.push_back(manifold_);
  }

 private:
  btPersistentManifold* manifold_;
  bool own_ = false;
};

struct CreateSphereBoxOverlap : btCollisionAlgorithmCreateFunc {
  btCollisionAlgorithmCreateFunc* pushing = nullptr;  // the library's own, for pairs that push
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* w0,
                                                 const btCollisionObjectWrapper* w1) override {
    if (w0->getCollisionObject()->hasContactResponse() && w1->getCollisionObject()->hasContactResponse())
      return pushing->CreateCollisionAlgorithm(ci, w0, w1);
    // The memory comes from the dispatcher, hence the placement new; plain delete must not be used
    // on it.
    void* at = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereBoxOverlap));
    return new (at) SphereBoxOverlap(ci, w0, w1);
  }
};

}  // namespace

// The returned point and normal are in the box's frame, with the point on the core box, so the
// caller adds the margin and applies the pose. The distance is negative on overlap. With a core
// half extent of 0.96, margin 0.04, radius 0.5 and the centre at x = 2, the gap is 1.04 - 0.04 = 1
// and the distance 0.5.
SphereBoxContact sphereBoxContact(btScalar radius, const btVector3& centre, const btBoxShape& box,
                                  const btTransform& pose) {
  const btScalar margin = box.getMargin();
  const btVector3& core = box.getHalfExtentsWithoutMargin();
  // In the box's frame: the nearest point of the core box, and the way out towards the centre.
  const btVector3 p = pose.invXform(centre);
  btVector3 q(btClamped(p.x(), -core.x(), core.x()), btClamped(p.y(), -core.y(), core.y()),
              btClamped(p.z(), -core.z(), core.z()));
  btVector3 n;
  btScalar gap;  // from the centre to the rounded surface, below zero inside
  const btScalar out2 = (p - q).length2();
  // Below this length the difference gives no usable direction, and dividing by it could be a
  // division by zero.
  if (out2 > SIMD_EPSILON * SIMD_EPSILON) {
    const btScalar out = btSqrt(out2);
    n = (p - q) / out;
    gap = out - margin;
  } else {  // inside the core: out through the nearest face
    // The nearest face is the one with the least depth. For core (1, 1, 1) and p (0.5, 0.9, 0) the
    // depths are 0.5, 0.1 and 1, so y wins and q becomes (0.5, 1, 0).
    int axis = 0;
    for (int i = 1; i < 3; ++i)
      if (core[i] - btFabs(p[i]) < core[axis] - btFabs(p[axis])) axis = i;
    n = btVector3(0, 0, 0);
    n[axis] = p[axis] < 0 ? -1 : 1;
    gap = -(core[axis] - btFabs(p[axis])) - margin;
    q[axis] = n[axis] * core[axis];
  }
  return {q, n, gap - radius};
}

void useSphereBoxOverlap(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config) {
  // Shared by every world; they live as long as the run's one configuration.
  static auto* sphereBox = new CreateSphereBoxOverlap;
  static auto* boxSphere = new CreateSphereBoxOverlap;
  // Taken from the configuration, not the dispatcher, which after registration would hand back
  // these very objects and make them call themselves.
  sphereBox->pushing = config.getCollisionAlgorithmCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE);
  boxSphere->pushing = config.getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE);
  dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, sphereBox);
  dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, boxSphere);
}

}  // namespace engine
