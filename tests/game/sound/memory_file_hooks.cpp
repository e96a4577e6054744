/*
 * Serves one byte vector to the sound layer as if it were an open file, through eight functions
 * that are registered as guest functions and stored by guest address in the shared hook table.
 * Opening rewinds a single read position, and each read copies from that position and moves it on.
 * Most hooks also count their calls so that a test can check which ones ran.
 */
#include "tests/game/sound/memory_file_hooks.h"

#include <algorithm>
#include <cstring>

#include "sound/common/sound_hooks.h"
#include "vos/ppc/guest_call.h"

namespace ozu::test {
std::vector<uint8_t> g_hook_file;
HookCalls g_hook_calls;
}  // namespace ozu::test

namespace {
using ozu::test::g_hook_calls;
using ozu::test::g_hook_file;
constexpr uint32_t kHandle = 7;
uint32_t g_position = 0;

uint32_t TestHookOpen(uint32_t name, uint32_t mode) {
  ++g_hook_calls.opens;
  // The rewind happens even when the name does not match and the open returns 0.
  g_position = 0;
  return std::strcmp(vos::GuestToHost<const char>(name), "mem:hooked") == 0 ? kHandle : 0;
}
uint32_t TestHookRead(uint32_t handle, uint32_t destination, uint32_t count, uint32_t counter) {
  ++g_hook_calls.reads;
  // Clamping the position first keeps the unsigned subtraction from wrapping. With 10 bytes,
  // position 8 and count 4, n is 2: two bytes are copied, the counter gets 2 and the result is 0.
  uint32_t n = std::min<uint32_t>(count, uint32_t(g_hook_file.size()) - std::min<uint32_t>(g_position, g_hook_file.size()));
  if (n) std::memcpy(vos::GuestToHost(destination), g_hook_file.data() + g_position, n);
  g_position += n;
  if (counter) *vos::GuestToHost<vos::be<uint32_t>>(counter) = n;
  return n == count;
}
// Only the low word is recorded. The read position stays put, so later reads carry on from where
// the last one ended.
uint32_t TestHookSeek(uint32_t handle, uint32_t low, uint32_t high) {
  ++g_hook_calls.seeks;
  g_hook_calls.last_seek_low = low;
  return 0;  // a failure the layer does not pass on
}
uint32_t TestHookWrite(uint32_t handle, uint32_t source, uint32_t count) { return 1; }
uint32_t TestHookClose(uint32_t handle) {
  ++g_hook_calls.closes;
  return 1;
}
uint32_t TestHookSize(uint32_t handle) {
  ++g_hook_calls.sizes;
  return uint32_t(g_hook_file.size());
}
void TestHookBegin(uint32_t handle) { ++g_hook_calls.begins; }
void TestHookEnd(uint32_t file) { ++g_hook_calls.ends; }
}  // namespace

VOS_GUEST_FUNCTION(TestHookOpen);
VOS_GUEST_FUNCTION(TestHookRead);
VOS_GUEST_FUNCTION(TestHookSeek);
VOS_GUEST_FUNCTION(TestHookWrite);
VOS_GUEST_FUNCTION(TestHookClose);
VOS_GUEST_FUNCTION(TestHookSize);
VOS_GUEST_FUNCTION(TestHookBegin);
VOS_GUEST_FUNCTION(TestHookEnd);

namespace ozu::test {
void InstallMemoryFileHooks() {
  // The file bytes and the read position are left as they were; the next open rewinds.
  g_hook_calls = {};
  SoundFileHooks& h = *g_sound_file_hooks;
  h.open = vos::GuestAddressOf<&TestHookOpen>();
  h.read = vos::GuestAddressOf<&TestHookRead>();
  h.seek = vos::GuestAddressOf<&TestHookSeek>();
  h.write = vos::GuestAddressOf<&TestHookWrite>();
  h.close = vos::GuestAddressOf<&TestHookClose>();
  h.size = vos::GuestAddressOf<&TestHookSize>();
  h.begin_access = vos::GuestAddressOf<&TestHookBegin>();
  h.end_access = vos::GuestAddressOf<&TestHookEnd>();
}
}  // namespace ozu::test
