/*
 * Checks the flat list of fields that FieldList::of builds by walking a record's reflect. Each
 * entry carries a name, a kind and a pointer into the live record, so writing through the pointer
 * edits the record itself. The tests address entries by position, so they depend on the order of
 * the calls in Record::reflect.
 */
#include "engine/core/field_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace engine;

namespace {

enum class Mood { Calm, Busy, Cross };
constexpr auto enumNames(Mood) {
  return std::array{std::pair{"Calm", Mood::Calm}, std::pair{"Busy", Mood::Busy}, std::pair{"Cross", Mood::Cross}};
}

struct Inner {
  int count = 0;
  template <class V>
  void reflect(V& v) {
    v("count", count);
  }
};

// The order in reflect fixes the indexes used below: 6 is mood, 7 is maybe, 8 to 10 are the nested
// counts and 11 is bits. Inserting a field shifts those after it.
struct Record {
  bool on = false;
  int coins = 3;
  float speed = 1.5f;
  std::string name = "a";
  Vec3 where{1, 2, 3};
  Color tint;
  Mood mood = Mood::Busy;
  std::optional<int> maybe;
  Inner inner;
  // Entries point at the vector's elements, so a list taken before rows grows may be left with
  // dangling pointers.
  std::vector<Inner> rows{Inner{}, Inner{}};
  // A vector<bool> packs its bits and has no addressable bool elements; it is listed as one entry
  // with a summary such as "101".
  std::vector<bool> bits{true, false, true};
  template <class V>
  void reflect(V& v) {
    v("on", on);
    v("coins", coins);
    v("speed", speed);
    v("name", name);
    v("where", where);
    v("tint", tint);
    v("mood", mood);
    v("maybe", maybe);
    v("inner", inner);
    v("rows", rows);
    v("bits", bits);
  }
};

using Kind = FieldRef::Kind;

TEST(FieldListTest, ListsEachFieldInDeclaredOrderWithItsKindAndNestedNames) {
  Record r;
  auto fields = FieldList::of(r);
  const std::vector<std::pair<std::string, Kind>> expected = {
      {"on", Kind::Bool},         {"coins", Kind::Int},         {"speed", Kind::Float},       {"name", Kind::Text},
      {"where", Kind::Vec3},      {"tint", Kind::Color},        {"mood", Kind::Enum},         {"maybe", Kind::Other},
      {"inner.count", Kind::Int}, {"rows[0].count", Kind::Int}, {"rows[1].count", Kind::Int}, {"bits", Kind::Other}};
  ASSERT_EQ(fields.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fields[i].name, expected[i].first) << i;
    EXPECT_EQ(fields[i].kind, expected[i].second) << fields[i].name;
  }
  EXPECT_EQ(fields[7].summary, "none");
  EXPECT_EQ(fields[11].summary, "101");
}

TEST(FieldListTest, EditsThroughTheListReachTheRecord) {
  Record r;
  auto fields = FieldList::of(r);
  *static_cast<int*>(fields[1].ptr) = 40;
  *static_cast<std::string*>(fields[3].ptr) = "b";
  *static_cast<int*>(fields[10].ptr) = 7;
  EXPECT_EQ(r.coins, 40);
  EXPECT_EQ(r.name, "b");
  EXPECT_EQ(r.rows[1].count, 7);

  const FieldRef& mood = fields[6];
  ASSERT_EQ(mood.enumLabels.size(), 3u);
  EXPECT_STREQ(mood.enumLabels[2], "Cross");
  // Busy is the second label, hence 1; setting 2 then selects Cross.
  EXPECT_EQ(mood.enumGet(mood.ptr), 1);
  mood.enumSet(mood.ptr, 2);
  EXPECT_EQ(r.mood, Mood::Cross);
}

TEST(FieldListTest, APresentOptionalListsItsValue) {
  Record r;
  // Set before the list is built, because the kind follows the state at that moment: Other with
  // the summary "none" when empty, Int when it holds a value.
  r.maybe = 5;
  auto fields = FieldList::of(r);
  EXPECT_EQ(fields[7].kind, Kind::Int);
  *static_cast<int*>(fields[7].ptr) = 6;
  EXPECT_EQ(r.maybe, 6);
}

}  // namespace
