// The sound engine: one object per process (g_sound_engine), created from the game's parameter block. It owns
// the object manager, the voice manager, the command ring, the engine lock, the update timing and the output
// speaker layout, and it creates the audio output object whose worker thread runs every update.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/api/object_manager.h"
#include "sound/core/command_queue.h"
#include "sound/core/ptr_array.h"
#include "sound/core/sound_output.h"
#include "sound/core/sound_constants.h"
#include "sound/voices/voice_manager.h"
#include "vos/base/byte_order.h"
#include "vos/kernel/critical_section.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;
using vos::gaddr;

struct SoundEngineParams {
  /* 0x00 */ be<uint32_t> ring_bytes;       // the game: 0x80000
  /* 0x04 */ be<uint32_t> aux_stream_count;  // the game: 1
  /* 0x08 */ be<uint32_t> scratch_bytes;     // a multiple of 1024; the game: 0x100000
  /* 0x0C */ uint8_t flag;                   // the game sets 1; not read
  /* 0x0D */ uint8_t reserved[3];
  /* 0x10 */ gaddr alloc_hook;
  /* 0x14 */ gaddr free_hook;
  /* 0x18 */ gaddr physical_alloc_hook;
  /* 0x1C */ gaddr physical_free_hook;
};
static_assert(offsetof(SoundEngineParams, scratch_bytes) == 8);
static_assert(offsetof(SoundEngineParams, alloc_hook) == 16);
static_assert(sizeof(SoundEngineParams) == 32);

// Elapsed times of one step of the update: the last twelve samples (seconds) and their mean.
struct SoundTimingRecord {
  /* 0x00 */ be<int32_t> index;  // slot of the latest sample, 0..11
  /* 0x04 */ be<float> mean;
  /* 0x08 */ be<float> samples[kTimingSamples];

  static void AddSample(SoundTimingRecord* self, float seconds);
};
static_assert(offsetof(SoundTimingRecord, samples) == 8);
static_assert(sizeof(SoundTimingRecord) == 56);

// The timing records by what they measure.
enum class SoundTiming : uint32_t {
  kPreUpdate = 0,
  kCommands = 1,
  kUnused = 2,
  kObjectTick = 3,
  kActiveObjects = 4,
  kPostUpdate = 5,
  kVoices = 6,
};

// What the game reads of the engine's statistics and timings.
struct SoundPerformanceReport {
  /* 0x00 */ be<uint32_t> statistics[15];
  /* 0x3C */ be<float> timings[6];  // records 0, 1, 3, 4, 5, 6, in the report's unit
};
static_assert(offsetof(SoundPerformanceReport, timings) == 60);
static_assert(sizeof(SoundPerformanceReport) == 84);

// Slots of the engine's table of virtual operations.
enum class SoundEngineSlot : uint32_t {
  kDeletingDestructor = 0,
  kStart = 1,
  kReleaseOutput = 2,
  kIsUpdateSuspended = 3,
  kSetUpdateSuspended = 4,
  kGetArrayMember = 5,
  kGetObjectManager = 6,
  kConnectToOutput = 7,
  kConnectToOutput2Ch = 8,
  kConnectToOutput5Ch = 9,
  kConnectToOutput6Ch = 10,
  kConnectAuxToOutput = 11,
  kSetReservedHookA = 12,
  kSetReservedHookB = 13,
  kSetWarningHook = 14,
  kSetTraceHook = 15,
  kSetMemoryHooks = 16,
  kSetPhysicalMemoryHooks = 17,
  kSetFileOpenHook = 18,
  kSetFileReadHook = 19,
  kSetFileSeekHook = 20,
  kSetFileWriteHook = 21,
  kSetFileCloseHook = 22,
  kSetFileSizeHook = 23,
  kSetFileBeginAccessHook = 24,
  kSetFileEndAccessHook = 25,
  kGetPerformanceReport = 26,
  kSetSpeakerLayout = 27,
  kSetParameter = 28,
  kGetVariable = 29,
  kPlayCue = 30,
  kTakeObjectWord = 31,
  kSetOutputFloatValue = 32,
  kSetOutputIntValue = 33,
  kGetOutputValue = 34,
  kSetOutputFlag = 35,
  kClearOutputFlag = 36,
  kSignalOutput = 37,
  kSetPostUpdateCallback = 38,
  kSetCallbackContext = 39,
  kSetOptionByte = 40,
  kUnused41 = 41,
  kSetReverb = 42,
  kUnused43 = 43,
  kUnused44 = 44,
  kUnused45 = 45,
  kService = 46,
  kCount = 47,
};

struct SoundEngine {
  /* 0x0000 */ gaddr table;
  /* 0x0004 */ PtrArray loaded_data;  // the views of the loaded sound data
  /* 0x0014 */ uint8_t loaded_data_pad[4];
  /* 0x0018 */ SoundObjectManager object_manager;
  /* 0x96D0 */ VoiceManager voice_manager;
  /* 0xFAA0 */ SoundCommandQueue commands;
  /* 0xFAB8 */ vos::kernel::CriticalSection lock;
  /* 0xFAD4 */ be<uint32_t> spare;
  /* 0xFAD8 */ be<uint32_t> output;  // the SoundOutput, 0 until Start
  /* 0xFADC */ be<uint32_t> random_seed;  // the engine-wide random generator of the controllers
  /* 0xFAE0 */ be<uint32_t> update_tick;
  /* 0xFAE4 */ be<int32_t> speaker_count;
  /* 0xFAE8 */ be<float> layout_value;
  /* 0xFAEC */ be<float> speaker_positions[kSpeakerSlots];
  /* 0xFB0C */ be<float> speaker_weights[kSpeakerSlots];
  /* 0xFB2C */ be<float> layout_gain;
  /* 0xFB30 */ uint8_t layout_mode;
  /* 0xFB31 */ uint8_t layout_changed;
  /* 0xFB32 */ uint8_t pad_a[2];
  /* 0xFB34 */ be<uint32_t> word_table[32];
  /* 0xFBB4 */ be<uint32_t> word_after_table;
  /* 0xFBB8 */ be<uint32_t> output_start_word;  // the aux stream count
  /* 0xFBBC */ be<uint32_t> pre_update_callback;
  /* 0xFBC0 */ be<uint32_t> post_update_callback;
  /* 0xFBC4 */ be<uint32_t> callback_context;
  /* 0xFBC8 */ uint8_t update_suspended;
  /* 0xFBC9 */ uint8_t pad_b[3];
  /* 0xFBCC */ be<uint32_t> music_idle;  // 1: the music player reported no user soundtrack
  /* 0xFBD0 */ uint8_t option_byte;
  /* 0xFBD1 */ uint8_t pad_c[3];
  /* 0xFBD4 */ SoundTimingRecord timing[kTimingRecords];
  /* 0xFD5C */ be<uint32_t> reserved;

  // ---- The table's operations (the engine first) ----
  static SoundEngine* DeletingDestructor(vos::PPCContext& ctx, SoundEngine* self, uint32_t flags);
  static uint32_t Start(vos::PPCContext& ctx, SoundEngine* self);
  static uint32_t ReleaseOutput(vos::PPCContext& ctx, SoundEngine* self);
  static uint8_t IsUpdateSuspended(SoundEngine* self);
  static void SetUpdateSuspended(SoundEngine* self, uint8_t suspended);
  static PtrArray* GetArrayMember(SoundEngine* self);
  static SoundObjectManager* GetObjectManager(SoundEngine* self);
  static void ConnectToOutput(vos::PPCContext& ctx, SoundEngine* self, uint32_t instance, uint32_t handle);
  static void ConnectToOutput2Ch(vos::PPCContext& ctx, SoundEngine* self, uint32_t instance, uint32_t handle);
  static void ConnectToOutput5Ch(vos::PPCContext& ctx, SoundEngine* self, uint32_t instance, uint32_t handle);
  static void ConnectToOutput6Ch(vos::PPCContext& ctx, SoundEngine* self, uint32_t instance, uint32_t handle);
  static void ConnectAuxToOutput(vos::PPCContext& ctx, SoundEngine* self, uint32_t instance, uint32_t handle,
                                 uint32_t index);
  static void SetReservedHookA(SoundEngine* self, uint32_t word);
  static void SetReservedHookB(SoundEngine* self, uint32_t word);
  static void SetWarningHook(SoundEngine* self, uint32_t hook);
  static void SetTraceHook(SoundEngine* self, uint32_t hook);
  static void SetMemoryHooks(SoundEngine* self, uint32_t alloc, uint32_t free);
  static void SetPhysicalMemoryHooks(SoundEngine* self, uint32_t alloc, uint32_t free);
  static void SetFileOpenHook(SoundEngine* self, uint32_t hook);
  static void SetFileReadHook(SoundEngine* self, uint32_t hook);
  static void SetFileSeekHook(SoundEngine* self, uint32_t hook);
  static void SetFileWriteHook(SoundEngine* self, uint32_t hook);
  static void SetFileCloseHook(SoundEngine* self, uint32_t hook);
  static void SetFileSizeHook(SoundEngine* self, uint32_t hook);
  static void SetFileBeginAccessHook(SoundEngine* self, uint32_t hook);
  static void SetFileEndAccessHook(SoundEngine* self, uint32_t hook);
  static void GetPerformanceReport(vos::PPCContext& ctx, SoundEngine* self, SoundPerformanceReport* report,
                                   uint8_t mean);
  // a is the layout value, b the leftmost position, c the rightmost, d and e the inner ones.
  static void SetSpeakerLayout(SoundEngine* self, uint32_t mode, double a, double b, double c, double d, double e);
  static uint32_t SetParameter(vos::PPCContext& ctx, SoundEngine* self, uint32_t handle, uint32_t instance,
                               float value);
  static float GetVariable(vos::PPCContext& ctx, SoundEngine* self, uint32_t handle, uint32_t instance);
  static uint32_t PlayCue(vos::PPCContext& ctx, SoundEngine* self, uint32_t handle, uint32_t instance);
  static uint32_t TakeObjectWord(vos::PPCContext& ctx, SoundEngine* self, uint32_t object, uint32_t descriptor,
                                 uint32_t clear);
  static void SetOutputFloatValue(vos::PPCContext& ctx, SoundEngine* self, float value);
  static void SetOutputIntValue(vos::PPCContext& ctx, SoundEngine* self, uint32_t value);
  static uint32_t GetOutputValue(SoundEngine* self);
  static void SetOutputFlag(SoundEngine* self);
  static void ClearOutputFlag(SoundEngine* self);
  static void SignalOutput(vos::PPCContext& ctx, SoundEngine* self);
  static void SetPostUpdateCallback(SoundEngine* self, uint32_t callback);
  static void SetCallbackContext(SoundEngine* self, uint32_t word);
  static void SetOptionByte(SoundEngine* self, uint8_t value);
  static void SetReverb(vos::PPCContext& ctx, SoundEngine* self, uint32_t record, uint32_t aux_index);
  static void Service(vos::PPCContext& ctx, SoundEngine* self);
  // The slots nothing fills: a trace, and 0.
  static uint32_t Unsupported(vos::PPCContext& ctx, SoundEngine* self);

  // ---- Not in the table ----
  static void Destruct(vos::PPCContext& ctx, SoundEngine* self);
  static SoundOutput* GetOrCreateOutput(vos::PPCContext& ctx, SoundEngine* self);
  // One heartbeat, on the output worker thread: commands, voices and the object tick under the engine lock,
  // then the active objects and the post-update callback, each step timed.
  static void Update(vos::PPCContext& ctx, SoundEngine* self);
  static void InvokePostUpdateCallback(vos::PPCContext& ctx, SoundEngine* self);
  static void ComputeSpeakerWeights(SoundEngine* self);
  // The counter snapshot: the first 60 bytes of the statistics record (the second argument is not read).
  static void GetCounterSnapshot(vos::PPCContext& ctx, uint32_t report, uint32_t unused);
};
static_assert(offsetof(SoundEngine, loaded_data) == 4);
static_assert(offsetof(SoundEngine, object_manager) == kEngineObjectManagerOffset);
static_assert(offsetof(SoundEngine, object_manager) + offsetof(SoundObjectManager, current_update_object) == 4680);
static_assert(offsetof(SoundEngine, object_manager) + offsetof(SoundObjectManager, release_lock) == 4708);
static_assert(offsetof(SoundEngine, voice_manager) == 38608);
static_assert(offsetof(SoundEngine, commands) == kEngineCommandQueueOffset);
static_assert(offsetof(SoundEngine, lock) == 64184);
static_assert(offsetof(SoundEngine, output) == 64216);
static_assert(offsetof(SoundEngine, random_seed) == 64220);
static_assert(offsetof(SoundEngine, update_tick) == 64224);
static_assert(offsetof(SoundEngine, speaker_count) == 64228);
static_assert(offsetof(SoundEngine, speaker_positions) == 64236);
static_assert(offsetof(SoundEngine, speaker_weights) == 64268);
static_assert(offsetof(SoundEngine, layout_gain) == 64300);
static_assert(offsetof(SoundEngine, layout_mode) == 64304);
static_assert(offsetof(SoundEngine, word_table) == 64308);
static_assert(offsetof(SoundEngine, output_start_word) == 64440);
static_assert(offsetof(SoundEngine, pre_update_callback) == 64444);
static_assert(offsetof(SoundEngine, update_suspended) == 64456);
static_assert(offsetof(SoundEngine, music_idle) == 64460);
static_assert(offsetof(SoundEngine, option_byte) == 64464);
static_assert(offsetof(SoundEngine, timing) == 64468);
static_assert(sizeof(SoundEngine) == 64864);
// The engine is made 4 bytes past its heap block (the allocator keeps its header word below it).
static_assert(alignof(SoundEngine) == 4);

// The two data-less interface classes: their tables hold only their deleting destructors.
struct SoundEngineInterface {
  gaddr table;
  static SoundEngineInterface* DeletingDestructor(vos::PPCContext& ctx, SoundEngineInterface* self, uint32_t flags);
};
struct SoundEngineAuxInterface {
  gaddr table;
  static SoundEngineAuxInterface* DeletingDestructor(vos::PPCContext& ctx, SoundEngineAuxInterface* self,
                                                     uint32_t flags);
};

// Creation and teardown of the singleton.
SoundEngine* SoundEngineCreate(vos::PPCContext& ctx, const SoundEngineParams* params);
void SoundEngineDestroy(vos::PPCContext& ctx);
SoundEngine* SoundEngineCtor(vos::PPCContext& ctx, SoundEngine* self, const SoundEngineParams* params);
// The update entry handed to the output start: the update with the engine.
void SoundEngineUpdateEntry(vos::PPCContext& ctx, SoundEngine* engine);

// Asks the system's music player whether it is idle; 1 in the word when both of its status words are 0, 0 when
// not; the word is left as it was when the question fails. Returns the call's status (0 on success).
uint32_t MusicPlayerStatusQuery(vos::PPCContext& ctx, be<uint32_t>* word);
// The message itself: 0 on success, else the low 16 bits of a facility-7 status or 1627.
uint32_t MusicPlayerStatusCall(vos::PPCContext& ctx, uint32_t request, uint32_t status_a, uint32_t status_b);

struct XmaContextTable {
  be<uint32_t> words[kXmaContextCount * kXmaContextBytes / 4];
};

extern vos::GuestGlobal<be<uint32_t>> g_sound_engine;
extern vos::GuestGlobal<be<uint32_t>> g_sound_output;
extern vos::GuestGlobal<be<uint32_t>> g_xma_context_table;
extern vos::GuestGlobal<be<uint32_t>> g_xma_context_count;
extern vos::GuestGlobal<be<uint32_t>> g_engine_event_count;
extern vos::GuestGlobal<be<uint32_t>> g_engine_event_total;
extern vos::GuestGlobal<be<uint32_t>> g_sound_update_phase;
extern vos::GuestVTable kSoundEngineVTable;
extern vos::GuestVTable kSoundEngineInterfaceVTable;
extern vos::GuestVTable kSoundEngineAuxInterfaceVTable;

}  // namespace ozu
