/*
 * Reserves the guest address space as one inaccessible host mapping, then opens and closes parts
 * of it by changing page protection. A bitmap mirrors which pages are open, so IsCommitted answers
 * without the lock. The active instance publishes its base in g_guest_base, to which typed pointer
 * conversions add their offsets. A fault inside the active block is reported by guest address and
 * ends the process.
 */
#include "vos/memory/guest_memory.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vos/logging/logging.h"
#include "vos/memory/guest_layout.h"

namespace vos {

uint8_t* g_guest_base = nullptr;
namespace {
GuestMemory* g_active = nullptr;
constexpr uint64_t kPages = kGuestMemoryReserve / layout::kPageSize;
}  // namespace

std::unique_ptr<GuestMemory> GuestMemory::Create() {
  void* p = mmap(nullptr, kGuestMemoryReserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  std::unique_ptr<GuestMemory> memory(new GuestMemory(static_cast<uint8_t*>(p)));
  // make_unique zeroes the words, so every page starts uncommitted. The count rounds up: 0x100001
  // pages need 16385 words.
  memory->committed_ = std::make_unique<std::atomic<uint64_t>[]>((kPages + 63) / 64);
  return memory;
}

GuestMemory::~GuestMemory() {
  // Unpublish the block before unmapping it, or g_guest_base would keep pointing into a dead
  // range.
  if (g_active == this) SetActiveGuestMemory(nullptr);
  munmap(base_, kGuestMemoryReserve);
}

bool GuestMemory::Commit(uint32_t addr, uint32_t size) {
  if (size == 0) return true;
  // Whole pages are opened: addr 0x1FFF with size 2 gives first = 1 and last = 2. The 64-bit sum
  // cannot wrap, so a range past the end fails the check below.
  uint64_t first = GuestHostOffset(addr) / layout::kPageSize;
  uint64_t last = (GuestHostOffset(addr) + size - 1) / layout::kPageSize;
  if (first == 0 || last >= kPages) return false;
  std::lock_guard guard(lock_);
  if (mprotect(base_ + first * layout::kPageSize, (last - first + 1) * layout::kPageSize, PROT_READ | PROT_WRITE) != 0)
    return false;
  // Bits are set only after mprotect succeeded, so a reader that sees one finds the page already
  // open.
  for (uint64_t page = first; page <= last; ++page)
    committed_[page / 64].fetch_or(1ull << (page % 64), std::memory_order_release);
  return true;
}

void GuestMemory::Decommit(uint32_t addr, uint32_t size) {
  if (size == 0) return;
  uint64_t first = GuestHostOffset(addr) / layout::kPageSize;
  uint64_t last = (GuestHostOffset(addr) + size - 1) / layout::kPageSize;
  if (first == 0 || last >= kPages) return;
  std::lock_guard guard(lock_);
  // Rounding is outward, so a neighbour's data on the first or last page is dropped too.
  uint8_t* p = base_ + first * layout::kPageSize;
  size_t bytes = (last - first + 1) * layout::kPageSize;
  madvise(p, bytes, MADV_DONTNEED);
  mprotect(p, bytes, PROT_NONE);
  for (uint64_t page = first; page <= last; ++page)
    committed_[page / 64].fetch_and(~(1ull << (page % 64)), std::memory_order_release);
}

bool GuestMemory::IsCommitted(uint32_t addr) const {
  uint64_t page = GuestHostOffset(addr) / layout::kPageSize;
  return (committed_[page / 64].load(std::memory_order_acquire) >> (page % 64)) & 1;
}

uint32_t GuestMemory::ToGuest(const void* host) const noexcept {
  uint64_t off = static_cast<const uint8_t*>(host) - base_;
  // Undoes the one-page shift: host offset 0xE0001000 becomes guest 0xE0000000.
  return static_cast<uint32_t>(off >= 0xE0001000ull ? off - 0x1000 : off);
}

void SetActiveGuestMemory(GuestMemory* memory) {
  g_active = memory;
  g_guest_base = memory ? memory->base() : nullptr;
}

GuestMemory* ActiveGuestMemory() { return g_active; }

namespace {

struct sigaction g_previous_segv;
struct sigaction g_previous_bus;

void WriteAll(int fd, const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    ssize_t w = write(fd, text, n);
    if (w <= 0) return;
    text += w;
    n -= size_t(w);
  }
}

void OnFault(int sig, siginfo_t* info, void* uctx) {
  GuestMemory* memory = g_active;
  if (memory && memory->Contains(info->si_addr)) {
    // Only async-signal-safe calls here.
    char text[128];
    uint32_t ea = memory->ToGuest(info->si_addr);
    static const char kHex[] = "0123456789ABCDEF";
    char hex[9];
    for (int i = 0; i < 8; ++i) hex[i] = kHex[(ea >> (28 - 4 * i)) & 0xF];
    hex[8] = 0;
    std::strcpy(text, "Guest memory fault: access to unmapped guest address 0x");
    std::strcat(text, hex);
    std::strcat(text, "\n");
    WriteAll(STDERR_FILENO, text);
    // The log file gets the same line; lines still in its buffer are lost with the process.
    if (int fd = logging::RawLogFileDescriptor(); fd >= 0) WriteAll(fd, text);
    _exit(1);
  }
  // Not ours: hand it to whoever had it before (default: crash as usual).
  struct sigaction& previous = sig == SIGSEGV ? g_previous_segv : g_previous_bus;
  // Returning re-runs the faulting instruction, which then faults under the restored handler.
  sigaction(sig, &previous, nullptr);
  (void)uctx;
}

}  // namespace

void InstallGuestFaultHandler() {
  static bool installed = false;
  // A second pass would save OnFault as its own predecessor, and a foreign fault would never leave
  // it.
  if (installed) return;
  installed = true;
  static char alt_stack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = alt_stack;
  ss.ss_size = sizeof(alt_stack);
  // Lets the handler run even after a stack overflow; sigaltstack covers the calling thread only.
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = OnFault;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGSEGV, &sa, &g_previous_segv);
  sigaction(SIGBUS, &sa, &g_previous_bus);
}

}  // namespace vos
