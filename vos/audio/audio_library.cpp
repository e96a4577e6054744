/*
 * Turns guest voice records into mixed sound, one 256-frame quantum at a time. The guest-facing
 * calls edit a shared voice table under `voices_lock`, and the render thread holds the same lock
 * while it mixes a whole quantum, so a change lands between quanta. Sound comes from a voice's
 * effect or its queued buffers, goes through channel maps into submixes and the master, and then
 * into the output's FIFO. Initialisation has to come before voice creation so that there is a
 * master to mix into, and the first started voice brings up the render thread. Shutdown joins that
 * thread before it drops the voices and frees the guest memory.
 */
#include "vos/audio/audio_library.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "vos/audio/audio_fifo.h"
#include "vos/kernel/host_priority.h"
#include "vos/kernel/system_library.h"
#include "vos/kernel/thread_control.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace vos::audio {

namespace {

constexpr uint32_t kFirstVoice = 0x100;  // voice handles are never 0
// One channel's quantum of 32-bit floats: 256 * 4 = 1024 bytes, the channel spacing RenderFormat
// promises to effects.
constexpr uint32_t kBlockBytes = kQuantumFrames * 4;
// Bounds the mix and source arrays as well as the channel counts a guest may ask for, so these
// have to change together.
constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kRenderStackBytes = 64 * 1024;

// A host copy of one guest map entry. The guest's send list is read once at creation and not
// looked at again.
struct MapEntry {
  uint8_t input, output;
  float volume;
};

// One entry of the voice table. Its fields are read and written with `voices_lock` held once it is
// in the table.
struct Voice {
  uint32_t handle = 0;
  uint32_t channels = 0;
  bool submix = false;
  bool master = false;
  bool started = false;
  bool held = false;
  uint32_t effect = 0;
  uint32_t context = 0;  // a RenderFormat record: the voice's quantum
  uint32_t destination = 0;
  std::vector<MapEntry> map;
  std::deque<std::pair<uint32_t, uint32_t>> buffers;  // {data, bytes}
  // Byte offset of the next frame in the front buffer; it returns to 0 whenever that buffer is
  // popped.
  uint32_t buffer_position = 0;
  uint32_t control_calls = 0;
  uint32_t reverb_record = 0;
  float submix_level = 1.0f;
  uint32_t submix_word = 0;
  float mix[kMaxChannels][kQuantumFrames];  // what reaches this voice when it is a destination
};

struct Library {
  std::mutex voices_lock;  // the voice table; held by the render thread while it renders one quantum
  std::recursive_mutex engine_lock;
  std::vector<std::unique_ptr<Voice>> voices;
  uint32_t allocator = 0;  // the allocator interface handed to effect factories
  uint32_t render_thread = 0;
  std::atomic<bool> stop{false};
  std::atomic<AudioOutput*> output{nullptr};
  // The underrun count at the last warning, so that a new warning comes only when the device's
  // count has moved.
  uint64_t logged_underruns = 0;
  // Everything the library took from the guest heap (voice records, effects through its allocator); given back
  // at shutdown.
  std::mutex owned_lock;
  // Holds the addresses as the heap returned them, not the aligned ones derived from them, because
  // these are what GuestDelete is given.
  std::vector<uint32_t> owned;
};
Library& Lib() {
  static Library library;
  return library;
}

// A handle is the table index plus 0x100, so 0x102 is index 2. The lower bound is tested first
// because the subtraction would wrap for smaller handles. Voices leave the table only when
// shutdown clears it, which keeps indices stable. The caller holds `voices_lock`.
Voice* Find(Library& lib, uint32_t handle) {
  if (handle < kFirstVoice || handle - kFirstVoice >= lib.voices.size()) return nullptr;
  return lib.voices[handle - kFirstVoice].get();
}

// The caller holds `voices_lock`. The returned pointer survives later growth of the table, since
// the vector moves the owning pointers and not the voices.
Voice* AddVoice(Library& lib, uint32_t channels) {
  auto voice = std::make_unique<Voice>();
  voice->handle = kFirstVoice + uint32_t(lib.voices.size());
  voice->channels = std::min(channels, kMaxChannels);
  lib.voices.push_back(std::move(voice));
  return lib.voices.back().get();
}

// Reads the first send of a list: its destination and channel map.
void ReadSends(Voice* voice, uint32_t sends) {
  // A voice without sends keeps destination 0, which resolves to the master, but its map stays
  // empty and so it adds nothing there.
  if (!sends) return;
  const auto* list = GuestToHost<SendList>(sends);
  if (list->count == 0 || !list->entries) return;
  const auto* send = GuestToHost<SendEntry>(list->entries);
  voice->destination = send->destination;
  if (!send->channel_map) return;
  const auto* map = GuestToHost<ChannelMap>(send->channel_map);
  const auto* entries = GuestToHost<ChannelMapEntry>(map->entries);
  for (uint32_t i = 0; map->entries && i < map->count; ++i) {
    voice->map.push_back({entries[i].input, entries[i].output, float(entries[i].volume)});
  }
}

// Takes guest memory and records it for shutdown; a size of 0 becomes 1, and a failed allocation
// returns 0 unrecorded. It needs only `owned_lock`, so an effect may allocate while the render
// thread holds `voices_lock`.
uint32_t Own(uint32_t size) {
  uint32_t address = GuestNew(size ? size : 1);
  if (address) {
    std::lock_guard guard(Lib().owned_lock);
    Lib().owned.push_back(address);
  }
  return address;
}

// The library's allocator interface: slot 5 takes from the guest heap, slot 6 gives back.
uint32_t AllocatorNothing() { return 0; }
uint32_t AllocatorAllocate(uint32_t self, uint32_t size) { return Own(size); }
// Frees only an address that is still recorded. Null, a foreign address or one already given back
// is ignored, and removing the record keeps shutdown from freeing the block again.
void AllocatorFree(uint32_t self, uint32_t address) {
  if (!address) return;
  std::lock_guard guard(Lib().owned_lock);
  auto& owned = Lib().owned;
  for (auto it = owned.begin(); it != owned.end(); ++it) {
    if (*it == address) {
      owned.erase(it);
      GuestDelete(address);
      return;
    }
  }
}

}  // namespace

VOS_LIBRARY_FUNCTION("AudioAllocatorNothing", AllocatorNothing);
VOS_LIBRARY_FUNCTION("AudioAllocatorAllocate", AllocatorAllocate);
VOS_LIBRARY_FUNCTION("AudioAllocatorFree", AllocatorFree);
// The position in this table is the contract with guest code: the entries must stay in line with
// AllocatorSlot, with allocate at 5 and free at 6.
VOS_GUEST_VTABLE(kAudioAllocatorVTable, &GuestEntry<&AllocatorNothing>, &GuestEntry<&AllocatorNothing>,
                 &GuestEntry<&AllocatorNothing>, &GuestEntry<&AllocatorNothing>, &GuestEntry<&AllocatorNothing>,
                 &GuestEntry<&AllocatorAllocate>, &GuestEntry<&AllocatorFree>);

namespace {

// Shared by source voices and submixes. Guest memory and the effect are prepared first and the
// voice joins the table last, so the render thread never meets one without its context or effect.
uint32_t CreateVoiceFrom(PPCContext& ctx, uint32_t channels, uint32_t processing, uint32_t sends, bool submix,
                         be<uint32_t>* out) {
  Library& lib = Lib();
  if (channels == 0 || channels > kMaxChannels) return kAudioFailure;
  uint32_t factory = 0, config = 0;
  if (processing) {
    const auto* record = GuestToHost<ProcessingRecord>(processing);
    factory = record->factory;
    config = record->config;
  }
  uint32_t context = Own(sizeof(RenderFormat));
  // The extra 128 bytes leave space for the alignment below: a two-channel voice takes 2 * 1024 +
  // 128 = 2176 bytes.
  uint32_t block = Own(channels * kBlockBytes + 128);
  if (!context || !block) return kAudioFailure;
  // Rounds up by at most 127 bytes, for example 0x1010 to 0x1080, which the slack covers.
  block = (block + 127) & ~127u;  // blocks are 128-byte aligned
  auto* format = GuestToHost<RenderFormat>(context);
  std::memset(format, 0, sizeof(RenderFormat));
  format->channels = uint8_t(channels);
  format->block = block;
  std::memset(GuestToHost(block), 0, channels * kBlockBytes);
  // The factory runs outside the table lock: it is guest code and may call back into the library.
  uint32_t effect = 0;
  if (factory) {
    // One allocator object serves every factory. It is a single word holding the table's address,
    // made when the first factory needs it.
    if (!lib.allocator) {
      lib.allocator = Own(4);
      *GuestToHost<be<uint32_t>>(lib.allocator) = kAudioAllocatorVTable.guest();
    }
    // The factory writes the effect's address to guest memory, so the word lives in a guest stack
    // frame. It starts at 0, and a voice whose effect stays 0 plays its queued buffers instead.
    GuestStackFrame frame(ctx, 16);
    *frame.host<be<uint32_t>>() = 0u;
    CallGuest<uint32_t>(ctx, factory, config, lib.allocator, frame.guest());
    effect = *frame.host<be<uint32_t>>();
  }
  std::lock_guard guard(lib.voices_lock);
  Voice* voice = AddVoice(lib, channels);
  voice->submix = submix;
  voice->effect = effect;
  voice->context = context;
  ReadSends(voice, sends);
  *out = voice->handle;
  return kAudioOk;
}

// Scales to the range from -1 up to just under 1: 0x4000 gives 0.5 and 0x8000 gives -1.0.
float Sample16(const uint8_t* p) { return float(int16_t(LoadBE<uint16_t>(p))) * (1.0f / 32768.0f); }

// One quantum of the voice's own sound into `source` (host floats per channel); false when it has none.
bool RenderVoice(PPCContext& ctx, Voice* voice, float (*source)[kQuantumFrames]) {
  if (voice->effect) {
    const auto* format = GuestToHost<RenderFormat>(voice->context);
    uint8_t* block = GuestToHost<uint8_t>(format->block);
    // Whatever the effect leaves unwritten is then silence rather than the previous quantum.
    std::memset(block, 0, voice->channels * kBlockBytes);
    // The effect's first word is the address of its table, and the process slot is called from
    // there with the effect and its context. `voices_lock` is held and is not recursive, so a
    // process function must not call back into anything that takes it; the engine lock, the
    // allocator and AudioGetRenderFormat do not.
    CallGuest<uint32_t>(ctx, GuestToHost<be<uint32_t>>(*GuestToHost<be<uint32_t>>(voice->effect))[uint32_t(EffectSlot::kProcess)],
                        voice->effect, voice->context);
    for (uint32_t c = 0; c < voice->channels; ++c) {
      for (uint32_t i = 0; i < kQuantumFrames; ++i) source[c][i] = LoadBE<float>(block + c * kBlockBytes + 4 * i);
    }
    return true;
  }
  if (voice->buffers.empty()) return false;
  uint32_t frame_bytes = 2 * voice->channels;
  for (uint32_t i = 0; i < kQuantumFrames; ++i) {
    // Pops a buffer when the next frame no longer fits in it, so trailing bytes short of a frame
    // are skipped, as are buffers smaller than one frame. A 2048-byte stereo buffer holds 512
    // frames: it lasts two quanta and leaves the queue at the first frame of the third.
    while (!voice->buffers.empty() && voice->buffer_position + frame_bytes > voice->buffers.front().second) {
      voice->buffers.pop_front();
      voice->buffer_position = 0;
    }
    if (voice->buffers.empty()) {
      // The queue ran dry inside the quantum: the rest is silence, and the frames already read are
      // still routed.
      for (uint32_t c = 0; c < voice->channels; ++c) source[c][i] = 0.0f;
      continue;
    }
    const uint8_t* p = GuestToHost<uint8_t>(voice->buffers.front().first + voice->buffer_position);
    for (uint32_t c = 0; c < voice->channels; ++c) source[c][i] = Sample16(p + 2 * c);
    voice->buffer_position += frame_bytes;
  }
  return true;
}

// Adds into the destination, so several voices, or several entries with the same output, sum up.
// An entry naming a channel that either side lacks is skipped. With an entry volume of 0.5 and a
// level of 0.5 a sample arrives at a quarter.
void Route(const Voice* voice, const float (*source)[kQuantumFrames], Voice* destination, float level) {
  for (const MapEntry& entry : voice->map) {
    if (entry.input >= voice->channels || entry.output >= destination->channels) continue;
    float volume = entry.volume * level;
    for (uint32_t i = 0; i < kQuantumFrames; ++i) destination->mix[entry.output][i] += source[entry.input][i] * volume;
  }
}

// Destination 0 and a handle that is not in the table both fall back to the master. The result is
// null only when there is no master.
Voice* Destination(Library& lib, const Voice* voice) {
  Voice* destination = voice->destination ? Find(lib, voice->destination) : nullptr;
  if (!destination) {
    for (auto& v : lib.voices) {
      if (v->master) return v.get();
    }
  }
  return destination;
}

// Called from the render loop when it has nothing to render, which keeps logging out of the turns
// that fill the queue. After a first underrun the target is 6144 + 2048 = 8192 frames, logged as
// 170 ms.
void LogUnderruns(Library& lib, AudioOutput* output) {
  uint64_t underruns = output->underruns();
  if (underruns == lib.logged_underruns) return;
  logging::Category("audio")->warn(
      "Audio output underrun: the device found the queue short ({} times so far); {} ms queued ahead now", underruns,
      output->target_frames() * 1000 / kSampleRate);
  lib.logged_underruns = underruns;
}

}  // namespace

void RenderQuantum(PPCContext& ctx, float* interleaved) {
  Library& lib = Lib();
  std::lock_guard guard(lib.voices_lock);
  Voice* master = nullptr;
  for (auto& v : lib.voices) {
    // Route only adds, so each mix has to start from zero before the first source is rendered.
    std::memset(v->mix, 0, sizeof(v->mix));
    if (v->master) master = v.get();
  }
  static thread_local float source[kMaxChannels][kQuantumFrames];
  // Sources first, then submixes, in creation order; a submix routes into the master.
  for (auto& v : lib.voices) {
    // A held voice is not rendered at all: its buffers and position stay put, and it goes on from
    // there when released.
    if (v->master || v->submix || !v->started || v->held) continue;
    if (!RenderVoice(ctx, v.get(), source)) continue;
    if (Voice* destination = Destination(lib, v.get())) Route(v.get(), source, destination, 1.0f);
  }
  for (auto& v : lib.voices) {
    // Submixes are not tested for `started`; they pass sound on from creation unless held.
    if (!v->submix || v->held) continue;
    Voice* destination = Destination(lib, v.get());
    // A submix that names itself as destination is skipped, since it would add its own mix back
    // into itself.
    if (!destination || destination == v.get()) continue;
    for (uint32_t c = 0; c < v->channels; ++c) std::memcpy(source[c], v->mix[c], sizeof(source[c]));
    Route(v.get(), source, destination, v->submix_level);
  }
  for (uint32_t i = 0; i < kQuantumFrames; ++i) {
    for (uint32_t c = 0; c < kBusChannels; ++c) {
      // Without a master, or for channels the master lacks, the output is silence, so the caller
      // always gets a full quantum.
      interleaved[i * kBusChannels + c] = master && c < master->channels ? master->mix[c][i] : 0.0f;
    }
  }
}

namespace {
// Held across each question, so that once the probe is changed the old one is asked no more and its context (an
// object its owner is about to free) is never read after.
std::mutex g_frame_probe_lock;
FrameReadyProbe g_frame_probe = nullptr;
uint32_t g_frame_probe_context = 0;

// The source has no frame yet and the queue can wait for it.
bool WaitForSource(AudioOutput* output) {
  std::lock_guard guard(g_frame_probe_lock);
  // The probe is asked only when both it and its context are set. Once the queue is down to 2048
  // frames or fewer this returns false even if the source has nothing, and rendering goes ahead to
  // keep the device fed.
  return g_frame_probe && g_frame_probe_context && !g_frame_probe(g_frame_probe_context) &&
         output->fifo().Available() > kLateFrameFloorFrames;
}
}  // namespace

void SetFrameReadyProbe(FrameReadyProbe probe, uint32_t context) {
  std::lock_guard guard(g_frame_probe_lock);
  g_frame_probe = probe;
  g_frame_probe_context = probe ? context : 0;
}

// The render thread: keeps the device's FIFO filled to its target, one quantum at a time.
uint32_t AudioRenderThreadMain(PPCContext& ctx, uint32_t parameter) {
  Library& lib = Lib();
  kernel::GiveAudioThreadRealtime();
  float quantum[kQuantumFrames * kBusChannels];
  while (!lib.stop.load(std::memory_order_acquire)) {
    // Loaded anew on each turn, so attaching or detaching a device takes effect without restarting
    // the thread.
    AudioOutput* output = lib.output.load(std::memory_order_acquire);
    // Tops up in whole quanta: at a target of 6144, a queue of 6143 still gets one more and ends
    // at 6399. The room test matters because Write copies only what fits and would drop the tail
    // of a quantum.
    if (!output || output->fifo().Available() >= output->target_frames() ||
        output->fifo().Room() < kQuantumFrames || WaitForSource(output)) {
      if (output) LogUnderruns(lib, output);
      kernel::SleepWrapper(1);
      continue;
    }
    RenderQuantum(ctx, quantum);
    output->fifo().Write(quantum, kQuantumFrames);
  }
  return 0;
}
VOS_LIBRARY_FUNCTION("AudioRenderThreadMain", AudioRenderThreadMain);

uint32_t AudioApiInitA(PPCContext& ctx, const InitRecord* init) {
  Library& lib = Lib();
  std::lock_guard guard(lib.voices_lock);
  // Repeated calls do not add a second master. It has to run before any voice is created, because
  // a table that already holds a voice gets none.
  if (lib.voices.empty()) {
    Voice* master = AddVoice(lib, kBusChannels);
    master->master = true;
    master->started = true;
  }
  return kAudioOk;
}

uint32_t AudioApiGetMasterVoice(be<uint32_t>* voice) {
  uint32_t master = MasterVoice();
  if (!master) return kAudioFailure;
  *voice = master;
  return kAudioOk;
}

uint32_t AudioApiCreateVoice(PPCContext& ctx, const VoiceDescriptor* descriptor, be<uint32_t>* voice) {
  // Nothing here resamples, so only 48000 Hz voices are accepted.
  if (descriptor->sample_rate != kSampleRate) return kAudioFailure;
  return CreateVoiceFrom(ctx, descriptor->channels, descriptor->processing, descriptor->sends, false, voice);
}

uint32_t AudioApiCreateVoiceB(PPCContext& ctx, const SubmixDescriptor* descriptor, be<uint32_t>* voice) {
  if (descriptor->sample_rate != kSampleRate) return kAudioFailure;
  return CreateVoiceFrom(ctx, descriptor->channels, descriptor->processing, descriptor->sends, true, voice);
}

// Marks the voice as started and creates the render thread if there is none. The table lock is
// released before the thread is made, and later starts reuse the thread.
uint32_t AudioApiStartVoice(PPCContext& ctx, uint32_t handle, uint32_t flags) {
  Library& lib = Lib();
  {
    std::lock_guard guard(lib.voices_lock);
    Voice* voice = Find(lib, handle);
    if (!voice) return kAudioFailure;
    voice->started = true;
  }
  if (!lib.render_thread) {
    // Shutdown leaves the flag set, and a new thread would then leave its loop at the first test.
    lib.stop = false;
    be<uint32_t> id;
    lib.render_thread = kernel::CreateThreadWrapper(0, kRenderStackBytes, GuestAddressOf<&AudioRenderThreadMain>(),
                                                    0, kernel::kCreateSuspended, &id);
    // The handle stays 0 after a failure, so the next start tries again. The voice itself remains
    // started.
    if (!lib.render_thread) {
      logging::Category("audio")->error("Audio: the render thread could not be created");
    } else {
      // Raised before it runs: where the host cannot raise threads the title's others start lowered, and a
      // lowered thread could not come back up.
      kernel::SetThreadPriorityWrapper(lib.render_thread, kernel::kThreadPriorityTimeCritical);
      kernel::ResumeThreadWrapper(lib.render_thread);
    }
  }
  return kAudioOk;
}

uint32_t AudioApiGetVoiceState(uint32_t handle, uint8_t* state) {
  Library& lib = Lib();
  std::lock_guard guard(lib.voices_lock);
  Voice* voice = Find(lib, handle);
  if (!voice) return kAudioFailure;
  std::memset(state, 0, 4);
  // Asks for more while fewer than two buffers are queued, so one can play with another behind it.
  // Submitting does not enforce this limit.
  if (voice->buffers.size() < 2) state[0] = kVoiceStateMayQueue;
  return kAudioOk;
}

uint32_t AudioApiSubmitBuffer(uint32_t handle, const BufferRecord* buffer) {
  Library& lib = Lib();
  std::lock_guard guard(lib.voices_lock);
  Voice* voice = Find(lib, handle);
  if (!voice || !buffer->data || buffer->bytes == 0u) return kAudioFailure;
  // Queues only the address and the length. The samples are read when rendered, so the guest must
  // keep them in place until the buffer has left the queue.
  voice->buffers.emplace_back(uint32_t(buffer->data), uint32_t(buffer->bytes));
  return kAudioOk;
}

uint32_t AudioApiVoiceControl(uint32_t handle, uint32_t operation) {
  Library& lib = Lib();
  std::lock_guard guard(lib.voices_lock);
  Voice* voice = Find(lib, handle);
  if (!voice || operation != 0) return kAudioFailure;
  voice->held = !voice->held;
  ++voice->control_calls;
  return kAudioOk;
}

// The triple (a, b, c) selects the parameter and with it how the block is read; any other triple
// fails and changes nothing.
uint32_t AudioApiSetVoiceParameter(uint32_t handle, uint32_t a, uint32_t b, uint32_t c, uint32_t block) {
  Library& lib = Lib();
  std::lock_guard guard(lib.voices_lock);
  Voice* voice = Find(lib, handle);
  if (!voice || !block) return kAudioFailure;
  const auto* words = GuestToHost<be<uint32_t>>(block);
  if (a == 1 && b == 1 && c == 3) {
    voice->reverb_record = words[0];
  } else if (a == 0 && b == 3 && c == 1) {
    // Takes effect from the next quantum, and only on a submix: source voices are routed at a
    // fixed level of 1.
    voice->submix_level = *GuestToHost<be<float>>(block);
  } else if (a == 0 && b == 4 && c == 2) {
    voice->submix_word = words[0];
  } else {
    return kAudioFailure;
  }
  return kAudioOk;
}

// Taking blocks until the lock is free. The same thread may take it again, but must release it as
// many times, and a release must come from the thread that holds it. Rendering does not use this
// lock.
uint32_t AudioEngineTryLock(uint32_t code) {
  Library& lib = Lib();
  if (code == kEngineLockTake) {
    lib.engine_lock.lock();
    return kAudioOk;
  }
  if (code == kEngineLockRelease) {
    lib.engine_lock.unlock();
    return kAudioOk;
  }
  return kAudioFailure;
}

uint32_t AudioGetRenderFormat(uint32_t context, RenderFormat* format) {
  if (!context) return kAudioFailure;
  // A plain byte copy: the block address stays big-endian and is converted when it is read through
  // the field.
  std::memcpy(format, GuestToHost(context), sizeof(RenderFormat));
  return kAudioOk;
}

// Publishes the pointer for the render loop's acquire load. A turn already under way finishes with
// the output it loaded, so that output has to outlive the turn.
void SetAudioOutput(AudioOutput* output) { Lib().output.store(output, std::memory_order_release); }

// Leaves the attached output in place and an empty table behind, so the library can be initialised
// again, with handles starting over at 0x100.
void ShutdownAudioLibrary() {
  Library& lib = Lib();
  if (lib.render_thread) {
    lib.stop = true;
    // Waits without `voices_lock`, because the render thread may need it to finish its last
    // quantum and the join would otherwise never return.
    kernel::WaitForObjectWrapper(lib.render_thread, kernel::kWaitInfinite, 0);
    kernel::CloseHandleWrapper(lib.render_thread);
    lib.render_thread = 0;
  }
  SetFrameReadyProbe(nullptr, 0);
  std::lock_guard guard(lib.voices_lock);
  lib.voices.clear();
  // The allocator object is among the owned blocks freed below, so its address must be forgotten;
  // the next factory gets a new one.
  lib.allocator = 0;
  lib.logged_underruns = 0;
  std::lock_guard owned_guard(lib.owned_lock);
  for (uint32_t address : lib.owned) GuestDelete(address);
  lib.owned.clear();
}

namespace {
// These totals run for the life of the process; shutting the library down does not reset them.
std::atomic<uint64_t> g_late_frames{0};
std::atomic<uint64_t> g_repeated_late_frames{0};
std::atomic<uint64_t> g_silenced_late_frames{0};
}  // namespace

// Turns frame counts into seconds, so 96000 frames pulled read as 2.0. The counters are loaded one
// by one while the device may still be pulling, so they need not belong to the same instant.
void LogAudioOutputSummary() {
  AudioOutput* output = Lib().output.load(std::memory_order_acquire);
  if (!output) {
    logging::Category("audio")->info("Audio output: no device");
    return;
  }
  logging::Category("audio")->info(
      "Audio output: {} underruns in {:.1f} seconds pulled; sound in {:.1f} seconds, loudest sample {:.3f}; {} late "
      "frames ({} played again fading out, {} silenced)",
      output->underruns(), double(output->frames_pulled()) / double(kSampleRate),
      double(output->frames_sounding()) / double(kSampleRate), output->peak(),
      g_late_frames.load(std::memory_order_relaxed), g_repeated_late_frames.load(std::memory_order_relaxed),
      g_silenced_late_frames.load(std::memory_order_relaxed));
}

// Each call raises the total and exactly one of the two kinds, so the kinds add up to the total
// once no call is in progress.
void NoteLateFrame(LateFrame kind) {
  g_late_frames.fetch_add(1, std::memory_order_relaxed);
  (kind == LateFrame::kRepeated ? g_repeated_late_frames : g_silenced_late_frames)
      .fetch_add(1, std::memory_order_relaxed);
}
uint64_t LateFrames() { return g_late_frames.load(std::memory_order_relaxed); }
uint64_t RepeatedLateFrames() { return g_repeated_late_frames.load(std::memory_order_relaxed); }
uint64_t SilencedLateFrames() { return g_silenced_late_frames.load(std::memory_order_relaxed); }

VoiceInfo GetVoiceInfo(uint32_t handle) {
  Library& lib = Lib();
  std::lock_guard guard(lib.voices_lock);
  VoiceInfo info;
  Voice* voice = Find(lib, handle);
  // An unknown handle yields the defaults, with `exists` false.
  if (!voice) return info;
  info.exists = true;
  info.started = voice->started;
  info.held = voice->held;
  info.channels = voice->channels;
  info.effect = voice->effect;
  info.control_calls = voice->control_calls;
  info.reverb_record = voice->reverb_record;
  info.submix_level = voice->submix_level;
  info.submix_word = voice->submix_word;
  info.queued_buffers = uint32_t(voice->buffers.size());
  info.destination = voice->destination;
  // VoiceInfo has space for eight entries. A voice with ten reports the first eight, while routing
  // still uses all ten.
  info.map_count = uint32_t(std::min<size_t>(voice->map.size(), 8));
  for (uint32_t i = 0; i < info.map_count; ++i) {
    info.map_input[i] = voice->map[i].input;
    info.map_output[i] = voice->map[i].output;
  }
  return info;
}

// Takes `voices_lock` itself, so it must not be called with that lock held. It returns 0 when
// there is no master, a value no voice has as its handle.
uint32_t MasterVoice() {
  Library& lib = Lib();
  std::lock_guard guard(lib.voices_lock);
  for (auto& v : lib.voices) {
    if (v->master) return v->handle;
  }
  return 0;
}

VOS_LIBRARY_FUNCTION("AudioApiInitA", AudioApiInitA);
VOS_LIBRARY_FUNCTION("AudioApiGetMasterVoice", AudioApiGetMasterVoice);
VOS_LIBRARY_FUNCTION("AudioApiCreateVoice", AudioApiCreateVoice);
VOS_LIBRARY_FUNCTION("AudioApiCreateVoiceB", AudioApiCreateVoiceB);
VOS_LIBRARY_FUNCTION("AudioApiStartVoice", AudioApiStartVoice);
VOS_LIBRARY_FUNCTION("AudioApiGetVoiceState", AudioApiGetVoiceState);
VOS_LIBRARY_FUNCTION("AudioApiSubmitBuffer", AudioApiSubmitBuffer);
VOS_LIBRARY_FUNCTION("AudioApiVoiceControl", AudioApiVoiceControl);
VOS_LIBRARY_FUNCTION("AudioApiSetVoiceParameter", AudioApiSetVoiceParameter);
VOS_LIBRARY_FUNCTION("AudioEngineTryLock", AudioEngineTryLock);
VOS_LIBRARY_FUNCTION("AudioGetRenderFormat", AudioGetRenderFormat);

}  // namespace vos::audio
