#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "cue/cue_names.h"
#include "support/guest_fixture.h"

namespace ozu::test {
namespace {

class CueNamesTest : public GuestTest {};

// Every table fits its handle array, names are unique and within the 31 characters a bank compares, and the guest
// form holds the same entries and ends with a null name.
TEST_F(CueNamesTest, TablesFitTheirHandleArraysAndReachGuestMemory) {
  struct Table {
    const CueNameSource* source;
    size_t count;
    int32_t limit;
    const NameTableEntry* guest;
  };
  InitCueNameTables();
  const Table tables[] = {{kCueNameSource, kCueNameSourceCount, kCueCount, g_cue_name_table->entries},
                          {kParameterNameSource, kParameterNameSourceCount, kSoundParameterCount,
                           g_parameter_name_table->entries},
                          {kVariableNameSource, kVariableNameSourceCount, kSoundVariableCount,
                           g_variable_name_table->entries}};
  for (const Table& t : tables) {
    std::set<std::string> names;
    std::set<int32_t> ids;
    for (size_t i = 0; i < t.count; ++i) {
      EXPECT_GE(t.source[i].id, 0);
      EXPECT_LT(t.source[i].id, t.limit);
      EXPECT_LT(std::strlen(t.source[i].name), 32u) << t.source[i].name;
      EXPECT_TRUE(names.insert(t.source[i].name).second) << t.source[i].name;
      EXPECT_TRUE(ids.insert(t.source[i].id).second) << t.source[i].id;
      EXPECT_EQ(int32_t(t.guest[i].id), t.source[i].id);
      ASSERT_NE(uint32_t(t.guest[i].name), 0u);
      EXPECT_STREQ(vos::GuestToHost<const char>(t.guest[i].name), t.source[i].name);
    }
    EXPECT_EQ(uint32_t(t.guest[t.count].name), 0u);
  }
  // Every parameter and variable id has its name; the reverb fields are variables 1..12.
  EXPECT_EQ(kParameterNameSourceCount, size_t(kSoundParameterCount));
  EXPECT_EQ(kVariableNameSourceCount, size_t(kSoundVariableCount));
  for (int k = 0; k < 12; ++k) EXPECT_STREQ(kVariableNameSource[k + 1].name, kReverbVariableNames[k]);
}

}  // namespace
}  // namespace ozu::test
