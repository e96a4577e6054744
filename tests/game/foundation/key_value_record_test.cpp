/*
 * Feeds script lines of the form name key(value) to the parser of KeyValueRecord and reads back
 * the name, the pairs and the typed lookups. Fresh makes an unfilled record in guest memory, Parse
 * sends a line through the guest entry, and Pairs turns the filled slots into host strings that
 * can be compared. The limits on pairs and pool bytes are tested from both sides, and the lookups
 * are tried on good, unreadable and missing values.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/empty_text.h"
#include "foundation/key_value_record.h"
#include "support/guest_fixture.h"

namespace {

using namespace ozu;
using ozu::test::GuestTest;
using vos::CallGuest;
using vos::GuestAddressOf;
using vos::GuestToHost;

class KeyValueTest : public GuestTest {
 protected:
  KeyValueRecord* Fresh() {
    auto* r = machine.New<KeyValueRecord>();
    // The name has to start at the address of the shared empty text, because the tests compare
    // that address to tell an unset name from a stored one.
    r->name = kEmptyText.guest();
    r->count = 0;
    r->pool_used = 0;
    return r;
  }
  // Parses the line through the contract entry.
  bool Parse(KeyValueRecord* r, const std::string& line) {
    uint32_t begin = machine.String(line);
    // The end passed is one past the last character, so the parser gets a half-open range.
    return CallGuest<bool>(ctx, GuestAddressOf<&KeyValueRecord::Parse>(), vos::HostToGuest(r), begin,
                           begin + uint32_t(line.size()));
  }
  static std::string Text(uint32_t address) { return GuestToHost<const char>(address); }
  static std::vector<std::pair<std::string, std::string>> Pairs(const KeyValueRecord* r) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int32_t i = 0; i < r->count; ++i) pairs.emplace_back(Text(r->pairs[i].key), Text(r->pairs[i].value));
    return pairs;
  }
};

using PairList = std::vector<std::pair<std::string, std::string>>;

TEST_F(KeyValueTest, ParsesLinesAsTheScriptGrammarSays) {
  struct Case {
    std::string line;
    bool result;
    std::string name;  // "" when the name stays the empty text
    PairList pairs;
  };
  // A line that fails keeps what was read before the fault: "wave a(1) b" gives false, yet the
  // name and the pair a = 1 stay. A value runs to the first closing bracket and may hold an
  // opening one, so "at(1, 2 (x)" gives "1, 2 (x".
  const std::vector<Case> cases = {
      {"", true, "", {}},
      {"     \t ", true, "", {}},
      {"  # wave one (ignored)", true, "", {}},
      {"_spawn type(seeker)", true, "", {}},  // the underscore is not a word character
      {"spawn type(seeker) count( 3 )", true, "spawn", {{"type", "seeker"}, {"count", " 3 "}}},
      {"spawn type (a)b(c)  ", true, "spawn", {{"type", "a"}, {"b", "c"}}},
      {"spawn at(1, 2 (x)", true, "spawn", {{"at", "1, 2 (x"}}},
      {"spawn key()", true, "spawn", {{"key", ""}}},
      {"wave", true, "wave", {}},
      {"wave()", false, "wave", {}},
      {"wave key", false, "wave", {}},
      {"wave key   ", false, "wave", {}},
      {"wave key x", false, "wave", {}},
      {"wave key(", false, "wave", {}},
      {"wave key(abc", false, "wave", {}},
      {"wave a(1) b", false, "wave", {{"a", "1"}}},
      {"wave a(1) k_x(2)", false, "wave", {{"a", "1"}}},
  };
  for (const Case& c : cases) {
    KeyValueRecord* r = Fresh();
    EXPECT_EQ(Parse(r, c.line), c.result) << c.line;
    // Compares addresses here, since a stored copy of an empty string would pass a comparison of
    // text.
    if (c.name.empty())
      EXPECT_EQ(r->name.get(), kEmptyText.guest()) << c.line;
    else
      EXPECT_EQ(Text(r->name), c.name) << c.line;
    EXPECT_EQ(Pairs(r), c.pairs) << c.line;
  }
}

TEST_F(KeyValueTest, StopsAtTheGivenEnd) {
  KeyValueRecord* r = Fresh();
  std::string line = "wave a(1) b(2)";
  uint32_t begin = machine.String(line);
  // "wave " is 5 characters and "a(1)" is 4, so begin + 9 lies just after the first pair and b(2)
  // must not be read.
  EXPECT_TRUE(KeyValueRecord::Parse(r, GuestToHost<const char>(begin), GuestToHost<const char>(begin + 9)));
  EXPECT_EQ(Pairs(r), (PairList{{"a", "1"}}));
}

TEST_F(KeyValueTest, SixteenPairsFitASeventeenthFails) {
  std::string line = "wave";
  for (int i = 0; i < 16; ++i) line += " k" + std::to_string(i) + "(" + std::to_string(i) + ")";
  KeyValueRecord* r = Fresh();
  EXPECT_TRUE(Parse(r, line));
  EXPECT_EQ(r->count, 16);
  r = Fresh();
  // The pair too many fails the line, but the sixteen already stored stay as they were.
  EXPECT_FALSE(Parse(r, line + " extra(1)"));
  EXPECT_EQ(r->count, 16);
  EXPECT_EQ(Text(r->pairs[15].value), "15");
}

TEST_F(KeyValueTest, PoolHoldsExactly512Bytes) {
  // Name "n" takes 2 bytes, pair k(value) takes 1 + 1 + value + 1.
  KeyValueRecord* r = Fresh();
  // 2 + (1 + 1 + 507 + 1) = 512 just fits. With 508 the pair would need 511 of the 510 bytes left,
  // so it is refused whole: only the 2 bytes of the name stay used and the count stays 0.
  EXPECT_TRUE(Parse(r, "n k(" + std::string(507, 'v') + ")"));
  EXPECT_EQ(r->pool_used, 512);
  r = Fresh();
  EXPECT_FALSE(Parse(r, "n k(" + std::string(508, 'v') + ")"));
  EXPECT_EQ(r->pool_used, 2);
  EXPECT_EQ(r->count, 0);
  // An over-long name is not stored, and parsing goes on.
  r = Fresh();
  EXPECT_TRUE(Parse(r, std::string(520, 'n') + " k(v)"));
  EXPECT_EQ(r->name.get(), kEmptyText.guest());
  EXPECT_EQ(Pairs(r), (PairList{{"k", "v"}}));
}

TEST_F(KeyValueTest, AddPairRefusesCorruptCountsAndLengths) {
  KeyValueRecord* r = Fresh();
  r->count = -1;
  // Called directly, with counts and lengths a parsed line would not give. Each bad value must be
  // refused before the pool is touched, which the final check of pool_used shows.
  EXPECT_FALSE(KeyValueRecord::AddPair(r, "k", 1, "v", 1));
  r->count = 0;
  EXPECT_FALSE(KeyValueRecord::AddPair(r, "k", -5, "v", 1));
  EXPECT_FALSE(KeyValueRecord::SetName(r, "n", -3));
  EXPECT_EQ(r->pool_used, 0);
}

TEST_F(KeyValueTest, LookupsIgnoreCaseAndTakeTheFirstMatch) {
  KeyValueRecord* r = Fresh();
  ASSERT_TRUE(Parse(r, "spawn COUNT(12) speed(2.5) on(1) off(0) count(99) junk(abc) type(Splitter)"));
  uint32_t self = vos::HostToGuest(r);
  // COUNT(12) comes before count(99), so 12 shows at once that case is ignored and that the first
  // match wins.
  EXPECT_EQ(KeyValueRecord::GetInt(r, "count"), 12);
  EXPECT_EQ(KeyValueRecord::GetFloat(r, "Speed"), 2.5f);
  EXPECT_EQ(CallGuest<float>(ctx, GuestAddressOf<&KeyValueRecord::GetFloat>(), self, machine.String("speed")), 2.5f);
  EXPECT_TRUE(KeyValueRecord::GetFlag(r, "on"));
  EXPECT_FALSE(KeyValueRecord::GetFlag(r, "off"));
  EXPECT_EQ(KeyValueRecord::GetInt(r, "junk"), 0);
  EXPECT_TRUE(KeyValueRecord::Has(r, "JUNK"));
  EXPECT_EQ(KeyValueRecord::GetTypeIndex(r, "type"), 9);
  // Missing keys.
  EXPECT_EQ(CallGuest<uint32_t>(ctx, GuestAddressOf<&KeyValueRecord::Find>(), self, machine.String("none")),
            kEmptyText.guest());
  EXPECT_FALSE(KeyValueRecord::Has(r, "none"));
  // A missing key reads as 0, and so does the unreadable junk(abc) above; Has is what tells the
  // two apart.
  EXPECT_EQ(KeyValueRecord::GetInt(r, "none"), 0);
  EXPECT_EQ(KeyValueRecord::GetFloat(r, "none"), 0.0f);
  EXPECT_FALSE(KeyValueRecord::GetFlag(r, "none"));
  EXPECT_EQ(KeyValueRecord::GetTypeIndex(r, "none"), 0);
}

TEST_F(KeyValueTest, TypeNamesGiveTheirIdsByPosition) {
  std::set<std::string> seen;
  for (int position = 0; position < 25; ++position) {
    std::string name = kScriptTypeNames[position].name;
    // Upper case makes the match depend on ignoring case. The cast to uint8_t keeps the argument
    // in the range toupper accepts where char is signed.
    for (char& ch : name) ch = char(std::toupper(uint8_t(ch)));
    EXPECT_TRUE(seen.insert(name).second) << "a repeated name hides position " << position;
    // Two neighbouring pairs of names share an id: positions 12 and 13 give 12, and 16 and 17 give
    // 16. After the second pair the id is one behind, so 18 gives 17 and 23 gives 22, while the
    // last position, 24, jumps to 25.
    int expected = position <= 12 ? position
                   : position == 13 ? 12
                   : position <= 16 ? position
                   : position == 17 ? 16
                   : position <= 23 ? position - 1
                                    : 25;
    KeyValueRecord* r = Fresh();
    ASSERT_TRUE(Parse(r, "spawn type(" + name + ")"));
    EXPECT_EQ(KeyValueRecord::GetTypeIndex(r, "type"), expected) << name;
  }
  KeyValueRecord* r = Fresh();
  ASSERT_TRUE(Parse(r, "spawn type(nosuchthing) empty()"));
  // An unknown name and an empty value both read as 0, which is also the id of position 0.
  EXPECT_EQ(KeyValueRecord::GetTypeIndex(r, "type"), 0);
  EXPECT_EQ(KeyValueRecord::GetTypeIndex(r, "empty"), 0);
}

}  // namespace
