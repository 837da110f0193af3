#pragma once
// What a bonus level's template must hold before the game manager builds it. A
// template missing a piece would give half a level, so the manager plays the next
// standard level instead and says why.
#include <string>

namespace engine {
class GameObject;
class TemplateAsset;
}  // namespace engine

namespace bonuscheck {

// Why a built level tree cannot be played as the bonus level its root's logic runs,
// or empty (also for trees that carry no bonus logic).
std::string MissingPart(const engine::GameObject& root);
// The same for a template, looked at without placing it, as one line that names the
// file. Other faults of the file (a dangling reference, a root without logic) are not
// this check's: placing the level reports them.
std::string MissingPart(const engine::TemplateAsset& level);

}  // namespace bonuscheck
