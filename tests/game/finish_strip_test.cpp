// The mud strip that grows over the field once a level is decided reaches every edge of
// the field's ground in every shipped standard level: at its full width, inside its clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "game/level/standard_level_logic.h"
#include "tests/support/source_paths.h"

namespace {

using nlohmann::json;

// A place on the ground plane; heights are dropped because coverage is judged from above.
struct Point {
  double x, z;
};

// The path is relative to the asset root. A file that can't be opened gives an empty stream, on
// which the parse throws.
json readAsset(const std::string& path) {
  std::ifstream in(std::string(source_paths::assets()) + "/" + path);
  return json::parse(in);
}

// Runs while the test suite is instantiated, before any test body.
std::vector<std::string> standardLevels() {
  const json settings = readAsset("settings/gameplay.json");
  std::vector<std::string> out;
  for (const char* list : {"MainLevelsList", "RandomLevelsList"})
    for (const auto& l : settings[list]) out.push_back(l.get<std::string>());
  return out;
}

// The result points into the object passed in, so that document must outlive it. Null means no
// component has this type; with several, the first one counts.
const json* component(const json& object, const std::string& type) {
  const auto list = object.find("components");
  if (list == object.end()) return nullptr;
  for (const auto& c : *list)
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

// The level's child that a reference field of its logic names (levels name them by object name).
const json* referenced(const json& level, const json& logic, const std::string& field) {
  // A missing field or a missing "ref" throws here, while a name that no child bears gives null.
  const std::string name = logic.at(field).at("ref").get<std::string>();
  for (const auto& child : level.at("children"))
    if (child.value("name", "") == name) return &child;
  return nullptr;
}

// An object without a position sits at the origin; index 1, the height, is skipped.
Point positionOf(const json& object) {
  const json p = object.value("position", json::array({0, 0, 0}));
  return {p[0].get<double>(), p[2].get<double>()};
}

// Takes the nearest of all segments. From (7, 4) to the segment (0, 0)-(4, 0), t is 28 / 16 =
// 1.75, clamped to 1, so the distance runs to the end point: hypot(3, 4) = 5. A path of fewer than
// two points keeps 1e9 and so counts as covering nothing.
double distanceToPath(Point p, const std::vector<Point>& path) {
  double best = 1e9;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const Point a = path[i], b = path[i + 1];
    const double abx = b.x - a.x, abz = b.z - a.z, len2 = abx * abx + abz * abz;
    // Two equal neighbouring points have len2 of 0; t = 0 avoids the division and measures to that
    // point.
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * abx + (p.z - a.z) * abz) / len2, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(p.x - (a.x + abx * t), p.z - (a.z + abz * t)));
  }
  return best;
}

class FinishStripTest : public ::testing::TestWithParam<std::string> {};

TEST_P(FinishStripTest, CoversTheWholeGroundOfTheField) {
  const json level = readAsset(GetParam());
  const json* logic = component(level, "StandardLevelLogic");
  ASSERT_NE(logic, nullptr);
  const json* ground = referenced(level, *logic, "surfaceAwake");
  const json* dirt = referenced(level, *logic, "completeDirt");
  ASSERT_TRUE(ground && dirt);
  const json* groundMesh = component(*ground, "MeshRenderer");
  const json* strip = component(*dirt, "LineRenderer");
  ASSERT_TRUE(groundMesh && strip);

  const bool round = groundMesh->at("mesh") == "disc";
  const double halfX = round ? groundMesh->at("radius").get<double>() : groundMesh->at("size")[0].get<double>() / 2;
  const double halfZ = round ? halfX : groundMesh->at("size")[2].get<double>() / 2;
  const Point centre = positionOf(*ground), clipCentre = positionOf(*dirt);
  const std::string clip = strip->at("clip").get<std::string>();
  ASSERT_EQ(clip, round ? "disc" : "square") << "the clip has the field's shape";
  const double extent = strip->at("clipExtent").get<double>();
  std::vector<Point> path;
  for (const auto& p : strip->at("positions")) path.push_back({p[0].get<double>(), p[2].get<double>()});
  const double halfWidth = StandardLevelLogic::completeDirtWidth / 2;

  // The ground's outline and a lattice over it, 0.1 apart.
  constexpr double kStep = 0.1, kSlack = 1e-3;
  std::vector<Point> samples;
  for (int i = 0; i < 720; ++i) {
    const double a = i * M_PI / 360;
    // Half-degree steps round the centre. For a rectangle the circle is stretched by 1.5 and
    // clamped, which puts each sample on the outline: at 45 degrees 1.5 * 0.707 = 1.06 exceeds 1
    // on both axes and lands exactly on the corner.
    samples.push_back(round ? Point{centre.x + halfX * std::cos(a), centre.z + halfX * std::sin(a)}
                            : Point{centre.x + std::clamp(halfX * 1.5 * std::cos(a), -halfX, halfX),
                                    centre.z + std::clamp(halfZ * 1.5 * std::sin(a), -halfZ, halfZ)});
  }
  for (double x = -halfX; x <= halfX; x += kStep)
    for (double z = -halfZ; z <= halfZ; z += kStep)
      if (!round || x * x + z * z <= halfX * halfX) samples.push_back({centre.x + x, centre.z + z});

  // The farthest bare point, outside the clip and outside the strip's reach.
  struct Worst {
    // Starting at the slack means only a gap above 0.001 is ever recorded, so an untouched record
    // prints as empty text.
    double by = kSlack;
    Point at{0, 0};
    std::string text(const char* what) const {
      std::ostringstream o;
      o << std::fixed << std::setprecision(2) << "(" << at.x << ", " << at.z << ") lies " << by << " outside the "
        << what << "; ";
      return by > kSlack ? o.str() : "";
    }
  } clipGap, stripGap;
  for (const Point p : samples) {
    const double dx = std::abs(p.x - clipCentre.x), dz = std::abs(p.z - clipCentre.z);
    // Negative means inside. With dx 3, dz 4 and extent 4.5, a disc clip leaves the point 0.5
    // outside, while a square one, judged by the larger axis, holds it by 0.5.
    const double outsideClip = (round ? std::hypot(dx, dz) : std::max(dx, dz)) - extent;
    const double outsideStrip = distanceToPath(p, path) - halfWidth;
    if (outsideClip > clipGap.by) clipGap = {outsideClip, p};
    if (outsideStrip > stripGap.by) stripGap = {outsideStrip, p};
  }
  EXPECT_EQ(clipGap.text("clip") + stripGap.text("strip"), "") << GetParam() << " leaves ground bare";
}

// Test names may hold only letters, digits and underscores and must be unique, so the folder and
// everything from the first dot are cut off.
INSTANTIATE_TEST_SUITE_P(ShippedLevels, FinishStripTest, ::testing::ValuesIn(standardLevels()), [](const auto& info) {
  std::string name = info.param.substr(info.param.rfind('/') + 1);
  name = name.substr(0, name.find('.'));
  return name;
});

}  // namespace
