/*
 * Lends Bullet a temporary debug drawer that turns its wire-frame drawing of a world into segments
 * appended to the caller's list.
 */
#include "engine/physics/physics_debug.h"

#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_world.h"

namespace engine {

namespace {
// Bullet's own wire-frame walk, kept as segments.
class LineCollector : public btIDebugDraw {
 public:
  explicit LineCollector(DebugLines& out) : out_(out) {}
  void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override {
    out_.push_back(
        {Vec3(from.x(), from.y(), from.z()), Vec3(to.x(), to.y(), to.z()), Color{color.x(), color.y(), color.z(), 1}});
  }
  void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
  void reportErrorWarning(const char*) override {}
  void draw3dText(const btVector3&, const char*) override {}
  void setDebugMode(int) override {}
  // Bullet asks for this mode to decide what to draw; wire frame alone leaves out contact points.
  int getDebugMode() const override { return DBG_DrawWireframe; }

 private:
  DebugLines& out_;
};
}  // namespace

void physicsDebugLines(World& w, DebugLines& out) {
  PhysicsWorld* pw = PhysicsWorld::find(&w);
  if (!pw) return;
  // Brings shapes and poses up to date first, so the lines show changes made since the last step.
  pw->syncForQuery();
  LineCollector collector(out);
  btDiscreteDynamicsWorld& bullet = pw->bullet();
  btIDebugDraw* before = bullet.getDebugDrawer();
  bullet.setDebugDrawer(&collector);
  bullet.debugDrawWorld();
  // The collector lives on this stack frame, so the world must not keep pointing at it after the
  // return.
  bullet.setDebugDrawer(before);
}

}  // namespace engine
