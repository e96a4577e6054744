#include "tests/vos/ppc/allocation_trap.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OZU_KEEP_OPERATOR_NEW 1
#endif

namespace ozu::test {
namespace {
constinit std::atomic<bool> g_forbidden{false};
}  // namespace

void ForbidAllocation() { g_forbidden = true; }

}  // namespace ozu::test

#ifndef OZU_KEEP_OPERATOR_NEW
// The library's other forms (arrays, nothrow) come here too; its operator delete frees what this allocates.
void* operator new(std::size_t size) {
  if (ozu::test::g_forbidden.load(std::memory_order_relaxed)) {
    static const char kText[] = "operator new where nothing may allocate\n";
    (void)::write(STDERR_FILENO, kText, sizeof kText - 1);
    ::_exit(ozu::test::kAllocationExitCode);
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
#endif
