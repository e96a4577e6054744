// The engine's audio output object: a sound thread whose work is the output worker (the thread that runs every
// engine update), the rings of 256-sample frames between that worker and the audio library's render callbacks,
// the library voices that play them, and the output tap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/core/sound_thread.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// Buses by index: 1, 2, 5 and 6 channels.
constexpr uint32_t kOutputBusCount = 4;
constexpr uint32_t kOutputBusChannels[kOutputBusCount] = {1, 2, 5, 6};
constexpr uint32_t kOutputAuxSlots = 8;
// Aux streams that get a library voice.
constexpr uint32_t kOutputAuxVoices = 3;
constexpr uint32_t kOutputRingSpareBytes = 256;
// Slots of a ring's storage past the N playable ones: slot 0 (the worker's render slot) and slot N + 1 (the
// consumer's fade slot).
constexpr uint32_t kOutputRingExtraSlots = 2;
constexpr uint32_t kOutputRingAlignment = 128;
constexpr uint32_t kOutputSampleRate = 48000;
// The output thread: 64 KiB of stack on hardware thread 5, created at priority 2 and lowered to -1 by itself.
constexpr uint32_t kOutputThreadStackKib = 64;
constexpr int32_t kOutputThreadPriority = 2;
constexpr uint32_t kOutputThreadProcessor = 5;
constexpr int32_t kOutputWorkerPriority = -1;
// What the tap's budget loses per frame handed over (the budget counts frames).
constexpr float kOutputTapPassAmount = 1.0f;

struct SoundOutput {
  /* 0x000 */ SoundThread thread;
  /* 0x01C */ be<uint32_t> ring_length;  // N
  /* 0x020 */ uint8_t stop_requested;  // the worker ends after its pass
  /* 0x021 */ uint8_t started;  // the worker renders only while set
  /* 0x022 */ uint8_t pad_a[2];
  /* 0x024 */ be<uint32_t> aux_count;
  /* 0x028 */ be<uint32_t> write_count;  // bus ring: frames published
  /* 0x02C */ be<uint32_t> read_count;   // bus ring: the frame being played
  /* 0x030 */ be<uint32_t> aux_write_count[kOutputAuxSlots];
  /* 0x050 */ be<uint32_t> aux_read_count[kOutputAuxSlots];
  /* 0x070 */ be<uint32_t> underrun_count;  // written by the render thread, read by any
  /* 0x074 */ be<uint32_t> bus_buffer[kOutputBusCount];  // (N + 1) slots of C blocks; slot 0 is the render slot
  /* 0x084 */ be<uint32_t> aux_buffer[kOutputAuxSlots];
  /* 0x0A4 */ be<uint32_t> bus_object[kOutputBusCount];  // VoiceObjects; 0 = the bus is absent
  /* 0x0B4 */ be<uint32_t> aux_object[kOutputAuxSlots];
  // The consumers' late-frame fades (each written by its consumer only): the level the last block handed out
  // ended at, and whether the current late run already played its frame again.
  /* 0x0D4 */ be<float> bus_fade_gain;
  /* 0x0D8 */ uint8_t bus_repeated;
  /* 0x0D9 */ uint8_t pad_c[3];
  /* 0x0DC */ be<float> aux_fade_gain[kOutputAuxSlots];
  /* 0x0FC */ uint8_t aux_repeated[kOutputAuxSlots];
  /* 0x104 */ uint8_t reserved_b[252];
  /* 0x200 */ be<uint32_t> engine;
  /* 0x204 */ be<uint32_t> update_entry;         // called with the engine once per pass
  /* 0x208 */ be<uint32_t> post_update_invoker;  // called with the engine at the end of a pass
  /* 0x20C */ be<uint32_t> aux_voice[kOutputAuxSlots];
  /* 0x22C */ be<uint32_t> music_voice;
  /* 0x230 */ be<uint32_t> submix_voice;
  /* 0x234 */ uint8_t worker_running;  // its thread was resumed: a stop waits for it
  /* 0x235 */ uint8_t reserved_c[13];
  /* 0x242 */ uint8_t output_flag;
  /* 0x243 */ uint8_t pad_b;
  /* 0x244 */ be<uint32_t> wake_event;  // a HandleSlot
  /* 0x248 */ uint8_t reserved_d[12];

  static void Construct(vos::PPCContext& ctx, SoundOutput* self, uint32_t ring_length);
  static void Destruct(vos::PPCContext& ctx, SoundOutput* self);
  static SoundOutput* DeletingDestructor(vos::PPCContext& ctx, SoundOutput* self, uint32_t flags);
  static void Signal(vos::PPCContext& ctx, SoundOutput* self);
  static void SetAuxReverb(vos::PPCContext& ctx, SoundOutput* self, uint32_t settings, uint32_t index);
  static void SetSubmixFloat(vos::PPCContext& ctx, SoundOutput* self, float value);
  static void SetSubmixWord(vos::PPCContext& ctx, SoundOutput* self, uint32_t value);

  // ---- The rings ----
  // The consumer step of the bus ring: the slot of each bus for the frame now played, into the four result words
  // (6-, 5-, 2-, 1-channel). A drained ring counts an underrun; its last frame is played once more, fading to
  // silence over the block, and then silence, from the fade slot (N + 1); the first frame after a fade fades in
  // over its block.
  static void AdvanceBusRead(vos::PPCContext& ctx, SoundOutput* self, be<uint32_t>* bus6, be<uint32_t>* bus5,
                             be<uint32_t>* bus2, be<uint32_t>* bus1);
  static void AdvanceAuxRead(vos::PPCContext& ctx, SoundOutput* self, be<uint32_t>* result, uint32_t index);
  // Aims every present bus (aux stream) at slot n and silences it.
  static void PrepareBusSlot(SoundOutput* self, uint32_t slot);
  static void PrepareAuxSlot(SoundOutput* self, uint32_t slot, uint32_t index);
  static uint32_t GetBus1Slot(SoundOutput* self, uint32_t slot);
  static uint32_t GetBus2Slot(SoundOutput* self, uint32_t slot);
  static uint32_t GetBus5Slot(SoundOutput* self, uint32_t slot);
  static uint32_t GetBus6Slot(SoundOutput* self, uint32_t slot);
  static uint32_t GetAuxSlot(SoundOutput* self, uint32_t slot, uint32_t index);
  // Whether the bus ring holds a frame the consumer has not played yet (any thread may ask).
  static bool HasUnplayedFrame(const SoundOutput* self);

  // ---- Start ----
  // The buses, the aux streams and their rings, the engine's entries, the library voices; returns 1.
  static uint32_t StartAudio(vos::PPCContext& ctx, SoundOutput* self, uint32_t engine, uint32_t update_entry,
                             uint32_t post_update_invoker, uint32_t aux_count, uint32_t front_only);

  // ---- The worker ----
  // The thread's work (slot 2): passes until g_sound_stop.
  static void Run(vos::PPCContext& ctx, SoundOutput* self, uint32_t argument);
  // One pass: hold setting, render, publish, then tap or pace.
  static void WorkerPass(vos::PPCContext& ctx, SoundOutput* self);
  // Its two halves: the hold setting and, once started, render and publish (1 when it rendered); then the tap or
  // the wait for the consumers, the post-update entry and the pass count.
  static uint32_t RenderPass(vos::PPCContext& ctx, SoundOutput* self);
  static void FinishPass(vos::PPCContext& ctx, SoundOutput* self);
  // The pacing test: 1 while the worker must wait for the consumers.
  static uint32_t MustWait(vos::PPCContext& ctx, SoundOutput* self);
  // Asks the worker to end and waits until its thread has (nothing to wait for without one).
  static void StopWorker(vos::PPCContext& ctx, SoundOutput* self);
};
static_assert(offsetof(SoundOutput, ring_length) == 28);
static_assert(offsetof(SoundOutput, started) == 33);
static_assert(offsetof(SoundOutput, aux_count) == 36);
static_assert(offsetof(SoundOutput, write_count) == 40);
static_assert(offsetof(SoundOutput, read_count) == 44);
static_assert(offsetof(SoundOutput, aux_write_count) == 48);
static_assert(offsetof(SoundOutput, aux_read_count) == 80);
static_assert(offsetof(SoundOutput, underrun_count) == 112);
static_assert(offsetof(SoundOutput, bus_buffer) == 116);
static_assert(offsetof(SoundOutput, aux_buffer) == 132);
static_assert(offsetof(SoundOutput, bus_object) == 164);
static_assert(offsetof(SoundOutput, aux_object) == 180);
static_assert(offsetof(SoundOutput, engine) == 512);
static_assert(offsetof(SoundOutput, update_entry) == 516);
static_assert(offsetof(SoundOutput, post_update_invoker) == 520);
static_assert(offsetof(SoundOutput, aux_voice) == 524);
static_assert(offsetof(SoundOutput, music_voice) == 556);
static_assert(offsetof(SoundOutput, submix_voice) == 560);
static_assert(offsetof(SoundOutput, output_flag) == 578);
static_assert(offsetof(SoundOutput, wake_event) == 580);
static_assert(sizeof(SoundOutput) == 596);

// The voice context a render callback receives: the output and its bus (-1 the main output, else the aux index).
struct RenderSource {
  /* 0x0 */ be<uint32_t> output;
  /* 0x4 */ be<int32_t> aux_index;
};
static_assert(sizeof(RenderSource) == 8);
using SoundOutputVoiceContext = RenderSource;
// Main, aux 0, aux 1, aux 2.
struct RenderSources {
  RenderSource entries[1 + kOutputAuxVoices];
};

// The output tap: frames handed to a function instead of being paced against playback.
struct OutputTap {
  /* 0x0 */ be<uint32_t> mode;   // 1 while a tap is requested
  /* 0x4 */ be<float> budget;    // frames still to hand over (in kOutputTapPassAmount units)
  /* 0x8 */ be<uint32_t> tap;    // (frame, channels, samples)
};
static_assert(sizeof(OutputTap) == 12);
void StartOutputTap(uint32_t tap, float amount);
void StopOutputTap();

// The music player's feed of the stereo voice.
void MusicVoiceCallback(vos::PPCContext& ctx, uint32_t data, uint32_t voice);

extern vos::GuestGlobal<OutputTap> g_output_tap;
extern vos::GuestGlobal<RenderSources> g_render_sources;
extern vos::GuestGlobal<be<uint32_t>> g_sound_pass_count;
extern vos::GuestGlobal<uint8_t> g_sound_stop;
extern vos::GuestGlobal<uint8_t> g_output_hold_applied;
extern vos::GuestVTable kSoundOutputVTable;

}  // namespace ozu
