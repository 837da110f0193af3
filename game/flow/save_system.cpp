// The save file: reading with repair of bad fields, writing that keeps a copy of
// a damaged file, and refusing to write over a file that could not be read.
// Writing happens on the file writer's thread, off the frame, in the order the saves
// were made; reading, deleting and the end of the program wait for it.
#include <atomic>
#include <filesystem>

#include "engine/core/fields.h"
#include "engine/core/file_writer.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "game/flow/player_saves_data.h"

namespace fs = std::filesystem;

namespace {

// What the last load found in the file; it decides what the next save may do.
enum class FileState {
  Fine,        // loaded cleanly, missing, or written by us since
  Damaged,     // not valid, or some fields reset: keep a copy before replacing it
  Unreadable,  // could not be read (not for its content): never replace it
};

struct SaveState {
  std::string path;
  // Set by loading (with no write under way) and by the writer thread's writes.
  std::atomic<FileState> file = FileState::Fine;
};
SaveState& state() {
  static SaveState s;
  return s;
}

// Reads the record's fields, noting each top-level field that had a bad value
// and the path of each bad value inside a list (which keeps its good entries).
struct TrackingReader {
  engine::FieldReader& reader;
  engine::LoadContext& ctx;
  std::vector<std::string> badFields;  // reset to first-launch values
  std::vector<std::string> named;      // every bad value, for the warning

  template <class T>
  void operator()(const char* name, T& field, unsigned flags = 0) {
    const size_t before = ctx.errors.size();
    reader(name, field, flags);
    if (ctx.errors.size() == before) return;
    bool inside = false;  // a bad entry of a list: the list keeps the rest
    for (size_t i = before; i < ctx.errors.size(); ++i) {
      const std::string& e = ctx.errors[i];  // "<file>: /path: what"
      const size_t start = ctx.file.size() + 2, end = e.find(": ", start);
      const std::string path = e.substr(start, end == std::string::npos ? std::string::npos : end - start);
      inside = inside || path != std::string("/") + name;
      named.push_back(path);
    }
    if (!inside) badFields.push_back(name);
  }
};

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

std::shared_ptr<PlayerSavesData> parseRecord(const std::string& text) {
  engine::Json j = engine::Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    engine::Log::warning("SAVE TYPE IS OUT OF DATE!");
    state().file = FileState::Damaged;
    return nullptr;
  }
  auto data = std::make_shared<PlayerSavesData>();
  engine::LoadContext ctx;
  ctx.file = "savesData.json";
  ctx.strict = false;  // keys of other versions are ignored
  engine::FieldReader r(j, ctx, "");
  TrackingReader tracking{r, ctx, {}, {}};
  data->reflect(tracking);
  std::vector<std::string> bad = tracking.badFields, named = tracking.named;
  for (auto& f : data->OutOfRangeFields()) {
    bad.push_back(f);
    named.push_back("/" + f);
  }
  data->ResetFields(bad);
  if (!named.empty()) {
    for (auto& n : named) n.erase(0, 1);  // "/coins" -> "coins"
    engine::Log::warning("save file: bad values reset, the rest kept: " + joined(named));
    state().file = FileState::Damaged;
  }
  return data;
}

std::string backupPath(const std::string& path, int age) {
  return path + ".bad" + (age > 0 ? "." + std::to_string(age) : std::string());
}

// Moves older copies up one place and copies the file to "savesData.json.bad"; the
// error that stops the save, or empty.
std::string keepCopyOfDamagedFile(const std::string& path) {
  std::error_code ec;
  fs::remove(backupPath(path, SaveSystem::kBackupsKept - 1), ec);
  for (int age = SaveSystem::kBackupsKept - 2; age >= 0; --age) {
    std::error_code moveEc;
    fs::rename(backupPath(path, age), backupPath(path, age + 1), moveEc);
  }
  fs::copy_file(path, backupPath(path, 0), fs::copy_options::overwrite_existing, ec);
  if (ec && ec != std::errc::no_such_file_or_directory)
    return "could not keep a copy of the damaged save file (" + ec.message() +
           "): it is left as it is and this save is skipped";
  return {};
}

// One save, on the writer thread. A failed write must not cost the progress already
// on disk: the file is replaced atomically, and a failure is reported while play goes on.
std::string writeSave(const std::string& path, const std::string& text) {
  if (state().file == FileState::Damaged)
    if (std::string error = keepCopyOfDamagedFile(path); !error.empty()) return error;
  try {
    engine::writeFileAtomic(path, text);
    state().file = FileState::Fine;
  } catch (const std::exception& e) {
    return std::string("could not write the save file: ") + e.what();
  }
  return {};
}

// The writes' failures, each as one warning line, on the calling (main) thread.
void reportFailures() {
  for (const std::string& e : engine::FileWriter::instance().takeErrors()) engine::Log::warning(e);
}

}  // namespace

const std::string& SaveSystem::Path() {
  std::string& p = state().path;
  if (p.empty()) p = engine::DataFolder::path() + "/savesData.json";
  return p;
}

std::string SaveSystem::BackupPath(int age) { return backupPath(Path(), age); }

void SaveSystem::ResetPath() {
  Flush();
  state().path.clear();
  state().file = FileState::Fine;
}

void SaveSystem::SavePlayer(const PlayerSavesData& data) {
  reportFailures();
  if (state().file == FileState::Unreadable) return;  // said so when loading
  // The record is written out now, as it is; the file work happens on the writer thread.
  engine::FileWriter::instance().post(
      [path = Path(), text = engine::toCompactJson(data)] { return writeSave(path, text); });
}

void SaveSystem::Flush() {
  engine::FileWriter::instance().flush();
  reportFailures();
}

std::shared_ptr<PlayerSavesData> SaveSystem::LoadPlayer() {
  Flush();
  engine::FileText file = engine::readFileChecked(Path());
  state().file = FileState::Fine;
  switch (file.status) {
    case engine::FileText::Missing:
      engine::Log::warning("SAVE FILE NOT FOUND!");
      return nullptr;
    case engine::FileText::Failed:
      engine::Log::warning("SAVE TYPE IS OUT OF DATE!");
      engine::Log::warning("cannot read the save file " + Path() + " (" + file.error +
                           "): playing on without saving, the file is left as it is");
      state().file = FileState::Unreadable;
      return nullptr;
    case engine::FileText::Ok:
      break;
  }
  return parseRecord(file.text);
}

bool SaveSystem::DeleteSaves() {
  Flush();
  engine::RemoveResult r = engine::removeFile(Path());
  if (r.removed) {
    state().file = FileState::Fine;
    engine::Log::warning("SAVE FILE SUCCESFULLY DELETED!");
    return true;
  }
  if (r.missing) {
    engine::Log::warning("SAVE FILE NOT FOUND!");
    return true;
  }
  engine::Log::warning("could not delete the save file " + Path() + ": " + r.error);
  return false;
}
