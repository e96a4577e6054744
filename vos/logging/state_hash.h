// The state hash of a run, for replays: the title registers how to hash its state; the hash is taken once, after
// the last presented frame of a --max_frames run (or, when the window closes first, at the end of the frame the
// title is in), always on the title's thread, and logged as "State hash: <16 hex digits>" before the process exits.
#pragma once

#include <cstdint>
#include <functional>

namespace vos {

using StateHashSource = uint64_t (*)();

void SetStateHashSource(StateHashSource source);
// Takes the hash now unless it was taken already (called on the title's thread after its last frame).
void CaptureStateHash();
// Logs the taken hash (taking it now when it was not) once; later calls log nothing. Only the title's thread may
// take it: elsewhere the world is still being stepped.
void LogStateHash();
// From any other thread: asks the title's thread to take the hash at the end of its current frame and waits up to
// `timeout_ms` for it, and another `timeout_ms` each time `busy` (when given) says the title is still at work; then
// logs it, or that none was taken. Once per process, as LogStateHash.
void LogStateHashFromOtherThread(int timeout_ms, const std::function<bool()>& busy = {});
// Called by the title's thread at each frame end: takes the hash when another thread asked for it.
void CaptureStateHashIfRequested();
// Forgets a taken and logged hash, for a test that runs again in one process.
void ResetStateHashForTesting();

// FNV-1a, 64 bits, continued from `hash`.
constexpr uint64_t kStateHashSeed = 0xcbf29ce484222325ull;
uint64_t HashBytes(uint64_t hash, const void* data, uint64_t size);

}  // namespace vos
