// The play field's tunables as the static initialisers build them, and the start-up's cell tables.
#include <gtest/gtest.h>

#include "entities/entity_tunables.h"
#include "support/world_fixture.h"

namespace ozu::test {
namespace {

// Reads the tunables as the fixture's set-up leaves them: flags with their starting values,
// commands bound to registered functions, and the range variable for the exhaust speed. A second
// part changes an integer default and watches the variable's own mark and the global one. The last
// part fills the guest heap, so that building the cell tables must end the process.
class TunablesTest : public WorldTest {};

TEST_F(TunablesTest, InitialValuesAndKinds) {
  struct Flag {
    const FlagVariable* variable;
    uint8_t value;
  } flags[] = {{g_draw_entity_models.get(), 1}, {g_player_invulnerable.get(), 0}, {g_steer_in_free_view.get(), 0}};
  for (const Flag& f : flags) {
    EXPECT_EQ(f.variable->base.type, kFlagVariable);
    EXPECT_EQ(f.variable->value, f.value);
    EXPECT_EQ(f.variable->default_value, f.value);
  }
  struct Command {
    const CallbackVariable* variable;
    const char* function;
  } commands[] = {{g_cmd_extra_life.get(), "GiveExtraLife"},
                  {g_cmd_extra_bomb.get(), "GiveExtraBomb"},
                  {g_cmd_end_game.get(), "ForceGameEnd"},
                  {g_cmd_shield.get(), "DebugShieldEarliestPlayer"}};
  for (const Command& c : commands) {
    EXPECT_EQ(c.variable->base.type, kCallbackVariable);
    EXPECT_EQ(c.variable->function, vos::FunctionRegistry::Get().AddressOf(c.function)) << c.function;
    EXPECT_EQ(c.variable->parameter, 0u);
  }
  EXPECT_FLOAT_EQ(g_exhaust_speed->value, 0.5f);
  // The mask picks out the range bit, so other flag bits may be set without failing the check.
  EXPECT_EQ(g_exhaust_speed->base.flags & RegisteredVariable::kRangeSetFlag, RegisteredVariable::kRangeSetFlag);
  EXPECT_EQ(float(g_exhaust_speed->min), 0.0f);
  EXPECT_GT(float(g_bullet_sprite_scale->value), 0.0f);
  EXPECT_EQ(g_spare_pointer->storage, g_spare_word.guest());
  for (const be<float>& v : *g_ship_outline) ASSERT_EQ(float(v), 0.0f);
}

// The equal value comes first, while both marks are still clear: 3 over 3 must leave them so, and
// 4 over 3 must then set both.
TEST_F(TunablesTest, SettingAnIntegerDefaultMarksOnlyAChange) {
  auto* variable = machine.New<IntRangeVariable>();
  variable->default_value = 3;
  IntVariableSetDefault(variable, 3);
  EXPECT_EQ(variable->base.flags, 0u);
  EXPECT_EQ(*g_variable_values_changed, 0);
  IntVariableSetDefault(variable, 4);
  EXPECT_EQ(IntVariableGetDefault(variable), 4);
  EXPECT_EQ(variable->base.flags, RegisteredVariable::kModifiedFlag);
  EXPECT_EQ(*g_variable_values_changed, 1);
}

TEST_F(TunablesTest, CellTablesThatCannotBeAllocatedEndTheProgram) {
  for (auto* table : {&g_spatial_cells, &g_bullet_cells, &g_marker_cells}) **table = 0u;  // nothing to free first
  // Blocks of 1 MiB alone could leave a gap that still holds the 16384-byte table, so a second
  // pass uses up the rest in 1 KiB blocks.
  while (machine.heap().Alloc(1u << 20) != 0) {
  }
  while (machine.heap().Alloc(1024) != 0) {
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(AllocateCellTables(), ::testing::ExitedWithCode(1),
              "Out of guest memory: the g_spatial_cells cell table \\(16384 bytes\\) cannot be allocated");
}

}  // namespace
}  // namespace ozu::test
