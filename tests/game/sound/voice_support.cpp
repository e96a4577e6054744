/*
 * Serves named byte vectors as stream files and builds voices without a real sound engine. Opening
 * a name yields a handle whose entry in g_open_streams keeps the name and read position; reads,
 * seeks, size queries and closes go through that handle. MakeEngineVoices comes first on the voice
 * side, since ReadyVoice and BareVoice need its manager and both create their voices through
 * NewVoice.
 */
#include "tests/game/sound/voice_support.h"

#include <algorithm>
#include <cstring>

#include "sound/common/sound_hooks.h"
#include "sound/core/sound_engine.h"
#include "vos/kernel/system_library.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu::test {
std::map<std::string, std::vector<uint8_t>> g_stream_files;
namespace {
struct OpenStream {
  std::string name;
  uint32_t position = 0;
};
std::map<uint32_t, OpenStream> g_open_streams;
// InstallStreamFileHooks does not reset this, so a handle left from an earlier install is not
// handed out again soon.
uint32_t g_next_stream_handle = 100;
}  // namespace
}  // namespace ozu::test

namespace {
using ozu::test::g_open_streams;
using ozu::test::g_stream_files;

uint32_t TestStreamOpen(uint32_t name, uint32_t write) {
  std::string text = vos::GuestToHost<const char>(name);
  // 0 means failure and cannot be mistaken for a fresh handle, as those count up from 100.
  if (write || !g_stream_files.count(text)) return 0;
  uint32_t handle = ozu::test::g_next_stream_handle++;
  g_open_streams[handle] = {text, 0};
  return handle;
}
uint32_t TestStreamRead(uint32_t handle, uint32_t destination, uint32_t count, uint32_t counter) {
  auto& file = g_open_streams.at(handle);
  const auto& bytes = g_stream_files.at(file.name);
  // The position test comes first because a seek may go past the end, where the unsigned
  // subtraction would wrap. With 10 bytes, position 8 and count 4, n is 2.
  uint32_t n = file.position < bytes.size() ? std::min<uint32_t>(count, uint32_t(bytes.size()) - file.position) : 0;
  if (n) std::memcpy(vos::GuestToHost(destination), bytes.data() + file.position, n);
  file.position += n;
  if (counter) *vos::GuestToHost<vos::be<uint32_t>>(counter) = n;
  // A short read still delivers its bytes and moves the position, but returns 0.
  return n == count;
}
// The third argument is ignored and the position is not checked against the file size.
uint32_t TestStreamSeek(uint32_t handle, uint32_t low, uint32_t) {
  g_open_streams.at(handle).position = low;
  return 1;
}
uint32_t TestStreamSize(uint32_t handle) { return uint32_t(g_stream_files.at(g_open_streams.at(handle).name).size()); }
uint32_t TestStreamClose(uint32_t handle) { return g_open_streams.erase(handle) ? 1 : 0; }
}  // namespace

VOS_GUEST_FUNCTION(TestStreamOpen);
VOS_GUEST_FUNCTION(TestStreamRead);
VOS_GUEST_FUNCTION(TestStreamSeek);
VOS_GUEST_FUNCTION(TestStreamSize);
VOS_GUEST_FUNCTION(TestStreamClose);

namespace ozu::test {

void InstallStreamFileHooks() {
  g_stream_files.clear();
  g_open_streams.clear();
  SoundFileHooks& h = *g_sound_file_hooks;
  // Clears every other hook before the five are set.
  h = SoundFileHooks{};
  h.open = vos::GuestAddressOf<&TestStreamOpen>();
  h.read = vos::GuestAddressOf<&TestStreamRead>();
  h.seek = vos::GuestAddressOf<&TestStreamSeek>();
  h.size = vos::GuestAddressOf<&TestStreamSize>();
  h.close = vos::GuestAddressOf<&TestStreamClose>();
}

VoiceManager* MakeEngineVoices(vos::PPCContext& ctx) {
  uint32_t engine = vos::GuestNew(sizeof(SoundEngine));
  // Only the voice manager is constructed below; the rest of the record stays zero.
  std::memset(vos::GuestToHost(engine), 0, sizeof(SoundEngine));
  *g_sound_engine = engine;
  VoiceManager* manager = &vos::GuestToHost<SoundEngine>(engine)->voice_manager;
  VoiceManager::Construct(ctx, manager);
  return manager;
}

namespace {
uint32_t NewVoice(vos::PPCContext& ctx, VoiceManager* manager, uint32_t bytes, uint32_t segment, uint32_t segments,
                  uint32_t block) {
  VoiceDescriptor d{};
  d.block_size = block;
  d.segment_size = segment;
  d.prefill_segments = 2;
  d.segment_count = segments;
  d.data_start = 0;
  // Empty data still gets a range of one byte.
  d.data_end = std::max<uint32_t>(bytes, 1);
  d.stream_slot = -1;
  vos::GuestLocal<VoiceDescriptor> local(ctx);
  *local = d;
  return VoiceManager::CreateVoice(ctx, manager, local.get());
}
}  // namespace

uint32_t ReadyVoice(vos::PPCContext& ctx, VoiceManager* manager, const std::vector<uint8_t>& data, uint16_t flags,
                    uint32_t segment, uint32_t segments, uint32_t block) {
  uint32_t id = NewVoice(ctx, manager, uint32_t(data.size()), segment, segments, block);
  Voice* v = VoiceManager::VoiceAt(manager, id);
  VoiceManager::AllocateVoiceBuffers(ctx, manager, id);
  // The data must fit the ring, segment * segments bytes (8192 by default); the copy has no check.
  std::memcpy(vos::GuestToHost(v->ring), data.data(), data.size());
  v->stream_position = data.size();
  // The segment where the next stream data goes: 700 bytes at the defaults give 1, a full ring
  // wraps to 0.
  v->stream_segment = uint32_t((data.size() % (segment * segments)) / segment);
  // Cleared before the caller's flags are added, so a caller can still ask for an idle voice.
  Voice::ClearFlags(v, kVoiceIdle);
  Voice::SetFlags(v, flags);
  return id;
}

void WaitForStreamReader() {
  VoiceManager* vm = EngineVoices();
  // Without a manager or a reader thread there is nothing to wait for. Otherwise the wait has no
  // time limit.
  if (!vm || !vm->read_thread.base.handle) return;
  vos::kernel::WaitForObjectWrapper(vm->read_thread.base.handle, vos::kernel::kWaitInfinite, 0);
}

uint32_t BareVoice(vos::PPCContext& ctx, VoiceManager* manager, uint16_t flags) {
  uint32_t id = NewVoice(ctx, manager, 1, 512, 4, 4096);
  Voice::SetFlags(VoiceManager::VoiceAt(manager, id), flags);
  return id;
}

}  // namespace ozu::test
