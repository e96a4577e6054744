/*
 * Checks a sound DSP object's lifetime count, its one-time buffer assignment and its one-time
 * kernel scratch reservation. `Make` lays out an object, its kernel table and the kernel headers
 * in guest memory, then stores the header base in a context block the reservation calls receive.
 * Each test must call `Make` first, since it sets `memory_` and `context_`.
 */
#include <gtest/gtest.h>

#include "sound/objects/dsp_object.h"
#include <array>

#include "support/guest_fixture.h"

namespace ozu::test {
namespace {

class DspObjectTest : public GuestTest {
 protected:
  // An object with `kernels` entries at +40 and their kernel headers in a kernel memory of its own.
  SoundDspObject* Make(uint32_t channels, std::vector<std::array<uint32_t, 3>> kernels) {
    auto* o = vos::GuestToHost<SoundDspObject>(machine.heap().AllocZeroed(40 + 8 * uint32_t(kernels.size())));
    SoundDspObject::Construct(o, 0x1234, channels);
    o->kernel_table_offset = 40;
    o->kernel_count = uint16_t(kernels.size());
    // One header more than requested, so `Kernel(0)` stays inside the allocation even with an
    // empty kernel list.
    memory_ = machine.heap().AllocZeroed(48 * uint32_t(kernels.size() + 1));
    for (uint32_t i = 0; i < kernels.size(); ++i) {
      auto* e = vos::GuestToHost<KernelChainEntry>(vos::HostToGuest(o) + 40 + 8 * i);
      e->code = kernels[i][0] == 0xFFFFFFFF ? kEmptyKernelEntry : 1u;  // the entry's code is not the one read
      // Relative to `memory_`, not to the object; the base is found through the word at +20 of the
      // context.
      e->state_offset = 48 * i;
      auto* k = vos::GuestToHost<DspKernelHeader>(memory_ + 48 * i);
      k->code = kernels[i][0];
      k->channel_count = uint16_t(kernels[i][1]);
      k->block_count = kernels[i][2];
    }
    context_ = machine.heap().AllocZeroed(32);
    *vos::GuestToHost<be<uint32_t>>(context_ + 20) = memory_;
    return o;
  }
  // Refers to the headers of the latest `Make` call, which replaces `memory_`.
  DspKernelHeader* Kernel(uint32_t i) { return vos::GuestToHost<DspKernelHeader>(memory_ + 48 * i); }
  uint32_t memory_ = 0, context_ = 0;
};

TEST_F(DspObjectTest, ConstructionCountsAndClears) {
  // Compared as a difference, because the other tests here never destroy their objects.
  uint32_t before = *g_live_dsp_objects;
  SoundDspObject* o = Make(3, {});
  EXPECT_EQ(*g_live_dsp_objects, before + 1);
  EXPECT_EQ(o->frame_stamp, kInitialFrameStamp);
  EXPECT_EQ(o->reserved_b, 1);
  EXPECT_EQ(o->channel_count, 3u);
  EXPECT_EQ(o->name, 0x1234u);
  EXPECT_EQ(o->buffer_index | o->memory_assigned | o->scratch_reserved | o->sounding | o->block_cleared, 0u);
  SoundDspObject::DeletingDestructor(ctx, o, 0);
  EXPECT_EQ(*g_live_dsp_objects, before);
}

TEST_F(DspObjectTest, MemoryIsAssignedOnce) {
  SoundDspObject* o = Make(2, {});
  // Two channels advance the index by 256 each: 1000 + 2 * 256 = 1512.
  EXPECT_EQ(SoundDspObject::AssignMemory(ctx, o, context_, 1000), 1512u);
  // A repeated call hands its start index back unchanged and keeps the first buffer.
  EXPECT_EQ(SoundDspObject::AssignMemory(ctx, o, context_, 5000), 5000u);
  EXPECT_EQ(o->buffer_index, 1000u);
}

TEST_F(DspObjectTest, KernelScratchDoublesTheWholeSum) {
  struct Case {
    const char* name;
    std::vector<std::array<uint32_t, 3>> kernels;  // {kernel code, channels, block count}
    uint32_t result;
    std::vector<uint32_t> scratch_index;  // per kernel, for the channel-mix ones
  };
  const Case cases[] = {
      {"resampler", {{11, 1, 0}}, 256, {0}},
      {"channel mix", {{18, 2, 1}}, 4096, {0}},
      {"resampler then mix", {{11, 1, 0}, {18, 1, 0}}, 1536, {0, 256}},
      {"empty entries and other kernels", {{0xFFFFFFFF, 1, 0}, {3, 2, 5}}, 0, {0, 0}},
      {"no kernels", {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundDspObject* o = Make(1, c.kernels);
    EXPECT_EQ(SoundDspObject::ReserveKernelScratch(ctx, o, context_, 0), c.result);
    EXPECT_EQ(o->scratch_reserved, 1);
    for (uint32_t i = 0; i < c.scratch_index.size(); ++i) EXPECT_EQ(Kernel(i)->scratch_index, c.scratch_index[i]);
    Kernel(0)->code = 11;  // a second pass sees no change
    EXPECT_EQ(SoundDspObject::ReserveKernelScratch(ctx, o, context_, 77), 77u);
  }
}

}  // namespace
}  // namespace ozu::test
