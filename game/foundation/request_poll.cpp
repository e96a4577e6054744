/*
 * Keeps a lock-guarded list of reference-counted buffers that passes work from a worker to a
 * poller. RequestWorker wraps each received buffer in a heap-allocated RequestRef and appends it;
 * PollRequests parses every listed buffer against the pool that OfferRequestWorker stored, then
 * empties the list. Each RequestRef holds one count on its buffer, so the buffer lives until the
 * last reference is released. The list owns the RequestRef objects as well as their counts.
 */
#include "foundation/request_poll.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "foundation/sync_wrappers.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestToHost;
using vos::HostToGuest;

VOS_GUEST_GLOBAL(gptr<RecordPool>, g_request_pool);
// Guards g_pending_requests. The RequestList methods don't lock, so PollRequests and RequestWorker
// enter it around their calls.
VOS_GUEST_GLOBAL(vos::kernel::CriticalSection, g_request_lock);
VOS_GUEST_GLOBAL(RequestList, g_pending_requests);
VOS_GUEST_GLOBAL(RequestBuffer, g_empty_request_buffer);
VOS_GUEST_TEXT(kRequestServiceName, "records");

namespace {

// Adds `delta` to a big-endian guest word atomically; returns the new value.
int32_t AddReferences(RequestBuffer* buffer, int32_t delta) {
  std::atomic_ref<uint32_t> word(*reinterpret_cast<uint32_t*>(&buffer->references));
  uint32_t raw = word.load();
  for (;;) {
    // The sum is done in host order, since adding to the raw big-endian word would carry between
    // the wrong bytes on a little-endian host.
    uint32_t updated = vos::ByteSwap(uint32_t(int32_t(vos::ByteSwap(raw)) + delta));
    // A failed exchange reloads `raw`, so the next pass recomputes from the current count.
    if (word.compare_exchange_weak(raw, updated)) return int32_t(vos::ByteSwap(updated));
  }
}

}  // namespace

// Overwrites the old pointer without releasing it, so it suits a fresh reference; Assign is for
// one that already holds a buffer.
void RequestRef::Take(RequestRef* self, RequestBuffer* buffer) {
  AddReferences(buffer, 1);
  self->buffer = buffer;
}

void RequestRef::Release(RequestRef* self) {
  RequestBuffer* buffer = self->buffer.get();
  if (!buffer) return;
  if (AddReferences(buffer, -1) <= 0 && buffer != g_empty_request_buffer.get())
    vos::GuestDelete(HostToGuest(buffer));
}

void RequestRef::Assign(RequestRef* target, RequestRef* source) {
  RequestBuffer* buffer = source->buffer.get();
  // Counting before the release keeps the buffer alive when both references share it: a count of 1
  // goes to 2 and back to 1, never to 0.
  AddReferences(buffer, 1);
  Release(target);
  target->buffer = buffer;
}

// Moves the 4-byte guest pointers to a larger array. When allocation fails the old array and
// capacity stay as they were.
bool RequestList::Grow(RequestList* self, uint32_t capacity) {
  uint32_t refs = vos::GuestNew(capacity * 4);
  if (!refs) return false;
  if (self->count) std::memcpy(GuestToHost(refs), self->refs.get(), self->count * 4);
  vos::GuestDelete(self->refs.guest());
  self->refs = refs;
  self->capacity = capacity;
  return true;
}

bool RequestList::Reserve(RequestList* self, uint32_t n) {
  uint32_t count = self->count, capacity = self->capacity;
  if (capacity - count >= n) return true;
  // Grows by half, by at least 32 entries, rounded up to a multiple of 4: a full list of 0 goes to
  // 32, 32 to 64, and 100 to 150, then 152.
  uint32_t grown = capacity + std::max(capacity / 2, 32u);
  uint32_t wanted = (std::max(count + n, grown) + 3) & ~3u;
  return Grow(self, wanted);
}

bool RequestList::PushBack(RequestList* self, RequestRef* ref) {
  if (self->count >= self->capacity) {
    RequestRef::Release(ref);
    return false;
  }
  self->refs.get()[self->count] = ref;
  self->count = self->count + 1;
  return true;
}

// Takes over the reference's count: on failure the count is dropped here, so the caller must not
// release it again.
bool RequestList::Append(RequestList* self, RequestRef* ref) {
  if (!Reserve(self, 1)) {
    RequestRef::Release(ref);
    return false;
  }
  return PushBack(self, ref);
}

void ReleaseRequestRefs(gptr<RequestRef>* refs, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    RequestRef* ref = refs[i].get();
    if (!ref) continue;
    RequestRef::Release(ref);
    vos::GuestDelete(HostToGuest(ref));
  }
}

// Zeroing the fields leaves a valid empty list, which the next Append allocates anew.
void RequestList::Clear(RequestList* self) {
  ReleaseRequestRefs(self->refs.get(), self->count);
  vos::GuestDelete(self->refs.guest());
  self->refs = nullptr;
  self->count = 0;
  self->capacity = 0;
}

uint32_t RegisterRequestService(const char*, uint32_t, uint32_t) { return 0; }
uint32_t WaitForRequestSender() { return 0; }
uint32_t ReceiveRequest(RequestRef*) { return 0; }

void OfferRequestWorker(RecordPool* pool) {
  *g_request_pool = pool;
  RegisterRequestService(kRequestServiceName.host(), vos::GuestAddressOf<&RequestWorker>(), 0);
}

bool PollRequests(vos::PPCContext& ctx) {
  RecordPool* pool = g_request_pool->get();
  // Without a pool the queue is left untouched for a later poll.
  if (!pool) return false;
  CriticalSectionEnter(g_request_lock.get());
  bool linked = false;
  RequestList* list = g_pending_requests.get();
  for (uint32_t i = 0; i < list->count; ++i) {
    RequestBuffer* buffer = list->refs.get()[i]->buffer.get();
    ObjectMap* map = ParseRecordBuffer(ctx, pool, HostToGuest(buffer) + RequestBuffer::kHeaderSize, buffer->size,
                                       nullptr);
    if (map) {
      // Only success matters here, so the returned map is freed at once.
      FreeObjectMap(map);
      linked = true;
    }
  }
  // Drops every entry, including those that failed to parse, so none is retried. The lock is still
  // held, so no append can fall between the loop and this.
  RequestList::Clear(list);
  CriticalSectionLeave(g_request_lock.get());
  return linked;
}

void RequestWorker(vos::PPCContext& ctx, uint32_t context) {
  while (WaitForRequestSender()) {
    vos::GuestLocal<RequestRef> local(ctx);
    // Gives the reference a valid buffer first, because Assign and Release read the pointer it
    // already holds.
    RequestRef::Take(local.get(), g_empty_request_buffer.get());
    if (ReceiveRequest(local.get())) {
      auto* queued = GuestToHost<RequestRef>(vos::GuestNew(sizeof(RequestRef)));
      if (queued) {
        RequestRef::Take(queued, g_empty_request_buffer.get());
        RequestRef::Assign(queued, local.get());
        // Allocation and counting are done before this, so the lock covers only the append.
        CriticalSectionEnter(g_request_lock.get());
        RequestList::Append(g_pending_requests.get(), queued);
        CriticalSectionLeave(g_request_lock.get());
      }
    }
    // Drops only the local count; a queued reference keeps its own from Assign.
    RequestRef::Release(local.get());
  }
}

namespace {
void RequestLockAtExit() {}
// Frees what Clear frees but doesn't reset the fields, so the list must not be used afterwards.
void ReleasePendingRequestsAtExit() {
  RequestList* list = g_pending_requests.get();
  ReleaseRequestRefs(list->refs.get(), list->count);
  vos::GuestDelete(list->refs.guest());
}
// Must run before anything enters the lock.
void InitRequestLock() {
  CriticalSectionInit(g_request_lock.get());
  vos::crt::Atexit(vos::GuestAddressOf<&RequestLockAtExit>());
}
void InitPendingRequests() { vos::crt::Atexit(vos::GuestAddressOf<&ReleasePendingRequestsAtExit>()); }
}  // namespace

VOS_GUEST_FUNCTION(RequestRef::Take);
VOS_GUEST_FUNCTION(RequestRef::Release);
VOS_GUEST_FUNCTION(RequestRef::Assign);
VOS_GUEST_FUNCTION(RequestList::Append);
VOS_GUEST_FUNCTION(RequestList::Reserve);
VOS_GUEST_FUNCTION(RequestList::Grow);
VOS_GUEST_FUNCTION(RequestList::PushBack);
VOS_GUEST_FUNCTION(RequestList::Clear);
VOS_GUEST_FUNCTION(ReleaseRequestRefs);
VOS_GUEST_FUNCTION(RegisterRequestService);
VOS_GUEST_FUNCTION(WaitForRequestSender);
VOS_GUEST_FUNCTION(ReceiveRequest);
VOS_GUEST_FUNCTION(OfferRequestWorker);
VOS_GUEST_FUNCTION(PollRequests);
VOS_GUEST_FUNCTION(RequestWorker);
VOS_GUEST_FUNCTION(RequestLockAtExit);
VOS_GUEST_FUNCTION(ReleasePendingRequestsAtExit);
VOS_GUEST_FUNCTION(InitRequestLock);
VOS_GUEST_FUNCTION(InitPendingRequests);
VOS_STATIC_INITIALIZER("02.foundation.request_poll.0", InitRequestLock);
VOS_STATIC_INITIALIZER("02.foundation.request_poll.1", InitPendingRequests);

}  // namespace ozu
