// PLACEHOLDERS: see placeholders.h. Every entry here is removed by the work that writes its subsystem.
#include "core/placeholders.h"
#include "spawner/spawn_director.h"

#include <array>
#include <cmath>

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

#include "core/game_object.h"
#include "core/main_loop.h"
#include "draw/graphics_startup.h"
#include "draw/screen_queues.h"
#include "draw/video_mode.h"
#include "effects/arena_bounds.h"
#include "effects/background_grid.h"
#include "effects/colour_cycle.h"
#include "effects/particle_system.h"
#include "entities/bullet.h"
#include "enemies_a/entity_kind25.h"
#include "enemies_b/blast.h"
#include "entities/entity_lists.h"
#include "entities/player_ship.h"
#include "shaders/shader_programs.h"
#include "sound/api/object_manager.h"
#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/module_codes.h"
#include "sound/objects/sound_module.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_memory.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {
// Guards g_calls, which is touched only with this lock held.
std::mutex g_calls_lock;
std::deque<PlaceholderCall> g_calls;

// Keeps the latest calls only: once the list is full, the oldest entry goes before the new one is
// added. The limit has to be above 0, as there would be nothing to pop from an empty list.
void Record(const char* name, int64_t a = 0, int64_t b = 0, int64_t c = 0) {
  std::lock_guard guard(g_calls_lock);
  if (g_calls.size() == kPlaceholderCallLimit) g_calls.pop_front();
  g_calls.push_back({name, a, b, c});
}
}  // namespace

// Returns a copy, oldest call first. The copy is complete before the lock is released, so later
// calls cannot change it.
std::vector<PlaceholderCall> PlaceholderCalls() {
  std::lock_guard guard(g_calls_lock);
  return {g_calls.begin(), g_calls.end()};
}

// Copies already handed out by PlaceholderCalls keep their entries.
void ClearPlaceholderCalls() {
  std::lock_guard guard(g_calls_lock);
  g_calls.clear();
}





VOS_GUEST_GLOBAL(RenderSettings, g_render_settings);
namespace {
// Sets this one field and leaves the rest of the settings as they are.
void InitRenderSettings() { g_render_settings->applied_present_interval = 1; }
}  // namespace
VOS_GUEST_FUNCTION(InitRenderSettings);
VOS_STATIC_INITIALIZER("06.render.settings", InitRenderSettings);

// Null for every index, so a caller has to test the result before reading through it.
PlayerArenaSettings* PlayerRecordArenaSettings(int32_t) { return nullptr; }
OZU_FLAG_VARIABLE("09.enemies.freeze", g_freeze_enemies, "FreezeEnemies", false);
// The result depends on the length alone: 3 gives (3, 0) on each call. Exactly two values are
// written, so out needs room for two.
void RandomUnitVector(be<float>* out, float length) {
  out[0] = length;
  out[1] = 0.0f;
}



namespace {
// Steps over a module's record without keeping anything but its name. The return value is the
// address where the record ends: a payload at 0x1000 measuring 0x40 bytes gives 0x1040.
uint32_t PlaceholderModuleParse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload) {
  // The module's type code is the word directly in front of the object, so it must be in place
  // there before this is called.
  uint32_t code = *vos::GuestToHost<be<uint32_t>>(vos::HostToGuest(self) - 4);
  // Lets MeasureRecord read the record by offset from the payload, with the guest's byte order
  // handled here.
  auto word = [&](uint32_t offset) -> uint32_t { return *vos::GuestToHost<be<uint32_t>>(payload + offset); };
  SoundModule::ParseName(self, payload);
  // The loader has checked every record against the file, so the measure cannot fail here.
  std::optional<RecordSizes> sizes = MeasureRecord(ModuleCode(code), 0xFFFFFFFFull, word);
  // Without a measure the address comes back unchanged.
  return payload + (sizes ? sizes->payload_bytes : 0);
}
// Shared by slots 2 and 16 of the table below.
uint32_t PlaceholderModuleZero(vos::PPCContext& ctx, SoundModule* self) { return 0; }
// Hands the offset back as it came, so the module adds nothing to it: 0x40 in, 0x40 out.
uint32_t PlaceholderModulePlace(vos::PPCContext& ctx, SoundModule* self, uint32_t offset) { return offset; }
uint32_t PlaceholderModuleName(vos::PPCContext& ctx, SoundModule* self);
VOS_GUEST_TEXT(kPlaceholderModuleName, "PlaceholderModule");
// Returns the text's guest address, not a host pointer.
uint32_t PlaceholderModuleName(vos::PPCContext& ctx, SoundModule* self) { return kPlaceholderModuleName.guest(); }
}  // namespace
VOS_GUEST_FUNCTION(PlaceholderModuleParse);
VOS_GUEST_FUNCTION(PlaceholderModuleZero);
VOS_GUEST_FUNCTION(PlaceholderModulePlace);
VOS_GUEST_FUNCTION(PlaceholderModuleName);

using vos::GuestEntry;
// The position in this list is the slot number, 0 to 24, so an entry added or removed in the
// middle would shift all later ones. Slots 1, 2, 15, 16 and 24 use the functions above; the others
// take SoundModule's own.
VOS_GUEST_VTABLE(kPlaceholderModuleVTable,
                 &GuestEntry<&SoundModule::DeletingDestructor>,
                 &GuestEntry<&PlaceholderModuleParse>,
                 &GuestEntry<&PlaceholderModuleZero>,
                 &GuestEntry<&SoundModule::NoInstanceWork>,    // 3
                 &GuestEntry<&SoundModule::Unsupported>,       // 4
                 &GuestEntry<&SoundModule::Unsupported>,       // 5
                 &GuestEntry<&SoundModule::NoInstanceWork>,    // 6
                 &GuestEntry<&SoundModule::Unsupported>,       // 7
                 &GuestEntry<&SoundModule::Unsupported>,       // 8
                 &GuestEntry<&SoundModule::Unsupported>,       // 9
                 &GuestEntry<&SoundModule::Unsupported>,       // 10
                 &GuestEntry<&SoundModule::NoInstanceWork>,    // 11
                 &GuestEntry<&SoundModule::NoInstanceWork>,    // 12
                 &GuestEntry<&SoundModule::ZeroValue>,         // 13
                 &GuestEntry<&SoundModule::UnsupportedZero>,   // 14
                 &GuestEntry<&PlaceholderModuleName>,          // 15
                 &GuestEntry<&PlaceholderModuleZero>,          // 16
                 &GuestEntry<&SoundModule::Unsupported>,       // 17
                 &GuestEntry<&SoundModule::NoKind>,            // 18
                 &GuestEntry<&SoundModule::NoKind>,            // 19
                 &GuestEntry<&SoundModule::UnsupportedZero>,   // 20
                 &GuestEntry<&SoundModule::UnsupportedZero>,   // 21
                 &GuestEntry<&SoundModule::UnsupportedZero>,   // 22
                 &GuestEntry<&SoundModule::UnsupportedZero>,   // 23
                 &GuestEntry<&PlaceholderModulePlace>);        // 24



VOS_GUEST_FUNCTION(PlayerRecordArenaSettings);
VOS_GUEST_FUNCTION(RandomUnitVector);

}  // namespace ozu
