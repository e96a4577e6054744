#include "vos/kernel/crt_startup.h"

#include <algorithm>

#include "vos/crt/startup.h"
#include "vos/cvar/cvar.h"
#include "vos/cvar/runtime_flags.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_layout.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"
#include "vos/base/fatal_error.h"

namespace vos::cvar {
namespace {
// Defined where the heap's range is known, so that a size outside it is refused where it is given, before the
// display is looked for, as any flag's value.
constexpr uint32_t kMostHeapMb = (layout::kHeapLimit - layout::kHeapBase) >> 20;
}  // namespace
}  // namespace vos::cvar
VOS_DEFINE_uint32(voscrt_heap_size_mb, 256, "Memory", "Size of the title's C runtime heap in MiB",
                  Range(kernel::crt::kMinHeapMb, kMostHeapMb, "")
                      .Because(fmt::format(": the game needs a heap of at least {} MiB", kernel::crt::kMinHeapMb)));

namespace vos::kernel::crt {
namespace {

GuestHeap g_title_heap;
GuestHeap g_background_heap;
// Sound (its command ring, scratch block and every loaded sample bank) is most of what created threads hold.
constexpr uint64_t kBackgroundHeapBytes = 64ull << 20;
constexpr uint64_t kMinBackgroundHeapBytes = 1ull << 20;

// The title's main thread starts here. `main` is the game function registered under that name.
void CrtStartup(PPCContext& ctx) {
  const uint32_t size = cvar::FLAGS_voscrt_heap_size_mb;  // in range: the flag refuses any other
  if (!InitHeap(size, ActiveGuestMemory())) {
    NoteFatalError();
    logging::Core()->critical("Failed to initialize voscrt heap: its {} MiB cannot be set aside", size);
    return;
  }
  vos::crt::RunStaticInitializers(ctx);
  uint32_t main_address = FunctionRegistry::Get().AddressOf("main");
  if (!main_address) {
    NoteFatalError();
    logging::Core()->critical("The title has no main function");
    return;
  }
  CallGuest(ctx, main_address);
  vos::crt::RunAtexit(ctx);
}

}  // namespace

bool InitHeap(uint32_t size_mb, GuestMemory* memory) {
  uint64_t bytes = uint64_t(size_mb) << 20;
  if (!memory || size_mb < kMinHeapMb || bytes > layout::kHeapLimit - layout::kHeapBase) return false;
  if (!g_title_heap.Initialize(*memory, layout::kHeapBase, uint32_t(bytes))) return false;
  SetActiveGuestHeap(&g_title_heap);
  // The created threads' heap sits above the title heap, so the title heap keeps the size it was given; with no
  // room left below the limit they share the title heap.
  uint64_t room = layout::kHeapLimit - layout::kHeapBase - bytes;
  uint32_t background = uint32_t(std::min<uint64_t>(room, kBackgroundHeapBytes));
  bool made = background >= kMinBackgroundHeapBytes &&
              g_background_heap.Initialize(*memory, layout::kHeapBase + uint32_t(bytes), background);
  SetBackgroundGuestHeap(made ? &g_background_heap : nullptr);
  return true;
}

uint32_t StartupEntryAddress() { return GuestAddressOf<&CrtStartup>(); }

VOS_LIBRARY_FUNCTION("_crt_startup", CrtStartup);

}  // namespace vos::kernel::crt
