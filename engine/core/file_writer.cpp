/*
 * Runs posted jobs on one background thread. post() queues a job and wakes run(), which pops it
 * under the mutex, runs it unlocked and stores any error text for takeErrors(). The destructor
 * sets stop_, and run() returns once the queue is empty.
 */
#include "engine/core/file_writer.h"

#include <utility>

namespace engine {

// thread_ is declared last, so the mutex, queue and flags exist before run() touches them.
FileWriter::FileWriter() : thread_([this] { run(); }) {}

FileWriter::~FileWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

FileWriter& FileWriter::instance() {
  static FileWriter writer;
  return writer;
}

void FileWriter::post(Job job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void FileWriter::flush() {
  std::unique_lock lock(mutex_);
  // run() pops a job before running it, so an empty queue alone would miss the job under way.
  done_.wait(lock, [this] { return queue_.empty() && !running_; });
}

bool FileWriter::busy() {
  std::lock_guard lock(mutex_);
  return !queue_.empty() || running_;
}

std::vector<std::string> FileWriter::takeErrors() {
  std::lock_guard lock(mutex_);
  return std::exchange(errors_, {});
}

void FileWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing is left to write
    Job job = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    lock.unlock();
    std::string error;
    try {
      error = job();
    } catch (const std::exception& e) {
      error = e.what();
    }
    lock.lock();
    running_ = false;
    if (!error.empty()) errors_.push_back(std::move(error));
    done_.notify_all();
  }
}

}  // namespace engine
