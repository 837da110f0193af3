#pragma once
// Moving a path corridor's position along the mesh: the result of dtPathCorridor::movePosition
// (position, height, path), for much less where the move ends on the corridor's first polygon,
// which is what most of a frame's short moves do.
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

namespace engine {

bool moveCorridor(dtPathCorridor& corridor, const float* target, dtNavMeshQuery& query, const dtQueryFilter& filter);

}  // namespace engine
