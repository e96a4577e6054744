/*
 * Start marks the caller's record pending and queues its work; Finish runs that work and publishes
 * the outcome. Tick finishes the whole queue, while CompleteNow pulls one request out ahead of it.
 * The lock guards the queue, the injected failures and the hold flag, but is released before
 * Finish, so work may itself start further requests. The queue keeps only a pointer to the record,
 * which must therefore stay valid until its request finishes.
 */
#include "vos/kernel/async_requests.h"

#include "vos/kernel/system_library.h"
#include "vos/ppc/guest_call.h"

namespace vos::kernel {

// Allocated on first use and never deleted, so it outlives static destructors.
AsyncRequests& AsyncRequests::Get() {
  static AsyncRequests* requests = new AsyncRequests();
  return *requests;
}

uint32_t AsyncRequests::Start(XOverlapped* overlapped, Work work) {
  if (!overlapped) return 87;  // a parameter error: nowhere to put the outcome
  std::lock_guard guard(lock_);
  // An injected start failure returns before the record is touched and leaves any queued
  // completion failure for a later request.
  if (!start_failures_.empty()) {
    uint32_t code = start_failures_.front();
    start_failures_.pop_front();
    return code;
  }
  // The completion failure is bound to the request here, so it follows this request whichever way
  // it is finished; 0 means none.
  uint32_t forced = 0;
  if (!completion_failures_.empty()) {
    forced = completion_failures_.front();
    completion_failures_.pop_front();
  }
  overlapped->result = 0u;
  overlapped->extended_error = 0u;
  AtomicStore<uint32_t>(overlapped->begun, 0u);
  AtomicStore<uint32_t>(overlapped->status, kRequestPending);
  queue_.push_back({overlapped, std::move(work), forced});
  return kRequestPending;
}

void AsyncRequests::Finish(Request& request) {
  Outcome outcome;
  if (request.forced_error) {
    // The work is skipped and `begun` stays 0, so RequestBegun remains false for a forced failure.
    outcome = {kRequestFailed, 0, request.forced_error};
  } else if (request.work) {
    AtomicStore<uint32_t>(request.overlapped->begun, 1u);
    outcome = request.work();
  }
  XOverlapped* o = request.overlapped;
  o->result = outcome.result;
  // A failure without its own extended error reports its status there: {5, 0, 0} stores 5, while
  // {1627, 0, 42} stores 42.
  o->extended_error = outcome.status != 0 && outcome.extended_error == 0 ? outcome.status : outcome.extended_error;
  AtomicStore<uint32_t>(o->status, outcome.status);  // last: a poller that sees the status sees the rest
  if (uint32_t event = o->event) SetEventWrapper(event);
}

void AsyncRequests::Tick() {
  std::deque<Request> due;
  {
    std::lock_guard guard(lock_);
    if (hold_) return;
    // Swapping empties the queue in one step, so a request started by work that runs below waits
    // for the next tick.
    due.swap(queue_);
  }
  for (Request& request : due) Finish(request);
}

// Ignores the hold flag, which stops only Tick.
bool AsyncRequests::CompleteNow(XOverlapped* overlapped) {
  Request request{};
  {
    std::lock_guard guard(lock_);
    auto it = queue_.begin();
    while (it != queue_.end() && it->overlapped != overlapped) ++it;
    if (it == queue_.end()) return false;
    request = std::move(*it);
    queue_.erase(it);
  }
  Finish(request);
  return true;
}

size_t AsyncRequests::pending() {
  std::lock_guard guard(lock_);
  return queue_.size();
}

void AsyncRequests::FailNextStart(uint32_t code) {
  std::lock_guard guard(lock_);
  start_failures_.push_back(code);
}

void AsyncRequests::FailNextCompletion(uint32_t extended_error) {
  std::lock_guard guard(lock_);
  completion_failures_.push_back(extended_error);
}

void AsyncRequests::HoldPending(bool hold) {
  std::lock_guard guard(lock_);
  hold_ = hold;
}

void AsyncRequests::Reset() {
  std::lock_guard guard(lock_);
  // Dropped requests are not finished: their records keep the pending status.
  queue_.clear();
  start_failures_.clear();
  completion_failures_.clear();
  hold_ = false;
}

bool RequestBegun(const XOverlapped* overlapped) { return overlapped && AtomicLoad<uint32_t>(overlapped->begun) != 0u; }

uint32_t GetOverlappedErrorWrapper(XOverlapped* overlapped) {
  if (!overlapped) return 0;
  if (AtomicLoad<uint32_t>(overlapped->status) == kRequestPending) return kRequestIncomplete;
  return overlapped->extended_error;
}

uint32_t GetOverlappedResultWrapper(XOverlapped* overlapped, be<uint32_t>* count, uint32_t wait) {
  if (!overlapped) return 87;
  if (AtomicLoad<uint32_t>(overlapped->status) == kRequestPending) {
    // Completions come at the next tick of this same thread, so waiting for one means completing it here.
    if (!wait || !AsyncRequests::Get().CompleteNow(overlapped)) return kRequestIncomplete;
  }
  if (count) *count = uint32_t(overlapped->result);
  return overlapped->status;
}

VOS_LIBRARY_FUNCTION("GetOverlappedErrorWrapper", GetOverlappedErrorWrapper);
VOS_LIBRARY_FUNCTION("GetOverlappedResultWrapper", GetOverlappedResultWrapper);

}  // namespace vos::kernel
