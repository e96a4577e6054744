// Host scheduling for guest threads. The title's priorities (-15 idle .. 15 time-critical) become nice values of
// the host thread that runs it where the system lets a process raise its threads; where it does not, threads are
// only ever lowered. The sound path (the output worker and the audio render thread) asks for the edge by name.
#pragma once

#include <cstdint>

namespace vos::kernel {

// The nice value a title priority maps to: 0 stays 0, higher priorities run at lower nice values (at most 10
// steps either way). `raise_allowed` false keeps every result at 0 or above.
int32_t HostNiceFor(int32_t title_priority, bool raise_allowed);

// Whether this process may give a thread a nice value below 0 (probed once, on first use).
bool HostRaiseAllowed();

// Applies the title priority to the host thread `tid` (0: the calling thread). False when the system refused. A
// thread that took the sound path's edge keeps it (the call leaves it as it is); while the title's threads run
// lowered, only those at title priority 0 or below are lowered.
bool ApplyHostPriority(int32_t tid, int32_t title_priority);

// The calling thread carries sound to the device: it gets kAudioNice where raising is allowed. Where it is not,
// it stays at 0 and the title's own threads that start or set a priority afterwards are lowered by kLoweredNice
// instead, so the sound path still has the edge over them.
void GiveAudioThreadTheEdge();
constexpr int32_t kAudioNice = -10;
constexpr int32_t kLoweredNice = 5;

// For the threads that only move finished sound towards the device and never wait on a title lock (the audio
// render thread, the device's own thread): round-robin real-time scheduling where the system allows it (the
// privilege, or RLIMIT_RTPRIO, which caps the priority). On a busy machine a nice value, however low, still loses
// the CPU for a hundred milliseconds and more. Falls back to GiveAudioThreadTheEdge; true when real time was taken.
bool GiveAudioThreadRealtime();
constexpr int32_t kAudioRealtimePriority = 10;
// The priority GiveAudioThreadRealtime asks for: kAudioRealtimePriority, or the limit when that is lower.
int32_t AudioRealtimePriority();

// True once the sound path asked for the edge and raising was refused: the title's other threads are lowered.
bool LowerTitleThreads();

// The host thread id of the caller.
int32_t CurrentHostThreadId();

}  // namespace vos::kernel
