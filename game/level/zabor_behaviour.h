/*
 * Keeps a fence's designer-set parts apart from its run-time state. Awake reads bigMud and
 * bucketsInside to fill the two collider lists, and takes the obstacle from the fence's own
 * object.
 */
#pragma once
// A fence: the round one guards the big mud pool; simple ones stand on the field.
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"

class ZaborBehaviour : public engine::Component {
 public:
  bool simpleZabor = false;
  std::vector<engine::Handle<engine::GameObject>> partsTransforms;  // the sections
  std::vector<engine::Handle<engine::BoxCollider>> partsColliders;
  std::vector<engine::Handle<engine::Rigidbody>> partsRidigbodies;
  std::vector<engine::Handle<engine::MeshRenderer>> partsRenderers;
  engine::Handle<engine::GameObject> bigMud;
  std::vector<engine::Handle<engine::GameObject>> bucketsInside;

  // Visits the designer's fields only; the members declared after it are run-time state.
  template <class V>
  void reflect(V& v) {
    v("simpleZabor", simpleZabor);
    v("partsTransforms", partsTransforms);
    v("partsColliders", partsColliders);
    v("partsRidigbodies", partsRidigbodies);
    v("partsRenderers", partsRenderers);
    v("bigMud", bigMud);
    v("bucketsInside", bucketsInside);
  }

  // Non-owning pointers to colliders that Awake has disabled; they are valid only while the mud
  // and bucket objects exist.
  std::vector<engine::Collider*> mudColliders;
  std::vector<engine::Collider*> bucketsColliders;
  engine::Handle<engine::NavMeshObstacle> zaborInside;
  bool broken = false;

  void Awake() override;
};
