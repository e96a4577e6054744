// The console audio library the game image carries, in our form: voices described by guest records, custom
// effects that render each voice's 256-frame quantum, and one guest render thread that mixes the voices into the
// six-channel master and hands it to the host device through the lock-free FIFO (vos/audio/audio_fifo.h). With no
// device attached the render thread idles and nothing fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/ppc/ppc_context.h"

namespace vos::audio {

class AudioOutput;

constexpr uint32_t kAudioOk = 0;
constexpr uint32_t kAudioFailure = 0x80004005;
// AudioEngineTryLock: take and release the library's (recursive) engine lock.
constexpr uint32_t kEngineLockTake = 0x10001;
constexpr uint32_t kEngineLockRelease = 0x10003;
// The first byte of a voice's state: the voice can take another buffer.
constexpr uint8_t kVoiceStateMayQueue = 0x20;
constexpr uint32_t kMusicBufferBytes = 2048;

// The 12-byte initialisation record (its bytes are the library's; only their presence is checked).
struct InitRecord {
  /* 0x0 */ uint8_t bytes[4];
  /* 0x4 */ be<uint32_t> table_record;
  /* 0x8 */ be<uint32_t> zero_record;
};
static_assert(sizeof(InitRecord) == 12);

// Channel routing: a voice sends its channels to one destination through a map of {input, output, volume}.
struct ChannelMapEntry {
  /* 0x0 */ uint8_t input;
  /* 0x1 */ uint8_t output;
  /* 0x2 */ uint8_t pad[2];
  /* 0x4 */ be<float> volume;
};
struct ChannelMap {
  /* 0x0 */ uint8_t count;
  /* 0x1 */ uint8_t pad[3];
  /* 0x4 */ be<uint32_t> entries;
};
struct SendEntry {
  /* 0x0 */ be<uint32_t> destination;  // a voice; 0 = the library's default destination (the master)
  /* 0x4 */ be<uint32_t> channel_map;
};
struct SendList {
  /* 0x0 */ uint8_t count;
  /* 0x1 */ uint8_t pad[3];
  /* 0x4 */ be<uint32_t> entries;
};
static_assert(sizeof(ChannelMapEntry) == 8 && sizeof(ChannelMap) == 8 && sizeof(SendEntry) == 8 &&
              sizeof(SendList) == 8);

// What a voice's processing record holds in this library: one custom effect, made by its factory
// (config, allocator, address of the word that receives the effect) -> status.
struct ProcessingRecord {
  /* 0x0 */ be<uint32_t> factory;
  /* 0x4 */ be<uint32_t> config;
};
static_assert(sizeof(ProcessingRecord) == 8);

struct VoiceDescriptor {
  /* 0x00 */ uint8_t kind;
  /* 0x01 */ uint8_t pad_01[3];
  /* 0x04 */ uint8_t channels;
  /* 0x05 */ uint8_t pad_05[3];
  /* 0x08 */ be<uint32_t> sample_rate;
  /* 0x0C */ uint8_t reserved_0c[44];
  /* 0x38 */ uint8_t format[4];
  /* 0x3C */ be<float> pitch;
  /* 0x40 */ uint8_t enabled;
  /* 0x41 */ uint8_t pad_41[3];
  /* 0x44 */ be<uint32_t> processing;  // a ProcessingRecord, or 0
  /* 0x48 */ be<uint32_t> sends;       // a SendList, or 0
  /* 0x4C */ uint8_t reserved_4c[16];
};
static_assert(offsetof(VoiceDescriptor, channels) == 4);
static_assert(offsetof(VoiceDescriptor, sample_rate) == 8);
static_assert(offsetof(VoiceDescriptor, format) == 56);
static_assert(offsetof(VoiceDescriptor, processing) == 68);
static_assert(offsetof(VoiceDescriptor, sends) == 72);
static_assert(sizeof(VoiceDescriptor) == 92);

struct SubmixDescriptor {
  /* 0x00 */ uint8_t kind;
  /* 0x01 */ uint8_t channels;
  /* 0x02 */ uint8_t pad_02[2];
  /* 0x04 */ be<uint32_t> sample_rate;
  /* 0x08 */ uint8_t stage;
  /* 0x09 */ uint8_t input_channels;
  /* 0x0A */ uint8_t pad_0a[2];
  /* 0x0C */ be<uint32_t> processing;
  /* 0x10 */ be<uint32_t> sends;
  /* 0x14 */ uint8_t reserved[8];
};
static_assert(offsetof(SubmixDescriptor, processing) == 12);
static_assert(sizeof(SubmixDescriptor) == 28);

// A buffer pushed onto a voice: 16-bit big-endian interleaved frames in this library.
struct BufferRecord {
  /* 0x00 */ be<uint32_t> data;
  /* 0x04 */ be<uint32_t> bytes;
  /* 0x08 */ uint8_t reserved[80];
};
static_assert(sizeof(BufferRecord) == 88);

struct RenderFormat {
  /* 0x0 */ uint8_t reserved_0;
  /* 0x1 */ uint8_t channels;
  /* 0x2 */ uint8_t reserved_2[6];
  /* 0x8 */ be<uint32_t> block;  // channel c at +1024 c
};
static_assert(offsetof(RenderFormat, block) == 8);
static_assert(sizeof(RenderFormat) == 12);

// Slots of a custom effect's table. 5 and 7 are the interface's own positions; the rest is this library's order.
enum class EffectSlot : uint32_t {
  kAddRef = 0,
  kRelease = 1,
  kGetInfo = 2,
  kGetParameter = 3,
  kSetParameter = 4,
  kGetSource = 5,  // (out word)
  kProcess = 6,    // (render context) -> status
  kInit = 7,       // called by the factory after construction
  kCount = 8,
};
// Slots of the allocator interface handed to effect factories: 5 allocates (size) -> address.
enum class AllocatorSlot : uint32_t { kAllocate = 5, kFree = 6, kCount = 7 };

// ---- The library's calls (guest entries; statuses are 0 or kAudioFailure) ----
uint32_t AudioApiInitA(vos::PPCContext& ctx, const InitRecord* init);
uint32_t AudioApiGetMasterVoice(be<uint32_t>* voice);
uint32_t AudioApiCreateVoice(vos::PPCContext& ctx, const VoiceDescriptor* descriptor, be<uint32_t>* voice);
uint32_t AudioApiCreateVoiceB(vos::PPCContext& ctx, const SubmixDescriptor* descriptor, be<uint32_t>* voice);
uint32_t AudioApiStartVoice(vos::PPCContext& ctx, uint32_t voice, uint32_t flags);
uint32_t AudioApiGetVoiceState(uint32_t voice, uint8_t* state);
uint32_t AudioApiSubmitBuffer(uint32_t voice, const BufferRecord* buffer);
// Operation 0 toggles the voice between playing and held (a held voice renders nothing).
uint32_t AudioApiVoiceControl(uint32_t voice, uint32_t operation);
// Hands a parameter block to a voice: (1, 1, 3) a reverb record {address, size} for an aux voice; (0, 3, 1) the
// submix level (float); (0, 4, 2) the submix word.
uint32_t AudioApiSetVoiceParameter(uint32_t voice, uint32_t a, uint32_t b, uint32_t c, uint32_t block);
uint32_t AudioEngineTryLock(uint32_t code);
uint32_t AudioGetRenderFormat(uint32_t context, RenderFormat* format);

// ---- Host side ----
// The device output the render thread feeds; null detaches (the render thread then idles).
void SetAudioOutput(AudioOutput* output);
// Renders one quantum of every started voice into the master and returns it (six channels, host floats,
// interleaved) without touching the FIFO; the render thread's step, callable from any guest thread for tests.
void RenderQuantum(vos::PPCContext& ctx, float* interleaved);
// Stops and joins the render thread, forgets every voice and gives back the guest memory the library took.
void ShutdownAudioLibrary();
// Logs what the device took so far: "Audio output: N underruns in S seconds pulled; sound in T seconds, loudest
// sample P; L late frames (R played again fading out, Q silenced)" (or that there is none).
void LogAudioOutputSummary();
// A frame the title's sound worker had not made when the render thread needed it: the frame before played once
// more, fading out, or silence; the summary counts them beside the device's underruns.
enum class LateFrame { kRepeated, kSilenced };
void NoteLateFrame(LateFrame kind);
uint64_t LateFrames();
uint64_t RepeatedLateFrames();
uint64_t SilencedLateFrames();
// The title's sound source says whether it has a frame ready (`probe(context)`). While it has none, the render
// thread waits rather than render a late frame, as long as the device's queue still holds more than
// kLateFrameFloorFrames: a worker held up for a moment is bridged by the queue. Null probe: never waits. Setting
// returns once a question under way is answered, so the old context may go at once (a probe must not set one).
using FrameReadyProbe = bool (*)(uint32_t context);
void SetFrameReadyProbe(FrameReadyProbe probe, uint32_t context);

// What a voice was told, for the runtime's overlays and the tests.
struct VoiceInfo {
  bool exists = false;
  bool started = false;
  bool held = false;
  uint32_t channels = 0;
  uint32_t effect = 0;
  uint32_t control_calls = 0;
  uint32_t reverb_record = 0;
  float submix_level = 1.0f;
  uint32_t submix_word = 0;
  uint32_t queued_buffers = 0;
  uint32_t destination = 0;
  uint32_t map_count = 0;
  uint8_t map_input[8]{};
  uint8_t map_output[8]{};
};
VoiceInfo GetVoiceInfo(uint32_t voice);
uint32_t MasterVoice();

}  // namespace vos::audio
