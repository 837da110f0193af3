#include "engine/core/guard.h"

#include <string>
#include <string_view>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

void reportException(const char* where, const Component* c, const std::exception* e) {
  // Designer data that does not load is the run's fault, not a warning to play on.
  if (auto* bad = dynamic_cast<const AssetError*>(e)) {
    if (World* w = World::currentOrNull()) {
      w->setAssetFault(bad->what());
      return;
    }
  }
  std::string msg = std::string("exception in ") + where;
  if (c) msg += " of " + c->typeName() + " on '" + c->name() + "'";
  msg += ": ";
  msg += e ? e->what() : "unknown exception";
  const bool setUp = std::string_view(where) == "Awake" || std::string_view(where) == "Start";
  if (c && c->essential() && setUp) {
    if (World* w = World::currentOrNull()) {
      w->setFatalError(msg);  // the run loop ends the run with this line
      return;
    }
  }
  Log::warning(msg);
}

}  // namespace engine
