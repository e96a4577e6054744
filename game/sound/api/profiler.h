// The object manager's update profiler: named slots, eight timing channels each, totals in seconds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr uint32_t kProfilerSlots = 256;
constexpr uint32_t kProfilerChannels = 8;
constexpr uint32_t kProfilerNameLength = 31;
// The begin and end times of an unused channel, and the report's unit (milliseconds).
constexpr float kProfilerInitialTime = 0.0f;
constexpr float kProfilerReportScale = 1000.0f;

struct ProfilerSlot {
  /* 0x00 */ char name[kProfilerNameLength];
  /* 0x1F */ char terminator;
  /* 0x20 */ be<int32_t> registrations;
  /* 0x24 */ be<float> begin_time[kProfilerChannels];
  /* 0x44 */ be<float> end_time[kProfilerChannels];
  /* 0x64 */ be<float> total_time[kProfilerChannels];
};
static_assert(offsetof(ProfilerSlot, registrations) == 32);
static_assert(offsetof(ProfilerSlot, begin_time) == 36);
static_assert(offsetof(ProfilerSlot, end_time) == 68);
static_assert(offsetof(ProfilerSlot, total_time) == 100);
static_assert(sizeof(ProfilerSlot) == 132);

struct Profiler {
  // The two counts as raw guest bytes: the record sits 4 bytes off an 8-byte boundary inside the engine, where a
  // 64-bit field of the host's own alignment would not fit.
  /* 0x00 */ uint8_t start_count[8];
  /* 0x08 */ uint8_t frequency[8];
  /* 0x10 */ ProfilerSlot slots[kProfilerSlots];

  static void Init(Profiler* self);
  static void Register(Profiler* self, uint32_t name);
  static void Unregister(Profiler* self, uint32_t name);
  static uint32_t Begin(Profiler* self, uint32_t name, uint32_t channel);
  static uint32_t End(Profiler* self, uint32_t name, uint32_t channel);
  static void ResetTotals(Profiler* self);
  static void Report(Profiler* self, uint32_t channel_count);
  static int64_t StartCount(const Profiler* self) { return vos::LoadBE<int64_t>(self->start_count); }
  static int64_t Frequency(const Profiler* self) { return vos::LoadBE<int64_t>(self->frequency); }
};
static_assert(alignof(Profiler) == 4);
static_assert(offsetof(Profiler, slots) == 16);
static_assert(sizeof(Profiler) == 33808);

}  // namespace ozu
