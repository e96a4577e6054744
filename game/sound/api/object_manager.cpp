/*
 * Turns requests to start, stop, pause and link sound instances into commands on the engine's
 * queue, and carries those commands out. Play, Stop and SetPaused raise a request flag and post;
 * ExecuteObjectCommand later decodes the payload, and its handlers settle the flags and move the
 * instance between the playing list, the tick list and the stopped array. Links take the same
 * route, while the Now methods write the modules at once. Construct comes first, then
 * InitRenderState, which prepares the rings and the render block. LoadDefinition builds the
 * definitions that instances have as owner.
 */
#include "sound/api/object_manager.h"

#include <cstring>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/core/command_queue.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_memory.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/sound_data.h"
#include "sound/objects/sound_module.h"
#include "sound/objects/sound_object.h"
#include "sound/streams/mix_node.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;
namespace k = vos::kernel;

// One render block for the whole program, not one per manager: InitRenderState allocates it when
// there is none and Destruct frees it.
VOS_GUEST_GLOBAL(be<uint32_t>, g_render_scratch);
VOS_GUEST_GLOBAL(be<uint32_t>, g_instance_debug_word);

// Callers pick an entry by its position, so the order is part of the interface: inserting or
// swapping entries redirects existing calls. Play, Stop and the value and event links are not
// reachable through this table.
VOS_GUEST_VTABLE(kSoundObjectManagerVTable,
                 &GuestEntry<&SoundObjectManager::DeletingDestructor>,
                 &GuestEntry<&SoundObjectManager::LoadDefinition>,
                 &GuestEntry<&SoundObjectManager::QueueRelease>,
                 &GuestEntry<&SoundObjectManager::SetPaused>,
                 &GuestEntry<&SoundObjectManager::ConnectStateA>,
                 &GuestEntry<&SoundObjectManager::ConnectStateB>,
                 &GuestEntry<&SoundObjectManager::DisconnectStateA>,
                 &GuestEntry<&SoundObjectManager::DisconnectStateB>);

namespace {

SoundObject* Obj(uint32_t instance) { return vos::GuestToHost<SoundObject>(instance); }
SoundModule* Mod(uint32_t module) { return vos::GuestToHost<SoundModule>(module); }
// The owner is the definition an instance belongs to. Its reference and use counts are kept there,
// so instances with the same owner share them.
LockedObject* Owner(uint32_t instance) { return vos::GuestToHost<LockedObject>(Obj(instance)->owner); }

// Unlinks `instance` from a doubly linked list whose links lie at `prev`/`next` of each instance.
void Unlink(be<uint32_t>& head, be<uint32_t>& tail, uint32_t instance, be<uint32_t> SoundObject::*prev,
            be<uint32_t> SoundObject::*next) {
  SoundObject* self = Obj(instance);
  // A sole element has no neighbours, so its own links are already 0 and only the ends need
  // clearing.
  if (head == instance && tail == instance) {
    head = 0u;
    tail = 0u;
  } else if (head == instance) {
    // The new head loses its back link. Without that, a later Unlink of it as the tail would
    // follow prev to an instance that has left the list.
    head = self->*next;
    Obj(self->*next)->*prev = 0u;
    self->*next = 0u;
  } else if (tail == instance) {
    tail = self->*prev;
    Obj(self->*prev)->*next = 0u;
    self->*prev = 0u;
  } else {
    // Both neighbours are joined before the instance's own links are cleared, because those links
    // are the only way to reach them.
    Obj(self->*prev)->*next = uint32_t(self->*next);
    Obj(self->*next)->*prev = uint32_t(self->*prev);
    self->*prev = 0u;
    self->*next = 0u;
  }
}

// The member pointers choose which pair of links is used, so one instance can be on the playing
// list and the tick list at once. The instance must not be on the chosen list yet: appending the
// current tail again would make its next link point to itself.
void Append(be<uint32_t>& head, be<uint32_t>& tail, uint32_t instance, be<uint32_t> SoundObject::*prev,
            be<uint32_t> SoundObject::*next) {
  if (head || tail) {
    Obj(tail)->*next = instance;
    Obj(instance)->*prev = uint32_t(tail);
  } else {
    head = instance;
  }
  tail = instance;
}

// Needs a created engine: with g_sound_engine at 0 the result would be a small offset taken for an
// address.
SoundCommandQueue* EngineCommands() {
  return vos::GuestToHost<SoundCommandQueue>(*g_sound_engine + kEngineCommandQueueOffset);
}

// Builds the payload in guest memory, since the queue takes a guest address, and stores each word
// through be<uint32_t> to give it the guest's byte order. The size is in bytes: 2 words for a
// start make 8, 6 words for a link make 24. Callers treat a result of 0 as a command that was not
// queued.
uint32_t Post(vos::PPCContext& ctx, const uint32_t* words, uint32_t count) {
  vos::GuestStackFrame frame(ctx, 4 * count);
  auto* payload = frame.host<be<uint32_t>>();
  for (uint32_t i = 0; i < count; ++i) payload[i] = words[i];
  return SoundCommandQueue::Push(ctx, EngineCommands(), kObjectCommandOpcode, frame.guest(), 4 * count);
}

// The link checks: every instance and module given, each module of its instance's definition. A pair that fails
// is reported and nothing is posted, since the engine would write through it.
bool LinkChecks(vos::PPCContext& ctx, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  bool ok = true;
  auto check = [&](bool condition, const char* text) {
    if (!condition) {
      SoundTraceF(ctx, text);
      ok = false;
    }
  };
  // The four tests run without stopping at the first failure, so a call with neither a source
  // instance nor a target module traces both.
  check(a != 0, "Sound object link: no source instance");
  check(c != 0, "Sound object link: no target instance");
  check(b != 0, "Sound object link: no source module");
  check(d != 0, "Sound object link: no target module");
  // The ownership tests read through all four addresses, so they wait until none of them is 0.
  if (ok) {
    check(Mod(b)->owner == Obj(a)->owner, "Sound object link: the source module is not of the source instance");
    check(Mod(d)->owner == Obj(c)->owner, "Sound object link: the target module is not of the target instance");
  }
  return ok;
}

// The payload starts with an instance and the command code, like the other object commands, and
// then repeats all four arguments in order. For a link the leading instance is the target c, so c
// appears twice: as word 0 and as word 4.
uint32_t PostLink(vos::PPCContext& ctx, ObjectCommand code, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  if (!LinkChecks(ctx, a, b, c, d)) return 0;
  uint32_t words[] = {c, uint32_t(code), a, b, c, d};
  return Post(ctx, words, 6);
}

// Only the presence of x and y is tested; unlike a link, nothing checks that the module belongs to
// the instance's definition. When both are 0, only the missing instance is reported. The payload
// is 4 words, 16 bytes, with x in words 0 and 2.
uint32_t PostUnlink(vos::PPCContext& ctx, ObjectCommand code, uint32_t x, uint32_t y) {
  if (!x || !y) {
    SoundTraceF(ctx, !x ? "Sound object unlink: no instance" : "Sound object unlink: no module");
    return 0;
  }
  uint32_t words[] = {x, uint32_t(code), x, y};
  return Post(ctx, words, 4);
}

// A state link is written on one side only: the node b of instance a receives the address of the
// state that module d holds for instance c. DisconnectStateNow undoes it by passing 0 as that
// address.
void ConnectState(vos::PPCContext& ctx, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t source = SoundModule::StatePointer(Mod(d), c);
  MixNode::PrepareState(ctx, b, a, source);
}

}  // namespace

// Returns 1 when the array can go on being used and 0 when memory ran out. It grows to exactly the
// capacity asked for and does not shrink to a smaller positive one; a capacity of 0 or less frees
// the block. `count` tells how many leading entries must survive the move.
uint32_t PointerArray::Reserve(vos::PPCContext& ctx, PointerArray* self, int32_t capacity, int32_t count) {
  if (capacity == self->capacity) return 1;
  if (capacity <= 0) {
    if (self->data) vos::GuestDelete(self->data);
    self->capacity = capacity;
    self->data = 0u;
    return 1;
  }
  if (capacity < self->capacity) return 1;
  // Four bytes per entry overflow 32 bits from 0x40000000 entries on, where the product would wrap
  // to 0. The largest possible size is requested instead, so that a tiny block is not taken for a
  // huge one.
  uint32_t bytes = capacity > 0x3FFFFFFF ? 0xFFFFFFFF : uint32_t(capacity) * 4;
  uint32_t block = vos::GuestNew(bytes);
  // Nothing has been changed yet, so after a failure the old block, its capacity and its entries
  // are still valid.
  if (!block) return 0;
  // The entries are copied before the old block is deleted. An empty array has nothing to copy,
  // and its data may be 0.
  if (count > 0) std::memmove(vos::GuestToHost(block), vos::GuestToHost(self->data), size_t(count) * 4);
  if (self->data) vos::GuestDelete(self->data);
  self->data = block;
  self->capacity = capacity;
  return 1;
}

// Leaves the manager with empty lists and its locks ready. The event and release rings, the render
// block size and the current-object fields are not set here but in InitRenderState.
void SoundObjectManager::Construct(vos::PPCContext& ctx, SoundObjectManager* self) {
  self->table = kSoundObjectManagerVTable.guest();
  self->stopped = PointerArray{};
  k::RtlInitializeCriticalSection(&self->release_lock);
  k::RtlInitializeCriticalSection(&self->state_lock);
  Profiler::Init(&self->profiler);
  k::RtlInitializeCriticalSection(&self->queue_lock);
  self->playing_head = 0u;
  self->playing_tail = 0u;
  self->tick_head = 0u;
  self->tick_tail = 0u;
  self->activity_count = 0u;
  *g_instance_debug_word = 0u;
  // The first reservation avoids growing the array during early stops. Its result is not needed:
  // if it fails, count and capacity are both 0 and PushStopped tries again with room for one
  // entry.
  self->profiling_enabled = 0;
  if (self->stopped.capacity < kStoppedInitialCapacity)
    PointerArray::Reserve(ctx, &self->stopped, kStoppedInitialCapacity, self->stopped.count);
}

// Frees the shared render block and the array of stopped instances. Only the array's storage goes:
// the instances it lists are not destroyed here.
void SoundObjectManager::Destruct(vos::PPCContext& ctx, SoundObjectManager* self) {
  self->table = kSoundObjectManagerVTable.guest();
  if (uint32_t scratch = *g_render_scratch) {
    SoundFree(ctx, scratch, 0);
    *g_render_scratch = 0u;
  }
  // Data, count and capacity are all zeroed, so the array reads as empty and its freed block can't
  // be reached or deleted a second time.
  self->stopped.count = 0;
  if (self->stopped.data) vos::GuestDelete(self->stopped.data);
  self->stopped.data = 0u;
  self->stopped.capacity = 0;
}

// Bit 0 of flags tells whether the manager's own memory is freed too; with 0 it is only torn down,
// for storage that the caller keeps. The returned address is only a value once bit 0 was set, and
// must not be read through.
SoundObjectManager* SoundObjectManager::DeletingDestructor(vos::PPCContext& ctx, SoundObjectManager* self,
                                                           uint32_t flags) {
  Destruct(ctx, self);
  if (flags & 1) vos::GuestDelete(vos::HostToGuest(self));
  return self;
}

// Empties both rings by setting their read and write positions equal, and clears the release
// entries as well so that no old instance address remains in them.
void SoundObjectManager::InitRenderState(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t block_size) {
  self->event_read = 0u;
  self->event_write = 0u;
  self->release_read = 0u;
  self->release_write = 0u;
  for (auto& entry : self->release_ring) entry = 0u;
  // The low ten bits must be 0, so the size is a multiple of 1024: 4096 passes, while 1500 leaves
  // 476.
  SoundCheck(ctx, (block_size & 1023) == 0);
  if (!*g_render_scratch) *g_render_scratch = SoundAlloc(ctx, block_size, 128, 0);
  // Without the block no instance is made: each would render into guest page 0.
  if (!*g_render_scratch)
    SoundWarningF(ctx, "Sound object manager: no memory for a render block of %u bytes", block_size);
  // A size of 0 records that there is no render block.
  self->render_block_size = *g_render_scratch ? block_size : 0u;
  self->current_update_object = 0u;
  self->current_release_object = 0u;
}

// Runs one payload made by Post: word 0 is the instance, word 1 the code, and the arguments of a
// link or unlink begin at word 2.
void SoundObjectManager::ExecuteObjectCommand(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t payload,
                                              uint32_t size) {
  auto* w = vos::GuestToHost<be<uint32_t>>(payload);
  uint32_t code = w[1];
  // An unknown code is dropped before it can be used to look up a size or to choose a case.
  if (code >= kObjectCommandCount) {
    SoundTraceF(ctx, "Sound object command: unknown code %u", code);
    return;
  }
  if (size != ObjectCommandSize(code)) {
    SoundTraceF(ctx, "Sound object command %u: payload of %u bytes, expected %u", code, size,
                ObjectCommandSize(code));
  }
  switch (ObjectCommand(code)) {
    case ObjectCommand::Start: StartObject(ctx, self, w[0]); break;
    case ObjectCommand::Stop: StopObject(ctx, self, w[0]); break;
    case ObjectCommand::Pause: PauseObject(ctx, self, w[0]); break;
    case ObjectCommand::Resume: ResumeObject(ctx, self, w[0]); break;
    // The four state codes differ in number only and end in the same connection. Words 2 to 5 are
    // a, b, c and d as PostLink stored them.
    case ObjectCommand::ConnectStateA:
    case ObjectCommand::ConnectStateB:
    case ObjectCommand::ConnectStateC:
    case ObjectCommand::ConnectStateD: ConnectState(ctx, w[2], w[3], w[4], w[5]); break;
    case ObjectCommand::ConnectValue: ConnectValueNow(ctx, self, w[2], w[3], w[4], w[5]); break;
    case ObjectCommand::ConnectEvent: ConnectEventNow(ctx, self, w[2], w[3], w[4], w[5]); break;
    case ObjectCommand::DisconnectStateA:
    case ObjectCommand::DisconnectStateB:
    case ObjectCommand::DisconnectStateC:
    case ObjectCommand::DisconnectStateD: DisconnectStateNow(ctx, self, w[2], w[3]); break;
    case ObjectCommand::DisconnectValue: DisconnectValueNow(ctx, self, w[2], w[3]); break;
    case ObjectCommand::DisconnectEvent: DisconnectEventNow(ctx, self, w[2], w[3]); break;
  }
}

// Carries out what Play requested. The reference taken on the owner lasts as long as the instance
// plays and is given back by StopObject; every start therefore needs its stop, or the definition
// stays referenced.
void SoundObjectManager::StartObject(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance) {
  LockedObject::IncRef(ctx, Owner(instance));
  Append(self->playing_head, self->playing_tail, instance, &SoundObject::playing_prev, &SoundObject::playing_next);
  AddToTickList(ctx, self, instance);
  SoundObject::ClearStateFlags(ctx, Obj(instance), kStateStartRequested);
  SoundObject::SetStateFlags(ctx, Obj(instance), kStatePlaying);
}

// Carries out what Stop requested: the instance leaves both lists, changes from playing to stopped
// and is put in the stopped array.
void SoundObjectManager::StopObject(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance) {
  SoundObject* obj = Obj(instance);
  uint32_t state = obj->state;
  SoundCheck(ctx, (state & kStatePlaying) && (state & kStateStopRequested));
  if (!(state & kStatePlaying)) {
    // Not on the lists and never counted: unlinking or releasing it would corrupt both.
    SoundTraceF(ctx, "Sound object stop: instance %08X is not playing (state %02X)", instance, state);
    SoundObject::ClearStateFlags(ctx, obj, kStateStopRequested);
    return;
  }
  Unlink(self->playing_head, self->playing_tail, instance, &SoundObject::playing_prev, &SoundObject::playing_next);
  // A paused instance is already off the tick list; the in_tick_list flag makes this call do
  // nothing then.
  RemoveFromTickList(ctx, self, instance);
  SoundObject::ClearStateFlags(ctx, obj, kStatePlaying | kStateStopRequested);
  SoundObject::SetStateFlags(ctx, obj, kStateStopped);
  // The lock covers the stopped array only. The playing and tick lists are changed outside it.
  k::RtlEnterCriticalSection(&self->release_lock);
  uint32_t pushed = PushStopped(ctx, self, instance);
  k::RtlLeaveCriticalSection(&self->release_lock);
  // PushStopped returns 0 for success, the reverse of Reserve and Post.
  SoundCheck(ctx, pushed == 0);
  // Balances the reference from StartObject. It is given back even when the instance could not be
  // stored.
  LockedObject::DecRef(ctx, Owner(instance));
}

// A paused instance stays on the playing list and keeps its playing flag; it only leaves the tick
// list. The early return keeps a second pause from raising the owner's use count again, which a
// single resume would not balance.
void SoundObjectManager::PauseObject(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance) {
  SoundObject* obj = Obj(instance);
  if (obj->state & kStatePaused) return;
  SoundCheck(ctx, (obj->state & kStatePauseRequested) != 0);
  LockedObject::IncUseCount(ctx, Owner(instance));
  RemoveFromTickList(ctx, self, instance);
  obj->paused = 1;
  SoundObject::ClearStateFlags(ctx, obj, kStatePauseRequested);
  SoundObject::SetStateFlags(ctx, obj, kStatePaused);
}

// The mirror of PauseObject. An instance that is not paused is left alone, so the use count is
// lowered only after a pause has raised it. The instance returns to the end of the tick list, not
// to its former place, so a pause can change the tick order.
void SoundObjectManager::ResumeObject(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance) {
  SoundObject* obj = Obj(instance);
  if (!(obj->state & kStatePaused)) return;
  SoundCheck(ctx, (obj->state & kStateResumeRequested) != 0);
  LockedObject::DecUseCount(ctx, Owner(instance));
  AddToTickList(ctx, self, instance);
  obj->paused = 0;
  SoundObject::ClearStateFlags(ctx, obj, kStatePaused | kStateResumeRequested);
}

// The in_tick_list flag makes adding idempotent. It and the links must change together, so both
// lists ends and links are touched only through this method and RemoveFromTickList in these
// handlers.
void SoundObjectManager::AddToTickList(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance) {
  SoundObject* obj = Obj(instance);
  if (obj->in_tick_list) return;
  obj->in_tick_list = 1;
  Append(self->tick_head, self->tick_tail, instance, &SoundObject::tick_prev, &SoundObject::tick_next);
}

void SoundObjectManager::RemoveFromTickList(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance) {
  SoundObject* obj = Obj(instance);
  // Unlinking an instance that is not on the list would take the middle-element path with links of
  // 0 and write through address 0.
  if (!obj->in_tick_list) return;
  obj->in_tick_list = 0;
  Unlink(self->tick_head, self->tick_tail, instance, &SoundObject::tick_prev, &SoundObject::tick_next);
}

// Returns 0 when the instance was stored and 1 when it was not. StopObject calls it with
// release_lock held; it takes no lock itself.
uint32_t SoundObjectManager::PushStopped(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance) {
  PointerArray& a = self->stopped;
  // Doubling plus one also works from an empty array, where doubling alone would stay at 0: the
  // capacity goes 0, 1, 3, 7. Reserve is reached only when the array is full.
  if (a.count == a.capacity && !PointerArray::Reserve(ctx, &a, 2 * a.capacity + 1, a.count)) {
    // Storing past the capacity would overwrite the heap: the instance is kept out (and leaks).
    SoundTraceF(ctx, "Sound object stop: no room to keep stopped instance %08X", instance);
    return 1;
  }
  vos::GuestToHost<be<uint32_t>>(a.data)[a.count] = instance;
  a.count = a.count + 1;
  return 0;
}

// Returns 1 once the start is queued, not once the instance plays; that happens when StartObject
// runs. The state must equal kStateIdle exactly, so an idle instance that also carries a pause
// request is refused.
uint32_t SoundObjectManager::Play(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance) {
  if (!instance || Obj(instance)->state != kStateIdle) return 0;
  SoundObject::ClearStateFlags(ctx, Obj(instance), kStateIdle);
  // The flag is raised before posting. Raised afterwards, it could be set again on an instance
  // whose start had already run and cleared it.
  SoundObject::SetStateFlags(ctx, Obj(instance), kStateStartRequested);
  uint32_t words[] = {instance, uint32_t(ObjectCommand::Start)};
  if (Post(ctx, words, 2)) return 1;
  // A dropped command would leave the instance waiting for a start that never comes.
  SoundObject::ClearStateFlags(ctx, Obj(instance), kStateStartRequested);
  SoundObject::SetStateFlags(ctx, Obj(instance), kStateIdle);
  return 0;
}

// Returns 1 when the stop is queued. A start that is still pending may be stopped too: its command
// went into the queue earlier, so StopObject should find the instance playing.
uint32_t SoundObjectManager::Stop(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance) {
  if (!instance) return 0;
  uint32_t state = Obj(instance)->state;
  // Only a starting or playing instance can stop, and only once.
  if (!(state & (kStateStartRequested | kStatePlaying)) || (state & kStateStopRequested)) return 0;
  SoundObject::SetStateFlags(ctx, Obj(instance), kStateStopRequested);
  uint32_t words[] = {instance, uint32_t(ObjectCommand::Stop)};
  if (Post(ctx, words, 2)) return 1;
  // The request is withdrawn when the post fails. Left set, it would make the test above refuse
  // later attempts to stop the instance.
  SoundObject::ClearStateFlags(ctx, Obj(instance), kStateStopRequested);
  return 0;
}

// Any nonzero `paused` asks for a pause and 0 asks for a resume. The state is not tested here:
// PauseObject and ResumeObject decide when the command runs whether there is something to do.
uint32_t SoundObjectManager::SetPaused(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t instance,
                                       uint8_t paused) {
  if (!instance) return 0;
  uint32_t bit = paused ? kStatePauseRequested : kStateResumeRequested;
  bool was_set = (Obj(instance)->state & bit) != 0;
  SoundObject::SetStateFlags(ctx, Obj(instance), bit);
  uint32_t words[] = {instance, uint32_t(paused ? ObjectCommand::Pause : ObjectCommand::Resume)};
  if (Post(ctx, words, 2)) return 1;
  // A bit that was set before this call belongs to an earlier request that may still be queued,
  // and the handler checks for it. With one pause pending and a second whose post fails, the bit
  // therefore stays.
  if (!was_set) SoundObject::ClearStateFlags(ctx, Obj(instance), bit);
  return 0;
}

// The twelve link and unlink methods from here on differ only in the command code they post. They
// return 0 when a check fails or the command can't be queued. A nonzero result means only that it
// is queued: the modules change when ExecuteObjectCommand reaches it.
uint32_t SoundObjectManager::ConnectStateA(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b,
                                           uint32_t c, uint32_t d) {
  return PostLink(ctx, ObjectCommand::ConnectStateA, a, b, c, d);
}
uint32_t SoundObjectManager::ConnectStateB(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b,
                                           uint32_t c, uint32_t d) {
  return PostLink(ctx, ObjectCommand::ConnectStateB, a, b, c, d);
}
uint32_t SoundObjectManager::ConnectStateC(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b,
                                           uint32_t c, uint32_t d) {
  return PostLink(ctx, ObjectCommand::ConnectStateC, a, b, c, d);
}
uint32_t SoundObjectManager::ConnectStateD(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b,
                                           uint32_t c, uint32_t d) {
  return PostLink(ctx, ObjectCommand::ConnectStateD, a, b, c, d);
}
uint32_t SoundObjectManager::ConnectValue(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b,
                                          uint32_t c, uint32_t d) {
  return PostLink(ctx, ObjectCommand::ConnectValue, a, b, c, d);
}
uint32_t SoundObjectManager::ConnectEvent(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b,
                                          uint32_t c, uint32_t d) {
  return PostLink(ctx, ObjectCommand::ConnectEvent, a, b, c, d);
}
// For a state link, x and y are the instance and module given as a and b when connecting, the side
// that holds the state address.
uint32_t SoundObjectManager::DisconnectStateA(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x,
                                              uint32_t y) {
  return PostUnlink(ctx, ObjectCommand::DisconnectStateA, x, y);
}
uint32_t SoundObjectManager::DisconnectStateB(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x,
                                              uint32_t y) {
  return PostUnlink(ctx, ObjectCommand::DisconnectStateB, x, y);
}
uint32_t SoundObjectManager::DisconnectStateC(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x,
                                              uint32_t y) {
  return PostUnlink(ctx, ObjectCommand::DisconnectStateC, x, y);
}
uint32_t SoundObjectManager::DisconnectStateD(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x,
                                              uint32_t y) {
  return PostUnlink(ctx, ObjectCommand::DisconnectStateD, x, y);
}
// For a value link, x and y name the other side, the c and d of the connection: DisconnectValueNow
// finds the source from the slot stored there.
uint32_t SoundObjectManager::DisconnectValue(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x,
                                             uint32_t y) {
  return PostUnlink(ctx, ObjectCommand::DisconnectValue, x, y);
}
uint32_t SoundObjectManager::DisconnectEvent(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x,
                                             uint32_t y) {
  return PostUnlink(ctx, ObjectCommand::DisconnectEvent, x, y);
}

// The Now methods act on the calling thread, without the queue and without LinkChecks. The caller
// must pass existing instances with modules of their own definitions, and must keep the engine
// from using those modules meanwhile.
void SoundObjectManager::ConnectStateNowA(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b,
                                          uint32_t c, uint32_t d) {
  ConnectState(ctx, a, b, c, d);
}
void SoundObjectManager::ConnectStateNowB(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b,
                                          uint32_t c, uint32_t d) {
  ConnectState(ctx, a, b, c, d);
}
void SoundObjectManager::ConnectStateNowC(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b,
                                          uint32_t c, uint32_t d) {
  ConnectState(ctx, a, b, c, d);
}
void SoundObjectManager::ConnectStateNowD(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b,
                                          uint32_t c, uint32_t d) {
  ConnectState(ctx, a, b, c, d);
}

// A value link is stored on both sides, so either end can find the other: module d records a and b
// for instance c, and module b records c and d for instance a.
void SoundObjectManager::ConnectValueNow(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b,
                                         uint32_t c, uint32_t d) {
  SoundModule::SetPairWide(Mod(d), c, a, b);
  SoundModule::SetPair(Mod(b), a, c, d);
}

// Also stored on both sides, but each record names its peer by slot area instead of by instance.
// DisconnectEventNow can thus clear the far side without looking up the peer instance.
void SoundObjectManager::ConnectEventNow(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t a, uint32_t b,
                                         uint32_t c, uint32_t d) {
  SoundModule::SetPairAt(Mod(d), Obj(c)->slot_area, Obj(a)->slot_area, b);
  SoundModule::SetPairAt(Mod(b), Obj(a)->slot_area, Obj(c)->slot_area, d);
}

// The four state disconnect commands share this method. No far side has to be cleared, because
// ConnectState wrote only to the node.
void SoundObjectManager::DisconnectStateNow(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x,
                                            uint32_t y) {
  MixNode::PrepareState(ctx, y, x, 0);
}

void SoundObjectManager::DisconnectValueNow(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x,
                                            uint32_t y) {
  // The slot of module y in instance x holds the pair that ConnectValueNow wrote, which is how the
  // source is found from the target alone.
  auto* slot = vos::GuestToHost<PullSlot>(SoundModule::SlotPointer(Mod(y), x));
  uint32_t p = slot->source_instance;
  uint32_t q = slot->source_module;
  // The source's record is cleared first, using the pair just read; the last line then wipes the
  // pair itself. A slot without a source module was not connected, so only its own side is
  // cleared.
  if (q) SoundModule::SetPair(Mod(q), p, 0, 0);
  SoundModule::SetPairWide(Mod(y), x, 0, 0);
}

void SoundObjectManager::DisconnectEventNow(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t x,
                                            uint32_t y) {
  uint32_t slot_area = Obj(x)->slot_area;
  // An instance keeps its modules' slots in one area, and slot_offset is the module's place in it.
  // With an area at 0x1000 and an offset of 0x20, the slot is at 0x1020.
  auto* slot = vos::GuestToHost<EventSlot>(slot_area + Mod(y)->slot_offset);
  // The peer must be cleared while this slot still names it. In the other order its address would
  // be gone and the peer would keep pointing here.
  if (uint32_t peer = slot->peer_module) SoundModule::SetPairAt(Mod(peer), slot->peer_slot_area, 0, 0);
  SoundModule::SetPairAt(Mod(y), slot_area, 0, 0);
}

// Reports what PauseObject and ResumeObject have carried out, not what was requested: after
// SetPaused it keeps the old value until the command has run.
uint8_t SoundObjectManager::IsPaused(SoundObjectManager* self, uint32_t instance) { return Obj(instance)->paused; }
// Written straight into the instance, with no command and no request flag, so it takes effect
// ahead of commands still queued. The instance must not be 0.
uint8_t SoundObjectManager::SetHold(SoundObjectManager* self, uint32_t instance, uint8_t value) {
  Obj(instance)->hold = value;
  return value;
}
uint8_t SoundObjectManager::GetHold(SoundObjectManager* self, uint32_t instance) { return Obj(instance)->hold; }

// Makes a definition that has its name, update period and manager but no content yet;
// LoadDefinition fills it through the Build slot. Returns 0 when there is no memory.
uint32_t SoundObjectManager::CreateDefinition(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t name,
                                              uint32_t update_period) {
  uint32_t definition = AllocateAligned16(ctx, sizeof(LockedObject));
  if (!definition) return 0;
  auto* d = vos::GuestToHost<LockedObject>(definition);
  LockedObject::Construct(ctx, d, name, update_period);
  d->manager = vos::HostToGuest(self);
  return definition;
}

// Loads a file, makes a definition and builds it from the data, returning 0 if one of these steps
// fails. queue_lock is held from the first step to the last, so each return path has to leave it.
uint32_t SoundObjectManager::LoadDefinition(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t file_name,
                                            uint32_t name, uint32_t build_argument, uint32_t update_period) {
  k::RtlEnterCriticalSection(&self->queue_lock);
  auto* engine = vos::GuestToHost<SoundEngine>(*g_sound_engine);
  PtrArray* list = vos::GuestToHost<PtrArray>(CallVirtual<uint32_t>(ctx, vos::HostToGuest(engine),
                                                                     SoundEngineSlot::kGetArrayMember));
  uint32_t data = SoundData::LoadFile(ctx, list, file_name);
  // Off the list and unbound before it goes, so the list never names a freed view.
  auto give_up = [&]() {
    PtrArray::Remove(ctx, list, data);
    vos::GuestToHost<SoundData>(data)->definition = 0u;
    SoundData::Destroy(ctx, list, vos::GuestToHost<SoundData>(data));
  };
  // Nothing was loaded, so give_up has nothing to take off the list and must not run.
  if (!data) {
    k::RtlLeaveCriticalSection(&self->queue_lock);
    return 0;
  }
  uint32_t definition = CreateDefinition(ctx, self, name, update_period);
  if (!definition) {
    give_up();
    k::RtlLeaveCriticalSection(&self->queue_lock);
    return 0;
  }
  // Build returns 0 for success, unlike the creation calls above, where 0 is the failure.
  if (CallVirtual<uint32_t>(ctx, definition, LockedObjectSlot::Build, data, build_argument) != 0) {
    // The definition goes before the data it was being built from, so its destructor does not run
    // with that data already freed. The argument 1 asks for its memory to be freed too.
    CallVirtual<uint32_t>(ctx, definition, LockedObjectSlot::DeletingDestructor, 1u);
    give_up();
    k::RtlLeaveCriticalSection(&self->queue_lock);
    return 0;
  }
  k::RtlLeaveCriticalSection(&self->queue_lock);
  return definition;
}

VOS_GUEST_FUNCTION(PointerArray::Reserve);
VOS_GUEST_FUNCTION(SoundObjectManager::Construct);
VOS_GUEST_FUNCTION(SoundObjectManager::Destruct);
VOS_GUEST_FUNCTION(SoundObjectManager::DeletingDestructor);
VOS_GUEST_FUNCTION(SoundObjectManager::InitRenderState);
VOS_GUEST_FUNCTION(SoundObjectManager::ExecuteObjectCommand);
VOS_GUEST_FUNCTION(SoundObjectManager::StartObject);
VOS_GUEST_FUNCTION(SoundObjectManager::StopObject);
VOS_GUEST_FUNCTION(SoundObjectManager::PauseObject);
VOS_GUEST_FUNCTION(SoundObjectManager::ResumeObject);
VOS_GUEST_FUNCTION(SoundObjectManager::AddToTickList);
VOS_GUEST_FUNCTION(SoundObjectManager::RemoveFromTickList);
VOS_GUEST_FUNCTION(SoundObjectManager::PushStopped);
VOS_GUEST_FUNCTION(SoundObjectManager::Play);
VOS_GUEST_FUNCTION(SoundObjectManager::Stop);
VOS_GUEST_FUNCTION(SoundObjectManager::SetPaused);
VOS_GUEST_FUNCTION(SoundObjectManager::ConnectStateA);
VOS_GUEST_FUNCTION(SoundObjectManager::ConnectStateB);
VOS_GUEST_FUNCTION(SoundObjectManager::ConnectStateC);
VOS_GUEST_FUNCTION(SoundObjectManager::ConnectStateD);
VOS_GUEST_FUNCTION(SoundObjectManager::ConnectValue);
VOS_GUEST_FUNCTION(SoundObjectManager::ConnectEvent);
VOS_GUEST_FUNCTION(SoundObjectManager::DisconnectStateA);
VOS_GUEST_FUNCTION(SoundObjectManager::DisconnectStateB);
VOS_GUEST_FUNCTION(SoundObjectManager::DisconnectStateC);
VOS_GUEST_FUNCTION(SoundObjectManager::DisconnectStateD);
VOS_GUEST_FUNCTION(SoundObjectManager::DisconnectValue);
VOS_GUEST_FUNCTION(SoundObjectManager::DisconnectEvent);
VOS_GUEST_FUNCTION(SoundObjectManager::ConnectStateNowA);
VOS_GUEST_FUNCTION(SoundObjectManager::ConnectStateNowB);
VOS_GUEST_FUNCTION(SoundObjectManager::ConnectStateNowC);
VOS_GUEST_FUNCTION(SoundObjectManager::ConnectStateNowD);
VOS_GUEST_FUNCTION(SoundObjectManager::ConnectValueNow);
VOS_GUEST_FUNCTION(SoundObjectManager::ConnectEventNow);
VOS_GUEST_FUNCTION(SoundObjectManager::DisconnectStateNow);
VOS_GUEST_FUNCTION(SoundObjectManager::DisconnectValueNow);
VOS_GUEST_FUNCTION(SoundObjectManager::DisconnectEventNow);
VOS_GUEST_FUNCTION(SoundObjectManager::IsPaused);
VOS_GUEST_FUNCTION(SoundObjectManager::SetHold);
VOS_GUEST_FUNCTION(SoundObjectManager::GetHold);
VOS_GUEST_FUNCTION(SoundObjectManager::CreateDefinition);
VOS_GUEST_FUNCTION(SoundObjectManager::LoadDefinition);
VOS_GUEST_FUNCTION(SoundObjectManager::TickObjects);
VOS_GUEST_FUNCTION(SoundObjectManager::UpdateActiveObjects);
VOS_GUEST_FUNCTION(SoundObjectManager::ReleaseStoppedObjects);
VOS_GUEST_FUNCTION(SoundObjectManager::ProcessReleaseQueue);
VOS_GUEST_FUNCTION(SoundObjectManager::QueueRelease);

}  // namespace ozu
