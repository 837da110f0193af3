#pragma once
// Private to the physics module: an exact sphere-against-box test for pairs with a trigger.
// A trigger needs only whether the two shapes overlap, which for a sphere and a box has a closed
// form: the distance from the sphere's centre to the box (its corners rounded by the box's
// margin, as the library's generic convex test sees it) against the radius. Pairs that push
// keep the library's own algorithm.
#include <btBulletCollisionCommon.h>

namespace engine {

// The nearest point of a box to a sphere: in the box's frame, the point `q` on its core (the box
// without its margin) and the way `n` out towards the sphere's centre, with the signed distance
// between the rounded surfaces (below zero when they overlap).
struct SphereBoxContact {
  btVector3 q, n;
  btScalar distance;
};
SphereBoxContact sphereBoxContact(btScalar radius, const btVector3& centre, const btBoxShape& box,
                                  const btTransform& boxPose);

// Makes `dispatcher` use the exact test for sphere-box pairs in which either object is a trigger
// (no contact response), in both orders and for the children of compound shapes.
void useSphereBoxOverlap(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config);

}  // namespace engine
