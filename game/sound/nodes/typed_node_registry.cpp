/*
 * Passes the typed nodes' questions about samples on to the sound system object by virtual call.
 * Each function fetches that object anew from the node's definition and, when the definition has
 * none, answers a failure value of its own instead of calling.
 */
#include "sound/core/sound_system.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_kinds.h"
#include "sound/nodes/typed_node_common.h"
#include "sound/objects/locked_object.h"
#include "vos/ppc/guest_call.h"

namespace ozu::typed_node {

namespace {
// A guest address; callers must test it for 0 before using it as the object of a virtual call.
uint32_t Registry(const SoundModule* self) { return Definition(self)->build_argument; }
}  // namespace

// Without a registry neither output address is written here, so the caller must set both words
// beforehand.
uint32_t Lookup(vos::PPCContext& ctx, const SoundModule* self, uint32_t first_name, uint32_t second_name,
                uint32_t handle_address, uint32_t streamed_address) {
  uint32_t registry = Registry(self);
  if (!registry) return kSystemFailed;
  return CallVirtual<uint32_t>(ctx, registry, SoundSystemSlot::kLoadBank, first_name, second_name, handle_address,
                               streamed_address);
}

bool SampleMissingFromLoadedBank(uint32_t status) { return status == kSystemNoSuchEntry; }

uint32_t GetKind(vos::PPCContext& ctx, const SoundModule* self, uint32_t handle) {
  uint32_t registry = Registry(self);
  if (!registry) return uint32_t(SampleKind::kUnresolved);
  return CallVirtual<uint32_t>(ctx, registry, SoundSystemSlot::kGetEntryKind, handle);
}

// Without a registry the record at `format` stays as the caller prepared it.
uint32_t GetFormat(vos::PPCContext& ctx, const SoundModule* self, uint32_t handle, uint32_t format) {
  uint32_t registry = Registry(self);
  if (!registry) return kSystemNotFound;
  return CallVirtual<uint32_t>(ctx, registry, SoundSystemSlot::kPrepareEntry, handle, format, 0u, 0u);
}

uint32_t QueryHandle(vos::PPCContext& ctx, const SoundModule* self, uint32_t handle) {
  uint32_t registry = Registry(self);
  if (!registry) return kSystemFailed;
  return CallVirtual<uint32_t>(ctx, registry, SoundSystemSlot::kUnloadBank, handle);
}

}  // namespace ozu::typed_node
