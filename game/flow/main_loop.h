// The game's main: start-up of every subsystem in a fixed order, then the frame loop, one pass per presented frame;
// and the small thread that keeps the music-player status current.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/shared_routines.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// The start-up's three link-node pools are the entity, bullet and marker cell tables (entities/spatial_cells.h).

// The odd seed of the random generator from a tick count: bit 31 is dropped before doubling.
constexpr uint32_t StartupSeed(uint32_t ticks) { return ((ticks & 0x7FFFFFFFu) * 2u) + 1u; }

// The tick count, or the value of --random_seed in its place.
uint32_t StartupTickOrSeedFlag();
// Start-up runs once per process: what it creates (the particle buffers, the music-status thread) lives as long as
// the process does.
void Startup(vos::PPCContext& ctx);
// Startup, then FrameLoop.
[[noreturn]] void MainLoop(vos::PPCContext& ctx);
// One pass per presented frame, for ever.
[[noreturn]] void FrameLoop(vos::PPCContext& ctx);

// Diagnostics: an observer told the name of every step of the start-up and of each frame before it runs (tests
// record the order with it). Null (the default) observes nothing.
using MainLoopObserver = void (*)(const char* step);
void SetMainLoopObserver(MainLoopObserver observer);

}  // namespace ozu
