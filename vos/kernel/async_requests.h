// The console's asynchronous requests: a call that takes an overlapped record answers 997 (pending) at once and
// its outcome lands in the record on the next service tick (the video swap, once per frame), so a title that
// polls every frame sees the same order of events every run. Tests inject failures at the start or at completion,
// or hold requests pending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "vos/base/byte_order.h"

namespace vos::kernel {

constexpr uint32_t kRequestPending = 997;
constexpr uint32_t kRequestIncomplete = 996;
constexpr uint32_t kRequestFailed = 1627;

struct XOverlapped {
  /* 0x00 */ be<uint32_t> status;  // 997 while the request runs, then its result code
  /* 0x04 */ be<uint32_t> result;  // items or bytes of a finished request
  /* 0x08 */ be<uint32_t> reserved_08;
  /* 0x0C */ be<uint32_t> event;  // signalled at completion when not 0
  /* 0x10 */ be<uint32_t> begun;  // the console's own: 1 once the request's work has begun
  /* 0x14 */ be<uint32_t> reserved_14;
  /* 0x18 */ be<uint32_t> extended_error;  // 0 = success
};
static_assert(sizeof(XOverlapped) == 28);

class AsyncRequests {
 public:
  struct Outcome {
    uint32_t status = 0;  // 0 success, else the failure code
    uint32_t result = 0;
    uint32_t extended_error = 0;
  };
  using Work = std::function<Outcome()>;

  static AsyncRequests& Get();

  // Marks the record pending and queues the work; returns 997, or an injected start failure (the work never runs).
  uint32_t Start(XOverlapped* overlapped, Work work);
  // Runs the queued work of every request started before this call and writes each outcome.
  void Tick();
  // Completes one request now (a caller that waits for it); false when it is not queued.
  bool CompleteNow(XOverlapped* overlapped);
  size_t pending();

  // Test controls.
  void FailNextStart(uint32_t code);
  void FailNextCompletion(uint32_t extended_error);
  void HoldPending(bool hold);
  void Reset();

 private:
  struct Request {
    XOverlapped* overlapped;
    Work work;
    uint32_t forced_error;
  };
  static void Finish(Request& request);

  std::recursive_mutex lock_;
  std::deque<Request> queue_;
  std::deque<uint32_t> start_failures_;
  std::deque<uint32_t> completion_failures_;
  bool hold_ = false;
};

// Whether the work of the request last started in `overlapped` has begun (it may have ended since): from then on the
// files it writes are the ones to say what became of it. Any thread.
bool RequestBegun(const XOverlapped* overlapped);
// The overlapped error query: 996 while pending, else the extended error; a null record gives 0.
uint32_t GetOverlappedErrorWrapper(XOverlapped* overlapped);
// The overlapped result query: stores the count of a finished request and returns its status; 996 while pending
// unless told to wait, which completes the request first.
uint32_t GetOverlappedResultWrapper(XOverlapped* overlapped, be<uint32_t>* count, uint32_t wait);

}  // namespace vos::kernel
