// The state hash of a run, for replays: the title registers how to hash its state; the hash is taken once, after
// the last presented frame of a --max_frames run (or when the window closes, whichever comes first), and logged as
// "State hash: <16 hex digits>" before the process exits.
#pragma once

#include <cstdint>

namespace vos {

using StateHashSource = uint64_t (*)();

void SetStateHashSource(StateHashSource source);
// Takes the hash now unless it was taken already (called on the title's thread after its last frame).
void CaptureStateHash();
// Logs the taken hash (taking it now when it was not) once; later calls log nothing.
void LogStateHash();

// FNV-1a, 64 bits, continued from `hash`.
constexpr uint64_t kStateHashSeed = 0xcbf29ce484222325ull;
uint64_t HashBytes(uint64_t hash, const void* data, uint64_t size);

}  // namespace vos
