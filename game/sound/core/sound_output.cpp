/*
 * Runs the worker that renders the engine's sound block by block and hands the blocks to the audio
 * library's voices through rings. A started pass clears slot 0 of the streams, lets the engine mix
 * there, copies the result to the next ring slot and raises the write counts. The voices' side
 * raises the read counts and gets a slot address, or a faded or silent block when the worker is
 * late. The two sides meet at these counts, so data must be in place before a count moves.
 * StartAudio follows construction, and StopWorker precedes destruction.
 */
#include "sound/core/sound_output.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>

#include "foundation/sync_wrappers.h"
#include "sound/api/output_render_client.h"
#include "sound/api/voice_object.h"
#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_numeric.h"
#include "sound/core/block_kernels.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_memory.h"
#include "sound/core/sound_tunables.h"
#include "vos/audio/audio_library.h"
#include "vos/kernel/host_priority.h"
#include "vos/kernel/system_library.h"
#include "vos/kernel/thread_control.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;
namespace audio = vos::audio;

VOS_GUEST_GLOBAL(OutputTap, g_output_tap);
VOS_GUEST_GLOBAL(RenderSources, g_render_sources);
VOS_GUEST_GLOBAL(be<uint32_t>, g_sound_pass_count);
VOS_GUEST_GLOBAL(uint8_t, g_sound_stop);
VOS_GUEST_GLOBAL(uint8_t, g_output_hold_applied);
VOS_GUEST_TEXT(kOutputBusName, "OutputBus");

VOS_GUEST_VTABLE(kSoundOutputVTable, &GuestEntry<&SoundOutput::DeletingDestructor>,
                 &GuestEntry<&SoundThread::Begin>, &GuestEntry<&SoundOutput::Run>, &GuestEntry<&SoundThread::End>);

namespace {

constexpr uint32_t kBlock = kChannelBlockSize;
// The bus order of the publishing copies and the slot preparation: 6, 5, 2, 1 channels.
constexpr uint32_t kBusesWideFirst[kOutputBusCount] = {3, 2, 1, 0};

uint8_t LoadByte(const uint8_t& byte) { return __atomic_load_n(&byte, __ATOMIC_ACQUIRE); }
uint32_t Address(const be<uint32_t>& word) { return vos::HostToGuest(&word); }

// With n = 4, count 0 goes to slot 1, count 3 to slot 4 and count 4 to slot 1 again. The + 1 keeps
// the ring clear of slot 0, where the worker mixes.
uint32_t SlotOf(vos::PPCContext& ctx, uint32_t count, uint32_t n) { return GuardedRemU32(ctx, count, n) + 1; }

// The drained test of a consumer: the frame being played is the last one published.
bool Drained(vos::PPCContext& ctx, uint32_t write_count, uint32_t read_count, uint32_t n) {
  // Write 3 and read 2 mean that frame 2 is both the last published and the last played. A new
  // object has write 0 and read 0xFFFFFFFF; 0 - 1 wraps to that same value, so it starts out
  // drained.
  return GuardedRemU32(ctx, write_count - 1, n) == GuardedRemU32(ctx, read_count, n);
}

VoiceObject* Object(uint32_t address) { return vos::GuestToHost<VoiceObject>(address); }

// A bus or aux stream: its object and its zeroed ring of (N + 1) slots. A missing object leaves the stream absent.
void MakeStream(vos::PPCContext& ctx, uint32_t channels, uint32_t n, be<uint32_t>& object_word,
                be<uint32_t>& buffer_word) {
  uint32_t object = vos::GuestNew(VoiceObject::GetSize(channels, 0));
  if (!object) {
    SoundWarningF(ctx, "Sound output: no memory for a %u-channel output object", channels);
    return;
  }
  VoiceObject::Init(Object(object), kOutputBusName.guest(), channels, 0);
  // Slot 0 is the mix, slots 1 to n are the ring and slot n + 1 is the consumer's fade slot, so
  // the extra slots must number at least two. Within a slot the channels lie one after another.
  uint32_t slots_bytes = channels * (n + kOutputRingExtraSlots) * kBlock;
  uint32_t buffer = SoundAlloc(ctx, slots_bytes + kOutputRingSpareBytes, kOutputRingAlignment, 0);
  // The object goes back when the ring fails, and the two words are written last, so a stream has
  // both or neither. Other methods can therefore test either word.
  if (!buffer) {
    vos::GuestDelete(object);
    return;
  }
  std::memset(vos::GuestToHost(buffer), 0, slots_bytes);
  Object(object)->input_buffer = buffer;
  buffer_word = buffer;
  object_word = object;
}

// The library records a voice is described by, built in one guest frame.
struct VoiceRecords {
  audio::VoiceDescriptor descriptor;
  audio::SendList sends;
  audio::SendEntry send;
  audio::ChannelMap map;
  audio::ChannelMapEntry entries[6];
  audio::ProcessingRecord processing;
  api::SoundOutputConfig config;
};

// Fills the linked records and has the library make a voice from them. A voice with a source gets
// a processing record that names it; with source 0 it gets none. At most six map pairs fit the
// entry array. The result is 0 when the library stores no voice.
uint32_t CreateVoice(vos::PPCContext& ctx, uint32_t channels, uint32_t source, uint32_t destination,
                     std::initializer_list<std::pair<uint8_t, uint8_t>> map, uint8_t music) {
  vos::GuestStackFrame frame(ctx, sizeof(VoiceRecords) + 16);
  auto* r = frame.host<VoiceRecords>();
  std::memset(r, 0, sizeof(VoiceRecords));
  uint32_t base = frame.guest();
  // The records refer to one another by guest address, so a host pointer into them becomes the
  // frame's guest base plus its byte offset. These addresses hold only until the frame goes at the
  // return.
  auto at = [&](const void* field) { return base + uint32_t(static_cast<const uint8_t*>(field) - reinterpret_cast<uint8_t*>(r)); };
  r->descriptor.channels = uint8_t(channels);
  r->descriptor.sample_rate = kOutputSampleRate;
  r->descriptor.format[0] = music;
  r->descriptor.format[1] = 1;
  r->descriptor.format[2] = music ? 2 : uint8_t(channels == 6 ? 6 : 0);
  r->descriptor.format[3] = music ? 8 : 0;
  r->descriptor.enabled = 1;
  if (source) {
    r->config.source = source;
    r->config.meter_channels = channels;
    r->config.meter_frames = 1u;
    r->processing.factory = vos::GuestAddressOf<&api::SoundOutput::Create>();
    r->processing.config = at(&r->config);
    r->descriptor.processing = at(&r->processing);
  }
  uint32_t k = 0;
  for (auto [in, out] : map) r->entries[k++] = {in, out, {0, 0}, 1.0f};
  r->map.count = uint8_t(k);
  r->map.entries = at(r->entries);
  r->send.destination = destination;
  r->send.channel_map = at(&r->map);
  r->sends.count = 1;
  r->sends.entries = at(&r->send);
  r->descriptor.sends = at(&r->sends);
  vos::GuestLocal<be<uint32_t>> voice(ctx);
  *voice = 0u;
  audio::AudioApiCreateVoice(ctx, &r->descriptor, voice.get());
  return *voice;
}

}  // namespace

bool FrameReady(uint32_t output) { return SoundOutput::HasUnplayedFrame(vos::GuestToHost<SoundOutput>(output)); }

// ---- Object ----

void SoundOutput::Construct(vos::PPCContext& ctx, SoundOutput* self, uint32_t ring_length) {
  SoundThread::ConstructFull(&self->thread, kOutputThreadStackKib, kOutputThreadPriority, kOutputThreadProcessor);
  self->ring_length = ring_length;
  // Set after ConstructFull, so that this class's entries stand whatever the base stored.
  self->thread.table = kSoundOutputVTable.guest();
  EventCreate(&self->wake_event, 0, 0);
  self->stop_requested = 0;
  self->worker_running = 0;
  self->started = 0;
  self->aux_count = 0u;
  self->write_count = 0u;
  self->read_count = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < kOutputAuxSlots; ++i) {
    self->aux_write_count[i] = 0u;
    self->aux_read_count[i] = 0xFFFFFFFFu;
    self->aux_buffer[i] = 0u;
    self->aux_object[i] = 0u;
    self->aux_voice[i] = 0u;
  }
  self->underrun_count = 0u;
  // Nothing has sounded yet: the first frame fades in.
  self->bus_fade_gain = 0.0f;
  self->bus_repeated = 0;
  for (uint32_t i = 0; i < kOutputAuxSlots; ++i) {
    self->aux_fade_gain[i] = 0.0f;
    self->aux_repeated[i] = 0;
  }
  for (uint32_t b = 0; b < kOutputBusCount; ++b) {
    self->bus_buffer[b] = 0u;
    self->bus_object[b] = 0u;
  }
  self->engine = 0u;
  self->update_entry = 0u;
  self->output_flag = 0;
}

// Frees the rings without waiting for the worker, which writes to them, so StopWorker has to come
// first. Each word is zeroed as its block goes, so no ring or object is freed twice.
void SoundOutput::Destruct(vos::PPCContext& ctx, SoundOutput* self) {
  self->thread.table = kSoundOutputVTable.guest();
  auto release = [&](be<uint32_t>& word) {
    if (uint32_t buffer = word) {
      SoundFree(ctx, buffer, 0);
      word = 0u;
    }
  };
  // FrameReady reads this object, so the probe is taken away before anything is torn down.
  audio::SetFrameReadyProbe(nullptr, 0);
  for (auto& word : self->bus_buffer) release(word);
  for (auto& word : self->aux_buffer) release(word);
  // The bus and aux objects belong to this object alone: they go with their rings rather than leak.
  auto drop = [&](be<uint32_t>& word) {
    if (uint32_t object = word) {
      // Made with GuestNew directly, so it has no header word and must not go through SoundFree as
      // the rings do.
      vos::GuestDelete(object);
      word = 0u;
    }
  };
  for (auto& word : self->bus_object) drop(word);
  for (auto& word : self->aux_object) drop(word);
  EventClose(&self->wake_event);
  SoundThread::Destruct(&self->thread);
}

SoundOutput* SoundOutput::DeletingDestructor(vos::PPCContext& ctx, SoundOutput* self, uint32_t flags) {
  Destruct(ctx, self);
  // Bit 0 asks for the object's own memory too, which must then have come from SoundAlloc as an
  // ordinary block.
  if (flags & 1) SoundFree(ctx, vos::HostToGuest(self), 0);
  return self;
}

void SoundOutput::Signal(vos::PPCContext& ctx, SoundOutput* self) {
  EventSet(&self->wake_event);
}

void SoundOutput::SetAuxReverb(vos::PPCContext& ctx, SoundOutput* self, uint32_t settings, uint32_t index) {
  // Eight aux voice words: a larger index has no voice.
  if (index >= kOutputAuxSlots || !self->aux_voice[index]) return;
  vos::GuestStackFrame frame(ctx, 8);
  auto* block = frame.host<be<uint32_t>>();
  block[0] = settings;
  block[1] = 48u;
  audio::AudioApiSetVoiceParameter(self->aux_voice[index], 1, 1, 3, frame.guest());
}

void SoundOutput::SetSubmixFloat(vos::PPCContext& ctx, SoundOutput* self, float value) {
  vos::GuestLocal<be<float>> block(ctx);
  *block = value;
  audio::AudioApiSetVoiceParameter(self->submix_voice, 0, 3, 1, block.guest());
}

void SoundOutput::SetSubmixWord(vos::PPCContext& ctx, SoundOutput* self, uint32_t value) {
  vos::GuestLocal<be<uint32_t>> block(ctx);
  *block = value;
  audio::AudioApiSetVoiceParameter(self->submix_voice, 0, 4, 2, block.guest());
}

// The tap record has no lock: the budget moves by compare-and-swap so neither side loses the other's change.
namespace {
// The word holds a big-endian float, so it is swapped for the addition and swapped back, while the
// comparison is made on the raw bits. If another thread got in between, the failed exchange loads
// the current bits into `seen` and the loop adds to those instead.
void AddToBudget(float delta) {
  auto* word = reinterpret_cast<uint32_t*>(&g_output_tap->budget);
  uint32_t seen = __atomic_load_n(word, __ATOMIC_ACQUIRE);
  for (;;) {
    float current = std::bit_cast<float>(vos::ByteSwap(seen));
    float next = float(double(current) + double(delta));
    uint32_t raw = vos::ByteSwap(std::bit_cast<uint32_t>(next));
    if (__atomic_compare_exchange_n(word, &seen, raw, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return;
  }
}
float Budget() {
  return std::bit_cast<float>(vos::ByteSwap(__atomic_load_n(reinterpret_cast<uint32_t*>(&g_output_tap->budget),
                                                             __ATOMIC_ACQUIRE)));
}
}  // namespace

void StartOutputTap(uint32_t tap, float amount) {
  // The tap address goes in before the amount, since a worker that sees a positive budget calls
  // the tap at once.
  AtomicStore(g_output_tap->tap, tap);
  AtomicStore(g_output_tap->mode, 1u);
  AddToBudget(amount);
}

// Leaves the budget alone: the worker goes on feeding the tap, without waiting for playback, until
// the rest is used up.
void StopOutputTap() { AtomicStore(g_output_tap->mode, 0u); }

// ---- Rings ----

namespace {

// One ring's storage as the fade sees it: its address and channel count (address 0: absent).
struct RingView {
  uint32_t buffer;
  uint32_t channels;
};

// Slot `from` of every ring into the fade slot, under a gain going linearly from `g0` to `g1` over the block (the
// last sample at g1), so that no step of the level is larger than 1/256 of full scale per sample.
void RampIntoFadeSlot(const RingView* rings, uint32_t count, uint32_t n, uint32_t from, float g0, float g1) {
  // From 1 to 0 over 256 samples the step is -1/256: sample 0 is scaled by 255/256 and sample 255
  // by 0. The i + 1 below puts the last sample on g1, so the next block can go on from that level
  // without a jump.
  const float step = (g1 - g0) / float(kChannelBlockFloats);
  for (uint32_t k = 0; k < count; ++k) {
    if (!rings[k].buffer) continue;
    const uint32_t bytes = rings[k].channels * kBlock;
    const auto* source = vos::GuestToHost<be<float>>(rings[k].buffer + from * bytes);
    // Slot n + 1 lies outside the slots the worker writes, so the ramp can be built while new
    // frames are being published, and the source slot keeps its level.
    auto* fade = vos::GuestToHost<be<float>>(rings[k].buffer + (n + 1) * bytes);
    for (uint32_t c = 0; c < rings[k].channels; ++c) {
      for (uint32_t i = 0; i < kChannelBlockFloats; ++i) {
        const uint32_t at = c * kChannelBlockFloats + i;
        fade[at] = float(source[at]) * (g0 + step * float(i + 1));
      }
    }
  }
}

void SilenceFadeSlot(const RingView* rings, uint32_t count, uint32_t n) {
  for (uint32_t k = 0; k < count; ++k) {
    if (rings[k].buffer) std::memset(vos::GuestToHost(rings[k].buffer + (n + 1) * rings[k].channels * kBlock), 0,
                                     rings[k].channels * kBlock);
  }
}

enum class LateStep { kFresh, kRepeated, kSilenced };

// The consumer's choice of slot: the published frame when there is a new one, else the frame played last once
// more fading out, then silence. A repeat plays a block twice in a row at most once per late run, and a frame
// after a fade comes in over its block: a late worker is heard as a short dip, not as a block looped into a buzz.
uint32_t ChooseSlot(bool drained, uint32_t slot, uint32_t n, be<float>& gain_word, uint8_t& repeated,
                    const RingView* rings, uint32_t count, LateStep* step) {
  // This is the level at which the previous block ended, stored as exactly 0 or 1. From 1, a first
  // late request gives the last frame ramped to 0 and a second gives silence; the next fresh frame
  // then ramps from 0 to 1, and the one after it plays straight from its slot.
  const float gain = gain_word;
  if (!drained) {
    repeated = 0;
    *step = LateStep::kFresh;
    if (gain == 1.0f) return slot;
    RampIntoFadeSlot(rings, count, n, slot, gain, 1.0f);
    gain_word = 1.0f;
    return n + 1;
  }
  // A gain of 0 also covers the start, when no frame has been played and there is nothing to
  // repeat.
  if (!repeated && gain > 0.0f) {
    repeated = 1;
    *step = LateStep::kRepeated;
    RampIntoFadeSlot(rings, count, n, slot, gain, 0.0f);
    gain_word = 0.0f;
    return n + 1;
  }
  *step = LateStep::kSilenced;
  gain_word = 0.0f;
  SilenceFadeSlot(rings, count, n);
  return n + 1;
}

}  // namespace

// Gives the voice side one block per call, as a slot address for each bus, or 0 for an absent one.
// The buses share one count, one gain and one choice of slot, so they stay in step. When drained,
// read_count stands still and so still names the frame to repeat.
void SoundOutput::AdvanceBusRead(vos::PPCContext& ctx, SoundOutput* self, be<uint32_t>* bus6, be<uint32_t>* bus5,
                                 be<uint32_t>* bus2, be<uint32_t>* bus1) {
  uint32_t n = self->ring_length;
  uint32_t write = AtomicLoad(self->write_count);
  uint32_t read = self->read_count;
  bool drained = Drained(ctx, write, read, n);
  if (drained) {
    vos::AtomicStore(self->underrun_count, vos::AtomicLoad(self->underrun_count) + 1u);
  } else {
    read = AtomicIncrement(ctx, 0, Address(self->read_count));
  }
  RingView rings[kOutputBusCount];
  for (uint32_t b = 0; b < kOutputBusCount; ++b)
    rings[b] = {self->bus_object[b] ? uint32_t(self->bus_buffer[b]) : 0u, kOutputBusChannels[b]};
  LateStep step;
  uint32_t s = ChooseSlot(drained, SlotOf(ctx, read, n), n, self->bus_fade_gain, self->bus_repeated, rings,
                          kOutputBusCount, &step);
  if (step == LateStep::kRepeated) audio::NoteLateFrame(audio::LateFrame::kRepeated);
  if (step == LateStep::kSilenced) audio::NoteLateFrame(audio::LateFrame::kSilenced);
  be<uint32_t>* results[kOutputBusCount] = {bus1, bus2, bus5, bus6};
  for (uint32_t b = 0; b < kOutputBusCount; ++b) {
    *results[b] = self->bus_object[b] ? uint32_t(self->bus_buffer[b]) + s * kOutputBusChannels[b] * kBlock : 0u;
  }
}

// The same step for one mono aux stream, with a count, gain and repeat flag of its own. It can run
// dry while the buses do not, and that is neither counted as an underrun nor reported.
void SoundOutput::AdvanceAuxRead(vos::PPCContext& ctx, SoundOutput* self, be<uint32_t>* result, uint32_t index) {
  if (index >= kOutputAuxSlots) {
    *result = 0u;
    return;
  }
  uint32_t n = self->ring_length;
  uint32_t read = self->aux_read_count[index];
  bool drained = Drained(ctx, AtomicLoad(self->aux_write_count[index]), read, n);
  if (!drained) read = AtomicIncrement(ctx, 0, Address(self->aux_read_count[index]));
  RingView ring{self->aux_object[index] ? uint32_t(self->aux_buffer[index]) : 0u, 1};
  LateStep step;
  uint32_t s = ChooseSlot(drained, SlotOf(ctx, read, n), n, self->aux_fade_gain[index], self->aux_repeated[index],
                          &ring, 1, &step);
  *result = self->aux_object[index] ? uint32_t(self->aux_buffer[index]) + s * kBlock : 0u;
}

// The opposite of the drained test, made without a context so that the probe can call it. With n =
// 4 and write 3, read 1 compares 2 with 1 and gives true, while read 2 gives false.
bool SoundOutput::HasUnplayedFrame(const SoundOutput* self) {
  uint32_t n = self->ring_length;
  // The remainders below need a length above 0, and true leaves the caller nothing to wait for.
  if (n == 0) return true;
  uint32_t write = AtomicLoad(self->write_count), read = AtomicLoad(self->read_count);
  return (write - 1u) % n != read % n;
}

// Points each present bus object at its part of the slot and zeroes that part, so the mix starts
// from silence. Slot 2 of the 6-channel ring begins 2 * 6 = 12 channel blocks into the buffer.
void SoundOutput::PrepareBusSlot(SoundOutput* self, uint32_t slot) {
  for (uint32_t b : kBusesWideFirst) {
    if (!self->bus_object[b]) continue;
    uint32_t channels = kOutputBusChannels[b];
    uint32_t address = uint32_t(self->bus_buffer[b]) + slot * channels * kBlock;
    Object(self->bus_object[b])->input_buffer = address;
    ClearChannelBuffers(address, channels);
  }
}

void SoundOutput::PrepareAuxSlot(SoundOutput* self, uint32_t slot, uint32_t index) {
  if (index >= kOutputAuxSlots || !self->aux_object[index]) return;
  uint32_t address = uint32_t(self->aux_buffer[index]) + slot * kBlock;
  Object(self->aux_object[index])->input_buffer = address;
  ClearChannelBuffers(address, 1);
}

namespace {
// The slot is not checked against the ring, so callers keep it within 0 to n + 1. An absent bus
// gives 0 rather than an offset from address 0.
uint32_t BusSlot(SoundOutput* self, uint32_t bus, uint32_t slot) {
  return self->bus_object[bus] ? uint32_t(self->bus_buffer[bus]) + slot * kOutputBusChannels[bus] * kBlock : 0u;
}
}  // namespace
uint32_t SoundOutput::GetBus1Slot(SoundOutput* self, uint32_t slot) { return BusSlot(self, 0, slot); }
uint32_t SoundOutput::GetBus2Slot(SoundOutput* self, uint32_t slot) { return BusSlot(self, 1, slot); }
uint32_t SoundOutput::GetBus5Slot(SoundOutput* self, uint32_t slot) { return BusSlot(self, 2, slot); }
uint32_t SoundOutput::GetBus6Slot(SoundOutput* self, uint32_t slot) { return BusSlot(self, 3, slot); }
uint32_t SoundOutput::GetAuxSlot(SoundOutput* self, uint32_t slot, uint32_t index) {
  if (index >= kOutputAuxSlots || !self->aux_object[index]) return 0;
  return uint32_t(self->aux_buffer[index]) + slot * kBlock;
}

// ---- Start ----

uint32_t SoundOutput::StartAudio(vos::PPCContext& ctx, SoundOutput* self, uint32_t engine, uint32_t update_entry,
                                 uint32_t post_update_invoker, uint32_t aux_count, uint32_t front_only) {
  // The record holds eight aux streams.
  if (aux_count > kOutputAuxSlots) {
    SoundWarningF(ctx, "Sound output: %u aux streams asked, 8 made", aux_count);
    aux_count = kOutputAuxSlots;
  }
  self->aux_count = aux_count;
  uint32_t n = self->ring_length;
  // The bus rings are made before the main voice starts, since from then on blocks may be asked
  // for through sources[0]. The aux streams are likewise made before their own voices.
  for (uint32_t b = 0; b < kOutputBusCount; ++b) {
    MakeStream(ctx, kOutputBusChannels[b], n, self->bus_object[b], self->bus_buffer[b]);
  }
  self->engine = engine;
  self->update_entry = update_entry;
  self->post_update_invoker = post_update_invoker;
  RenderSource* sources = g_render_sources->entries;
  uint32_t output = vos::HostToGuest(self);
  sources[0] = {output, -1};
  // The render thread waits for the worker's next frame while the device's queue can spare the time.
  audio::SetFrameReadyProbe(&FrameReady, output);

  vos::GuestStackFrame init_frame(ctx, 32);
  for (uint32_t i = 0; i < 8; ++i) init_frame.host<be<uint32_t>>()[i] = 0u;
  auto* init = init_frame.host<audio::InitRecord>();
  init->bytes[0] = 6;
  init->bytes[1] = 1;
  init->bytes[2] = 16;
  init->table_record = init_frame.guest() + 12;
  init->zero_record = init_frame.guest() + 20;
  *init_frame.host<uint8_t>(12) = 6;
  audio::AudioApiInitA(ctx, init);
  vos::GuestLocal<be<uint32_t>> master(ctx);
  *master = 0u;
  audio::AudioApiGetMasterVoice(master.get());

  uint32_t main_voice = CreateVoice(ctx, 6, vos::HostToGuest(&sources[0]), *master,
                                    {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 0);
  if (main_voice) audio::AudioApiStartVoice(ctx, main_voice, 0);

  for (uint32_t i = 0; i < aux_count; ++i) MakeStream(ctx, 1, n, self->aux_object[i], self->aux_buffer[i]);
  for (uint32_t i = 0; i < kOutputAuxVoices; ++i) sources[1 + i] = {output, int32_t(i)};
  // Streams past kOutputAuxVoices get no voice and keep a voice word of 0. With front_only, stream
  // 0 reaches outputs 0 and 1 alone, while the other aux voices also reach 4 and 5.
  for (uint32_t i = 0; i < aux_count && i < kOutputAuxVoices; ++i) {
    uint32_t voice = (i == 0 && front_only)
                         ? CreateVoice(ctx, 1, vos::HostToGuest(&sources[1]), *master, {{0, 0}, {0, 1}, {0, 0}, {0, 1}}, 0)
                         : CreateVoice(ctx, 1, vos::HostToGuest(&sources[1 + i]), *master,
                                       {{0, 0}, {0, 1}, {0, 4}, {0, 5}}, 0);
    self->aux_voice[i] = voice;
    if (voice) audio::AudioApiStartVoice(ctx, voice, 0);
  }

  {
    // The submix records share one frame at fixed offsets: send list at 28, send at 36, map at 44
    // and entries from 52. Each points at the next by guest address, so a change in a record's
    // size means moving the offsets after it.
    vos::GuestStackFrame frame(ctx, sizeof(audio::SubmixDescriptor) + sizeof(audio::SendList) +
                                        sizeof(audio::SendEntry) + sizeof(audio::ChannelMap) +
                                        6 * sizeof(audio::ChannelMapEntry));
    uint32_t base = frame.guest();
    auto* descriptor = frame.host<audio::SubmixDescriptor>();
    std::memset(descriptor, 0, sizeof(audio::SubmixDescriptor));
    auto* sends = frame.host<audio::SendList>(28);
    auto* send = frame.host<audio::SendEntry>(36);
    auto* map = frame.host<audio::ChannelMap>(44);
    auto* entries = frame.host<audio::ChannelMapEntry>(52);
    for (uint8_t c = 0; c < 6; ++c) entries[c] = {c, c, {0, 0}, 1.0f};
    *map = {6, {0, 0, 0}, base + 52};
    *send = {0u, base + 44};
    *sends = {1, {0, 0, 0}, base + 36};
    descriptor->channels = 6;
    descriptor->sample_rate = kOutputSampleRate;
    descriptor->stage = 1;
    descriptor->input_channels = 6;
    descriptor->sends = base + 28;
    vos::GuestLocal<be<uint32_t>> submix(ctx);
    *submix = 0u;
    audio::AudioApiCreateVoiceB(ctx, descriptor, submix.get());
    self->submix_voice = *submix;
  }
  // Comes after the submix because that voice word is the destination here.
  self->music_voice = CreateVoice(ctx, 2, 0, self->submix_voice, {{0, 0}, {1, 1}}, 1);
  // The music player service of this system has no user soundtrack: the registration goes nowhere.
  if (self->music_voice) audio::AudioApiStartVoice(ctx, self->music_voice, 0);
  return 1;
}

// Queues one buffer of music, or does nothing when there is no engine, its music_idle is not 1,
// `data` is 0 or the voice's state lacks the may-queue bit. The samples are not copied here and
// the caller is not told of a dropped request.
void MusicVoiceCallback(vos::PPCContext& ctx, uint32_t data, uint32_t voice) {
  uint32_t engine = *g_sound_engine;
  if (!engine || vos::GuestToHost<SoundEngine>(engine)->music_idle != 1u) return;
  if (!data) return;
  vos::GuestStackFrame frame(ctx, sizeof(audio::BufferRecord) + 16);
  auto* state = frame.host<uint8_t>();
  std::memset(state, 0, 16);
  audio::AudioApiGetVoiceState(voice, state);
  if (!(state[0] & audio::kVoiceStateMayQueue)) return;
  auto* buffer = frame.host<audio::BufferRecord>(16);
  std::memset(buffer, 0, sizeof(audio::BufferRecord));
  buffer->data = data;
  buffer->bytes = audio::kMusicBufferBytes;
  audio::AudioApiSubmitBuffer(voice, buffer);
}

// ---- Worker ----

uint32_t SoundOutput::MustWait(vos::PPCContext& ctx, SoundOutput* self) {
  uint32_t n = self->ring_length;
  // The worker alone writes the counts, but any thread may ask whether it waits.
  uint32_t write = AtomicLoad(self->write_count);
  uint32_t read = AtomicLoad(self->read_count);
  if (LoadByte(g_output_hold->value)) return GuardedRemU32(ctx, write, n) == GuardedRemU32(ctx, read - 1, n);
  // With n = 4, the worker starts at write 0 against read 0xFFFFFFFF, whose remainder is 3, and is
  // stopped at write 3 with frames 0 to 2 unplayed. The slot it would fill next is the one the
  // consumer took last, so that one stays untouched until the reader moves on.
  if (GuardedRemU32(ctx, write, n) == GuardedRemU32(ctx, read, n)) return 1;
  // Only aux stream 1 holds the worker back.
  return self->aux_buffer[1] && GuardedRemU32(ctx, AtomicLoad(self->aux_write_count[1]), n) ==
                                    GuardedRemU32(ctx, AtomicLoad(self->aux_read_count[1]), n);
}

// Mixes one frame in slot 0 and publishes it if the ring has room. Until `started` is set it
// returns 0 without mixing.
uint32_t SoundOutput::RenderPass(vos::PPCContext& ctx, SoundOutput* self) {
  uint32_t aux_count = std::min<uint32_t>(self->aux_count, kOutputAuxSlots);
  uint8_t hold = LoadByte(g_output_hold->value);
  uint8_t applied = *g_output_hold_applied;
  if ((hold && !applied) || (!hold && applied)) {
    *g_output_hold_applied = hold ? 1 : 0;
    // Only the first three aux streams have library voices.
    for (uint32_t i = 0; i < aux_count; ++i) {
      if (self->aux_voice[i]) audio::AudioApiVoiceControl(self->aux_voice[i], 0);
    }
  }
  bool started = LoadByte(self->started) != 0;
  if (started) {
    PrepareBusSlot(self, 0);
    for (uint32_t i = 0; i < aux_count; ++i) {
      if (self->aux_object[i]) PrepareAuxSlot(self, 0, i);
    }
    uint32_t engine = self->engine;
    // The objects must already point at a cleared slot 0 here, hence the preparing above.
    if (engine && self->update_entry) vos::CallGuest(ctx, self->update_entry, engine);

    // Paced, the ring always has room here. A pass the tap runs unpaced finds it full when it outruns playback:
    // its frame then goes to the tap alone, so the slot being played is never written under the consumer.
    if (!MustWait(ctx, self)) {
      uint32_t n = self->ring_length;
      uint32_t w = self->write_count;
      for (uint32_t b : kBusesWideFirst) {
        if (!self->bus_buffer[b]) continue;
        uint32_t bytes = kOutputBusChannels[b] * kBlock;
        uint8_t* ring = vos::GuestToHost<uint8_t>(self->bus_buffer[b]);
        // With n = 4, frame 5 goes from slot 0 to slot 2. As this is a copy, the mix also stays in
        // slot 0, where FinishPass hands it to the tap.
        std::memcpy(ring + SlotOf(ctx, w, n) * bytes, ring, bytes);
      }
      for (uint32_t i = 0; i < aux_count; ++i) {
        if (!self->aux_buffer[i]) continue;
        uint8_t* ring = vos::GuestToHost<uint8_t>(self->aux_buffer[i]);
        std::memcpy(ring + SlotOf(ctx, self->aux_write_count[i], n) * kBlock, ring, kBlock);
      }
      // Raised after all the copies: a consumer that sees the new count may take the slot at once
      // and would otherwise play a half-copied block. The aux counts go up for absent streams as
      // well, so they stay level with one another.
      AtomicIncrement(ctx, 0, Address(self->write_count));
      for (uint32_t i = 0; i < aux_count; ++i) AtomicIncrement(ctx, 0, Address(self->aux_write_count[i]));
    }
  }
  return started ? 1 : 0;
}

// Paces the worker after a frame. Without a tap it sleeps in short steps until the ring has room;
// with one, the budget sets the pace instead of playback. The post-update call and the pass count
// follow even when a stop cuts the wait short.
void SoundOutput::FinishPass(vos::PPCContext& ctx, SoundOutput* self) {
  uint32_t engine = self->engine;
  // A stop request ends every wait, so the thread can always be joined.
  auto stopping = [self] { return LoadByte(*g_sound_stop) != 0 || LoadByte(self->stop_requested) != 0; };
  if (AtomicLoad(g_output_tap->mode) == 0 && !(Budget() > 0.0f)) {
    while (MustWait(ctx, self) && !stopping()) vos::kernel::SleepWrapper(1);
  } else {
    // A budget of 2.5 pass amounts gives three tap calls, falling to 1.5, 0.5 and -0.5; what is
    // below zero comes off the next amount. Slot 0 holds this pass's mix even if a full ring kept
    // it from being published.
    if (Budget() > 0.0f) {
      vos::CallGuest(ctx, AtomicLoad(g_output_tap->tap), GetBus6Slot(self, 0), 6u, kChannelBlockFloats);
      AddToBudget(-kOutputTapPassAmount);
    }
    while (AtomicLoad(g_output_tap->mode) != 0 && !(Budget() > 0.0f) && !stopping()) vos::kernel::SleepWrapper(1);
  }
  if (engine && self->post_update_invoker) vos::CallGuest(ctx, self->post_update_invoker, engine);
  AtomicIncrement(ctx, 0, vos::HostToGuest(g_sound_pass_count.get()));
}

void SoundOutput::WorkerPass(vos::PPCContext& ctx, SoundOutput* self) {
  if (RenderPass(ctx, self)) FinishPass(ctx, self);
}

void SoundOutput::Run(vos::PPCContext& ctx, SoundOutput* self, uint32_t argument) {
  // The title's priority is its own threads' order on the console; on the host the worker competes with
  // everything else, so it asks for the sound path's edge first, which the title's priority then leaves alone. It
  // stays out of real time: it waits on locks the title's threads hold.
  vos::kernel::GiveAudioThreadTheEdge();
  vos::kernel::SetThreadPriorityWrapper(vos::kernel::kCurrentThreadHandle, kOutputWorkerPriority);
  // The stop flags are tested after the pass, so one pass is made even if a stop was asked for
  // before the thread began.
  do {
    WorkerPass(ctx, self);
  } while (!LoadByte(*g_sound_stop) && !LoadByte(self->stop_requested));
}

// Asks the worker to end and waits for it without a time limit. The flag goes up before the wait,
// so the worker finds it in its loop or in FinishPass. Called on the worker's own thread, this
// would wait forever.
void SoundOutput::StopWorker(vos::PPCContext& ctx, SoundOutput* self) {
  __atomic_store_n(&self->stop_requested, uint8_t(1), __ATOMIC_RELEASE);
  uint32_t handle = self->thread.handle;
  // Without a handle there is no thread to join, though the flag stays set.
  if (!handle) return;
  // A thread that was made but never resumed (its start failed part-way) would never end: it is not waited for.
  if (LoadByte(self->worker_running)) vos::kernel::WaitForObjectWrapper(handle, vos::kernel::kWaitInfinite, 0);
}

VOS_GUEST_FUNCTION(SoundOutput::Construct);
VOS_GUEST_FUNCTION(SoundOutput::Destruct);
VOS_GUEST_FUNCTION(SoundOutput::DeletingDestructor);
VOS_GUEST_FUNCTION(SoundOutput::Signal);
VOS_GUEST_FUNCTION(SoundOutput::SetAuxReverb);
VOS_GUEST_FUNCTION(SoundOutput::SetSubmixFloat);
VOS_GUEST_FUNCTION(SoundOutput::SetSubmixWord);
VOS_GUEST_FUNCTION(SoundOutput::AdvanceBusRead);
VOS_GUEST_FUNCTION(SoundOutput::AdvanceAuxRead);
VOS_GUEST_FUNCTION(SoundOutput::PrepareBusSlot);
VOS_GUEST_FUNCTION(SoundOutput::PrepareAuxSlot);
VOS_GUEST_FUNCTION(SoundOutput::GetBus1Slot);
VOS_GUEST_FUNCTION(SoundOutput::GetBus2Slot);
VOS_GUEST_FUNCTION(SoundOutput::GetBus5Slot);
VOS_GUEST_FUNCTION(SoundOutput::GetBus6Slot);
VOS_GUEST_FUNCTION(SoundOutput::GetAuxSlot);
VOS_GUEST_FUNCTION(SoundOutput::StartAudio);
VOS_GUEST_FUNCTION(SoundOutput::Run);
VOS_GUEST_FUNCTION(SoundOutput::WorkerPass);
VOS_GUEST_FUNCTION(SoundOutput::RenderPass);
VOS_GUEST_FUNCTION(SoundOutput::FinishPass);
VOS_GUEST_FUNCTION(SoundOutput::MustWait);
VOS_GUEST_FUNCTION(SoundOutput::StopWorker);
VOS_GUEST_FUNCTION(StartOutputTap);
VOS_GUEST_FUNCTION(StopOutputTap);
VOS_GUEST_FUNCTION(MusicVoiceCallback);

}  // namespace ozu
