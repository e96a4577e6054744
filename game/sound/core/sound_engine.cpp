/*
 * Builds and tears down the process-wide sound engine and answers the calls made through its guest
 * table. SoundEngineCreate installs the memory hooks, constructs the engine and keeps it in
 * g_sound_engine; Start adds the output object and its worker thread, and self->output stays 0
 * until then. That word decides most paths: node connections are made directly while it is 0 and
 * go through the command ring afterwards, and output settings are dropped while it is 0. Teardown
 * runs the other way, with the worker joined before anything it reads is freed. Pointers are kept
 * as 32-bit guest addresses, with 0 for none.
 */
#include "sound/core/sound_engine.h"

#include <cstring>

#include "sound/api/parameter_modules.h"
#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_hooks.h"
#include "sound/core/sound_memory.h"
#include "sound/core/sound_thread.h"
#include "sound/streams/mix_node.h"
#include "sound/voices/voice_manager.h"
#include "sound/voices/xma_pool.h"
#include "vos/audio/audio_library.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

// 0 while there is no engine. SoundEngineCreate returns the engine kept here instead of making a
// second one.
VOS_GUEST_GLOBAL(be<uint32_t>, g_sound_engine);
// The same object as the engine's output word. GetOrCreateOutput fills this one first, Start
// copies it into the engine once the output is running, and DropOutput clears both.
VOS_GUEST_GLOBAL(be<uint32_t>, g_sound_output);
// Allocated by Start and freed by SoundEngineDestroy. The engine's own destructor does not touch
// it.
VOS_GUEST_GLOBAL(be<uint32_t>, g_xma_context_table);
// Start stores the count even when the table could not be allocated, so the table word, not this
// one, tells whether there is a table.
VOS_GUEST_GLOBAL(be<uint32_t>, g_xma_context_count);
// Both event counters go back to 0 each time an engine is constructed.
VOS_GUEST_GLOBAL(be<uint32_t>, g_engine_event_count);
VOS_GUEST_GLOBAL(be<uint32_t>, g_engine_event_total);

// In SoundEngineSlot order.
VOS_GUEST_VTABLE(kSoundEngineVTable,
                 &GuestEntry<&SoundEngine::DeletingDestructor>,
                 &GuestEntry<&SoundEngine::Start>,
                 &GuestEntry<&SoundEngine::ReleaseOutput>,
                 &GuestEntry<&SoundEngine::IsUpdateSuspended>,
                 &GuestEntry<&SoundEngine::SetUpdateSuspended>,
                 &GuestEntry<&SoundEngine::GetArrayMember>,
                 &GuestEntry<&SoundEngine::GetObjectManager>,
                 &GuestEntry<&SoundEngine::ConnectToOutput>,
                 &GuestEntry<&SoundEngine::ConnectToOutput2Ch>,
                 &GuestEntry<&SoundEngine::ConnectToOutput5Ch>,
                 &GuestEntry<&SoundEngine::ConnectToOutput6Ch>,
                 &GuestEntry<&SoundEngine::ConnectAuxToOutput>,
                 &GuestEntry<&SoundEngine::SetReservedHookA>,
                 &GuestEntry<&SoundEngine::SetReservedHookB>,
                 &GuestEntry<&SoundEngine::SetWarningHook>,
                 &GuestEntry<&SoundEngine::SetTraceHook>,
                 &GuestEntry<&SoundEngine::SetMemoryHooks>,
                 &GuestEntry<&SoundEngine::SetPhysicalMemoryHooks>,
                 &GuestEntry<&SoundEngine::SetFileOpenHook>,
                 &GuestEntry<&SoundEngine::SetFileReadHook>,
                 &GuestEntry<&SoundEngine::SetFileSeekHook>,
                 &GuestEntry<&SoundEngine::SetFileWriteHook>,
                 &GuestEntry<&SoundEngine::SetFileCloseHook>,
                 &GuestEntry<&SoundEngine::SetFileSizeHook>,
                 &GuestEntry<&SoundEngine::SetFileBeginAccessHook>,
                 &GuestEntry<&SoundEngine::SetFileEndAccessHook>,
                 &GuestEntry<&SoundEngine::GetPerformanceReport>,
                 &GuestEntry<&SoundEngine::SetSpeakerLayout>,
                 &GuestEntry<&SoundEngine::SetParameter>,
                 &GuestEntry<&SoundEngine::GetVariable>,
                 &GuestEntry<&SoundEngine::PlayCue>,
                 &GuestEntry<&SoundEngine::TakeObjectWord>,
                 &GuestEntry<&SoundEngine::SetOutputFloatValue>,
                 &GuestEntry<&SoundEngine::SetOutputIntValue>,
                 &GuestEntry<&SoundEngine::GetOutputValue>,
                 &GuestEntry<&SoundEngine::SetOutputFlag>,
                 &GuestEntry<&SoundEngine::ClearOutputFlag>,
                 &GuestEntry<&SoundEngine::SignalOutput>,
                 &GuestEntry<&SoundEngine::SetPostUpdateCallback>,
                 &GuestEntry<&SoundEngine::SetCallbackContext>,
                 &GuestEntry<&SoundEngine::SetOptionByte>,
                 &GuestEntry<&SoundEngine::Unsupported>,  // 41
                 &GuestEntry<&SoundEngine::SetReverb>,
                 &GuestEntry<&SoundEngine::Unsupported>,  // 43
                 &GuestEntry<&SoundEngine::Unsupported>,  // 44
                 &GuestEntry<&SoundEngine::Unsupported>,  // 45
                 &GuestEntry<&SoundEngine::Service>);
// The base class table. Destruct leaves it in the engine as its last step, so a destroyed engine
// no longer points at the full operation table.
VOS_GUEST_VTABLE(kSoundEngineInterfaceVTable, &GuestEntry<&SoundEngineInterface::DeletingDestructor>);
VOS_GUEST_VTABLE(kSoundEngineAuxInterfaceVTable, &GuestEntry<&SoundEngineAuxInterface::DeletingDestructor>);

namespace {

// Needs a non-zero output word; the callers test it first.
SoundOutput* OutputOf(SoundEngine* self) { return vos::GuestToHost<SoundOutput>(self->output); }

// A bus object of the output, or 0 when there is no output yet.
uint32_t BusObject(SoundEngine* self, uint32_t bus) { return self->output ? uint32_t(OutputOf(self)->bus_object[bus]) : 0; }

// Common end of the five ConnectTo operations: ties the node named by handle to a source object of
// the output, either at once or as a command for the worker.
void Connect(vos::PPCContext& ctx, SoundEngine* self, uint32_t instance, uint32_t handle, uint32_t source) {
  SoundCheck(ctx, handle != 0);
  // A zero handle would be read through below.
  if (!handle) return;
  // Once the worker runs it pulls the node outside the engine's lock: the connection is made on the worker,
  // through the command ring, between two of its passes. Before the start there is no one to race.
  if (!self->output) {
    // With no output the callers' lookups give 0 as well, so a node connected before Start is
    // prepared with source 0.
    MixNode::PrepareState(ctx, handle, instance, source);
    return;
  }
  // The command's payload is three big-endian words on the guest stack, 3 x 4 = 12 bytes. Handle
  // comes first and instance second, the reverse of this function's own parameters.
  vos::GuestStackFrame frame(ctx, 12);
  auto* words = frame.host<be<uint32_t>>();
  words[0] = handle;
  words[1] = instance;
  words[2] = source;
  // The length given here must match the words filled in above; a fourth word would make both the
  // frame and this length 16.
  SoundCommandQueue::Push(ctx, &self->commands, uint32_t(SoundOpcode::kConnectOutput), frame.guest(), 12);
}

// Deletes the output object through its own table and forgets it. The worker and the library's render thread
// read the rings it frees: both are stopped and joined first.
void DropOutput(vos::PPCContext& ctx, SoundEngine* self) {
  // Makes a second call harmless. SoundEngineDestroy relies on it: it releases the output, then
  // the destructor comes through here again.
  if (!self->output) return;
  SoundOutput::StopWorker(ctx, OutputOf(self));
  vos::audio::ShutdownAudioLibrary();
  DeleteSoundObject(ctx, self->output);
  // Both words are cleared, so a later Start takes the creation path again and GetOrCreateOutput
  // cannot hand out the deleted object.
  self->output = 0u;
  *g_sound_output = 0u;
}

}  // namespace

// Returns the singleton, making it on the first call. When an engine already exists, only the four
// memory hooks are taken from params; the ring size, scratch size and aux stream count are not
// looked at. Null means the game runs without sound, and as g_sound_engine then stays 0, a later
// call tries again.
SoundEngine* SoundEngineCreate(vos::PPCContext& ctx, const SoundEngineParams* params) {
  uint32_t engine = *g_sound_engine;
  // The hooks go in before the engine's memory is requested below, so they are in place for the
  // first allocation.
  g_sound_hooks->alloc = params->alloc_hook;
  g_sound_hooks->free = params->free_hook;
  g_sound_hooks->physical_alloc = params->physical_alloc_hook;
  g_sound_hooks->physical_free = params->physical_free_hook;
  if (!engine) {
    uint32_t memory = SoundEngineAlloc(ctx, sizeof(SoundEngine));
    // A failed allocation skips the constructor and leaves engine at 0, which the test below
    // treats like a failed construction.
    engine = memory ? vos::HostToGuest(SoundEngineCtor(ctx, vos::GuestToHost<SoundEngine>(memory), params)) : 0;
    // An engine without its render block or its command ring would write through guest page 0 at its first
    // update: it is not made, and the caller goes on silent.
    auto* made = vos::GuestToHost<SoundEngine>(engine);
    // The order of the tests matters: made may be read only once engine is known to be non-zero.
    // The constructor returns no error, so its two large allocations are judged here by what they
    // left behind.
    if (!engine || !*g_render_scratch || !made->commands.buffer) {
      // Flag 1 destroys the half-made engine and also gives its block back.
      if (engine) CallVirtual(ctx, engine, SoundEngineSlot::kDeletingDestructor, 1u);
      SoundLossF(ctx, "Sound engine: no memory for the engine, its %u-byte render block or its %u-byte command "
                      "ring: the game plays without sound",
                 uint32_t(params->scratch_bytes), uint32_t(params->ring_bytes));
      engine = 0;
    }
    *g_sound_engine = engine;
  }
  return engine ? vos::GuestToHost<SoundEngine>(engine) : nullptr;
}

// Constructs the engine in memory the caller has already allocated. It returns self even when the
// render block or the ring could not be made; SoundEngineCreate checks for that.
SoundEngine* SoundEngineCtor(vos::PPCContext& ctx, SoundEngine* self, const SoundEngineParams* params) {
  self->table = kSoundEngineVTable.guest();
  self->loaded_data = PtrArray{};
  // The array owns its block, so Destruct frees whatever data it holds by then.
  self->loaded_data.owns_data = 1;
  self->loaded_data.sorted = 1;
  SoundObjectManager::Construct(ctx, &self->object_manager);
  VoiceManager::Construct(ctx, &self->voice_manager);
  SoundCommandQueue::Construct(&self->commands);
  *g_engine_event_count = 0u;
  *g_engine_event_total = 0u;
  // Initialised here, well before Start creates the worker whose updates take this lock.
  vos::kernel::RtlInitializeCriticalSection(&self->lock);
  self->update_suspended = 0;
  // With the samples and the mean all at 0, a report taken before the first update reads zeros
  // rather than leftover memory.
  for (SoundTimingRecord& record : self->timing) {
    record.index = 0;
    record.mean = 0.0f;
    for (auto& sample : record.samples) sample = 0.0f;
  }
  self->spare = 0u;
  self->output = 0u;
  self->random_seed = 0u;
  self->update_tick = 0u;
  self->speaker_count = int32_t(kSpeakerCount);
  self->layout_value = kDefaultLayoutValue;
  for (uint32_t i = 0; i < kSpeakerSlots; ++i) {
    // Five speakers fill eight slots: slot 0 gets -110/180, about -0.611, slot 4 gets about 0.611,
    // and slots 5 to 7 stay 0.
    self->speaker_positions[i] = i < kSpeakerCount ? kDefaultSpeakerPositions[i] : 0.0f;
    self->speaker_weights[i] = 0.0f;
  }
  // Kept until Start, which passes it to the output; the params block is not needed after
  // construction.
  self->output_start_word = params->aux_stream_count;
  self->layout_gain = 1.0f;
  self->layout_mode = 1;
  self->layout_changed = 0;
  // Comes after the speaker count, positions and layout mode are set, since the weights are
  // derived from the layout.
  SoundEngine::ComputeSpeakerWeights(self);
  for (auto& word : self->word_table) word = 0u;
  self->word_after_table = 0u;
  self->pre_update_callback = 0u;
  // No callback is installed at first; the game sets one through SetPostUpdateCallback.
  self->post_update_callback = 0u;
  // Warning and trace hooks set before the engine exists are lost here, so the game must set them
  // after creation. The memory hooks stored by SoundEngineCreate are kept.
  g_sound_hooks->reserved_a = 0u;
  g_sound_hooks->warning = 0u;
  g_sound_hooks->trace = 0u;
  self->callback_context = 0u;
  self->option_byte = 1;
  // The two sizes come straight from the game's parameters, for example 0x100000 bytes of scratch
  // and a 0x80000-byte ring.
  SoundObjectManager::InitRenderState(ctx, &self->object_manager, params->scratch_bytes);
  SoundCommandQueue::Init(ctx, &self->commands, params->ring_bytes);
  return self;
}

// Does nothing without an engine. Otherwise the output goes first, then the engine, then the
// context table.
void SoundEngineDestroy(vos::PPCContext& ctx) {
  uint32_t engine = *g_sound_engine;
  if (!engine) return;
  // Stops and joins the worker while the engine is still whole, because its updates use the
  // engine's members.
  CallVirtual(ctx, engine, SoundEngineSlot::kReleaseOutput);
  // The global is read again after the release call, and the destructor runs only if it still
  // names an engine.
  if (uint32_t still = *g_sound_engine) CallVirtual(ctx, still, SoundEngineSlot::kDeletingDestructor, 1u);
  *g_sound_engine = 0u;
  // Freed last: the worker drains the release queue kept in this table, and it has been joined by
  // now.
  vos::GuestDelete(*g_xma_context_table);
}

// Brings up the output and its worker once; while an output exists, a further call skips that
// part. It returns 1 in both cases, even when the output could not be made, so the result does not
// tell whether there is sound.
uint32_t SoundEngine::Start(vos::PPCContext& ctx, SoundEngine* self) {
  if (!self->output) {
    if (SoundOutput* output = GetOrCreateOutput(ctx, self)) {
      // The output receives the engine's guest address and the guest addresses of two functions,
      // the update and the post-update callback, so its worker can run the engine's heartbeat.
      SoundOutput::StartAudio(ctx, output, vos::HostToGuest(self), vos::GuestAddressOf<&SoundEngineUpdateEntry>(),
                              vos::GuestAddressOf<&SoundEngine::InvokePostUpdateCallback>(), self->output_start_word,
                              1);
      // The worker drains the compressed voices' release queue from its first pass: the table is in place first.
      uint32_t table = vos::GuestNew(kXmaContextCount * kXmaContextBytes);
      // Clears 320 x 12 = 3840 bytes, so the worker finds no stale entries on its first drain.
      if (table) std::memset(vos::GuestToHost(table), 0, kXmaContextCount * kXmaContextBytes);
      *g_xma_context_table = table;
      *g_xma_context_count = kXmaContextCount;
      // worker_running is set here only when the thread really started, while the started byte
      // below is set either way.
      if (SoundThread::Start(ctx, &output->thread, 0)) output->worker_running = 1;
      // The worker spins on this byte from its first pass.
      __atomic_store_n(&output->started, uint8_t(1), __ATOMIC_RELEASE);
      // From this store on, connections go through the command ring and the output operations take
      // effect.
      self->output = vos::HostToGuest(output);
    } else {
      // Without an output object there is nothing to start; the engine goes on silent.
      SoundWarningF(ctx, "Sound engine: no memory for the audio output, running without sound");
    }
  }
  // Outside the test above, so it runs on each Start call, with or without an output.
  XmaVoicePool::CreateVoicePool(ctx);
  return 1;
}

// Returns the shared output, constructing it with a ring of 16 if there is none. A failed
// allocation leaves the global at 0, which Start takes as no output; the next call tries again.
SoundOutput* SoundEngine::GetOrCreateOutput(vos::PPCContext& ctx, SoundEngine* self) {
  if (!*g_sound_output) {
    uint32_t memory = SoundOperatorNew(ctx, sizeof(SoundOutput));
    if (memory) SoundOutput::Construct(ctx, vos::GuestToHost<SoundOutput>(memory), kOutputRingLength);
    *g_sound_output = memory;
  }
  return vos::GuestToHost<SoundOutput>(*g_sound_output);
}

// Reports 1 whether or not there was an output to release. The engine itself stays alive and can
// be started again.
uint32_t SoundEngine::ReleaseOutput(vos::PPCContext& ctx, SoundEngine* self) {
  DropOutput(ctx, self);
  return 1;
}

// Tears the members down without freeing the engine's own block, which is left to
// DeletingDestructor.
void SoundEngine::Destruct(vos::PPCContext& ctx, SoundEngine* self) {
  self->table = kSoundEngineVTable.guest();
  // Must come first: the worker reads the command ring, the voices and the objects that the next
  // lines destroy.
  DropOutput(ctx, self);
  vos::GuestDelete(self->commands.buffer);
  VoiceManager::DestroyThread(ctx, &self->voice_manager);
  SoundObjectManager::Destruct(ctx, &self->object_manager);
  // A block the array does not own is left alone.
  if (self->loaded_data.owns_data && self->loaded_data.data) vos::GuestDelete(self->loaded_data.data);
  self->table = kSoundEngineInterfaceVTable.guest();
}

// Bit 0 of flags also frees the block, through the counterpart of the allocator SoundEngineCreate
// used. The returned pointer is then no more than an address and must not be read.
SoundEngine* SoundEngine::DeletingDestructor(vos::PPCContext& ctx, SoundEngine* self, uint32_t flags) {
  Destruct(ctx, self);
  if (flags & 1) SoundEngineFree(ctx, vos::HostToGuest(self));
  return self;
}

// The base has no data to destroy, so it resets the table and frees on bit 0. It frees with
// GuestDelete, unlike the engine, which goes through SoundEngineFree.
SoundEngineInterface* SoundEngineInterface::DeletingDestructor(vos::PPCContext& ctx, SoundEngineInterface* self,
                                                               uint32_t flags) {
  self->table = kSoundEngineInterfaceVTable.guest();
  if (flags & 1) vos::GuestDelete(vos::HostToGuest(self));
  return self;
}

SoundEngineAuxInterface* SoundEngineAuxInterface::DeletingDestructor(vos::PPCContext& ctx,
                                                                     SoundEngineAuxInterface* self, uint32_t flags) {
  self->table = kSoundEngineAuxInterfaceVTable.guest();
  if (flags & 1) vos::GuestDelete(vos::HostToGuest(self));
  return self;
}

// Set by the game's thread, read by the worker at the start of every update.
uint8_t SoundEngine::IsUpdateSuspended(SoundEngine* self) {
  return __atomic_load_n(&self->update_suspended, __ATOMIC_ACQUIRE);
}
// The release store pairs with the acquire load above, so what the game's thread wrote before
// suspending is visible to a worker that sees the new value.
void SoundEngine::SetUpdateSuspended(SoundEngine* self, uint8_t suspended) {
  __atomic_store_n(&self->update_suspended, suspended, __ATOMIC_RELEASE);
}
// A pointer into the engine itself, not a copy; it is valid as long as the engine is.
PtrArray* SoundEngine::GetArrayMember(SoundEngine* self) { return &self->loaded_data; }
SoundObjectManager* SoundEngine::GetObjectManager(SoundEngine* self) { return &self->object_manager; }

// The four bus variants differ only in the index: 0 here, then 1 for 2Ch, 2 for 5Ch and 3 for 6Ch.
void SoundEngine::ConnectToOutput(vos::PPCContext& ctx, SoundEngine* self, uint32_t instance, uint32_t handle) {
  Connect(ctx, self, instance, handle, BusObject(self, 0));
}
void SoundEngine::ConnectToOutput2Ch(vos::PPCContext& ctx, SoundEngine* self, uint32_t instance, uint32_t handle) {
  Connect(ctx, self, instance, handle, BusObject(self, 1));
}
void SoundEngine::ConnectToOutput5Ch(vos::PPCContext& ctx, SoundEngine* self, uint32_t instance, uint32_t handle) {
  Connect(ctx, self, instance, handle, BusObject(self, 2));
}
void SoundEngine::ConnectToOutput6Ch(vos::PPCContext& ctx, SoundEngine* self, uint32_t instance, uint32_t handle) {
  Connect(ctx, self, instance, handle, BusObject(self, 3));
}
void SoundEngine::ConnectAuxToOutput(vos::PPCContext& ctx, SoundEngine* self, uint32_t instance, uint32_t handle,
                                     uint32_t index) {
  // The output keeps eight aux streams; a larger index has none.
  uint32_t source = self->output && index < kAuxStreamSlots ? uint32_t(OutputOf(self)->aux_object[index]) : 0;
  // An index of 8 or more does not cancel the call: the connection is still requested, with source
  // 0.
  Connect(ctx, self, instance, handle, source);
}

// The hook setters write process-wide tables and do not use self, so the hooks are not tied to one
// engine object.
void SoundEngine::SetReservedHookA(SoundEngine* self, uint32_t word) { g_sound_hooks->reserved_a = word; }
void SoundEngine::SetReservedHookB(SoundEngine* self, uint32_t word) { g_sound_hooks->reserved_b = word; }
void SoundEngine::SetWarningHook(SoundEngine* self, uint32_t hook) { g_sound_hooks->warning = hook; }
void SoundEngine::SetTraceHook(SoundEngine* self, uint32_t hook) { g_sound_hooks->trace = hook; }
// Both hooks change in one call because a block must go back to the allocator it came from.
void SoundEngine::SetMemoryHooks(SoundEngine* self, uint32_t alloc, uint32_t free) {
  g_sound_hooks->alloc = alloc;
  g_sound_hooks->free = free;
}
void SoundEngine::SetPhysicalMemoryHooks(SoundEngine* self, uint32_t alloc, uint32_t free) {
  g_sound_hooks->physical_alloc = alloc;
  g_sound_hooks->physical_free = free;
}
// The file hooks live in a table of their own, which SoundEngineCtor does not reset as it does the
// warning and trace hooks.
void SoundEngine::SetFileOpenHook(SoundEngine* self, uint32_t hook) { g_sound_file_hooks->open = hook; }
void SoundEngine::SetFileReadHook(SoundEngine* self, uint32_t hook) { g_sound_file_hooks->read = hook; }
void SoundEngine::SetFileSeekHook(SoundEngine* self, uint32_t hook) { g_sound_file_hooks->seek = hook; }
void SoundEngine::SetFileWriteHook(SoundEngine* self, uint32_t hook) { g_sound_file_hooks->write = hook; }
void SoundEngine::SetFileCloseHook(SoundEngine* self, uint32_t hook) { g_sound_file_hooks->close = hook; }
void SoundEngine::SetFileSizeHook(SoundEngine* self, uint32_t hook) { g_sound_file_hooks->size = hook; }
void SoundEngine::SetFileBeginAccessHook(SoundEngine* self, uint32_t hook) { g_sound_file_hooks->begin_access = hook; }
void SoundEngine::SetFileEndAccessHook(SoundEngine* self, uint32_t hook) { g_sound_file_hooks->end_access = hook; }

// Handle comes before instance here and in the next two operations, the reverse of the ConnectTo
// family.
uint32_t SoundEngine::SetParameter(vos::PPCContext& ctx, SoundEngine* self, uint32_t handle, uint32_t instance,
                                   float value) {
  return SoundApi::PostParameterCommand(ctx, handle, instance, value);
}
float SoundEngine::GetVariable(vos::PPCContext& ctx, SoundEngine* self, uint32_t handle, uint32_t instance) {
  return SoundApi::ReadObjectValue(ctx, handle, instance);
}
uint32_t SoundEngine::PlayCue(vos::PPCContext& ctx, SoundEngine* self, uint32_t handle, uint32_t instance) {
  return SoundApi::PostTriggerCommand(ctx, handle, instance);
}
// The clear argument is passed on unchanged, so the caller chooses whether the counter is reset
// with the read.
uint32_t SoundEngine::TakeObjectWord(vos::PPCContext& ctx, SoundEngine* self, uint32_t object, uint32_t descriptor,
                                     uint32_t clear) {
  return SoundApi::ReadCounter(ctx, object, descriptor, clear);
}

// The output operations below may come before the start; without an output they do nothing (and read 0).
void SoundEngine::SetReverb(vos::PPCContext& ctx, SoundEngine* self, uint32_t record, uint32_t aux_index) {
  if (self->output) SoundOutput::SetAuxReverb(ctx, OutputOf(self), record, aux_index);
}
void SoundEngine::SetOutputFloatValue(vos::PPCContext& ctx, SoundEngine* self, float value) {
  if (self->output) SoundOutput::SetSubmixFloat(ctx, OutputOf(self), value);
}
void SoundEngine::SetOutputIntValue(vos::PPCContext& ctx, SoundEngine* self, uint32_t value) {
  if (self->output) SoundOutput::SetSubmixWord(ctx, OutputOf(self), value);
}
// The output's underrun count, loaded atomically. A 0 can mean no underruns or no output yet.
uint32_t SoundEngine::GetOutputValue(SoundEngine* self) {
  return self->output ? vos::AtomicLoad(OutputOf(self)->underrun_count) : 0;
}
void SoundEngine::SetOutputFlag(SoundEngine* self) {
  if (self->output) OutputOf(self)->output_flag = 1;
}
void SoundEngine::ClearOutputFlag(SoundEngine* self) {
  if (self->output) OutputOf(self)->output_flag = 0;
}
void SoundEngine::SignalOutput(vos::PPCContext& ctx, SoundEngine* self) {
  if (self->output) SoundOutput::Signal(ctx, OutputOf(self));
}
// Stored atomically because the worker thread reads this word while the game may be replacing it.
void SoundEngine::SetPostUpdateCallback(SoundEngine* self, uint32_t callback) {
  vos::AtomicStore(self->post_update_callback, callback);
}
void SoundEngine::SetCallbackContext(SoundEngine* self, uint32_t word) { self->callback_context = word; }
// The constructor starts this byte at 1.
void SoundEngine::SetOptionByte(SoundEngine* self, uint8_t value) { self->option_byte = value; }

// Shared by slots 41, 43, 44 and 45, which keeps Service at slot 46 of the table.
uint32_t SoundEngine::Unsupported(vos::PPCContext& ctx, SoundEngine* self) {
  SoundTraceF(ctx, "Sound engine: operation not supported");
  return 0;
}

// The list has one line for each function defined above, apart from the helpers in the unnamed
// namespace.
VOS_GUEST_FUNCTION(SoundEngineCreate);
VOS_GUEST_FUNCTION(SoundEngineDestroy);
VOS_GUEST_FUNCTION(SoundEngineCtor);
VOS_GUEST_FUNCTION(SoundEngine::DeletingDestructor);
VOS_GUEST_FUNCTION(SoundEngine::Destruct);
VOS_GUEST_FUNCTION(SoundEngine::Start);
VOS_GUEST_FUNCTION(SoundEngine::GetOrCreateOutput);
VOS_GUEST_FUNCTION(SoundEngine::ReleaseOutput);
VOS_GUEST_FUNCTION(SoundEngine::IsUpdateSuspended);
VOS_GUEST_FUNCTION(SoundEngine::SetUpdateSuspended);
VOS_GUEST_FUNCTION(SoundEngine::GetArrayMember);
VOS_GUEST_FUNCTION(SoundEngine::GetObjectManager);
VOS_GUEST_FUNCTION(SoundEngine::ConnectToOutput);
VOS_GUEST_FUNCTION(SoundEngine::ConnectToOutput2Ch);
VOS_GUEST_FUNCTION(SoundEngine::ConnectToOutput5Ch);
VOS_GUEST_FUNCTION(SoundEngine::ConnectToOutput6Ch);
VOS_GUEST_FUNCTION(SoundEngine::ConnectAuxToOutput);
VOS_GUEST_FUNCTION(SoundEngine::SetReservedHookA);
VOS_GUEST_FUNCTION(SoundEngine::SetReservedHookB);
VOS_GUEST_FUNCTION(SoundEngine::SetWarningHook);
VOS_GUEST_FUNCTION(SoundEngine::SetTraceHook);
VOS_GUEST_FUNCTION(SoundEngine::SetMemoryHooks);
VOS_GUEST_FUNCTION(SoundEngine::SetPhysicalMemoryHooks);
VOS_GUEST_FUNCTION(SoundEngine::SetFileOpenHook);
VOS_GUEST_FUNCTION(SoundEngine::SetFileReadHook);
VOS_GUEST_FUNCTION(SoundEngine::SetFileSeekHook);
VOS_GUEST_FUNCTION(SoundEngine::SetFileWriteHook);
VOS_GUEST_FUNCTION(SoundEngine::SetFileCloseHook);
VOS_GUEST_FUNCTION(SoundEngine::SetFileSizeHook);
VOS_GUEST_FUNCTION(SoundEngine::SetFileBeginAccessHook);
VOS_GUEST_FUNCTION(SoundEngine::SetFileEndAccessHook);
VOS_GUEST_FUNCTION(SoundEngine::SetParameter);
VOS_GUEST_FUNCTION(SoundEngine::GetVariable);
VOS_GUEST_FUNCTION(SoundEngine::PlayCue);
VOS_GUEST_FUNCTION(SoundEngine::TakeObjectWord);
VOS_GUEST_FUNCTION(SoundEngine::SetReverb);
VOS_GUEST_FUNCTION(SoundEngine::SetOutputFloatValue);
VOS_GUEST_FUNCTION(SoundEngine::SetOutputIntValue);
VOS_GUEST_FUNCTION(SoundEngine::GetOutputValue);
VOS_GUEST_FUNCTION(SoundEngine::SetOutputFlag);
VOS_GUEST_FUNCTION(SoundEngine::ClearOutputFlag);
VOS_GUEST_FUNCTION(SoundEngine::SignalOutput);
VOS_GUEST_FUNCTION(SoundEngine::SetPostUpdateCallback);
VOS_GUEST_FUNCTION(SoundEngine::SetCallbackContext);
VOS_GUEST_FUNCTION(SoundEngine::SetOptionByte);
VOS_GUEST_FUNCTION(SoundEngine::Unsupported);
VOS_GUEST_FUNCTION(SoundEngineInterface::DeletingDestructor);
VOS_GUEST_FUNCTION(SoundEngineAuxInterface::DeletingDestructor);

}  // namespace ozu
