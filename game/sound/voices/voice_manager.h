// The engine's streaming voices: 6144 voice slots (a voice's id is its slot), 16 open stream files, a ring of
// queued file reads and the one background thread that performs them. Everybody but the manager reaches a voice
// through its id.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/api/sound_file.h"
#include "sound/core/sound_thread.h"
#include "sound/voices/voice.h"
#include "vos/base/byte_order.h"
#include "vos/crt/printf.h"
#include "vos/kernel/critical_section.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr uint32_t kVoiceSlots = 6144;
constexpr uint32_t kStreamSlots = 16;
constexpr uint32_t kReadRequestSlots = 32;
constexpr int32_t kNoVoiceId = -1;
constexpr uint32_t kStreamReadStackKib = 64;

// An open stream file of a bank.
struct StreamFile {
  /* 0x00 */ SoundFileObject file;
  /* 0x0C */ be<uint32_t> last_read_size;
  /* 0x10 */ uint8_t usable;  // the last open or close succeeded; reads are refused while 0
  /* 0x11 */ uint8_t pad[3];

  static void Construct(StreamFile* self);
  static uint32_t Open(vos::PPCContext& ctx, StreamFile* self, uint32_t name);
  // 1 when exactly `bytes` were read.
  static uint32_t Read(vos::PPCContext& ctx, StreamFile* self, uint32_t bytes, uint32_t destination);
  static void Destruct(vos::PPCContext& ctx, StreamFile* self);
};
static_assert(offsetof(StreamFile, last_read_size) == 12);
static_assert(offsetof(StreamFile, usable) == 16);
static_assert(sizeof(StreamFile) == 20);

struct StreamReadRequest {
  /* 0x00 */ be<uint32_t> file;  // a StreamFile
  /* 0x04 */ be<uint32_t> size;
  /* 0x08 */ be<uint32_t> offset;
  /* 0x0C */ be<uint32_t> destination;
  /* 0x10 */ uint8_t loop;
  /* 0x11 */ uint8_t pad[3];
  /* 0x14 */ be<int32_t> voice_id;
};
static_assert(offsetof(StreamReadRequest, destination) == 12);
static_assert(offsetof(StreamReadRequest, loop) == 16);
static_assert(offsetof(StreamReadRequest, voice_id) == 20);
static_assert(sizeof(StreamReadRequest) == 24);

// The background reader. The three counters change only atomically; each side writes what it hands over before
// it raises the counter that lets the other side look.
struct StreamReadThread {
  /* 0x00 */ SoundThread base;
  /* 0x1C */ be<int32_t> busy;
  /* 0x20 */ be<int32_t> pending;
  /* 0x24 */ be<int32_t> done;
  /* 0x28 */ StreamReadRequest posted_request;
  /* 0x40 */ uint8_t read_ok;
  /* 0x41 */ uint8_t pad[3];
  /* 0x44 */ be<uint32_t> bytes_read;

  // 1 when the worker was idle and took the request.
  static uint32_t Post(vos::PPCContext& ctx, StreamReadThread* self, const StreamReadRequest* request);
  // The thread's work: passes until the engine's stop byte.
  static void Run(vos::PPCContext& ctx, StreamReadThread* self, uint32_t argument);
  // One pass: performs the posted read when there is one and the last result was collected. 1 when it read.
  static uint32_t RunOnce(vos::PPCContext& ctx, StreamReadThread* self);
  static StreamReadThread* DeletingDestructor(vos::PPCContext& ctx, StreamReadThread* self, uint32_t flags);
};
static_assert(offsetof(StreamReadThread, busy) == 28);
static_assert(offsetof(StreamReadThread, done) == 36);
static_assert(offsetof(StreamReadThread, posted_request) == 40);
static_assert(offsetof(StreamReadThread, read_ok) == 64);
static_assert(offsetof(StreamReadThread, bytes_read) == 68);
static_assert(sizeof(StreamReadThread) == 72);

extern vos::GuestVTable kStreamReadThreadVTable;

struct VoiceManager {
  /* 0x0000 */ be<uint32_t> voices[kVoiceSlots];  // 0 = free
  /* 0x6000 */ be<uint32_t> streams[kStreamSlots];
  /* 0x6040 */ StreamReadRequest read_requests[kReadRequestSlots];
  /* 0x6340 */ StreamReadRequest current_request;
  /* 0x6358 */ be<int32_t> request_read_index;
  /* 0x635C */ be<int32_t> request_write_index;
  /* 0x6360 */ StreamReadThread read_thread;
  /* 0x63A8 */ uint8_t request_in_flight;
  /* 0x63A9 */ uint8_t pad[3];
  /* 0x63AC */ be<int32_t> staging_blocks_per_voice;  // 2
  /* 0x63B0 */ be<int32_t> log_level;                 // 2: only warnings are written
  /* 0x63B4 */ vos::kernel::CriticalSection lock;     // release and destruction of voices

  // Builds the record, makes the voice pool when there is none and starts the reader.
  static void Construct(vos::PPCContext& ctx, VoiceManager* self);
  // The destructor: the reader's record only; voices and stream files stay as they are.
  static void DestroyThread(vos::PPCContext& ctx, VoiceManager* self);
  static void Update(vos::PPCContext& ctx, VoiceManager* self);

  static uint32_t CreateVoice(vos::PPCContext& ctx, VoiceManager* self, const VoiceCreateParams* params);
  static uint32_t ReleaseVoice(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);  // 0
  static uint32_t DestroyVoice(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);  // 0

  // Stream files and reads.
  static int32_t OpenStream(vos::PPCContext& ctx, VoiceManager* self, uint32_t path);
  // Refused (0) while a queued or running read names the file.
  static uint32_t CloseStream(vos::PPCContext& ctx, VoiceManager* self, int32_t slot);
  static uint32_t ReadStream(vos::PPCContext& ctx, VoiceManager* self, int32_t slot, uint32_t bytes,
                             uint32_t destination);
  static uint32_t QueueReadRequest(vos::PPCContext& ctx, VoiceManager* self, const StreamReadRequest* request);

  // Id accessors: an empty slot (or an id outside the table) does nothing and answers 0.
  static uint32_t AllocateVoiceBuffers(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t StartVoice(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t StopVoice(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t FetchVoiceBlock(vos::PPCContext& ctx, VoiceManager* self, uint32_t id, uint32_t bytes);
  static uint32_t SetVoicePosition(vos::PPCContext& ctx, VoiceManager* self, uint32_t id, uint32_t position);
  static uint64_t GetVoicePosition(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t GetVoiceStartPosition(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint64_t GetVoiceBufferedBytes(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t HasVoiceBuffers(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t IsVoiceActive(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t IsVoicePlaying(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t IsVoiceStarting(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t IsVoiceDrained(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t IsVoiceStopPending(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);
  static uint32_t IsVoiceReleasePending(vos::PPCContext& ctx, VoiceManager* self, uint32_t id);

  // The voice in slot `id`, or null.
  static Voice* VoiceAt(const VoiceManager* self, uint32_t id);
  // Occupied voice slots and open stream slots of the engine's manager (0 without an engine).
  static uint32_t LiveVoiceCount();
  static uint32_t OpenStreamCount();

  // The manager's log: only what is above log_level is written (warnings, at the fixed level).
  template <typename... A>
  static void LogVerbose(vos::PPCContext& ctx, const VoiceManager* self, const char* format, A... values);
  template <typename... A>
  static void LogInfo(vos::PPCContext& ctx, const VoiceManager* self, const char* format, A... values);
  template <typename... A>
  static void LogWarning(vos::PPCContext& ctx, const VoiceManager* self, const char* format, A... values);
};
static_assert(offsetof(VoiceManager, streams) == 24576);
static_assert(offsetof(VoiceManager, read_requests) == 24640);
static_assert(offsetof(VoiceManager, current_request) == 25408);
static_assert(offsetof(VoiceManager, request_read_index) == 25432);
static_assert(offsetof(VoiceManager, request_write_index) == 25436);
static_assert(offsetof(VoiceManager, read_thread) == 25440);
static_assert(offsetof(VoiceManager, request_in_flight) == 25512);
static_assert(offsetof(VoiceManager, staging_blocks_per_voice) == 25516);
static_assert(offsetof(VoiceManager, log_level) == 25520);
static_assert(offsetof(VoiceManager, lock) == 25524);
static_assert(sizeof(VoiceManager) == 25552);

// The engine's manager (null without an engine).
VoiceManager* EngineVoices();

namespace voice_log {
void Write(vos::PPCContext& ctx, const VoiceManager* self, int32_t severity, const char* format,
           vos::crt::FormatArgs& args);
}
template <typename... A>
void VoiceManager::LogVerbose(vos::PPCContext& ctx, const VoiceManager* self, const char* format, A... values) {
  vos::crt::ValueArgs args{values...};
  voice_log::Write(ctx, self, 1, format, args);
}
template <typename... A>
void VoiceManager::LogInfo(vos::PPCContext& ctx, const VoiceManager* self, const char* format, A... values) {
  vos::crt::ValueArgs args{values...};
  voice_log::Write(ctx, self, 2, format, args);
}
template <typename... A>
void VoiceManager::LogWarning(vos::PPCContext& ctx, const VoiceManager* self, const char* format, A... values) {
  vos::crt::ValueArgs args{values...};
  voice_log::Write(ctx, self, 3, format, args);
}

}  // namespace ozu
