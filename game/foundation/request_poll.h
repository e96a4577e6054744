// The request channel of the named record tables: a worker receives record data buffers from an outside sender
// and queues them; the main loop polls the queue once per frame and links every queued buffer into the start-up
// record pool. This build has no sender: registering the worker does nothing, so the queue stays empty and the
// poll only takes and leaves its lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/record_pool.h"
#include "vos/base/byte_order.h"
#include "vos/kernel/critical_section.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

// A received buffer, reference counted (the count only changes atomically).
struct RequestBuffer {
  /* 0x0 */ be<uint32_t> references;
  /* 0x4 */ be<uint32_t> size;
  /* 0x8 */ be<uint32_t> unused;
  /* 0xC */ uint8_t bytes[4];  // `size` bytes from here

  static constexpr uint32_t kHeaderSize = 12;
};
static_assert(offsetof(RequestBuffer, size) == 4);
static_assert(offsetof(RequestBuffer, bytes) == RequestBuffer::kHeaderSize);

struct RequestRef {
  /* 0x0 */ gptr<RequestBuffer> buffer;

  // Points the reference at `buffer` and counts it.
  static void Take(RequestRef* self, RequestBuffer* buffer);
  // Drops the count; the buffer is freed when it reaches 0 or less (the static empty buffer never is).
  static void Release(RequestRef* self);
  // Counts the source's buffer, releases the target's, then points the target at it (safe on itself).
  static void Assign(RequestRef* target, RequestRef* source);
};
static_assert(sizeof(RequestRef) == 4);

struct RequestList {
  /* 0x0 */ gptr<gptr<RequestRef>> refs;
  /* 0x4 */ be<uint32_t> count;
  /* 0x8 */ be<uint32_t> capacity;

  static bool Append(RequestList* self, RequestRef* ref);
  static bool Reserve(RequestList* self, uint32_t n);
  static bool Grow(RequestList* self, uint32_t capacity);
  static bool PushBack(RequestList* self, RequestRef* ref);
  static void Clear(RequestList* self);
};
static_assert(offsetof(RequestList, count) == 4);
static_assert(offsetof(RequestList, capacity) == 8);
static_assert(sizeof(RequestList) == 12);

extern vos::GuestGlobal<gptr<RecordPool>> g_request_pool;
extern vos::GuestGlobal<vos::kernel::CriticalSection> g_request_lock;
extern vos::GuestGlobal<RequestList> g_pending_requests;
extern vos::GuestGlobal<RequestBuffer> g_empty_request_buffer;

void OfferRequestWorker(RecordPool* pool);
// True when at least one queued buffer was linked by this call.
bool PollRequests(vos::PPCContext& ctx);
void RequestWorker(vos::PPCContext& ctx, uint32_t context);
void ReleaseRequestRefs(gptr<RequestRef>* refs, uint32_t count);

// The system side of the channel; this build has no transport, so each reports failure (0).
uint32_t RegisterRequestService(const char* name, uint32_t routine, uint32_t context);
uint32_t WaitForRequestSender();
uint32_t ReceiveRequest(RequestRef* ref);

}  // namespace ozu
