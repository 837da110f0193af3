#include "engine/core/file_writer.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <vector>

using engine::FileWriter;

namespace {

// A job that holds the writer until the test lets it go.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  FileWriter::Job job() {
    return [f = opened] {
      f.wait();
      return std::string();
    };
  }
};

TEST(FileWriter, JobsRunOffTheCallerInTheOrderPosted) {
  FileWriter w;
  Gate gate;
  std::vector<int> ran;  // written by the writer thread only until flush returns
  w.post(gate.job());
  for (int i = 0; i < 50; ++i)
    w.post([&ran, i] {
      ran.push_back(i);
      return std::string();
    });
  EXPECT_TRUE(w.busy()) << "posting does not wait for the job";
  gate.open.set_value();
  w.flush();
  EXPECT_FALSE(w.busy());
  ASSERT_EQ(ran.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[static_cast<size_t>(i)], i);
}

TEST(FileWriter, WhatIsStillQueuedRunsBeforeTheWriterStops) {
  std::vector<int> ran;
  Gate gate;
  {
    FileWriter w;
    w.post(gate.job());
    w.post([&ran] {
      ran.push_back(1);
      return std::string();
    });
    w.post([&ran] {
      ran.push_back(2);
      return std::string();
    });
    gate.open.set_value();
  }  // no flush: the writer goes out of scope as the program ends
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(FileWriter, ErrorsAndExceptionsWaitToBeTakenOnceInOrder) {
  FileWriter w;
  w.post([] { return std::string("disk full"); });
  w.post([] { return std::string(); });
  w.post([]() -> std::string { throw std::runtime_error("cannot open the folder"); });
  w.flush();
  EXPECT_EQ(w.takeErrors(), (std::vector<std::string>{"disk full", "cannot open the folder"}));
  EXPECT_TRUE(w.takeErrors().empty());
}

}  // namespace
