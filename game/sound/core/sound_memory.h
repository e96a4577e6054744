// All memory of the sound engine: ordinary blocks (through the game's hooks or the guest heap, with a header word
// and an alignment) and physical blocks (through the game's hooks or the console's physical allocation).
#pragma once

#include <cstdint>

#include "vos/ppc/ppc_context.h"

namespace ozu {

// Alignments above this count as this.
constexpr uint32_t kSoundMaxAlignment = 128;
// Physical protection words by size: read-write with 16 MiB pages, with 64 KiB pages, or plain.
constexpr uint32_t kPhysicalProtect16M = 0x80000004;
constexpr uint32_t kPhysicalProtect64K = 0x20000004;
constexpr uint32_t kPhysicalProtectPlain = 4;
constexpr uint32_t kPhysical16MThreshold = 0x1000000;
constexpr uint32_t kPhysical64KThreshold = 0x10000;

// The protection word a built-in physical block of `size` bytes asks for.
uint32_t PhysicalProtectionFor(uint32_t size);

// A block of at least `size` bytes at the (capped) alignment, ordinary when `physical` is 0; 0 on failure. An
// ordinary built-in block keeps the heap's own address in the word just below the returned one.
uint32_t SoundAlloc(vos::PPCContext& ctx, uint32_t size, uint32_t alignment, int32_t physical);
// Gives back a block of SoundAlloc made with the same `physical` flag (and the same hooks).
void SoundFree(vos::PPCContext& ctx, uint32_t pointer, int32_t physical);
// The engine object's own forms: alignment 1, ordinary memory.
uint32_t SoundEngineAlloc(vos::PPCContext& ctx, uint32_t size);
void SoundEngineFree(vos::PPCContext& ctx, uint32_t pointer);
// The class operators of the engine's objects.
uint32_t SoundOperatorNew(vos::PPCContext& ctx, uint32_t size);
void SoundOperatorDelete(vos::PPCContext& ctx, uint32_t pointer);

}  // namespace ozu
