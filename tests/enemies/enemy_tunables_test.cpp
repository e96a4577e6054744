// The enemy tunables of both families as the static initialisers leave them before any enemy exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "enemies_a/tunables.h"
#include "enemies_b/tunables.h"
#include "entities/blast.h"
#include "entities/entity_tunables.h"
#include "support/world_fixture.h"
#include "vos/ppc/function_registry.h"
#include "vos/ppc/guest_call.h"

namespace ozu::test {
namespace {

// Compares the registered enemy variables and the outline tables with the state expected before
// any enemy is constructed. The first test is table-driven: rows pair a name with a variable, a
// loop applies the rules common to that variable type, and single checks add the few exact
// numbers. It only reads, and ends by flattening the registry's circular list through Ring() to
// compare positions. The second test does write: it overwrites one outline table, runs the guest
// clearing function and checks how far the zeroing reached.
class EnemyTunablesTest : public WorldTest {
 protected:
  // Position of each variable on the registry ring (construction order).
  static std::vector<const RegisteredVariable*> Ring() {
    // The list is circular and its head is a sentinel, so the walk starts at head->next, stops on
    // returning to head and leaves the head out of the result. A head that points to itself gives
    // an empty vector. The loop ends only if the ring is closed.
    std::vector<const RegisteredVariable*> ring;
    const RegisteredVariable* head = g_variable_registry.get();
    for (const RegisteredVariable* v = head->next.get(); v != head; v = v->next.get()) ring.push_back(v);
    return ring;
  }
};

// The name serves only SCOPED_TRACE, so that a failure inside a shared loop tells which variable
// it came from.
struct FloatRow {
  const char* name;
  const FloatRangeVariable* v;
};
struct IntRow {
  const char* name;
  const IntRangeVariable* v;
};
struct ColourRow {
  const char* name;
  const Vector4Variable* v;
  float fixed[4];  // components the title fixes; -2 where the value is the title data's choice
};

// Used as a marker and compared with exact equality, which works because -2.0f has an exact float
// form and both sides use this same constant. A component that is really fixed at -2 could not be
// expressed in the table.
constexpr float A = -2.0f;  // any value

TEST_F(EnemyTunablesTest, EveryTunableHoldsItsInitialValueAndRangeInConstructionOrder) {
  const FloatRow floats[] = {
      {"g_entity_kind21_velocity_match", g_entity_kind21_velocity_match.get()},
      {"g_entity_kind21_min_size", g_entity_kind21_min_size.get()},
      {"g_entity_kind21_max_size", g_entity_kind21_max_size.get()},
      {"g_splitter_split_interval", g_splitter_split_interval.get()},
      {"g_enemy_type23_thrust", g_enemy_type23_thrust.get()},
      {"g_enemy_type15_orbit_speed", g_enemy_type15_orbit_speed.get()},
      {"g_enemy_type15_drift_decay", g_enemy_type15_drift_decay.get()},
      {"g_enemy_type4_glow_scale", g_enemy_type4_glow_scale.get()},
      {"g_enemy_type9_strike_response", g_enemy_type9_strike_response.get()},
      {"g_zone_radius", g_zone_radius.get()},
      {"g_collectible_pickup_range", g_collectible_pickup_range.get()},
      {"g_enemy_type5_thrust", g_enemy_type5_thrust.get()},
      {"g_enemy_type5_knockback", g_enemy_type5_knockback.get()},
      {"g_enemy_type5_recoil_turn", g_enemy_type5_recoil_turn.get()},
      {"g_enemy_type5_recoil_falloff", g_enemy_type5_recoil_falloff.get()},
      {"g_enemy_type5_steer_lock_time", g_enemy_type5_steer_lock_time.get()},
      {"g_enemy_type11_accel", g_enemy_type11_accel.get()},
      {"g_enemy_type11_damping", g_enemy_type11_damping.get()},
      {"g_enemy_type11_turn_damping", g_enemy_type11_turn_damping.get()},
      {"g_enemy_type11_lookahead", g_enemy_type11_lookahead.get()},
      {"g_enemy_type11_turn_gain", g_enemy_type11_turn_gain.get()},
      {"g_enemy_type11_max_turn_step", g_enemy_type11_max_turn_step.get()},
      {"g_gunner_shot_speed", g_gunner_shot_speed.get()},
      {"g_gunner_fire_interval", g_gunner_fire_interval.get()},
      {"g_enemy_type24_damping", g_enemy_type24_damping.get()},
      {"g_enemy_type24_chase_accel", g_enemy_type24_chase_accel.get()},
      {"g_enemy_type24_thrust", g_enemy_type24_thrust.get()},
      {"g_enemy_type24_turn_damping", g_enemy_type24_turn_damping.get()},
      {"g_enemy_type24_turn_gain", g_enemy_type24_turn_gain.get()},
      {"g_enemy_type24_heading_offset", g_enemy_type24_heading_offset.get()},
      {"g_enemy_type24_shot_push", g_enemy_type24_shot_push.get()},
      {"g_enemy_type20_push", g_enemy_type20_push.get()},
  };
  // These rules hold for each row whatever its number is. A new float tunable with a range belongs
  // in the table above; an exact value or limit needs its own line below the loop.
  for (const FloatRow& r : floats) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.v->base.type, kFloatRangeVariable);
    // Masking first means that other flag bits may be set without failing the row.
    EXPECT_EQ(r.v->base.flags & RegisteredVariable::kRangeSetFlag, RegisteredVariable::kRangeSetFlag);
    EXPECT_EQ(float(r.v->value), float(r.v->default_value));
    // Both limits are inclusive. g_enemy_type24_heading_offset needs that: its value and its
    // maximum are both 1.0.
    EXPECT_LE(float(r.v->min), float(r.v->value));
    EXPECT_LE(float(r.v->value), float(r.v->max));
  }
  // The values and limits the title fixes.
  EXPECT_EQ(float(g_splitter_split_interval->value), 1.0f);
  EXPECT_EQ(float(g_gunner_fire_interval->value), 1.0f);
  EXPECT_EQ(float(g_enemy_type5_recoil_falloff->value), 1.0f);
  EXPECT_EQ(float(g_enemy_type24_heading_offset->value), 1.0f);
  EXPECT_EQ(float(g_enemy_type24_heading_offset->max), 1.0f);
  EXPECT_EQ(float(g_enemy_type15_drift_decay->max), 1.0f);
  // The first pass compares g_enemy_type11_damping with itself; the second is the one that ties
  // the turn damping to it. Changing the initial value of just one of them fails here.
  for (const FloatRangeVariable* v : {g_enemy_type11_damping.get(), g_enemy_type11_turn_damping.get()}) {
    EXPECT_EQ(float(v->min), 0.5f);
    EXPECT_EQ(float(v->max), 1.0f);
    EXPECT_EQ(float(v->value), float(g_enemy_type11_damping->value));  // one value serves both
  }
  for (const FloatRangeVariable* v : {g_enemy_type5_knockback.get(), g_enemy_type9_strike_response.get(),
                                      g_enemy_type24_damping.get(), g_enemy_type20_push.get()}) {
    EXPECT_EQ(float(v->min), 0.0f);
    EXPECT_EQ(float(v->max), 1.0f);
  }
  // Only the equality of the two maxima is pinned, not their number, so both can move together but
  // not apart.
  EXPECT_EQ(float(g_entity_kind21_min_size->max), float(g_entity_kind21_max_size->max));
  EXPECT_EQ(float(g_enemy_type24_chase_accel->max), float(g_enemy_type24_thrust->max));
  // Built without traits: no range at all.
  EXPECT_EQ(g_enemy_type16_growth->base.type, kFloatRangeVariable);
  EXPECT_EQ(float(g_enemy_type16_growth->value), 1.0f);
  EXPECT_EQ(float(g_enemy_type16_growth->default_value), 1.0f);
  // This variable cannot join the table above: with the flag clear and both limits at 0, its value
  // of 1.0 would fail the check against the maximum (1 <= 0).
  EXPECT_EQ(g_enemy_type16_growth->base.flags & RegisteredVariable::kRangeSetFlag, 0u);
  EXPECT_EQ(float(g_enemy_type16_growth->min), 0.0f);
  EXPECT_EQ(float(g_enemy_type16_growth->max), 0.0f);

  const IntRow ints[] = {{"g_splitter_max_count", g_splitter_max_count.get()},
                         {"g_enemy_type18_hit_immunity_frames", g_enemy_type18_hit_immunity_frames.get()}};
  // Columns are value, minimum and maximum, and the first also serves as the expected default.
  // Rows match ints by index, so {100, 0, 1000} belongs to g_splitter_max_count; a new row must go
  // into both arrays and raise the loop's count of 2.
  const int32_t expected_int[][3] = {{100, 0, 1000}, {0, 0, 10}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(ints[i].name);
    EXPECT_EQ(ints[i].v->base.type, kIntRangeVariable);
    EXPECT_EQ(ints[i].v->value, expected_int[i][0]);
    EXPECT_EQ(ints[i].v->default_value, expected_int[i][0]);
    EXPECT_EQ(ints[i].v->min, expected_int[i][1]);
    EXPECT_EQ(ints[i].v->max, expected_int[i][2]);
  }

  EXPECT_EQ(g_tail_hits_reach_owner->base.type, kFlagVariable);
  EXPECT_EQ(g_tail_hits_reach_owner->value, 0);
  EXPECT_EQ(g_zone_repels_entities->value, 1);
  EXPECT_EQ(g_zone_repels_entities->default_value, 1);
  EXPECT_EQ(g_freeze_enemies->base.type, kFlagVariable);  // the world moves until the flag is set
  EXPECT_EQ(g_freeze_enemies->value, 0);
  EXPECT_EQ(g_freeze_enemies->default_value, 0);
  EXPECT_EQ(g_power_up_spawn_command->base.type, kCallbackVariable);
  // The callback is held as a guest address, so it is compared with the address the function
  // registry gives for that name, not with a host function pointer.
  EXPECT_EQ(g_power_up_spawn_command->function, vos::FunctionRegistry::Get().AddressOf("SpawnRewardPowerUp"));
  EXPECT_EQ(g_power_up_spawn_command->parameter, 0u);

  const ColourRow colours[] = {
      {"g_enemy_type23_colour", g_enemy_type23_colour.get(), {A, A, 1.0f, 1.0f}},
      {"g_enemy_type21_colour", g_enemy_type21_colour.get(), {1.0f, A, A, 1.0f}},
      {"g_enemy_type15_tether_colour_cold", g_enemy_type15_tether_colour_cold.get(), {A, A, A, 1.0f}},
      {"g_enemy_type15_tether_colour_hot", g_enemy_type15_tether_colour_hot.get(), {A, A, A, 1.0f}},
      {"g_collectible_colour", g_collectible_colour.get(), {A, A, A, A}},
      {"g_collectible_glow_colour", g_collectible_glow_colour.get(), {A, A, A, A}},
      {"g_enemy_type11_colour", g_enemy_type11_colour.get(), {1.0f, A, A, 1.0f}},
      {"g_gunner_colour", g_gunner_colour.get(), {A, A, A, 1.0f}},
      {"g_bomb_blast_colour", g_bomb_blast_colour.get(), {A, 0.5f, A, 1.0f}},
      {"g_enemy_blast_colour", g_enemy_blast_colour.get(), {A, 0.5f, A, 1.0f}},
      {"g_enemy_type7_segment_colour", g_enemy_type7_segment_colour.get(), {1.0f, A, A, A}},
      {"g_enemy_type7_colour", g_enemy_type7_colour.get(), {A, A, A, 1.0f}},
      {"g_enemy_type24_colour", g_enemy_type24_colour.get(), {A, 0.5f, 1.0f, 1.0f}},
      {"g_enemy_type3_colour", g_enemy_type3_colour.get(), {1.0f, A, 1.0f, 1.0f}},
      {"g_enemy_type20_colour", g_enemy_type20_colour.get(), {1.0f, 0.0f, 0.0f, 1.0f}},
      {"g_kind10_colour", g_kind10_colour.get(), {A, A, 1.0f, 1.0f}},
      {"g_enemy_type0_colour", g_enemy_type0_colour.get(), {0.5f, A, 1.0f, 1.0f}},
      {"g_enemy_type2_colour", g_enemy_type2_colour.get(), {A, 1.0f, A, 1.0f}},
  };
  for (const ColourRow& r : colours) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.v->base.type, kVector4Variable);
    EXPECT_EQ(float(r.v->extra), kEnemyColourSetting);
    for (int i = 0; i < 4; ++i) {
      // Checked for all four components, including those marked A: an unpinned colour must still
      // start at its default.
      EXPECT_EQ(float(r.v->value[i]), float(r.v->default_value[i]));
      // Fixed components are compared exactly. g_enemy_type20_colour has all four pinned, while
      // g_collectible_colour has none and is covered only by the checks on type, setting and
      // default.
      if (r.fixed[i] != A) {
        EXPECT_EQ(float(r.v->value[i]), r.fixed[i]) << "component " << i;
      }
    }
  }
  // The table leaves components 0 and 1 of these two colours open, but they must equal each other.
  EXPECT_EQ(float(g_enemy_type23_colour->value[0]), float(g_enemy_type23_colour->value[1]));
  EXPECT_EQ(float(g_enemy_type7_colour->value[0]), float(g_enemy_type7_colour->value[1]));

  // Each family's tunables are on the ring in their order of construction, the first family's first.
  const RegisteredVariable* order[] = {
      &g_entity_kind21_velocity_match->base, &g_splitter_max_count->base,      &g_tail_hits_reach_owner->base,
      &g_enemy_type4_glow_scale->base,       &g_zone_repels_entities->base,    &g_power_up_spawn_command->base,
      &g_collectible_pickup_range->base,     &g_freeze_enemies->base,          &g_enemy_type5_thrust->base,      &g_enemy_type11_accel->base,
      &g_enemy_type16_growth->base,          &g_bomb_blast_colour->base,       &g_enemy_type24_heading_offset->base,
      &g_enemy_type24_shot_push->base,       &g_enemy_type20_push->base,       &g_enemy_type2_colour->base};
  // The list above is a sample, not the whole ring. Other variables may stand between two entries;
  // only the relative order of the listed ones matters.
  const std::vector<const RegisteredVariable*> ring = Ring();
  std::vector<size_t> positions;
  for (const RegisteredVariable* v : order) {
    auto it = std::find(ring.begin(), ring.end(), v);
    // This has to be an assertion that stops the test. A missing variable would get the position
    // ring.size(), and if it were the last entry the sorted check would still pass.
    ASSERT_NE(it, ring.end());
    positions.push_back(size_t(it - ring.begin()));
  }
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}

TEST_F(EnemyTunablesTest, OutlineTablesStartZeroedExceptTheClassDataOfEnemyType24) {
  // The index counts floats, not points. A point takes two floats, so 16 fixed points fill indices
  // 0 to 31 and the scan of the computed part starts at 32.
  auto all_zero = [](const auto& table, size_t from) {
    for (size_t i = from; i < table.size(); ++i)
      if (float(table[i]) != 0.0f) return false;
    return true;
  };
  // The class data of EnemyType24 (its first 16 points) is there; the computed points are not yet.
  EXPECT_TRUE(all_zero(*EnemyType24OutlineTable, 2 * kEnemyType24FixedPoints));
  EXPECT_NE(float((*EnemyType24OutlineTable)[0]), 0.0f);
  // The start-up's zeroing leaves the class data of EnemyType24 (its first 16 points) alone.
  for (be<float>& v : *EnemyType24OutlineTable) v = 7.0f;
  // The table was filled with 7 beforehand because its computed part was already zero: without
  // that, the checks below would pass even if this call did nothing.
  vos::CallGuest(ctx, vos::FunctionRegistry::Get().AddressOf("ClearEnemyType24Outline"));
  EXPECT_TRUE(all_zero(*g_enemy_type4_outline, 0));
  EXPECT_EQ(g_enemy_type4_outline->size(), 96u);
  EXPECT_TRUE(all_zero(*BulletOutlineTable, 0));
  EXPECT_EQ(BulletOutlineTable->size(), 20u);
  EXPECT_TRUE(all_zero(*EnemyType13OutlineTable, 0));
  EXPECT_TRUE(all_zero(*EnemyType5OutlineTable, 0));
  EXPECT_TRUE(all_zero(*EnemyType20OutlineTable, 0));
  EXPECT_TRUE(all_zero(*EnemyType24OutlineTable, 2 * kEnemyType24FixedPoints));
  // Index 31 is the last float of the class data, right at the border. Zeroing that began even one
  // float too early would show here.
  EXPECT_EQ(float((*EnemyType24OutlineTable)[2 * kEnemyType24FixedPoints - 1]), 7.0f);
}

}  // namespace
}  // namespace ozu::test
