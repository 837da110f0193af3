#include "engine/core/guard.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"

namespace engine {

void reportException(const char* where, const Component* c, const std::exception* e) {
  std::string msg = std::string("exception in ") + where;
  if (c) msg += " of " + c->typeName() + " on '" + c->name() + "'";
  msg += ": ";
  msg += e ? e->what() : "unknown exception";
  Log::warning(msg);
}

}  // namespace engine
