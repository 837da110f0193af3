#pragma once
// File work off the frame: jobs (writing a file, say) run on one writer thread, one
// after another in the order they were posted, so a later write never overtakes an
// earlier one. A job returns an error text, empty when it went well; the errors wait
// for the posting thread to take them, so the writer itself never logs.
//
//   FileWriter& w = FileWriter::instance();
//   w.post([path, text] { return tryWrite(path, text); });
//   ...
//   w.flush();  // every job posted so far has run (before reading the file back, at exit)
//   for (auto& e : w.takeErrors()) Log::warning(e);
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class FileWriter {
 public:
  using Job = std::function<std::string()>;

  FileWriter();
  ~FileWriter();  // runs what is still queued, then stops the thread
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // The program's writer, started on first use; it finishes its queue at exit.
  static FileWriter& instance();

  void post(Job job);
  // Waits until every job posted before the call has run.
  void flush();
  // Whether a posted job has not finished yet.
  bool busy();
  // The errors of the jobs that have run, oldest first; each is handed out once.
  std::vector<std::string> takeErrors();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<Job> queue_;
  std::vector<std::string> errors_;
  bool running_ = false;  // a job is under way
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace engine
