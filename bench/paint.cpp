// Stamping trail points on the paint grid: ProgressDetection's calling-thread path against the
// plain walk over the point list, on a square field of 10,000 points. Each iteration lays the same
// 2000-point pig trail on a fresh field; the program ends with the speed-up measured in this run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/reference/progress_list_walk.cpp"
#include "engine/core/log.h"
#include "game/level/progress_detection.h"

namespace {

using engine::Vec3;
constexpr float kRadius = 32.3f;  // 100 x 100 grid points
constexpr float kDirtWidth = 1.4f;

struct Stamp {
  Vec3 pos;
  bool bot;
};

// Pigs wandering over the field in small steps, as trail points arrive in play. With bots,
// every other pig is a bot's and they cross each other's paint.
std::vector<Stamp> trail(bool bots) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> turn(-0.6f, 0.6f);
  std::vector<Stamp> out;
  for (int pig = 0; pig < 8; ++pig) {
    Vec3 p(-20.0f + 5.0f * static_cast<float>(pig), 0, -10.0f + 2.5f * static_cast<float>(pig));
    float heading = static_cast<float>(pig);
    for (int k = 0; k < 250; ++k) {
      heading += turn(rng);
      p += Vec3(std::sin(heading), 0, std::cos(heading)) * 0.3f;
      p.x = std::clamp(p.x, -kRadius, kRadius);
      p.z = std::clamp(p.z, -kRadius, kRadius);
      out.push_back({p, bots && pig % 2 == 1});
    }
  }
  return out;
}

ProgressDetection::LevelSetup setup(bool bots) {
  return {StandardLevelLogic::ShapeType::Square, kRadius, kDirtWidth, bots, false};
}

reference::ProgressListWalk freshWalk(bool bots) {
  static std::map<bool, reference::ProgressListWalk> made;  // its grid builder is quadratic
  auto it = made.find(bots);
  if (it == made.end()) {
    reference::ProgressListWalk w;
    w.Initialize(reference::ProgressListWalk::Shape::Square, kRadius, kDirtWidth, bots, false);
    it = made.emplace(bots, std::move(w)).first;
  }
  return it->second;
}

void BM_StampListWalk(benchmark::State& state) {
  const bool bots = state.range(0) != 0;
  const auto stamps = trail(bots);
  const auto fresh = freshWalk(bots);
  reference::ProgressListWalk w;
  for (auto _ : state) {
    state.PauseTiming();
    w = fresh;
    state.ResumeTiming();
    for (const Stamp& s : stamps) w.CompletePoint(s.pos, s.bot);
    benchmark::DoNotOptimize(w.completePercent);
  }
  state.counters["points"] = w.maxPointsCount;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(stamps.size()));
}

void BM_StampGrid(benchmark::State& state) {
  const bool bots = state.range(0) != 0;
  const auto stamps = trail(bots);
  for (auto _ : state) {
    state.PauseTiming();
    ProgressDetection::Initialize(setup(bots));
    state.ResumeTiming();
    for (const Stamp& s : stamps) ProgressDetection::CompletePoint(s.pos, s.bot);
    benchmark::DoNotOptimize(ProgressDetection::completePercent);
  }
  state.counters["points"] = ProgressDetection::maxPointsCount;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(stamps.size()));
}

BENCHMARK(BM_StampListWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StampGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Both must end the trail with the same shares before their speeds mean anything.
bool sameAnswers(bool bots) {
  auto w = freshWalk(bots);
  ProgressDetection::Initialize(setup(bots));
  for (const Stamp& s : trail(bots)) {
    w.CompletePoint(s.pos, s.bot);
    ProgressDetection::CompletePoint(s.pos, s.bot);
    const bool same = bots ? w.playerAreaPercent == ProgressDetection::playerAreaPercent &&
                                 w.botAreaPercent == ProgressDetection::botAreaPercent
                           : w.completePercent == ProgressDetection::completePercent;
    if (!same) return false;
  }
  return w.maxPointsCount == 10000 && ProgressDetection::maxPointsCount == 10000 &&
         (!bots || w.pointsForBotIndexes == ProgressDetection::PointsForBotIndexes());
}

// Keeps the time per trail of every run, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  engine::Log::setQuiet(true);
  for (bool bots : {false, true}) {
    if (!sameAnswers(bots)) {
      std::fprintf(stderr, "grid and list walk disagree (%s)\n", bots ? "bots" : "no bots");
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* arg : {"0", "1"}) {
    const std::string walk = std::string("BM_StampListWalk/") + arg, grid = std::string("BM_StampGrid/") + arg;
    if (!reporter.seconds.count(walk) || !reporter.seconds.count(grid)) continue;
    std::printf("stamp speed-up over the list walk, 10000 points, %s: %.1fx\n",
                arg[0] == '1' ? "with bots" : "without bots", reporter.seconds[walk] / reporter.seconds[grid]);
  }
  benchmark::Shutdown();
  return 0;
}
