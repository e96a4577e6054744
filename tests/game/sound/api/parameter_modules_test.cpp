/*
 * Plays one instance of a definition made of parameters, counters, triggers and output values,
 * then drives it through the sound API and the engine's virtual slots. Writes are posted to a
 * command ring and reach the instance's slots only when Drain() or Update() carries them out,
 * while reads look at the slots directly. Most tests therefore post, drain and then read back. The
 * rest cover what is refused at posting time and what is only reported when a command runs.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "sound/api/parameter_modules.h"
#include "sound/common/guest_virtual.h"
#include "tests/game/sound/sound_definition_fixture.h"
#include "tests/game/sound/sound_hook_recorder.h"

namespace ozu::test {
namespace {

// A name after @ refers to a module above it. Each output value gives a source module, a value
// index and a starting value: fixed has -1 for no source, and stray points at 99 in a list of
// eight. The trigger dud aims at a float parameter, which takes no events.
constexpr const char* kParameters = R"(
definition params
float_parameter  volume 0.5
vector_parameter place 3.0 4.0 0.0
event_counter    hits
trigger          fire @hits
trigger          dud @volume
output_value     level @volume 0 -1.0
output_value     fixed -1 0 0.25
output_value     stray 99 0 0.75
)";
// Positions in the text above, so adding or moving a line there means renumbering these.
constexpr uint32_t kVolume = 0, kPlace = 1, kHits = 2, kFire = 3, kDud = 4, kLevel = 5, kFixed = 6, kStray = 7;

class ParameterTest : public SoundDefinitionTest {
 protected:
  void SetUp() override {
    SoundDefinitionTest::SetUp();
    definition = Load(kParameters);
    ASSERT_NE(definition, nullptr);
    instance = Guest(Create(definition));
    ASSERT_NE(instance, 0u);
    ASSERT_EQ(SoundObjectManager::Play(ctx, manager, instance), 1u);
    Drain();
  }
  uint32_t Mod(uint32_t index) { return Guest(Module(definition, index)); }
  // Gives a module's slot inside the one playing instance; T has to match what that module keeps
  // there.
  template <typename T>
  T* SlotOf(uint32_t module) {
    return vos::GuestToHost<T>(SoundModule::SlotPointer(Module(definition, module), instance));
  }
  // Reads through the module's virtual GetValue, so it shows what has been carried out, not what
  // is still queued.
  float Value(uint32_t module, uint32_t index) {
    return CallVirtual<float>(ctx, Mod(module), SoundModuleSlot::GetValue, instance, index);
  }
  SoundObject* Obj() { return vos::GuestToHost<SoundObject>(instance); }
  bool RingEmpty() { return engine->commands.read == engine->commands.write; }
  void Update() { SoundEngine::Update(ctx, engine); }

  LockedObject* definition = nullptr;
  uint32_t instance = 0;
};

TEST_F(ParameterTest, TheFiveKindsAreFoundByNameAndStartFromTheirDefaults) {
  struct Case {
    uint32_t (*find)(vos::PPCContext&, LockedObject*, uint32_t);
    const char* name;
    uint32_t module;
  } cases[] = {{&LockedObject::FindFloatParameter, "volume", kVolume},
               {&LockedObject::FindVectorParameter, "place", kPlace},
               {&LockedObject::FindEventCounter, "hits", kHits},
               {&LockedObject::FindTrigger, "fire", kFire},
               {&LockedObject::FindOutputValue, "level", kLevel}};
  for (const Case& c : cases) EXPECT_EQ(c.find(ctx, definition, machine.String(c.name)), Mod(c.module)) << c.name;
  // The name exists but belongs to a vector parameter, and a lookup by the wrong kind gives 0.
  EXPECT_EQ(LockedObject::FindFloatParameter(ctx, definition, machine.String("place")), 0u);
  // Output values are run by the periodic pass.
  EXPECT_EQ(List(definition->modules_flag28), (std::vector<uint32_t>{Mod(kLevel), Mod(kFixed), Mod(kStray)}));

  EXPECT_EQ(Value(kVolume, 0), 0.5f);
  EXPECT_EQ(FloatParameter::GetDefault(ctx, Module(definition, kVolume)), 0.5f);
  EXPECT_EQ(float(SlotOf<OutputValueSlot>(kLevel)->value), -1.0f);
  EXPECT_EQ(float(SlotOf<OutputValueSlot>(kStray)->value), 0.75f);
  EXPECT_EQ(uint32_t(*SlotOf<be<uint32_t>>(kHits)), 0u);
  // Index 0 is the length, here the root of 9 + 16, and 1 to 3 are the components.
  EXPECT_NEAR(Value(kPlace, 0), 5.0f, 1e-6f);
  EXPECT_EQ(Value(kPlace, 1), 3.0f);
  EXPECT_EQ(Value(kPlace, 2), 4.0f);
  EXPECT_EQ(Value(kPlace, 3), 0.0f);
  g_test_traces.Clear();
  // An index past a parameter's values reads as 0 and is traced, once for each of the two calls.
  EXPECT_EQ(Value(kVolume, 1), 0.0f);
  EXPECT_EQ(Value(kPlace, 4), 0.0f);
  EXPECT_EQ(g_test_traces.count.load(), 2u);
}

TEST_F(ParameterTest, AParameterSetThroughTheRingIsReadBackThroughAnOutputValue) {
  uint32_t engine_address = Guest(engine);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, engine_address, SoundEngineSlot::kSetParameter, Mod(kVolume), instance, 0.75f),
            1u);
  EXPECT_EQ(Value(kVolume, 0), 0.5f);  // not before the engine carries it out
  Update();
  EXPECT_EQ(Value(kVolume, 0), 0.75f);
  EXPECT_EQ(CallVirtual<float>(ctx, engine_address, SoundEngineSlot::kGetVariable, Mod(kLevel), instance), 0.75f);
  // With no source the periodic pass has nothing to copy, so the starting value stays.
  EXPECT_EQ(SoundApi::ReadObjectValue(ctx, Mod(kFixed), instance), 0.25f);
  // A source past the module list is reported and leaves the slot alone.
  EXPECT_EQ(SoundApi::ReadObjectValue(ctx, Mod(kStray), instance), 0.75f);

  // The 32 bits arrive as they left, NaN payloads included.
  float nan = std::bit_cast<float>(0x7FC12345u);
  SoundApi::PostParameterCommand(ctx, Mod(kVolume), instance, nan);
  Drain();
  // Compared as a word, because a NaN is not equal even to itself.
  EXPECT_EQ(SlotOf<be<uint32_t>>(kVolume)->get(), 0x7FC12345u);
}

TEST_F(ParameterTest, PostsWithoutAMatchingInstanceAndModuleAreRefused) {
  // Built from the same text, so its volume module has the same name and position and differs only
  // in the definition it belongs to.
  LockedObject* other = Load(kParameters);
  ASSERT_NE(other, nullptr);
  uint32_t foreign = Guest(Module(other, kVolume));
  EXPECT_EQ(SoundApi::PostParameterCommand(ctx, Mod(kVolume), 0, 1.0f), 0u);
  EXPECT_EQ(SoundApi::PostParameterCommand(ctx, 0, instance, 1.0f), 0u);
  EXPECT_EQ(SoundApi::PostParameterCommand(ctx, foreign, instance, 1.0f), 0u);
  EXPECT_EQ(SoundApi::PostTriggerCommand(ctx, Mod(kFire), 0), 0u);
  EXPECT_EQ(SoundApi::PostTriggerCommand(ctx, 0, instance), 0u);
  EXPECT_EQ(SoundApi::ReadCounter(ctx, Mod(kHits), 0, 1), 0u);
  EXPECT_EQ(SoundApi::ReadObjectValue(ctx, 0, instance), 0.0f);
  // The refusals above must also leave no command behind.
  EXPECT_TRUE(RingEmpty());
}

TEST_F(ParameterTest, VectorParametersKeepTheirLength) {
  auto* values = vos::GuestToHost<be<float>>(machine.heap().AllocZeroed(16));
  // Drains before returning, so the shared buffer can be overwritten by the next post.
  auto post = [&](float x, float y, float z) {
    values[0] = x;
    values[1] = y;
    values[2] = z;
    EXPECT_EQ(SoundApi::PostVectorCommand(ctx, Mod(kPlace), instance, vos::HostToGuest(values)), 1u);
    Drain();
  };
  post(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Value(kPlace, 0), 0.0f);
  post(1.0f, 2.0f, 2.0f);
  EXPECT_NEAR(Value(kPlace, 0), 3.0f, 1e-6f);
  EXPECT_EQ(Value(kPlace, 3), 2.0f);

  auto* out = vos::GuestToHost<be<float>>(machine.heap().Alloc(16, 16));
  // Filled with a non-zero value to prove that GetVector writes the fourth component as 0 and does
  // not just skip it.
  out[3] = 9.0f;
  CallVirtual(ctx, Mod(kPlace), SoundModuleSlot::GetVector, uint32_t(Obj()->slot_area), vos::HostToGuest(out));
  EXPECT_EQ(float(out[0]), 1.0f);
  EXPECT_EQ(float(out[1]), 2.0f);
  EXPECT_EQ(float(out[2]), 2.0f);
  EXPECT_EQ(float(out[3]), 0.0f);

  // A component that is not finite is reported once and applied all the same.
  g_test_traces.Clear();
  // Two of the three components are not finite, yet the command gives a single trace.
  post(std::numeric_limits<float>::infinity(), 0.0f, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(g_test_traces.count.load(), 1u);
  EXPECT_TRUE(std::isinf(Value(kPlace, 1)));
  EXPECT_NEAR(VectorLength(3.0f, 4.0f, 0.0f), 5.0f, 5e-7f);
}

TEST_F(ParameterTest, TriggersCountEventsAndATargetWithoutEventsIsWarned) {
  uint32_t engine_address = Guest(engine);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, engine_address, SoundEngineSlot::kPlayCue, Mod(kFire), instance), 1u);
  EXPECT_EQ(SoundApi::PostTriggerCommand(ctx, Mod(kFire), instance), 1u);
  Drain();
  // One event came through the engine's slot and one through the API, and both reach the same
  // counter. A last argument of 0 only reads; 1 reads and then resets, which is why 2 can be read
  // three times before 0 appears.
  EXPECT_EQ(SoundApi::ReadCounter(ctx, Mod(kHits), instance, 0), 2u);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, engine_address, SoundEngineSlot::kTakeObjectWord, Mod(kHits), instance, 0u),
            2u);
  EXPECT_EQ(SoundApi::ReadCounter(ctx, Mod(kHits), instance, 1), 2u);
  EXPECT_EQ(SoundApi::ReadCounter(ctx, Mod(kHits), instance, 0), 0u);

  g_test_warnings.Clear();
  // Posting succeeds, since module and instance match; the unsuitable target is noticed only when
  // the command is carried out.
  EXPECT_EQ(SoundApi::PostTriggerCommand(ctx, Mod(kDud), instance), 1u);
  Drain();
  EXPECT_EQ(g_test_warnings.count.load(), 1u);
  EXPECT_EQ(Value(kVolume, 0), 0.5f);
  EXPECT_EQ(SoundApi::ReadCounter(ctx, Mod(kHits), instance, 0), 0u);
}

TEST_F(ParameterTest, AShortPayloadIsReportedAndNotCarriedOut) {
  auto* command = machine.New<SetFloatCommand>();
  command->module = Mod(kVolume);
  command->target = SoundModule::SlotPointer(Module(definition, kVolume), instance);
  command->value = 9.0f;
  g_test_traces.Clear();
  // A payload of 8 bytes is too short and leaves the volume alone, while 16 is a mismatch that is
  // traced but still applied. That makes two traces in all.
  ExecuteSetFloatCommand(ctx, Mod(kVolume), vos::HostToGuest(command), 8);
  EXPECT_EQ(Value(kVolume, 0), 0.5f);
  ExecuteSetFloatCommand(ctx, Mod(kVolume), vos::HostToGuest(command), 16);  // reported, carried out
  EXPECT_EQ(Value(kVolume, 0), 9.0f);
  EXPECT_EQ(g_test_traces.count.load(), 2u);
}

}  // namespace
}  // namespace ozu::test
