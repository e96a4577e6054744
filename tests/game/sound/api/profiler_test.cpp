/*
 * Checks a table of named timers, each with a registration count and separate times per channel.
 * Names must be registered before Begin and End accept them, and a slot becomes free again when
 * its count falls to zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "sound/api/profiler.h"
#include "support/guest_fixture.h"

namespace ozu::test {
namespace {

class ProfilerTest : public GuestTest {
 protected:
  void SetUp() override {
    p = machine.New<Profiler>();
    Profiler::Init(p);
  }
  uint32_t S(const std::string& s) { return machine.String(s); }
  Profiler* p = nullptr;
};

TEST_F(ProfilerTest, NamesRegisterCountAndFree) {
  Profiler::Register(p, S("mix"));
  Profiler::Register(p, S("mix"));
  Profiler::Register(p, S("voices"));
  EXPECT_EQ(std::string(p->slots[0].name), "mix");
  EXPECT_EQ(p->slots[0].registrations, 2);
  EXPECT_EQ(std::string(p->slots[1].name), "voices");
  Profiler::Unregister(p, S("mix"));
  EXPECT_EQ(p->slots[0].registrations, 1);
  Profiler::Unregister(p, S("mix"));
  EXPECT_EQ(p->slots[0].name[0], 0);
  Profiler::Unregister(p, S("absent"));
  // A new name takes the first free slot again.
  Profiler::Register(p, S("reverb"));
  EXPECT_EQ(std::string(p->slots[0].name), "reverb");
  // An empty name matches a free slot and only counts it.
  Profiler::Register(p, S(""));
  // Slots 0 and 1 are taken, so the first one with an empty name is 2.
  EXPECT_EQ(p->slots[2].name[0], 0);
  EXPECT_EQ(p->slots[2].registrations, 1);
}

TEST_F(ProfilerTest, LongNamesAreCutAndFoundByTheirFirst31Characters) {
  std::string long_name(40, 'a');
  Profiler::Register(p, S(long_name));
  EXPECT_EQ(std::string(p->slots[0].name, 31), std::string(31, 'a'));
  EXPECT_EQ(p->slots[0].terminator, 0);
  std::string same_start(34, 'z');
  // Gives 31 times a followed by zzz, which differs from the registered name only past the cut.
  same_start.replace(0, 31, 31, 'a');
  EXPECT_EQ(Profiler::Begin(p, S(same_start), 0), 1u);
}

TEST_F(ProfilerTest, ChannelsAndTotals) {
  Profiler::Register(p, S("x"));
  // Channels run from 0 to 7, so 8 is refused even for a registered name, as is an unknown name on
  // a good channel.
  EXPECT_EQ(Profiler::Begin(p, S("x"), 8), 0u);
  EXPECT_EQ(Profiler::End(p, S("x"), 8), 0u);
  EXPECT_EQ(Profiler::Begin(p, S("y"), 0), 0u);
  EXPECT_EQ(Profiler::Begin(p, S("x"), 7), 1u);
  EXPECT_EQ(Profiler::End(p, S("x"), 7), 1u);
  float total = p->slots[0].total_time[7];
  EXPECT_GE(total, 0.0f);
  // Exact equality holds because this is the channel's first Begin and End pair and its total
  // started at zero.
  EXPECT_EQ(float(p->slots[0].end_time[7]) - float(p->slots[0].begin_time[7]), total);
  // End without Begin adds the time since the initial value.
  EXPECT_EQ(Profiler::End(p, S("x"), 3), 1u);
  EXPECT_EQ(float(p->slots[0].total_time[3]), float(p->slots[0].end_time[3]) - kProfilerInitialTime);
  Profiler::ResetTotals(p);
  EXPECT_EQ(float(p->slots[0].total_time[7]), 0.0f);
  Profiler::Report(p, 8);  // prints; free slots are skipped
}

}  // namespace
}  // namespace ozu::test
