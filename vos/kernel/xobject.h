// Kernel objects: reference counted, waitable, behind guest handles.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace vos::kernel {

class KernelState;

// Wait results of the console kernel.
constexpr uint32_t kStatusSuccess = 0x00000000;
constexpr uint32_t kStatusTimeout = 0x00000102;

class XObject {
 public:
  explicit XObject(KernelState* kernel_state) : kernel_state_(kernel_state) {}
  virtual ~XObject() = default;
  XObject(const XObject&) = delete;
  XObject& operator=(const XObject&) = delete;

  void Retain() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  KernelState* kernel_state() const { return kernel_state_; }

  // Blocks until the object is signalled or the time-out (in 100 ns units; null = none) passes.
  uint32_t Wait(uint32_t wait_reason, uint32_t processor_mode, bool alertable, const int64_t* timeout);
  bool signalled();

 protected:
  void Signal();

 private:
  KernelState* kernel_state_;
  std::atomic<int32_t> refs_{1};
  std::mutex wait_lock_;
  std::condition_variable wait_cv_;
  bool signalled_ = false;
};

// A counted reference; the object lives while one exists.
template <typename T>
class object_ref {
 public:
  object_ref() = default;
  // Adopts the creator's reference.
  explicit object_ref(T* adopted) : p_(adopted) {}
  object_ref(const object_ref& o) : p_(o.p_) {
    if (p_) static_cast<XObject*>(p_)->Retain();
  }
  object_ref(object_ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  object_ref& operator=(object_ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~object_ref() { reset(); }
  void reset() {
    // Through the base: a derived object may have a Release of its own meaning (a semaphore's).
    if (p_) static_cast<XObject*>(std::exchange(p_, nullptr))->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace vos::kernel
