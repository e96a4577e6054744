// The mix node: the simplest node of a sound definition. Its record names one child as its source; per instance
// it owns a small DSP object (`MixNode`, kind 4) that pulls that source and adds its channel blocks onto a
// destination buffer it does not own, typically one of the engine's output buses, so that the top of an
// instance's graph is heard. Four definition classes of one shape: 1, 2, 5 and 6 channels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/core/input_link.h"
#include "sound/objects/dsp_object.h"
#include "sound/objects/sound_module.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// Record codes of the four definition classes (payload {name, source child}) and their channel counts.
constexpr uint32_t kMixNodeCodes[4] = {13, 15, 17, 185};
constexpr uint32_t kMixNodeChannels[4] = {1, 2, 5, 6};

enum class MixNodeSlot : uint32_t {
  DeletingDestructor = 0,  // (flags) -> node
  AssignMemory = 1,        // (context, cursor) -> cursor
  WalkInputs = 2,          // (context, cursor) -> cursor
  Unused3 = 3,
  PullInput = 4,           // (context, audible) -> 0
};

constexpr uint32_t kMixNodeEntryTableOffset = 56;

struct MixNode {
  /* 0x00 */ SoundDspObject base;  // kind 4
  /* 0x28 */ be<uint32_t> unused;
  /* 0x2C */ InputLink source;
  /* 0x34 */ be<uint32_t> destination;  // first channel block of the destination; 0 = none
  // 0x38: N kernel-chain entries

  static uint32_t GetSize(uint32_t channels, uint32_t entry_count);
  static void Init(MixNode* self, uint32_t name, uint32_t channels, uint32_t entry_count);
  static uint32_t AssignMemory(vos::PPCContext& ctx, MixNode* self, uint32_t context, uint32_t cursor);
  static uint32_t WalkInputs(vos::PPCContext& ctx, MixNode* self, uint32_t context, uint32_t cursor);
  // Pulls the source and adds what it sounded onto the destination; always 0.
  static uint8_t PullInput(vos::PPCContext& ctx, MixNode* self, uint32_t context, uint32_t audible);
  static void SetDestination(MixNode* self, uint32_t address);
  static void SetSource(MixNode* self, uint32_t kind, uint32_t offset);
  static uint32_t Unsupported(vos::PPCContext& ctx, MixNode* self);
  static MixNode* DeletingDestructor(vos::PPCContext& ctx, MixNode* self, uint32_t flags);

  // The engine's choice of where an instance's mix node delivers: `destination` is a bus object or another
  // node's object (its buffer address is its word +40), or 0 to detach. `module` must be a mix node of the
  // instance's definition; anything else is reported and left alone. Returns the node, or 0.
  static uint32_t PrepareState(vos::PPCContext& ctx, uint32_t module, uint32_t instance, uint32_t destination);
};
static_assert(offsetof(MixNode, source) == 44);
static_assert(offsetof(MixNode, destination) == 52);
static_assert(sizeof(MixNode) == kMixNodeEntryTableOffset);

// The definition classes: the module base, then the node's offset in an instance's state area.
template <uint32_t Channels>
struct MixNodeDefinition {
  static SoundModule* DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags);
  static uint32_t LoadDefinition(vos::PPCContext& ctx, SoundModule* self, uint32_t record);
  static uint32_t SlotSize(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t PlaceInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t offset);
  static void InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void ConnectInputs(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void PullInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void ReleaseInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static uint32_t ClassName(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t SourceKind(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t SourceOffset(vos::PPCContext& ctx, SoundModule* self);
};

extern vos::GuestVTable kMixNodeVTable;
extern vos::GuestVTable kMixNodeDefinition1VTable;
extern vos::GuestVTable kMixNodeDefinition2VTable;
extern vos::GuestVTable kMixNodeDefinition5VTable;
extern vos::GuestVTable kMixNodeDefinition6VTable;

}  // namespace ozu
