// For a death test whose child must reach its end without allocating (a signal handler's path): from the call on,
// an operator new in this process ends it at once with kAllocationExitCode and says so on stderr, a death the test
// tells from the one it expects. Only this test program has its operator new replaced so; sanitizer builds keep
// their own, and the call is then a no-op (the thread sanitizer reports an allocation in a signal handler itself).
#pragma once

namespace ozu::test {

constexpr int kAllocationExitCode = 86;

void ForbidAllocation();

}  // namespace ozu::test
