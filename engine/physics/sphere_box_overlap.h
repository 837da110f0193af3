#pragma once
// Private to the physics module: an exact sphere-against-box test for pairs with a trigger.
// A trigger needs only whether the two shapes overlap, which for a sphere and a box has a closed
// form: the distance from the sphere's centre to the box (its corners rounded by the box's
// margin, as the library's generic convex test sees it) against the radius. Pairs that push
// keep the library's own algorithm.
#include <btBulletCollisionCommon.h>

namespace engine {

// Makes `dispatcher` use the exact test for sphere-box pairs in which either object is a trigger
// (no contact response), in both orders and for the children of compound shapes.
void useSphereBoxOverlap(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config);

}  // namespace engine
