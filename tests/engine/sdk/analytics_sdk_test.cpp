// The simulated analytics SDK: what it writes, when, and that it keeps nothing it sent.
#include "engine/sdk/analytics_sdk.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/files.h"

namespace fs = std::filesystem;
using namespace engine::sdk;

namespace {

// Gives each test an empty data folder and a reset SDK, and counts what was sent by reading the
// file back.
class AnalyticsSdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run side by side out of each
    // other's files.
    dir = fs::temp_directory_path() / ("hogwash-analytics-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    engine::DataFolder::set(dir.string());
    AnalyticsSdk::instance().reset();
  }
  void TearDown() override {
    AnalyticsSdk::instance().reset();
    AnalyticsSdk::instance().setSentListener(nullptr);
    fs::remove_all(dir);
  }
  // A file that does not exist yet fails the first read and counts as 0 lines.
  int linesWritten() const {
    std::ifstream in(dir / "analytics.jsonl");
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }
  // Covers text, whole number and bool values. The 40-letter text needs heap memory, so a kept
  // event would show in the memory count.
  static Params params(int i) {
    return {{"ad_type", std::string("rewarded")},
            {"placement", std::string(40, 'p')},
            {"level_number", i},
            {"connection", true}};
  }
  fs::path dir;
};

TEST_F(AnalyticsSdkTest, SentEventsAreWrittenAndNotKept) {
  AnalyticsSdk& sdk = AnalyticsSdk::instance();
  int heard = 0;
  sdk.setSentListener([&](const Event&) { ++heard; });
  auto round = [&](int first) {
    for (int i = 0; i < 200; ++i) sdk.reportEvent("video_ads_watch", params(first + i));
    sdk.sendEventsBuffer();
  };
  // Two rounds go first, so that buffers which grow once and stay are not counted as a leak.
  round(0);
  round(200);
  const size_t before = mallinfo2().uordblks;
  // 28 rounds of 200 events, about 1.1 MB in all against the 64 KB allowed.
  for (int r = 2; r < 30; ++r) round(r * 200);
  const size_t after = mallinfo2().uordblks;
  EXPECT_TRUE(sdk.queued().empty());
  EXPECT_EQ(heard, 30 * 200);
  EXPECT_EQ(linesWritten(), 30 * 200);
  // 5,600 events of some 200 bytes each passed through; none may stay behind.
  EXPECT_LT(after, before + 64 * 1024) << "memory grew by " << (after - before) << " bytes";
}

TEST_F(AnalyticsSdkTest, QueuedEventsGoOutByThemselvesOnceTheyWaited) {
  AnalyticsSdk& sdk = AnalyticsSdk::instance();
  const auto start = std::chrono::steady_clock::now();
  sdk.reportEvent("video_ads_started", params(1));
  sdk.reportEvent("video_ads_available", params(2));
  using std::chrono::milliseconds;
  // The time is passed in, so nothing sleeps: both events are still held at 0.5 s and both are out
  // at 1.1 s.
  sdk.sendWhenDue(start + milliseconds(500));
  EXPECT_EQ(linesWritten(), 0);
  EXPECT_EQ(sdk.queued().size(), 2u);
  sdk.sendWhenDue(start + milliseconds(1100));
  EXPECT_EQ(linesWritten(), 2);
  EXPECT_TRUE(sdk.queued().empty());
}

}  // namespace
