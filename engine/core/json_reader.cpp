#include "engine/core/json_reader.h"

#include <vector>

namespace engine {
namespace {

// Builds the document event by event and knows, at every moment, the JSON
// pointer of the value being read.
class DesignJsonBuilder {
 public:
  Json root;
  std::string fault;  // "path: what" once something is wrong

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool v) { return add(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return add(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return add(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return add(Json(v)); }
  bool string(std::string& v) { return add(Json(std::move(v))); }
  bool binary(Json::binary_t&) { return fail(path(), "binary values are not JSON"); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& k) {
    Frame& f = frames_.back();
    f.label = k;
    f.labelled = true;
    if (f.node->contains(k)) return fail(path(), "duplicate key");
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    std::string what = ex.what();
    if (auto at = what.find("] "); what.rfind("[json.exception.", 0) == 0 && at != std::string::npos)
      what = what.substr(at + 2);
    if (what.find("line ") == std::string::npos) what += " (at byte " + std::to_string(position) + ")";
    const bool syntax = ex.id >= 100 && ex.id < 200;  // the others: a number beyond double
    return fail(path(), (syntax ? "invalid JSON: " : "number out of range: ") + what);
  }

 private:
  struct Frame {
    Json* node;
    std::string label;  // the key or index of the child being read
    bool labelled = false;
  };
  std::vector<Frame> frames_;

  // The pointer to the value being read; a very deep one is cut short.
  std::string path() const {
    constexpr size_t kShown = 12;
    std::string p;
    for (size_t i = 0; i < frames_.size() && i < kShown; ++i)
      if (frames_[i].labelled) p = jsonKey(p, frames_[i].label);
    return frames_.size() > kShown ? p + "/..." : p;
  }
  bool fail(const std::string& p, const std::string& what) {
    if (fault.empty()) fault = (p.empty() ? "" : p + ": ") + what;
    return false;
  }
  // Where the next value goes; labels array children by their index.
  Json* slot() {
    if (frames_.empty()) return &root;
    Frame& f = frames_.back();
    if (f.node->is_array()) {
      f.label = std::to_string(f.node->size());
      f.labelled = true;
      f.node->push_back(nullptr);
      return &f.node->back();
    }
    return &(*f.node)[f.label];
  }
  // Once an object's member is read, faults lie between members: the object's own path.
  void memberDone() {
    if (!frames_.empty() && frames_.back().node->is_object()) frames_.back().labelled = false;
  }
  bool add(Json v) {
    *slot() = std::move(v);
    memberDone();
    return true;
  }
  bool open(Json container) {
    if (static_cast<int>(frames_.size()) >= kMaxJsonDepth) {
      if (!frames_.empty() && frames_.back().node->is_array()) {
        frames_.back().label = std::to_string(frames_.back().node->size());
        frames_.back().labelled = true;
      }
      return fail(path(), "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    Json* at = slot();
    *at = std::move(container);
    frames_.push_back({at});
    return true;
  }
  bool close() {
    frames_.pop_back();
    memberDone();
    return true;
  }
};

}  // namespace

std::optional<Json> readDesignJson(const std::string& text, const std::string& file, std::string& error) {
  DesignJsonBuilder b;
  bool ok = false;
  try {
    ok = Json::sax_parse(text, &b, Json::input_format_t::json, true, true);
  } catch (const std::exception& e) {  // the parser reports through the builder; this is a last guard
    if (b.fault.empty()) b.fault = e.what();
  }
  if (ok && b.fault.empty()) return std::move(b.root);
  error = file + ": " + (b.fault.empty() ? "invalid JSON" : b.fault);
  return std::nullopt;
}

}  // namespace engine
