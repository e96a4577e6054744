/*
 * Exercises audio input modules and the voice objects behind them, from bare object layout up to
 * samples passing through a running engine. The module tests load a short text definition, create
 * an instance and reach two parts of it per module: the slot, whose first word is the guest
 * address of the input buffer, and the state, which is the voice object itself. Samples written to
 * that buffer play the part of sound mixed in by others; an engine update consumes them and leaves
 * the buffer zeroed. What arrives is then read from the shared render scratch or from a
 * destination block, so buffers must be refilled before each update.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sound/api/voice_object.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/run_context.h"
#include "sound/objects/audio_input.h"
#include "tests/game/sound/sound_definition_fixture.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "sound/streams/mix_node.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

class AudioInputTest : public SoundDefinitionTest {
 protected:
  // The memory comes from Alloc rather than AllocZeroed, so a caller must run Init before it reads
  // any field.
  VoiceObject* NewVoice(uint32_t kernels) {
    return vos::GuestToHost<VoiceObject>(machine.heap().Alloc(VoiceObject::GetSize(1, kernels), 16));
  }
  static be<float>* Floats(uint32_t address) { return vos::GuestToHost<be<float>>(address); }
  // Compares bytes, not floats, so it is stricter than a test against 0.0f: a sample of -0.0f has
  // its sign bit set and fails.
  static bool AllZero(uint32_t address, uint32_t bytes) {
    const uint8_t* p = vos::GuestToHost<uint8_t>(address);
    for (uint32_t i = 0; i < bytes; ++i)
      if (p[i]) return false;
    return true;
  }
};

TEST_F(AudioInputTest, VoiceObjectLayoutAndCounting) {
  // The sizes fit a 44-byte head plus 8 bytes per kernel, rounded up to 16: one kernel gives 52,
  // hence 64, and three give 68, hence 80. 0x10001 measures like 1, so only the low 16 bits of the
  // count matter.
  const uint32_t sizes[][2] = {{0, 48}, {1, 64}, {2, 64}, {3, 80}, {0x10001, 64}};
  for (const auto& s : sizes) EXPECT_EQ(VoiceObject::GetSize(2, s[0]), s[1]) << s[0];

  // The counter is global, so the test keeps its starting value and checks differences, not
  // absolute counts.
  uint32_t live = *g_live_dsp_objects;
  VoiceObject* voice = NewVoice(2);
  uint32_t name = machine.String("voice");
  EXPECT_EQ(VoiceObject::Init(voice, name, 2, 2), voice);
  EXPECT_EQ(uint32_t(*g_live_dsp_objects), live + 1);
  EXPECT_EQ(uint32_t(voice->base.kernel_table_offset), 44u);
  EXPECT_EQ(uint32_t(voice->base.kernel_count), 2u);
  EXPECT_EQ(uint32_t(voice->base.object_code), 0u);
  EXPECT_EQ(uint32_t(voice->base.name), name);
  EXPECT_EQ(uint32_t(voice->input_buffer), 0u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(uint32_t(voice->base.KernelTable()[i].code), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(voice->base.KernelTable()[i].state_offset), 0u);
  }

  auto* stats = vos::GuestToHost<be<uint32_t>>(machine.heap().AllocZeroed(16));
  VoiceObject::DebugDump(voice, 0, 0, vos::HostToGuest(stats));
  EXPECT_EQ(uint32_t(stats[0]), 1u);
  EXPECT_EQ(uint32_t(stats[3]), 0u);
  voice->base.sounding = 1;
  VoiceObject::DebugDump(voice, 0, 0, vos::HostToGuest(stats));
  // A zero stats address is accepted and adds nothing: the totals stay at two voices counted, one
  // of them sounding.
  VoiceObject::DebugDump(voice, 0, 0, 0);
  EXPECT_EQ(uint32_t(stats[0]), 2u);
  EXPECT_EQ(uint32_t(stats[3]), 1u);

  auto* context = machine.New<BlockContext>();
  context->frame_stamp = 41u;
  // Only the low byte of the returned word is compared; the upper bits are left open.
  EXPECT_EQ(
      CallVirtual<uint32_t>(ctx, vos::HostToGuest(voice), VoiceObjectSlot::StampFrame, vos::HostToGuest(context)) &
          0xFF,
      1u);
  EXPECT_EQ(uint32_t(voice->base.frame_stamp), 41u);

  // Flags of 0 destroy the object but keep its memory, which is why the table can still be read
  // below. It then holds the base class's table.
  CallVirtual<uint32_t>(ctx, vos::HostToGuest(voice), VoiceObjectSlot::DeletingDestructor, 0u);
  EXPECT_EQ(uint32_t(*g_live_dsp_objects), live);
  EXPECT_EQ(uint32_t(voice->base.table), kSoundDspObjectVTable.guest());
}

TEST_F(AudioInputTest, EachMemberSetsUpAZeroedBufferAndAVoiceObjectOfItsChannels) {
  LockedObject* d =
      Load("definition inputs\naudio_input1 one\naudio_input2 two\naudio_input5 five\naudio_input6 six\n");
  ASSERT_NE(d, nullptr);
  const uint32_t channels[] = {1, 2, 5, 6};
  for (uint32_t i = 0; i < 4; ++i) {
    SoundModule* m = Module(d, i);
    EXPECT_EQ(CallVirtual<uint32_t>(ctx, Guest(m), SoundModuleSlot::TypeFlags) &
                  (TypeInput | TypeAudioPort | TypeListPreActive),
              TypeInput | TypeAudioPort | TypeListPreActive);
  }
  EXPECT_EQ(List(d->modules_flag30).size(), 4u);
  EXPECT_EQ(LockedObject::FindAudioInput5(ctx, d, machine.String("five")), Guest(Module(d, 2)));
  // Each voice object takes 48 bytes of the state area.
  EXPECT_EQ(uint32_t(d->state_area_size), 4u * 48u);
  // PlaceState takes a start offset and returns the end: 64 + 48 = 112.
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, Guest(Module(d, 1)), SoundModuleSlot::PlaceState, 64u), 112u);
  // Puts the module back at its real place, right behind the first voice object's 48 bytes. This
  // has to precede Create, or the instance would be laid out with the trial offset, 64, which
  // falls inside another module's range.
  reinterpret_cast<StateModule*>(Module(d, 1))->state_offset = 48u;

  SoundObject* instance = Create(d);
  ASSERT_NE(instance, nullptr);
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(channels[i]);
    SoundModule* m = Module(d, i);
    uint32_t buffer = *vos::GuestToHost<be<uint32_t>>(SoundModule::SlotPointer(m, Guest(instance)));
    auto* voice = vos::GuestToHost<VoiceObject>(SoundModule::StatePointer(m, Guest(instance)));
    ASSERT_NE(buffer, 0u);
    EXPECT_EQ(buffer % 128, 0u);
    EXPECT_EQ(uint32_t(voice->input_buffer), buffer);
    EXPECT_EQ(uint32_t(voice->base.channel_count), channels[i]);
    EXPECT_EQ(uint32_t(voice->base.kernel_count), 0u);
    EXPECT_EQ(uint32_t(voice->base.name), uint32_t(m->name));
    // 1024 bytes are one channel's block of 256 floats.
    EXPECT_TRUE(AllZero(buffer, 1024 * channels[i]));
  }
}

TEST_F(AudioInputTest, TheEngineUpdateMovesTheFramesInputIntoSampleMemory) {
  LockedObject* d = Load("definition input\naudio_input2 in\n");
  ASSERT_NE(d, nullptr);
  // Taken after the load and before Create, so the definition counts as baseline and only the
  // instance's memory has to come back.
  uint64_t heap_before = machine.heap().bytes_in_use();
  uint32_t live_before = *g_live_dsp_objects;
  uint32_t instance = Guest(Create(d));
  ASSERT_NE(instance, 0u);
  ASSERT_EQ(SoundObjectManager::Play(ctx, manager, instance), 1u);
  Drain();
  SoundModule* m = Module(d, 0);
  uint32_t buffer = *vos::GuestToHost<be<uint32_t>>(SoundModule::SlotPointer(m, instance));
  auto* voice = vos::GuestToHost<VoiceObject>(SoundModule::StatePointer(m, instance));
  // Unread by the graph, the frame's input is dropped and no block is written.
  for (uint32_t n = 0; n < 512; ++n) Floats(buffer)[n] = 1.0f;
  std::memset(vos::GuestToHost(*g_render_scratch), 0, 4096);
  SoundEngine::Update(ctx, engine);
  EXPECT_TRUE(AllZero(buffer, 2048));
  EXPECT_TRUE(AllZero(*g_render_scratch, 4096));
  // A reader gives the voice object its blocks (here at the second pair of blocks).
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, Guest(voice), VoiceObjectSlot::AssignMemory, instance + 4, 512u), 1024u);

  // The ramp runs from -256.5 to 254.5 without touching zero, and each value is distinct and exact
  // in a float. A lost, shifted or swapped sample therefore fails the exact comparison.
  for (uint32_t n = 0; n < 512; ++n) Floats(buffer)[n] = float(n) - 256.5f;
  // All-ones words are NaN, so a sample that is not overwritten, or is merely added to, cannot
  // compare equal.
  std::memset(vos::GuestToHost(*g_render_scratch), 0xFF, 4096);
  SoundEngine::Update(ctx, engine);

  // buffer_index counts floats, hence the factor 4 to get a byte address.
  uint32_t output = *g_render_scratch + 4 * voice->base.buffer_index;
  for (uint32_t n = 0; n < 512; ++n) ASSERT_EQ(float(Floats(output)[n]), float(n) - 256.5f) << n;
  EXPECT_TRUE(AllZero(buffer, 2048));
  EXPECT_EQ(voice->base.sounding, 1);

  // Released, the buffer goes back and the voice object is torn down in place.
  ASSERT_EQ(SoundObjectManager::Stop(ctx, manager, instance), 1u);
  Drain();
  SoundEngine::Service(ctx, engine);
  EXPECT_EQ(uint32_t(*g_live_dsp_objects), live_before);
  EXPECT_EQ(machine.heap().bytes_in_use(), heap_before);
}

// A summing effect takes audio inputs as its sources: what other instances mixed into the inputs during a frame
// leaves through the definition's output, each input at its own level.
TEST_F(AudioInputTest, ASummingEffectPassesItsInputsOnToTheOutput) {
  // Source a is linked to the level parameter and so plays at 1.0, not at its own constant 0.0; b
  // has no link (-1) and uses its constant 0.5. Sample 10 is thus 0.25 + 0.5 x 10 = 5.25.
  LockedObject* d = Load(
      "definition master\nfloat_parameter level 1.0\naudio_input1 a\naudio_input1 b\naudio_input2 unheard\n"
      "effect_gain main -1 0 1.0 0 2 @a @level 0 0.0 @b -1 0 0.5\nmix_node1 out @main\n");
  ASSERT_NE(d, nullptr);
  SoundModule* a = Module(d, 1);
  SoundModule* b = Module(d, 2);
  SoundModule* unheard = Module(d, 3);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, Guest(a), SoundModuleSlot::SourceKind, 0u),
            uint32_t(DspObjectKind::kVoiceObject));
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, Guest(b), SoundModuleSlot::SourceOffset, 0u),
            uint32_t(reinterpret_cast<StateModule*>(b)->state_offset));

  uint32_t instance = Guest(Create(d));
  ASSERT_NE(instance, 0u);
  ASSERT_EQ(SoundObjectManager::Play(ctx, manager, instance), 1u);
  // Of this zeroed block only the word at byte 40 is filled in, with the address the output is
  // mixed into.
  uint32_t destination = machine.heap().AllocZeroed(64);
  uint32_t heard = machine.heap().Alloc(kChannelBlockBytes, 128);
  *vos::GuestToHost<be<uint32_t>>(destination + 40) = heard;
  uint32_t out = LockedObject::FindAudioOutput1(ctx, d, machine.String("out"));
  ASSERT_NE(MixNode::PrepareState(ctx, out, instance, destination), 0u);
  auto input = [&](SoundModule* m) { return *vos::GuestToHost<be<uint32_t>>(SoundModule::SlotPointer(m, instance)); };
  // The effect's node mixes from the block after its sources begin; the inputs are filled afresh every frame.
  for (int frame = 0; frame < 3; ++frame) {
    // Cleared every frame because the mix node adds; otherwise the three frames would pile up and
    // the check after the loop would fail.
    std::memset(vos::GuestToHost(heard), 0, kChannelBlockBytes);
    for (uint32_t n = 0; n < 256; ++n) {
      Floats(input(a))[n] = 0.25f;
      Floats(input(b))[n] = float(n);
      // No source link names this input, so its large value would stand out if it leaked into the
      // mix.
      Floats(input(unheard))[n] = 100.0f;
    }
    SoundEngine::Update(ctx, engine);
  }
  for (uint32_t n = 0; n < 256; ++n) ASSERT_FLOAT_EQ(float(Floats(heard)[n]), 0.25f + 0.5f * float(n)) << n;
  EXPECT_TRUE(AllZero(input(a), kChannelBlockBytes));
  // The mix node adds onto what its destination holds (another sound of the frame), never over it.
  for (uint32_t n = 0; n < 256; ++n) {
    // With 2.0 already there, sample 10 must become 7.25; a node that overwrote would leave 5.25.
    Floats(heard)[n] = 2.0f;
    Floats(input(a))[n] = 0.25f;
    Floats(input(b))[n] = float(n);
  }
  SoundEngine::Update(ctx, engine);
  for (uint32_t n = 0; n < 256; ++n) ASSERT_FLOAT_EQ(float(Floats(heard)[n]), 2.25f + 0.5f * float(n)) << n;
}

}  // namespace
}  // namespace ozu::test
