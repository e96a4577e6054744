#include "sound/core/block_kernels.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "sound/common/diagnostics.h"
#include "sound/common/sound_numeric.h"
#include "vos/base/byte_order.h"
#include "vos/logging/logging.h"
#include "vos/memory/guest_memory.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

// Blocks are addressed in whole 16-byte vectors.
uint32_t Aligned(uint32_t address) { return address & ~15u; }

// The lanes of one block pass, read completely before anything is written, so the result never depends on how a
// destination overlaps its sources.
struct Lanes {
  float v[kChannelBlockFloats];
};
void Load(Lanes& lanes, uint32_t block) {
  const uint8_t* p = vos::GuestToHost<uint8_t>(Aligned(block));
  for (uint32_t i = 0; i < kChannelBlockFloats; ++i) lanes.v[i] = FlushDenormal(vos::LoadBE<float>(p + 4 * i));
}
void Store(uint32_t block, const Lanes& lanes) {
  uint8_t* p = vos::GuestToHost<uint8_t>(Aligned(block));
  for (uint32_t i = 0; i < kChannelBlockFloats; ++i) vos::StoreBE<float>(p + 4 * i, FlushDenormal(lanes.v[i]));
}

}  // namespace

void ClearChannelBuffers(uint32_t base, uint32_t count) {
  if (count == 0) return;
  // Every block set starts on a 128-byte line; one that does not is a fault of its maker, and clearing the line
  // below it would silence a neighbour's block.
  if (base & 127u) {
    vos::logging::Core()->critical("Sound blocks at 0x{:08X} do not start on a 128-byte line", base);
    vos::logging::FlushLogging();
    std::abort();
  }
  for (uint32_t c = 0; c < count; ++c) std::memset(vos::GuestToHost(base + c * kChannelBlockSize), 0, kChannelBlockSize);
}

void CopyBlock256(vos::PPCContext& ctx, uint32_t dst, uint32_t src) {
  if (Aligned(dst) == Aligned(src)) {
    SoundAssert(ctx, 0, 0);
    return;
  }
  std::memmove(vos::GuestToHost(Aligned(dst)), vos::GuestToHost(Aligned(src)), kChannelBlockSize);
}

void AddBlock256(uint32_t dst, uint32_t a, uint32_t b) {
  Lanes x, y;
  Load(x, a);
  Load(y, b);
  for (uint32_t i = 0; i < kChannelBlockFloats; ++i) x.v[i] = x.v[i] + y.v[i];
  Store(dst, x);
}

namespace {
// The multiply and the add stay two roundings, never one fused step.
void ScaleAdd(uint32_t dst, uint32_t a, uint32_t b, float gain) {
  gain = FlushDenormal(gain);
  Lanes x, y;
  Load(x, a);
  Load(y, b);
  for (uint32_t i = 0; i < kChannelBlockFloats; ++i) {
    float product = FlushDenormal(y.v[i] * gain);
    x.v[i] = product + x.v[i];
  }
  Store(dst, x);
}
}  // namespace

void ScaleAddBlock256(uint32_t dst, uint32_t a, uint32_t b, uint32_t gain_address) {
  ScaleAdd(dst, a, b, vos::LoadBE<float>(vos::GuestToHost(gain_address)));
}

void MixToOutputLayout(uint32_t output, uint32_t device_channels, uint32_t bus, uint32_t bus_channels,
                       uint32_t mode, float gain) {
  struct Pair {
    uint8_t out, in;
  };
  static constexpr Pair k6From1[] = {{2, 0}};
  static constexpr Pair k6From2[] = {{0, 0}, {1, 1}};
  static constexpr Pair k6From5[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {5, 4}};
  static constexpr Pair k6From6[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
  static constexpr Pair k1From1[] = {{0, 0}};
  const Pair* pairs = nullptr;
  uint32_t n = 0;
  auto pick = [&](const auto& table) {
    pairs = table;
    n = uint32_t(std::size(table));
  };
  if (device_channels == 6) {
    if (bus_channels == 5) pick(k6From5);
    else if (bus_channels == 2) pick(k6From2);
    else if (bus_channels == 1) pick(k6From1);
    else if (bus_channels == 6) pick(k6From6);
  } else if (device_channels == 1 && bus_channels == 1) {
    pick(k1From1);
  }
  if (!pairs || mode != kMixModeScaleAdd) return;
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t out = output + pairs[k].out * kChannelBlockSize;
    ScaleAdd(out, out, bus + pairs[k].in * kChannelBlockSize, gain);
  }
}

VOS_GUEST_FUNCTION(ClearChannelBuffers);
VOS_GUEST_FUNCTION(CopyBlock256);
VOS_GUEST_FUNCTION(AddBlock256);
VOS_GUEST_FUNCTION(ScaleAddBlock256);
VOS_GUEST_FUNCTION(MixToOutputLayout);

}  // namespace ozu
