/*
 * Keeps voices and stream files in fixed slot tables, where the slot index is the id callers hold,
 * and feeds the voices through one background reader that does a single read at a time. Read
 * requests wait in a ring queue; Update posts the oldest to the reader thread, and a later Update
 * hands the byte count to the voice that asked. The two threads pass work through three atomic
 * counters: pending, busy and done. Stopping and releasing a voice only mark it, and Update
 * carries them out once no read is pending, so it has to be called regularly.
 */
#include "sound/voices/voice_manager.h"

#include <cstring>

#include "sound/common/diagnostics.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_output.h"
#include "sound/objects/engine_globals.h"
#include "sound/voices/voice_pool.h"
#include "vos/kernel/system_library.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_TEXT(kStreamReadFailed, "voice manager: a stream read failed");
VOS_GUEST_TEXT(kNoStreamSlot, "voice manager: no stream slot is free");

namespace {

template <typename T>
T* Host(uint32_t address) {
  return vos::GuestToHost<T>(address);
}

// The atomic helper works on unsigned words, so the signed counter is viewed as one of the same
// size and the value cast back.
int32_t LoadCounter(const be<int32_t>& word) {
  return int32_t(AtomicLoad(reinterpret_cast<const be<uint32_t>&>(word)));
}
uint32_t CounterAddress(be<int32_t>& word) { return vos::HostToGuest(&word); }

// The sign is tested first, so the -1 that a failed OpenStream returns gives null here, as does an
// empty slot.
StreamFile* StreamAt(VoiceManager* self, int32_t slot) {
  if (slot < 0 || uint32_t(slot) >= kStreamSlots || !self->streams[slot]) return nullptr;
  return Host<StreamFile>(self->streams[slot]);
}

// True while a queued or running read names the file: closing it would leave the reader a freed record.
bool FileInUse(VoiceManager* self, uint32_t file) {
  // A posted request has already left the queue, because Update moves the read index on, so the
  // running one has to be checked apart from the loop.
  if (self->request_in_flight && uint32_t(self->current_request.file) == file) return true;
  for (int32_t i = self->request_read_index; i != int32_t(self->request_write_index);
       i = (i + 1) % int32_t(kReadRequestSlots)) {
    if (uint32_t(self->read_requests[i].file) == file) return true;
  }
  return false;
}

}  // namespace

// The manager is embedded in the engine object, so its address is the engine's plus an offset; it
// is null while no engine exists.
VoiceManager* EngineVoices() {
  uint32_t engine = *g_sound_engine;
  return engine ? Host<VoiceManager>(engine + uint32_t(offsetof(SoundEngine, voice_manager))) : nullptr;
}

void voice_log::Write(vos::PPCContext& ctx, const VoiceManager* self, int32_t severity, const char* format,
                      vos::crt::FormatArgs& args) {
  // Only severities above log_level pass: at the level 2 set by Construct, severity 3 is written
  // and severity 2 returns here before any formatting.
  if (int32_t(self->log_level) >= severity) return;
  vos::GuestStackFrame frame(ctx, 256);
  char* text = frame.host<char>();
  std::memset(text, 0, 256);
  vos::crt::FormatToBuffer(text, 256, format, args);
  // Only warnings reach anybody; the lower levels are formatted and dropped.
  if (severity >= 3) SoundWarningF(ctx, "%s", frame.guest());
}

// ---- Stream files ----

void StreamFile::Construct(StreamFile* self) {
  SoundFileObject::Init(&self->file);
  self->last_read_size = 0u;
  self->usable = 0;
}

uint32_t StreamFile::Open(vos::PPCContext& ctx, StreamFile* self, uint32_t name) {
  self->usable = FileOpen(ctx, &self->file, name, 0) ? 1 : 0;
  return self->usable;
}

// Returns 1 only if the whole amount arrived: 2048 bytes asked for and 1000 delivered gives 0.
// last_read_size keeps the amount asked for, not the amount delivered.
uint32_t StreamFile::Read(vos::PPCContext& ctx, StreamFile* self, uint32_t bytes, uint32_t destination) {
  if (!self->usable) return 0;
  self->last_read_size = bytes;
  // FileRead reports its count through a guest address, so the counter has to live in guest memory
  // and not in a host local.
  vos::GuestLocal<be<uint32_t>> counter(ctx);
  *counter = 0u;
  FileRead(ctx, &self->file, destination, bytes, counter.guest());
  return uint32_t(*counter) == bytes ? 1 : 0;
}

void StreamFile::Destruct(vos::PPCContext& ctx, StreamFile* self) { FileClose(ctx, &self->file); }

// ---- The reader ----

VOS_GUEST_VTABLE(kStreamReadThreadVTable, &GuestEntry<&StreamReadThread::DeletingDestructor>,
                 &GuestEntry<&SoundThread::Begin>, &GuestEntry<&StreamReadThread::Run>,
                 &GuestEntry<&SoundThread::End>);

// Takes a request only when none is waiting or being read, and returns 0 otherwise so the caller
// can try again later.
uint32_t StreamReadThread::Post(vos::PPCContext& ctx, StreamReadThread* self, const StreamReadRequest* request) {
  if (LoadCounter(self->busy) != 0 || LoadCounter(self->pending) != 0) return 0;
  self->posted_request = *request;
  // Raised after the copy, so the reader finds a complete request once it sees pending above 0.
  AtomicIncrement(ctx, 0, CounterAddress(self->pending));
  return 1;
}

// Does one posted read on the reader thread and returns 0 if there was nothing to do. The counters
// go from pending 1 to busy 1, then pending 0, then busy 0 and done 1; Update brings done back to
// 0. While done is above 0 no new read starts, since it would overwrite a result not yet
// collected.
uint32_t StreamReadThread::RunOnce(vos::PPCContext& ctx, StreamReadThread* self) {
  if (LoadCounter(self->pending) == 0 || LoadCounter(self->done) > 0) return 0;
  StreamReadRequest request = self->posted_request;
  AtomicIncrement(ctx, 0, CounterAddress(self->busy));
  // Busy rises before pending falls, so Post, which wants both at 0, finds no gap between the two
  // steps in which it could replace the request.
  AtomicDecrement(ctx, 0, CounterAddress(self->pending));
  self->bytes_read = 0u;
  if (uint32_t address = request.file) {
    SoundFileObject* file = &Host<StreamFile>(address)->file;
    FileBeginAccess(ctx, file);
    // A failed seek skips the read and leaves bytes_read at 0; FileEndAccess runs on both paths.
    if (FileSeek(ctx, file, request.offset, 0)) {
      FileRead(ctx, file, request.destination, request.size, vos::HostToGuest(&self->bytes_read));
      // Any data counts as success here: 300 bytes out of 4096 still sets read_ok, and the voice
      // learns the real amount from bytes_read.
      self->read_ok = self->bytes_read != 0u ? 1 : 0;
    } else {
      self->read_ok = 0;
    }
    FileEndAccess(ctx, file);
  } else {
    self->read_ok = 0;
  }
  AtomicDecrement(ctx, 0, CounterAddress(self->busy));
  // Done goes up last, when read_ok and bytes_read are final and busy is down again; Update would
  // pass the voice 0 bytes if it still saw busy raised.
  AtomicIncrement(ctx, 0, CounterAddress(self->done));
  return 1;
}

void StreamReadThread::Run(vos::PPCContext& ctx, StreamReadThread* self, uint32_t) {
  // Passes until the engine stops, or until the manager that owns this record is destroyed.
  do {
    // It sleeps only after an idle pass; after a read it looks for the next request at once.
    if (!RunOnce(ctx, self)) vos::kernel::SleepWrapper(1);
  } while (!__atomic_load_n(g_sound_stop.get(), __ATOMIC_ACQUIRE) && AtomicLoad(self->base.spare) == 0u);
}

StreamReadThread* StreamReadThread::DeletingDestructor(vos::PPCContext& ctx, StreamReadThread* self, uint32_t flags) {
  SoundThread::Destruct(&self->base);
  // Bit 0 asks for the memory to be freed as well. The manager's own reader is embedded in its
  // record, so DestroyThread calls SoundThread::Destruct directly instead.
  if (flags & 1) vos::GuestDelete(vos::HostToGuest(self));
  return self;
}

// ---- The manager ----

void VoiceManager::Construct(vos::PPCContext& ctx, VoiceManager* self) {
  SoundThread::ConstructWithStack(&self->read_thread.base, kStreamReadStackKib);
  // Set after the base constructor and before Start, so that the thread object uses this class's
  // Run.
  self->read_thread.base.table = kStreamReadThreadVTable.guest();
  self->read_thread.busy = 0;
  self->read_thread.pending = 0;
  self->read_thread.done = 0;
  self->read_thread.read_ok = 0;
  self->read_thread.bytes_read = 0u;
  std::memset(&self->read_thread.posted_request, 0, sizeof(StreamReadRequest));
  vos::kernel::RtlInitializeCriticalSection(&self->lock);
  for (auto& v : self->voices) v = 0u;
  for (auto& s : self->streams) s = 0u;
  std::memset(self->read_requests, 0, sizeof(self->read_requests));
  std::memset(&self->current_request, 0, sizeof(StreamReadRequest));
  self->request_read_index = 0;
  self->request_write_index = 0;
  self->request_in_flight = 0;
  self->staging_blocks_per_voice = 2;
  self->log_level = 2;
  VoicePool::CreateInstance(ctx);
  // Started last: the reader looks at the counters as soon as it runs, so they must be initialized
  // by then.
  SoundThread::Start(ctx, &self->read_thread.base, 0);
}

void VoiceManager::DestroyThread(vos::PPCContext& ctx, VoiceManager* self) {
  // The reader works on this record: it must have left before the record goes away.
  if (uint32_t handle = self->read_thread.base.handle) {
    // Must come before the wait, which has no timeout: the reader tests this word between passes,
    // and a read already running is finished first.
    AtomicStore(self->read_thread.base.spare, 1u);
    vos::kernel::WaitForObjectWrapper(handle, vos::kernel::kWaitInfinite, 0);
  }
  SoundThread::Destruct(&self->read_thread.base);
}

// A negative id cast to unsigned lies beyond the last slot, so it gives null just as an empty slot
// does.
Voice* VoiceManager::VoiceAt(const VoiceManager* self, uint32_t id) {
  if (!self || id >= kVoiceSlots || !self->voices[id]) return nullptr;
  return Host<Voice>(self->voices[id]);
}

// Takes the lowest free slot and returns its index as the id, so the id of a destroyed voice can
// be given out again.
uint32_t VoiceManager::CreateVoice(vos::PPCContext& ctx, VoiceManager* self, const VoiceCreateParams* params) {
  uint32_t slot = 0;
  while (slot < kVoiceSlots && self->voices[slot]) ++slot;
  if (slot == kVoiceSlots) {
    SoundFatalF(ctx, "voice manager: no voice slot below %u is free", kVoiceSlots);
    return uint32_t(kNoVoiceId);
  }
  uint32_t memory = vos::GuestNew(kVoiceRecordBytes);
  // If the allocation failed this stores 0, which leaves the slot marked free.
  self->voices[slot] = memory;
  if (!memory) return uint32_t(kNoVoiceId);
  Voice* voice = Host<Voice>(memory);
  Voice::Construct(voice);
  voice->manager = vos::HostToGuest(self);
  if (Voice::Init(ctx, voice, params) == 1) {
    // The id is set only after Init has accepted the parameters; a refused voice is destructed and
    // its slot emptied without ever getting one.
    voice->id = int32_t(slot);
    return slot;
  }
  Voice::Destruct(ctx, voice);
  vos::GuestDelete(memory);
  self->voices[slot] = 0u;
  return uint32_t(kNoVoiceId);
}

// Only marks the voice; Update destroys it later. The lock keeps it from being destroyed between
// the lookup and the marking. The result is 0 whether or not the id was found, so it tells the
// caller nothing.
uint32_t VoiceManager::ReleaseVoice(vos::PPCContext& ctx, VoiceManager* self, uint32_t id) {
  if (!self) return 0;
  vos::kernel::RtlEnterCriticalSection(&self->lock);
  if (Voice* voice = VoiceAt(self, id)) Voice::MarkForRelease(ctx, voice);
  vos::kernel::RtlLeaveCriticalSection(&self->lock);
  return 0;
}

// Destroys at once, without looking at read_pending. A caller must know that no read is still
// filling the voice's ring, which Update checks before it calls this.
uint32_t VoiceManager::DestroyVoice(vos::PPCContext& ctx, VoiceManager* self, uint32_t id) {
  vos::kernel::RtlEnterCriticalSection(&self->lock);
  if (Voice* voice = VoiceAt(self, id)) {
    LogInfo(ctx, self, "voice %u: destroyed", id);
    Voice::Destruct(ctx, voice);
    vos::GuestDelete(self->voices[id]);
    self->voices[id] = 0u;
  }
  vos::kernel::RtlLeaveCriticalSection(&self->lock);
  return 0;
}

// One pass in a fixed order: collect a finished read, carry out stops and releases, then post the
// next request. Collecting first frees the reader and the voice, so both can be acted on in the
// same pass.
void VoiceManager::Update(vos::PPCContext& ctx, VoiceManager* self) {
  StreamReadThread& reader = self->read_thread;
  if (self->request_in_flight && LoadCounter(reader.done) == 1) {
    self->request_in_flight = 0;
    // This allows the reader to run again, but nothing is posted until the end of the pass, so
    // read_ok and bytes_read can still be used below.
    AtomicDecrement(ctx, 0, CounterAddress(reader.done));
    // The voice is looked up again by id, since it may have gone since the request was queued; its
    // data is then dropped.
    Voice* voice = int32_t(self->current_request.voice_id) >= 0
                       ? VoiceAt(self, uint32_t(int32_t(self->current_request.voice_id)))
                       : nullptr;
    if (reader.read_ok) {
      if (voice) Voice::OnReadComplete(ctx, voice, LoadCounter(reader.busy) != 0 ? 0u : uint32_t(reader.bytes_read));
    } else {
      SoundAssert(ctx, 0, kStreamReadFailed.guest());
      // The voice gets no data, but it must stay stoppable and releasable; the next consumer step reads again.
      if (voice) {
        voice->read_pending = 0;
        Voice::SetFlags(voice, kVoiceShortRead);
      }
    }
  }
  for (uint32_t id = 0; id < kVoiceSlots; ++id) {
    if (!self->voices[id]) continue;
    Voice* voice = Host<Voice>(self->voices[id]);
    // The reader may still be writing into this voice's ring, so stop and release wait for a later
    // pass.
    if (voice->read_pending) continue;
    // Stop comes before release, so a voice marked for both is stopped before its record is freed.
    if (Voice::Flags(voice) & kVoiceStopRequested) Voice::Stop(ctx, voice);
    if (Voice::Flags(voice) & kVoiceReleaseRequested) DestroyVoice(ctx, self, id);
  }
  int32_t read = self->request_read_index;
  // With reads disabled, requests stay queued, while a read already posted is still collected
  // above.
  if (g_stream_reads_enabled->value && read != int32_t(self->request_write_index) && !self->request_in_flight) {
    if (StreamReadThread::Post(ctx, &reader, &self->read_requests[read])) {
      self->current_request = self->read_requests[read];
      self->request_in_flight = 1;
      // The index moves only after Post has accepted the request, so a refused one stays at the
      // head for the next pass.
      self->request_read_index = (read + 1) % int32_t(kReadRequestSlots);
      LogVerbose(ctx, self, "voice manager: requests read %d write %d", int32_t(self->request_read_index),
                 int32_t(self->request_write_index));
    }
  }
}

// Returns the slot index, or -1. A file that cannot be opened ends the search at once, as another
// slot would not help; a failed allocation moves on to the next free slot, so the assert below is
// also reached when memory runs out.
int32_t VoiceManager::OpenStream(vos::PPCContext& ctx, VoiceManager* self, uint32_t path) {
  for (uint32_t slot = 0; slot < kStreamSlots; ++slot) {
    if (self->streams[slot]) continue;
    uint32_t memory = vos::GuestNew(sizeof(StreamFile));
    if (!memory) continue;
    StreamFile* file = Host<StreamFile>(memory);
    StreamFile::Construct(file);
    self->streams[slot] = memory;
    if (StreamFile::Open(ctx, file, path)) return int32_t(slot);
    StreamFile::Destruct(ctx, file);
    vos::GuestDelete(memory);
    self->streams[slot] = 0u;
    return -1;
  }
  SoundAssert(ctx, 0, kNoStreamSlot.guest());
  return -1;
}

// Returns 1 only when the slot has been emptied. While reads still name the file it refuses, and
// the caller has to try again after they are done.
uint32_t VoiceManager::CloseStream(vos::PPCContext& ctx, VoiceManager* self, int32_t slot) {
  StreamFile* file = StreamAt(self, slot);
  if (!file) return 0;
  if (FileInUse(self, self->streams[slot])) {
    SoundWarningF(ctx, "voice manager: stream %d still has reads queued; not closed", slot);
    return 0;
  }
  // If the close fails, the record keeps its slot with usable at 0, so StreamFile::Read turns it
  // down.
  file->usable = FileClose(ctx, &file->file) ? 1 : 0;
  if (!file->usable) return 0;
  StreamFile::Destruct(ctx, file);
  vos::GuestDelete(self->streams[slot]);
  self->streams[slot] = 0u;
  return 1;
}

// Reads on the calling thread, bypassing the queue and the reader. It starts at the beginning of
// the file each time, so repeated calls do not walk through it.
uint32_t VoiceManager::ReadStream(vos::PPCContext& ctx, VoiceManager* self, int32_t slot, uint32_t bytes,
                                  uint32_t destination) {
  StreamFile* file = StreamAt(self, slot);
  if (!file) return 0;
  FileSeek(ctx, &file->file, 0, 0);
  return StreamFile::Read(ctx, file, bytes, destination);
}

// Copies the request into the ring, so the caller's may be a temporary. It is read later by
// Update, in the order queued.
uint32_t VoiceManager::QueueReadRequest(vos::PPCContext& ctx, VoiceManager* self, const StreamReadRequest* request) {
  int32_t w = self->request_write_index;
  int32_t k = (w + 1) % int32_t(kReadRequestSlots);
  // One slot stays empty, because equal indices mean an empty queue. With the read index at 0 and
  // the write index on the last slot, k wraps to 0 and the request is refused.
  if (k == int32_t(self->request_read_index)) {
    SoundTraceF(ctx, "voice manager: the read request queue is full");
    return 0;
  }
  self->read_requests[w] = *request;
  self->request_write_index = k;
  return 1;
}

// ---- Id accessors ----

uint32_t VoiceManager::AllocateVoiceBuffers(vos::PPCContext& ctx, VoiceManager* self, uint32_t id) {
  // Here and in the accessors below, an id without a voice gives 0, which cannot be told apart
  // from a voice that itself answers 0.
  Voice* v = VoiceAt(self, id);
  return v ? Voice::AllocateBuffers(ctx, v) : 0;
}
uint32_t VoiceManager::StartVoice(vos::PPCContext& ctx, VoiceManager* self, uint32_t id) {
  Voice* v = VoiceAt(self, id);
  return v ? Voice::Start(ctx, v) : 0;
}
// Passes the request to the voice; Voice::Stop itself runs from Update once the stop flag is set
// and no read is pending.
uint32_t VoiceManager::StopVoice(vos::PPCContext& ctx, VoiceManager* self, uint32_t id) {
  Voice* v = VoiceAt(self, id);
  return v ? Voice::RequestStop(ctx, v) : 0;
}
uint32_t VoiceManager::FetchVoiceBlock(vos::PPCContext& ctx, VoiceManager* self, uint32_t id, uint32_t bytes) {
  Voice* v = VoiceAt(self, id);
  return v ? Voice::FetchBlock(ctx, v, bytes) : 0;
}
uint32_t VoiceManager::SetVoicePosition(vos::PPCContext&, VoiceManager* self, uint32_t id, uint32_t position) {
  Voice* v = VoiceAt(self, id);
  return v ? Voice::SetPosition(v, position) : 0;
}
uint64_t VoiceManager::GetVoicePosition(vos::PPCContext&, VoiceManager* self, uint32_t id) {
  Voice* v = VoiceAt(self, id);
  return v ? Voice::GetPosition(v) : 0;
}
uint32_t VoiceManager::GetVoiceStartPosition(vos::PPCContext&, VoiceManager* self, uint32_t id) {
  Voice* v = VoiceAt(self, id);
  return v ? uint32_t(v->start_position) : 0;
}
// Bytes delivered into the ring but not yet handed out: 12288 streamed and 4096 consumed gives
// 8192. The subtraction is unsigned and would wrap to a huge value if consumed were ahead, hence
// the assert.
uint64_t VoiceManager::GetVoiceBufferedBytes(vos::PPCContext& ctx, VoiceManager* self, uint32_t id) {
  Voice* v = VoiceAt(self, id);
  if (!v) return 0;
  uint64_t streamed = v->stream_position, consumed = v->consumed_bytes;
  SoundAssert(ctx, streamed >= consumed ? 1 : 0, 0);
  return streamed - consumed;
}
namespace {
// Reduces the masked bit to 0 or 1, so a caller testing kVoiceBuffersAllocated gets 1 and not
// 0x0200.
uint32_t TestFlag(VoiceManager* self, uint32_t id, uint16_t bit) {
  Voice* v = VoiceManager::VoiceAt(self, id);
  return v && (Voice::Flags(v) & bit) ? 1 : 0;
}
}  // namespace
uint32_t VoiceManager::HasVoiceBuffers(vos::PPCContext&, VoiceManager* self, uint32_t id) {
  return TestFlag(self, id, kVoiceBuffersAllocated);
}
// Tests for the idle bit being clear, but an id without a voice must also give 0, so simply
// inverting TestFlag would report missing voices as active.
uint32_t VoiceManager::IsVoiceActive(vos::PPCContext&, VoiceManager* self, uint32_t id) {
  Voice* v = VoiceAt(self, id);
  return v && !(Voice::Flags(v) & kVoiceIdle) ? 1 : 0;
}
uint32_t VoiceManager::IsVoicePlaying(vos::PPCContext&, VoiceManager* self, uint32_t id) {
  return TestFlag(self, id, kVoicePlaying);
}
uint32_t VoiceManager::IsVoiceStarting(vos::PPCContext&, VoiceManager* self, uint32_t id) {
  return TestFlag(self, id, kVoiceStarting);
}
uint32_t VoiceManager::IsVoiceDrained(vos::PPCContext&, VoiceManager* self, uint32_t id) {
  return TestFlag(self, id, kVoiceDrained);
}
uint32_t VoiceManager::IsVoiceStopPending(vos::PPCContext&, VoiceManager* self, uint32_t id) {
  return TestFlag(self, id, kVoiceStopRequested);
}
uint32_t VoiceManager::IsVoiceReleasePending(vos::PPCContext&, VoiceManager* self, uint32_t id) {
  return TestFlag(self, id, kVoiceReleaseRequested);
}

// Counts occupied slots, so a voice marked for release is included until Update destroys it.
// Without an engine the count is 0.
uint32_t VoiceManager::LiveVoiceCount() {
  VoiceManager* m = EngineVoices();
  uint32_t n = 0;
  if (m)
    for (const auto& v : m->voices) n += v != 0u;
  return n;
}
uint32_t VoiceManager::OpenStreamCount() {
  VoiceManager* m = EngineVoices();
  uint32_t n = 0;
  if (m)
    for (const auto& s : m->streams) n += s != 0u;
  return n;
}

VOS_GUEST_FUNCTION(StreamReadThread::Run);
VOS_GUEST_FUNCTION(StreamReadThread::DeletingDestructor);

}  // namespace ozu
