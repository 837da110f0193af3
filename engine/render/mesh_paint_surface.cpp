#include "engine/render/mesh_paint_surface.h"

#include "engine/core/registry.h"
#include "engine/fx/surface_uv.h"
#include "engine/fx/texture_paint.h"
#include "engine/render/mesh_renderer.h"

namespace engine {
HW_COMPONENT(MeshPaintSurface);

bool MeshPaintSurface::install() {
  auto* target = getComponent<PaintTarget>();
  auto* renderer = getComponent<MeshRenderer>();
  if (!target || !renderer) return false;
  MeshData mesh = buildMesh(renderer->params());
  // The renderer draws its mesh moved by its centre; the surface sits where it is drawn.
  for (Vec3& p : mesh.positions) p += renderer->center;
  setPaintSurface(*target, {std::move(mesh.positions), std::move(mesh.uvs), std::move(mesh.indices)}, maxDistance);
  return true;
}

}  // namespace engine
