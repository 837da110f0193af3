#include "engine/core/guard.h"

#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

void reportException(const char* where, const Component* c, const std::exception* e) {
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
