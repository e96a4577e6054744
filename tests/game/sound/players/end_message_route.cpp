// The road of a player's end message in the player tests: the real type-code dispatch reaches a real typed node
// of the engine's current instance, which passes the notification on to a recording sibling.
#include <mutex>

#include "sound/core/sound_engine.h"
#include "sound/nodes/multi_sample_node.h"
#include "sound/nodes/multi_voice_node.h"
#include "sound/nodes/single_voice_node.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/sound_object.h"
#include "tests/game/sound/players/player_fixture.h"

namespace {

struct Route {
  uint8_t code = 0;
  uint32_t payload = 0;
  uint32_t slot_area = 0;
  std::vector<std::pair<int64_t, int64_t>> delivered;
};
Route g_route;

uint32_t RecorderFlags() { return ozu::TypeCarriesEvent; }
void RecorderNotify(ozu::SoundModule* self, uint32_t state_base) {
  // The node hands its instance's state memory base on; anything else would be a wrong road.
  if (state_base == g_route.slot_area) g_route.delivered.emplace_back(g_route.code, g_route.payload);
}

}  // namespace

VOS_GUEST_FUNCTION(RecorderFlags);
VOS_GUEST_FUNCTION(RecorderNotify);

namespace ozu::test {
namespace {

using S = SoundModuleSlot;
vos::GuestVTable kEndRecorderVTable("kEndRecorderVTable",
                                    ModuleTable({{S::TypeFlags, &vos::GuestEntry<&RecorderFlags>},
                                                 {S::Notify, &vos::GuestEntry<&RecorderNotify>}}));

}  // namespace

void RouteEndMessages(GuestMachine& machine, uint8_t code, uint32_t payload) {
  g_route = {};
  g_route.code = code;
  g_route.payload = payload;
  auto& heap = machine.heap();
  // A test that runs an engine keeps it (its voices live there); otherwise a bare one holds the current object.
  uint32_t existing = *g_sound_engine;
  auto* engine = vos::GuestToHost<SoundEngine>(existing ? existing : heap.AllocZeroed(sizeof(SoundEngine)));
  if (!existing) *g_sound_engine = vos::HostToGuest(engine);

  uint32_t definition = heap.AllocZeroed(sizeof(LockedObject));
  auto* def = vos::GuestToHost<LockedObject>(definition);
  uint32_t arena = heap.AllocZeroed(256);
  uint32_t records = heap.AllocZeroed(256);
  uint32_t children = heap.AllocZeroed(8);
  def->arena = arena;
  def->records = records;
  def->debug_name = machine.String("route");
  def->modules.data = children;
  def->modules.count = 1u;
  def->modules.capacity = 1u;
  // Child 0 records; the node (at the arena's start, node offset 0) names it as its message link.
  uint32_t recorder = heap.AllocZeroed(sizeof(SoundModule));
  SoundModule::Construct(vos::GuestToHost<SoundModule>(recorder), kEndRecorderVTable.guest(), definition);
  *vos::GuestToHost<be<uint32_t>>(children) = recorder;

  uint32_t table = 0, link_offset = 0, node_word = 0;
  switch (code) {
    case '9': table = kTypedNode9VTable.guest(), link_offset = 72, node_word = 28; break;
    case '8': table = kTypedNode8VTable.guest(), link_offset = 72, node_word = 28; break;
    case '5': table = kTypedNode5VTable.guest(), link_offset = 64, node_word = 32; break;
    case '4': table = kTypedNode4VTable.guest(), link_offset = 64, node_word = 32; break;
    case '6': table = kTypedNode6VTable.guest(), link_offset = 76, node_word = 36; break;
    default: return;
  }
  auto* node = vos::GuestToHost<SoundModule>(arena);
  SoundModule::Construct(node, table, definition);
  node->record_offset = 0u;
  node->slot_offset = payload;
  *vos::GuestToHost<be<int32_t>>(records + link_offset) = 0;

  uint32_t instance = heap.AllocZeroed(sizeof(SoundObject) + 256);
  auto* obj = vos::GuestToHost<SoundObject>(instance);
  obj->owner = definition;
  obj->slot_area = instance + uint32_t(sizeof(SoundObject));
  g_route.slot_area = obj->slot_area;
  *vos::GuestToHost<be<uint32_t>>(uint32_t(obj->slot_area) + payload + node_word) = 0u;  // the node offset
  engine->object_manager.current_update_object = instance;
}

std::vector<std::pair<int64_t, int64_t>> RoutedEndMessages() { return g_route.delivered; }
void ResetEndRoute() { g_route = {}; }

}  // namespace ozu::test
