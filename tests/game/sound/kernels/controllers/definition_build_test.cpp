// Controllers made by the definition build from a sound data file: the build constructs the controller classes,
// files them in the role lists, places their slices, and their values flow through the definition's module list.
#include "sound/objects/inert_module.h"
#include "sound/common/guest_virtual.h"
#include "sound/kernels/controllers/controller_base.h"
#include "sound/kernels/controllers/controller_factory.h"
#include "sound/objects/module_codes.h"
#include "tests/game/sound/sound_definition_fixture.h"
#include "tests/game/sound/sound_hook_recorder.h"

namespace {
// A class that reads fewer payload bytes than its code measures.
uint32_t ShortParse(vos::PPCContext& ctx, ozu::SoundModule* self, uint32_t payload) {
  ozu::SoundModule::ParseName(self, payload);
  return payload + 4;
}
}  // namespace
VOS_GUEST_FUNCTION(ShortParse);

namespace ozu::test {
namespace {

vos::GuestVTable kShortParseVTable("kShortParseTestVTable",
                                   ModuleTable({{SoundModuleSlot::Parse, &vos::GuestEntry<&ShortParse>}}));

class ControllerBuildTest : public SoundDefinitionTest {
 protected:
  float Value(LockedObject* d, uint32_t index, SoundObject* instance) {
    return CallVirtual<float>(ctx, Guest(Module(d, index)), SoundModuleSlot::GetValue, Guest(instance), 0u);
  }
  void NextUpdate() { engine->update_tick = engine->update_tick + 1u; }
};

TEST_F(ControllerBuildTest, EveryControllerCodeHasTheArenaBytesOfItsClass) {
  uint32_t classes = 0;
  for (uint32_t code = 0; code < kModuleCodeCount; ++code) {
    const ControllerClass* c = FindControllerClass(code);
    if (!c) continue;
    ++classes;
    SCOPED_TRACE(code);
    EXPECT_EQ(ModuleCode(code).kind, ModuleCodeKind::Built);
    EXPECT_EQ(ModuleCode(code).module_bytes, c->object_bytes);
  }
  EXPECT_EQ(classes, 24u);
}

TEST_F(ControllerBuildTest, ADefinitionFileBuildsRealControllersThatComputeFromTheModuleList) {
  LockedObject* d = Load(
      "definition controllers\n"
      "code:97 slots 4 0 24\n"                       // a module with 24 bytes of state before the controllers
      "code:18 level 0.5\n"                          // variable
      "code:31 product 2 -1 0 2.0 @level 0 0.0\n"    // 2.0 x level
      "code:26 ramp -1 0 0.0 -1 0 0.25 -1 0 1.0 -1\n"  // per-update work, no target
      "value_output out @product\n");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->modules.count, 5u);
  for (uint32_t i : {1u, 2u, 3u}) {
    SCOPED_TRACE(i);
    EXPECT_NE(Module(d, i)->table, kInertModuleVTable.guest());
    EXPECT_EQ(CallVirtual<uint32_t>(ctx, Guest(Module(d, i)), SoundModuleSlot::TypeFlags) & kTypeController,
              kTypeController);
  }
  EXPECT_EQ(Module(d, 1)->table, kVariableControllerVTable.guest());
  EXPECT_EQ(Module(d, 2)->table, kMultiplyControllerVTable.guest());
  EXPECT_EQ(std::string(vos::GuestToHost<const char>(Module(d, 2)->name)), "product");
  // Only the ramp has per-update work.
  EXPECT_EQ(List(d->modules_flag28), std::vector<uint32_t>{Guest(Module(d, 3))});
  // Controllers keep their slices in the slot area and leave the state area to the others.
  EXPECT_EQ(Module(d, 1)->slot_offset, 16u);
  EXPECT_EQ(Module(d, 2)->slot_offset, 32u);
  EXPECT_EQ(d->state_area_size, 24u);

  SoundObject* instance = Create(d);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(Value(d, 4, instance), 1.0f);  // through the value output
  LockedObject::ChildSetValue(ctx, d, 99, 0);  // past the list: reported, nothing reached
  CallVirtual<void>(ctx, Guest(Module(d, 1)), SoundModuleSlot::PutValue, uint32_t(instance->slot_area), 3.0f);
  EXPECT_EQ(Value(d, 4, instance), 1.0f) << "computed once per update";
  NextUpdate();
  EXPECT_EQ(Value(d, 4, instance), 6.0f);
  EXPECT_EQ(g_test_warnings.count, 0u);
  EXPECT_EQ(g_test_traces.count, 1u);
}

TEST_F(ControllerBuildTest, AClassReadingAnotherLengthIsReportedAndTheStreamStaysOnTheMeasure) {
  RegisterModuleClass(22, &kShortParseVTable);
  std::string description = "definition short\ncode:22 odd";
  for (uint32_t w = 4; w < ModuleCode(22).payload_bytes; w += 4) description += " 0";
  description += "\ncode:18 level 0.25\n";
  LockedObject* d = Load(description);
  RegisterModuleClass(22, nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->modules.count, 2u);
  EXPECT_EQ(g_test_warnings.count, 1u);
  EXPECT_EQ(std::string(vos::GuestToHost<const char>(Module(d, 1)->name)), "level");
  SoundObject* instance = Create(d);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(Value(d, 1, instance), 0.25f);
}

}  // namespace
}  // namespace ozu::test
