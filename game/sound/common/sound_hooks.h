// The engine's process-wide hook words: guest code addresses the game installs, 0 for the built-in behaviour.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"

namespace ozu {

using vos::gaddr;

struct SoundHooks {
  /* 0x00 */ gaddr alloc;           // (size, alignment) -> memory
  /* 0x04 */ gaddr free;            // (memory)
  /* 0x08 */ gaddr physical_alloc;  // (size, alignment) -> memory
  /* 0x0C */ gaddr physical_free;   // (memory)
  /* 0x10 */ gaddr reserved_a;      // stored, never read
  /* 0x14 */ gaddr warning;         // (text)
  /* 0x18 */ gaddr trace;           // (text); failed assertions too
  /* 0x1C */ gaddr reserved_b;      // stored, never read
};
static_assert(offsetof(SoundHooks, warning) == 0x14);
static_assert(offsetof(SoundHooks, trace) == 0x18);
static_assert(sizeof(SoundHooks) == 32);

// The file hooks the engine's file layer calls in place of the system's files.
struct SoundFileHooks {
  /* 0x00 */ gaddr open;
  /* 0x04 */ gaddr read;
  /* 0x08 */ gaddr seek;
  /* 0x0C */ gaddr write;
  /* 0x10 */ gaddr close;
  /* 0x14 */ gaddr size;
  /* 0x18 */ gaddr begin_access;
  /* 0x1C */ gaddr end_access;
};
static_assert(sizeof(SoundFileHooks) == 32);

extern vos::GuestGlobal<SoundHooks> g_sound_hooks;
extern vos::GuestGlobal<SoundFileHooks> g_sound_file_hooks;

}  // namespace ozu
