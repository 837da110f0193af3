#pragma once
// The asset cache's own pieces, shared by assets.cpp and the read-ahead worker only.
#include <mutex>
#include <string>

#include "engine/core/fields.h"

namespace engine::assetcache {

// Held while an asset or template is loaded; recursive, as loads nest.
std::recursive_mutex& lock();
// A parsed file, or null when it is not parsed yet (the document stays until clearCache).
const Json* cachedJson(const std::string& path);
// Reads and parses a file under assets/ without touching the cache; throws AssetError.
Json parseFile(const std::string& path);
// Keeps a parsed document; one parsed meanwhile by another thread wins.
const Json& keepJson(const std::string& path, Json doc);

}  // namespace engine::assetcache
