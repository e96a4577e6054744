// Asynchronous console requests: pending at once, the outcome on the next tick in start order, the two overlapped
// queries, a waiting result query, and the injected failures tests use.
#include <gtest/gtest.h>

#include <vector>

#include "vos/kernel/async_requests.h"

namespace {

using namespace vos::kernel;

// Runs the shared request queue from Start, through Tick or a waiting query, to the status and
// count a caller reads back. Each request's work is a callable whose Outcome ends up in the
// caller's XOverlapped. The queue is one object for the whole process, and its requests refer to
// locals of the test that started them, so it is reset on both sides of each test.
class AsyncRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override { requests().Reset(); }
  void TearDown() override { requests().Reset(); }
  static AsyncRequests& requests() { return AsyncRequests::Get(); }
};

TEST_F(AsyncRequestsTest, RequestsArePendingUntilTheNextTickThenCompleteInOrder) {
  XOverlapped a{}, b{};
  std::vector<int> ran;
  // The Outcome's second field comes back as the count (12). When a request fails, the error query
  // gives the third field, so b reports 0x8015 and not kRequestFailed.
  EXPECT_EQ(requests().Start(&a, [&] { ran.push_back(1); return AsyncRequests::Outcome{0, 12, 0}; }), kRequestPending);
  EXPECT_EQ(requests().Start(&b, [&] { ran.push_back(2); return AsyncRequests::Outcome{kRequestFailed, 0, 0x8015}; }),
            kRequestPending);
  EXPECT_EQ(uint32_t(a.status), kRequestPending);
  EXPECT_EQ(GetOverlappedErrorWrapper(&a), kRequestIncomplete);
  vos::be<uint32_t> count{};
  // With a last argument of 0 the query only looks: it must not run the work, so `ran` is still
  // empty.
  EXPECT_EQ(GetOverlappedResultWrapper(&a, &count, 0), kRequestIncomplete);
  EXPECT_TRUE(ran.empty());
  requests().Tick();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(GetOverlappedErrorWrapper(&a), 0u);
  EXPECT_EQ(GetOverlappedResultWrapper(&a, &count, 0), 0u);
  EXPECT_EQ(uint32_t(count), 12u);
  EXPECT_EQ(GetOverlappedErrorWrapper(&b), 0x8015u);
  EXPECT_EQ(GetOverlappedErrorWrapper(nullptr), 0u);
  EXPECT_EQ(requests().pending(), 0u);
}

TEST_F(AsyncRequestsTest, AWaitingResultQueryCompletesItsRequestAtOnce) {
  XOverlapped a{}, b{};
  requests().Start(&a, [] { return AsyncRequests::Outcome{0, 3, 0}; });
  requests().Start(&b, [] { return AsyncRequests::Outcome{0, 4, 0}; });
  vos::be<uint32_t> count{};
  // A last argument of 1 runs b's work ahead of a, which was started earlier; a count of 4, not 3,
  // shows whose outcome came back.
  EXPECT_EQ(GetOverlappedResultWrapper(&b, &count, 1), 0u);
  EXPECT_EQ(uint32_t(count), 4u);
  EXPECT_EQ(uint32_t(a.status), kRequestPending);  // the other one waits for the tick
  EXPECT_EQ(requests().pending(), 1u);
}

TEST_F(AsyncRequestsTest, InjectedFailuresAndHeldRequests) {
  XOverlapped a{}, b{};
  bool ran = false;
  // The injected error is used up by one Start, which queues nothing, so the same overlapped can
  // be started again below.
  requests().FailNextStart(1627);
  EXPECT_EQ(requests().Start(&a, [&] { ran = true; return AsyncRequests::Outcome{}; }), 1627u);
  EXPECT_EQ(requests().pending(), 0u);
  requests().FailNextCompletion(0x80070005);
  EXPECT_EQ(requests().Start(&a, [&] { ran = true; return AsyncRequests::Outcome{}; }), kRequestPending);
  requests().Tick();
  EXPECT_FALSE(ran);  // the failure stands in for the work
  EXPECT_EQ(GetOverlappedErrorWrapper(&a), 0x80070005u);
  // Held: pending across any number of ticks until released.
  requests().HoldPending(true);
  requests().Start(&b, [] { return AsyncRequests::Outcome{}; });
  for (int i = 0; i < 5; ++i) requests().Tick();
  EXPECT_EQ(GetOverlappedErrorWrapper(&b), kRequestIncomplete);
  requests().HoldPending(false);
  requests().Tick();
  EXPECT_EQ(GetOverlappedErrorWrapper(&b), 0u);
  EXPECT_EQ(requests().Start(nullptr, {}), 87u);
}

}  // namespace
