// Whole-file reads and writes, and the data folder's lock.
#include "engine/core/files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>

#include "tests/support/test_dir.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder and undoes the process-wide switches afterwards. TearDown also
// runs after a failed assertion, so a simulated sync failure or a held lock does not reach the
// next test.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = freshTestDir("hogwash-files"); }
  void TearDown() override {
    engine::setFolderSyncFailure(false);
    // Lets go of the folder before it is deleted.
    engine::DataFolder::unlock();
    fs::remove_all(dir);
  }
  int temps() const {
    int n = 0;
    // Adds 1 for each name ending in .tmp, since the bool converts to 0 or 1.
    for (auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().ends_with(".tmp");
    return n;
  }
  fs::path dir;
};

TEST_F(FilesTest, ConcurrentWritersEachUseTheirOwnTemporaryFile) {
  // With one shared temporary name, one writer truncates or renames away another's file.
  const std::string target = (dir / "record.json").string();
  std::set<std::string> written;
  // Builds the texts the writers may leave behind. Writer 2 at step 5 writes 100 + 74 + 5 = 179
  // times 'c'; a file that mixes two writers' letters is not in the set.
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 40; ++i) written.insert(std::string(100 + 37 * t + i, static_cast<char>('a' + t)));
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      // An exception leaving a thread's function would end the program, so failures are counted
      // here and checked after the join.
      for (int i = 0; i < 40; ++i) try {
          engine::writeFileAtomic(target, std::string(100 + 37 * t + i, static_cast<char>('a' + t)));
        } catch (const std::runtime_error&) {
          ++failures;
        }
    });
  for (auto& w : writers) w.join();
  EXPECT_EQ(failures.load(), 0);
  // Which writer finishes last is open, so any complete text will do. A missing file reads as "",
  // which is not in the set.
  EXPECT_TRUE(written.count(engine::readFile(target).value_or("")));
  EXPECT_EQ(temps(), 0);
}

TEST_F(FilesTest, FailedWritesRemoveTheirTemporaryFileAndReportWhy) {
  const std::string target = (dir / "record.json").string();
  engine::writeFileAtomic(target, "old");
  // Breaks off the 12-byte text after 2 bytes. The old contents must survive, because the target
  // is replaced only by a finished file. The -1 below turns the failure off again.
  engine::setWriteFailureAfterBytes(2);
  EXPECT_THROW(engine::writeFileAtomic(target, "new contents"), std::runtime_error);
  engine::setWriteFailureAfterBytes(-1);
  EXPECT_EQ(engine::readFile(target), "old");
  EXPECT_EQ(temps(), 0);

  // The rename happened, but the folder could not be synced: the caller is told.
  engine::setFolderSyncFailure(true);
  try {
    engine::writeFileAtomic(target, "newer");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot sync the folder"), std::string::npos) << e.what();
  }
  EXPECT_EQ(temps(), 0);
}

TEST_F(FilesTest, ReadsTellAMissingFileFromOneThatCannotBeRead) {
  std::ofstream(dir / "plain") << "text";
  fs::create_directories(dir / "folder");
  // A missing parent folder still counts as Missing. Failed covers a folder read as a file, a path
  // that runs through a plain file, and a 300-character name, which is over the usual limit of
  // 255.
  struct Case {
    fs::path path;
    engine::FileText::Status status;
  } cases[] = {
      {dir / "plain", engine::FileText::Ok},
      {dir / "absent", engine::FileText::Missing},
      {dir / "no-folder" / "absent", engine::FileText::Missing},
      {dir / "folder", engine::FileText::Failed},
      {dir / "plain" / "below-a-file", engine::FileText::Failed},
      {dir / std::string(300, 'n'), engine::FileText::Failed},
  };
  for (auto& c : cases) {
    engine::FileText r = engine::readFileChecked(c.path.string());
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.status == engine::FileText::Ok ? r.text : "", c.status == engine::FileText::Ok ? "text" : "");
    EXPECT_EQ(r.error.empty(), c.status == engine::FileText::Ok) << c.path;
  }
}

TEST_F(FilesTest, OneProcessAtATimeHoldsTheDataFolder) {
  engine::DataFolder::set(dir.string());
  // Taking the lock clears leftovers of this form, a hidden name ending in .tmp, but must leave a
  // file like notes.tmp alone.
  std::ofstream(dir / ".savesData.json.Ab12Cd.tmp") << "left by a killed write";
  std::ofstream(dir / "notes.tmp") << "not ours";
  ASSERT_TRUE(engine::DataFolder::lock().ok);
  EXPECT_TRUE(engine::DataFolder::lock().ok);  // again in the same process
  EXPECT_FALSE(fs::exists(dir / ".savesData.json.Ab12Cd.tmp"));
  EXPECT_TRUE(fs::exists(dir / "notes.tmp"));

  pid_t child = ::fork();
  // The child inherits the parent's state, and a repeated lock in one process succeeds. It
  // therefore unlocks first, so that its own attempt is a real second claim. It leaves by _exit so
  // as not to run the rest of the test program.
  if (child == 0) {
    engine::DataFolder::unlock();  // drops only the child's copy of the descriptor
    engine::DataFolder::Lock other = engine::DataFolder::lock();
    ::_exit(!other.ok && other.heldElsewhere && other.error.find(dir.string()) != std::string::npos ? 0 : 1);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second process was not refused";

  // Released before the second fork, so the child inherits no lock and has to gain its own; exit
  // code 0 means it did.
  engine::DataFolder::unlock();
  child = ::fork();
  if (child == 0) ::_exit(engine::DataFolder::lock().ok ? 0 : 1);
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the lock outlived its holder";
}

}  // namespace
