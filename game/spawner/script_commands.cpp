/*
 * Turns the words of a stage script into commands that spawn enemies or set the script's wait, and
 * that can tell beforehand how many enemies they stand for. Create picks a class by its word and
 * gives it zeroed guest memory, a vtable and defaults; Parse fills the fields from a key-value
 * line; Execute acts on them. Create's defaults have to be in place before Parse, because several
 * fields are left alone when a key is missing or its value is unknown. Callers that hold only a
 * base pointer go through the CallX helpers, which find the method in the guest vtable. Player and
 * corner positions are looked up at execution, not at parsing.
 */
#include <algorithm>
#include <cctype>
#include <cstring>

#include "effects/arena_bounds.h"
#include "entities/player_ship.h"
#include "entities/spawn_placement.h"
#include "entities/spawner_constants.h"
#include "spawner/scripted_mode.h"
#include "spawner/spawn_patterns.h"
#include "spawner/stage_script_words.h"
#include "vos/crt/string.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

// The entries in each table must stand in the order of the ScriptSlot values, since Slot finds a
// method by its position alone.
VOS_GUEST_VTABLE(kSpawnCommandVTable, &GuestEntry<&SpawnCommand::Parse>, &GuestEntry<&SpawnCommand::Execute>,
                 &GuestEntry<&SpawnCommand::GetCount>, &GuestEntry<&SpawnCommand::GetYield>);
// A wait makes no enemies, so it takes the base class's count and yield, which return 0.
VOS_GUEST_VTABLE(kWaitCommandVTable, &GuestEntry<&WaitCommand::Parse>, &GuestEntry<&WaitCommand::Execute>,
                 &GuestEntry<&ScriptCommand::GetCount>, &GuestEntry<&ScriptCommand::GetYield>);
VOS_GUEST_VTABLE(kSideCommandVTable, &GuestEntry<&SideCommand::Parse>, &GuestEntry<&SideCommand::Execute>,
                 &GuestEntry<&SideCommand::GetCount>, &GuestEntry<&SideCommand::GetYield>);
VOS_GUEST_VTABLE(kRingCommandVTable, &GuestEntry<&RingCommand::Parse>, &GuestEntry<&RingCommand::Execute>,
                 &GuestEntry<&RingCommand::GetCount>, &GuestEntry<&RingCommand::GetYield>);
VOS_GUEST_VTABLE(kClusterCommandVTable, &GuestEntry<&ClusterCommand::Parse>, &GuestEntry<&ClusterCommand::Execute>,
                 &GuestEntry<&ClusterCommand::GetCount>, &GuestEntry<&ClusterCommand::GetYield>);

namespace {
// These values do two jobs: they index kAnchorNames and select the branch in AnchorPoint. Values 0
// to 7 are the fixed points on the arena's edge.
constexpr int32_t kAnchorCentre = 8;
constexpr int32_t kAnchorCorner = 9;
constexpr int32_t kAnchorPlayer = 10;

// Vtable entries are 4-byte big-endian guest addresses, so slot 2 is read 8 bytes past the table's
// start.
uint32_t Slot(const ScriptCommand* self, ScriptSlot slot) {
  return vos::LoadBE<uint32_t>(vos::GuestToHost(uint32_t(self->vtable) + 4 * uint32_t(slot)));
}

// Returns a guest address, or 0 when the allocation fails. No constructor runs, so all-zero fields
// must be a valid start for T, apart from what Create sets afterwards.
template <typename T>
uint32_t NewCommand(const vos::GuestVTable& table) {
  const uint32_t memory = vos::GuestNew(sizeof(T));
  if (!memory) return 0;
  auto* self = vos::GuestToHost<T>(memory);
  std::memset(self, 0, sizeof(T));
  // Has to follow the memset, which would otherwise wipe the vtable pointer.
  self->base.vtable = table.guest();
  return memory;
}

// -1 when the value names no anchor.
int32_t AnchorIndex(const char* value) {
  for (int32_t i = 0; i < kAnchorCount; ++i)
    if (vos::crt::Stricmp(value, kAnchorNames[i]) == 0) return i;
  return -1;
}
}  // namespace

// The word is matched without regard to case. The result is 0 both for an unknown word and for a
// failed allocation, so a caller can't tell the two apart.
uint32_t ScriptCommand::Create(const char* word) {
  uint32_t made = 0;
  if (vos::crt::Stricmp(word, "Spawn") == 0) {
    made = NewCommand<SpawnCommand>(kSpawnCommandVTable);
    if (made) {
      auto* c = vos::GuestToHost<SpawnCommand>(made);
      // These limits hold unless the line carries its own "distance" or "maxdistance", which Parse
      // checks one by one.
      c->min_distance = kSpawnSpacing;
      c->max_distance = kSpawnMaxDistance;
    }
  } else if (vos::crt::Stricmp(word, "Wait") == 0) {
    made = NewCommand<WaitCommand>(kWaitCommandVTable);
  } else if (vos::crt::Stricmp(word, "Side") == 0) {
    made = NewCommand<SideCommand>(kSideCommandVTable);
    // Zero would mean the north side, so -1 marks a side that has not been given.
    if (made) vos::GuestToHost<SideCommand>(made)->side = -1;
  } else if (vos::crt::Stricmp(word, "Ring") == 0) {
    // The zeroed centre field already means the earliest player, so a ring needs no further
    // default.
    made = NewCommand<RingCommand>(kRingCommandVTable);
  } else if (vos::crt::Stricmp(word, "Cluster") == 0) {
    made = NewCommand<ClusterCommand>(kClusterCommandVTable);
    // With -1 AnchorPoint falls through to the arena's centre, whereas a zero would name the first
    // edge point.
    if (made) vos::GuestToHost<ClusterCommand>(made)->anchor = -1;
  }
  return made;
}

int32_t ScriptCommand::GetCount(ScriptCommand*) { return 0; }
int32_t ScriptCommand::GetYield(ScriptCommand*) { return 0; }

// The helpers pass guest addresses, so the command and its argument must both live in guest
// memory.
void ScriptCommand::CallParse(vos::PPCContext& ctx, ScriptCommand* self, KeyValueRecord* line) {
  vos::CallGuest(ctx, Slot(self, ScriptSlot::kParse), vos::HostToGuest(self), vos::HostToGuest(line));
}
void ScriptCommand::CallExecute(vos::PPCContext& ctx, ScriptCommand* self, ScriptRunContext* run) {
  vos::CallGuest(ctx, Slot(self, ScriptSlot::kExecute), vos::HostToGuest(self), vos::HostToGuest(run));
}
int32_t ScriptCommand::CallGetCount(vos::PPCContext& ctx, ScriptCommand* self) {
  return vos::CallGuest<int32_t>(ctx, Slot(self, ScriptSlot::kGetCount), vos::HostToGuest(self));
}
int32_t ScriptCommand::CallGetYield(vos::PPCContext& ctx, ScriptCommand* self) {
  return vos::CallGuest<int32_t>(ctx, Slot(self, ScriptSlot::kGetYield), vos::HostToGuest(self));
}

// Weighs a number of spawns by a factor for the type. Fourteen of type 12 give 14 * 4 = 56; a type
// not listed gives 0 whatever the count.
int32_t PatternSpawnCount(int32_t type, int32_t count) {
  int32_t factor = 0;
  switch (type) {
    case 7: case 14: factor = 1; break;
    case 1: case 2: case 3: case 20: case 22: case 24: case 25: factor = 2; break;
    case 4: case 10: case 16: case 17: case 18: factor = 3; break;
    case 12: factor = 4; break;
    case 5: factor = 5; break;
    case 8: factor = 6; break;
    case 6: case 11: factor = 8; break;
    default: factor = 0; break;
  }
  // Wide enough for any count times the largest factor; a yield beyond int32 stays at its largest value.
  const int64_t yield = int64_t(count) * factor;
  return int32_t(std::clamp<int64_t>(yield, INT32_MIN, INT32_MAX));
}

// Anchors 0 to 7 walk round the arena's edge: even ones are the middles of sides, odd ones the
// corners. Anchor 3 gives (x, y) and anchor 6 gives (-x, 0).
void AnchorPoint(be<float>* out, int32_t anchor) {
  const float x = *g_arena_extent;
  const float y = *g_arena_bounds;
  static constexpr int8_t kSigns[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  // The origin is the answer for the centre, for -1 or an unknown anchor, and for the player
  // anchor when no ship is found.
  out[0] = 0.0f;
  out[1] = 0.0f;
  if (anchor >= 0 && anchor < 8) {
    out[0] = kSigns[anchor][0] == 0 ? 0.0f : kSigns[anchor][0] > 0 ? x : -x;
    out[1] = kSigns[anchor][1] == 0 ? 0.0f : kSigns[anchor][1] > 0 ? y : -y;
  } else if (anchor == kAnchorCorner) {
    NearestCornerToEarliestPlayer(out);
  } else if (anchor == kAnchorPlayer) {
    if (WorldObject* ship = FindEarliestPlayer()) {
      out[0] = float(ship->x);
      out[1] = float(ship->y);
    }
  }
}

// ---- Spawn ----

void SpawnCommand::Parse(SpawnCommand* self, KeyValueRecord* line) {
  self->count = KeyValueRecord::GetInt(line, "count");
  self->type = KeyValueRecord::GetTypeIndex(line, "type");
  if (KeyValueRecord::Has(line, "distance")) self->min_distance = KeyValueRecord::GetFloat(line, "distance");
  if (KeyValueRecord::Has(line, "maxdistance")) self->max_distance = KeyValueRecord::GetFloat(line, "maxdistance");
}
void SpawnCommand::Execute(vos::PPCContext& ctx, SpawnCommand* self, ScriptRunContext*) {
  // Each enemy gets its own placement call. A count of zero or less makes nothing.
  for (int32_t i = 0; i < self->count; ++i)
    SpawnAwayFromPlayersBetween(ctx, self->type, self->min_distance, self->max_distance);
}
int32_t SpawnCommand::GetCount(SpawnCommand* self) { return self->count; }
int32_t SpawnCommand::GetYield(SpawnCommand* self) { return PatternSpawnCount(self->type, self->count); }

// ---- Wait ----

void WaitCommand::Parse(WaitCommand* self, KeyValueRecord* line) { self->time = KeyValueRecord::GetFloat(line, "time"); }
// Overwrites the timer instead of adding to it. A time of 0 does not pause the script: the run
// loop goes straight on to the next command.
void WaitCommand::Execute(WaitCommand* self, ScriptRunContext* run) { run->wait_timer = float(self->time); }

// ---- Side ----

void SideCommand::Parse(SideCommand* self, KeyValueRecord* line) {
  // Only the first letter counts, in either case, so "n" and "North" are the same. Any other
  // letter keeps the -1 from Create. The cast keeps the argument in the range std::toupper
  // accepts.
  switch (std::toupper(uint8_t(KeyValueRecord::Find(line, "side")[0]))) {
    case 'N': self->side = 0; break;
    case 'S': self->side = 1; break;
    case 'E': self->side = 2; break;
    case 'W': self->side = 3; break;
    default: break;
  }
  self->type = KeyValueRecord::GetTypeIndex(line, "type");
  self->layout = KeyValueRecord::GetInt(line, "layout");
}
void SideCommand::Execute(vos::PPCContext& ctx, SideCommand* self, ScriptRunContext*) {
  const int32_t side = self->side;
  // Flipping the lowest bit swaps a side for the one opposite: 0 with 1 and 2 with 3. Layout 1
  // therefore places its rows on the other side from the one named.
  switch (int32_t(self->layout)) {
    case 1: SpawnRowsAlongSide(ctx, self->type, side ^ 1, 0); break;
    case 2: SpawnRowsAlongSide(ctx, self->type, side, 1); break;
    default: SpawnLineAlongSide(ctx, self->type, side, 0); break;
  }
}
// The figures are constants, so a change in how many enemies a line or its rows hold must be
// repeated here. Without a valid side the count is 0.
int32_t SideCommand::GetCount(SideCommand* self) {
  const bool half = self->layout > 0;
  switch (int32_t(self->side)) {
    case 0: case 1: return half ? 14 : 29;
    case 2: case 3: return half ? 9 : 19;
    default: return 0;
  }
}
// A full line of type 1 on the north side yields 29 * 2 = 58.
int32_t SideCommand::GetYield(SideCommand* self) { return PatternSpawnCount(self->type, GetCount(self)); }

// ---- Ring ----

void RingCommand::Parse(RingCommand* self, KeyValueRecord* line) {
  self->count = KeyValueRecord::GetInt(line, "count");
  self->radius = KeyValueRecord::GetFloat(line, "distance");
  self->type = KeyValueRecord::GetTypeIndex(line, "type");
  // Converted once here, so Execute passes the stored angle on as it is.
  self->angle = KeyValueRecord::GetFloat(line, "angle") * kAngleUnit;
  const char* at = KeyValueRecord::Find(line, "at");
  // Only these two names are recognised; with any other value the centre field keeps its zero and
  // the ring goes round the player.
  if (vos::crt::Stricmp(at, kAnchorNames[kAnchorPlayer]) == 0)
    self->centre = 0;
  else if (vos::crt::Stricmp(at, kAnchorNames[kAnchorCentre]) == 0)
    self->centre = 1;
}
void RingCommand::Execute(vos::PPCContext& ctx, RingCommand* self, ScriptRunContext*) {
  be<float> centre[2] = {0.0f, 0.0f};
  // The ship is looked up when the ring is made, so the ring closes on where the player is then.
  // With no ship it falls back to the origin.
  if (self->centre == 0) {
    if (WorldObject* ship = FindEarliestPlayer()) {
      centre[0] = float(ship->x);
      centre[1] = float(ship->y);
    }
  }
  SpawnRingAt(ctx, self->type, self->count, centre, self->radius, self->angle);
}
// The ring counts what it makes, as the spawn command does.
int32_t RingCommand::GetCount(RingCommand* self) { return self->count; }
int32_t RingCommand::GetYield(RingCommand* self) { return PatternSpawnCount(self->type, self->count); }

// ---- Cluster ----

void ClusterCommand::Parse(ClusterCommand* self, KeyValueRecord* line) {
  const int32_t anchor = AnchorIndex(KeyValueRecord::Find(line, "at"));
  // An unknown name must not overwrite the default, which AnchorPoint resolves to the centre.
  if (anchor >= 0) self->anchor = anchor;
  self->type = KeyValueRecord::GetTypeIndex(line, "type");
  self->spread = KeyValueRecord::GetFloat(line, "distance");
  self->count = KeyValueRecord::GetInt(line, "count");
}
void ClusterCommand::Execute(vos::PPCContext& ctx, ClusterCommand* self, ScriptRunContext*) {
  be<float> point[2];
  AnchorPoint(point, self->anchor);
  SpawnClusterAt(ctx, self->type, point, self->count, self->spread);
}
int32_t ClusterCommand::GetCount(ClusterCommand* self) { return self->count; }
int32_t ClusterCommand::GetYield(ClusterCommand* self) { return PatternSpawnCount(self->type, self->count); }

VOS_GUEST_FUNCTION(ScriptCommand::Create);
VOS_GUEST_FUNCTION(ScriptCommand::GetCount);
VOS_GUEST_FUNCTION(ScriptCommand::GetYield);
VOS_GUEST_FUNCTION(PatternSpawnCount);
VOS_GUEST_FUNCTION(AnchorPoint);
VOS_GUEST_FUNCTION(SpawnCommand::Parse);
VOS_GUEST_FUNCTION(SpawnCommand::Execute);
VOS_GUEST_FUNCTION(SpawnCommand::GetCount);
VOS_GUEST_FUNCTION(SpawnCommand::GetYield);
VOS_GUEST_FUNCTION(WaitCommand::Parse);
VOS_GUEST_FUNCTION(WaitCommand::Execute);
VOS_GUEST_FUNCTION(SideCommand::Parse);
VOS_GUEST_FUNCTION(SideCommand::Execute);
VOS_GUEST_FUNCTION(SideCommand::GetCount);
VOS_GUEST_FUNCTION(SideCommand::GetYield);
VOS_GUEST_FUNCTION(RingCommand::Parse);
VOS_GUEST_FUNCTION(RingCommand::Execute);
VOS_GUEST_FUNCTION(RingCommand::GetCount);
VOS_GUEST_FUNCTION(RingCommand::GetYield);
VOS_GUEST_FUNCTION(ClusterCommand::Parse);
VOS_GUEST_FUNCTION(ClusterCommand::Execute);
VOS_GUEST_FUNCTION(ClusterCommand::GetCount);
VOS_GUEST_FUNCTION(ClusterCommand::GetYield);

}  // namespace ozu
