#include "game/flow/player_saves_data.h"

#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "game/flow/gameplay_manager.h"

HW_ASSET(SavesDebug);

std::shared_ptr<PlayerSavesData> PlayerSavesData::CreateNewSavesData() {
  auto d = std::make_shared<PlayerSavesData>();
  d->audio = true;
  d->shopUnlockSaves = std::vector<ShopUnlockSaves>(kSkinCount);
  (*d->shopUnlockSaves)[0] = {true, true};
  d->roomItemsPurchased = std::vector<bool>(kRoomItemCount, false);
  return d;
}

namespace {
std::string& pathStorage() {
  static std::string p;
  return p;
}
}  // namespace

const std::string& SaveSystem::Path() {
  std::string& p = pathStorage();
  if (p.empty()) p = engine::DataFolder::path() + "/savesData.json";
  return p;
}

void SaveSystem::ResetPath() { pathStorage().clear(); }

void SaveSystem::SavePlayer(const PlayerSavesData& data) {
  // A failed write must not cost the progress already on disk: the file is
  // replaced atomically, and a failure is reported while play goes on.
  try {
    engine::writeFileAtomic(Path(), engine::toCompactJson(data));
  } catch (const std::exception& e) {
    engine::Log::warning(std::string("could not write the save file: ") + e.what());
  }
}

std::shared_ptr<PlayerSavesData> SaveSystem::LoadPlayer() {
  if (!std::filesystem::exists(Path())) {
    engine::Log::warning("SAVE FILE NOT FOUND!");
    return nullptr;
  }
  auto text = engine::readFile(Path());
  engine::Json j = text ? engine::Json::parse(*text, nullptr, false) : engine::Json();
  if (!text || j.is_discarded() || !j.is_object()) {
    engine::Log::warning("SAVE TYPE IS OUT OF DATE!");
    return nullptr;
  }
  auto data = std::make_shared<PlayerSavesData>();
  engine::LoadContext ctx;
  ctx.file = Path();
  ctx.strict = false;  // keys of other versions are ignored
  engine::FieldReader r(j, ctx, "");
  data->reflect(r);
  if (!ctx.errors.empty()) {
    engine::Log::warning("SAVE TYPE IS OUT OF DATE!");
    return nullptr;
  }
  return data;
}

void SaveSystem::DeleteSaves() {
  std::error_code ec;
  if (!std::filesystem::exists(Path())) {
    engine::Log::warning("SAVE FILE NOT FOUND!");
    return;
  }
  std::filesystem::remove(Path(), ec);
  engine::Log::warning("SAVE FILE SUCCESFULLY DELETED!");
}

void SavesDebug::ReloadSaves() { GameplayManager::GetPlayersSaves(this); }

void SavesDebug::SaveChanges() {
  if (savesData) SaveSystem::SavePlayer(*savesData);
}

void SavesDebug::DeleteSaves() {
  SaveSystem::DeleteSaves();
  savesData = PlayerSavesData::CreateNewSavesData();
}
