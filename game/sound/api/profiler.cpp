/*
 * Keeps timing totals per name and channel in a fixed table of slots, measured with the system
 * performance counter. Init must run first, since it records the frequency and start count that
 * later readings depend on and marks the slots free. A name is then registered, timed with Begin
 * and End pairs, and printed by Report. Lookups go through Find, a linear search by name, and no
 * lock is taken here.
 */
#include "sound/api/profiler.h"

#include <cmath>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "vos/kernel/system_library.h"
#include "vos/kernel/thread_control.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

const char* Text(uint32_t name) { return vos::GuestToHost<const char>(name); }

// Seconds since Init. The tick difference is taken in 64-bit integers, so a large counter loses
// nothing there; the narrowing to float then keeps 24 significant bits, so resolution coarsens as
// the run grows longer.
float Now(Profiler* self) {
  be<int64_t> counter{0};
  vos::kernel::QueryPerformanceCounterWrapper(&counter);
  float elapsed = float(double(int64_t(counter) - Profiler::StartCount(self)));
  return elapsed / float(double(Profiler::Frequency(self)));
}

void ResetTimes(ProfilerSlot* slot) {
  for (uint32_t c = 0; c < kProfilerChannels; ++c) {
    slot->begin_time[c] = kProfilerInitialTime;
    slot->end_time[c] = kProfilerInitialTime;
    slot->total_time[c] = 0.0f;
  }
}

// Compares at most 31 characters, so names that differ only after that share a slot. A free slot
// starts with a zero byte and cannot match a non-empty name.
ProfilerSlot* Find(Profiler* self, uint32_t name) {
  for (ProfilerSlot& slot : self->slots)
    if (std::strncmp(slot.name, Text(name), kProfilerNameLength) == 0) return &slot;
  return nullptr;
}

}  // namespace

void Profiler::Init(Profiler* self) {
  be<int64_t> count{0};
  vos::kernel::QueryPerformanceFrequencyWrapper(&count);
  vos::StoreBE<int64_t>(self->frequency, count);
  count = 0;
  vos::kernel::QueryPerformanceCounterWrapper(&count);
  vos::StoreBE<int64_t>(self->start_count, count);
  for (ProfilerSlot& slot : self->slots) {
    slot.name[0] = 0;
    // Register fills at most the 31 bytes before this one, so the zero set here still ends a name
    // of full length.
    slot.terminator = 0;
    slot.registrations = 0;
    ResetTimes(&slot);
  }
}

// Registrations are counted: two calls with one name use one slot and need two Unregister calls to
// free it. When no slot is free, the name is dropped silently and Begin and End return 0 for it.
void Profiler::Register(Profiler* self, uint32_t name) {
  if (ProfilerSlot* slot = Find(self, name)) {
    slot->registrations = slot->registrations + 1;
    return;
  }
  for (ProfilerSlot& slot : self->slots) {
    if (slot.name[0]) continue;
    // Copied as strncpy would: at most 31 characters, the rest of the field zero.
    const char* text = Text(name);
    size_t length = strnlen(text, kProfilerNameLength);
    std::memset(slot.name, 0, kProfilerNameLength);
    std::memcpy(slot.name, text, length);
    slot.registrations = 1;
    ResetTimes(&slot);
    return;
  }
}

void Profiler::Unregister(Profiler* self, uint32_t name) {
  ProfilerSlot* slot = Find(self, name);
  if (!slot) return;
  int32_t old = slot->registrations;
  slot->registrations = old - 1;
  // Testing the count from before the decrement frees the slot exactly on the step from 1 to 0.
  if (old == 1) {
    slot->name[0] = 0;
    ResetTimes(slot);
  }
}

uint32_t Profiler::Begin(Profiler* self, uint32_t name, uint32_t channel) {
  if (channel >= kProfilerChannels) return 0;
  ProfilerSlot* slot = Find(self, name);
  if (!slot) return 0;
  slot->begin_time[channel] = Now(self);
  return 1;
}

uint32_t Profiler::End(Profiler* self, uint32_t name, uint32_t channel) {
  if (channel >= kProfilerChannels) return 0;
  ProfilerSlot* slot = Find(self, name);
  if (!slot) return 0;
  float t = Now(self);
  slot->end_time[channel] = t;
  // The begin time is not consumed, so each End needs its own Begin. Begin at 2.0 and End at 2.5
  // add 0.5 to the total.
  slot->total_time[channel] = float(slot->total_time[channel]) + (t - float(slot->begin_time[channel]));
  return 1;
}

// Begin times stay, so an interval open during the reset is still added in full by its End.
void Profiler::ResetTotals(Profiler* self) {
  for (ProfilerSlot& slot : self->slots)
    for (uint32_t c = 0; c < kProfilerChannels; ++c) slot.total_time[c] = 0.0f;
}

void Profiler::Report(Profiler* self, uint32_t channel_count) {
  uint32_t n = channel_count < kProfilerChannels ? channel_count : kProfilerChannels;
  vos::kernel::OutputDebugStringWrapper(fmt::format("Sound profile, {} channels (ms):\n", n).c_str());
  for (ProfilerSlot& slot : self->slots) {
    if (!slot.name[0]) continue;
    std::string line;
    float sum = 0.0f;
    for (uint32_t c = 0; c < n; ++c) {
      float scaled = float(slot.total_time[c]) * kProfilerReportScale;
      // The sum takes each product before it is rounded for print. Totals of 0.002 and 0.0015
      // seconds print as 2.000 and 1.500, with 3.500 after the bar.
      sum = std::fmaf(float(slot.total_time[c]), kProfilerReportScale, sum);
      line += fmt::format("{:9.3f} ", scaled);
    }
    line += fmt::format("| {:9.3f} {:4} {}\n", sum, int32_t(slot.registrations), std::string(slot.name, strnlen(slot.name, kProfilerNameLength)));
    vos::kernel::OutputDebugStringWrapper(line.c_str());
  }
}

VOS_GUEST_FUNCTION(Profiler::Init);
VOS_GUEST_FUNCTION(Profiler::Register);
VOS_GUEST_FUNCTION(Profiler::Unregister);
VOS_GUEST_FUNCTION(Profiler::Begin);
VOS_GUEST_FUNCTION(Profiler::End);
VOS_GUEST_FUNCTION(Profiler::ResetTotals);
VOS_GUEST_FUNCTION(Profiler::Report);

}  // namespace ozu
