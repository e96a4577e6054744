// Calls under the translated-code contract: indirect calls through the function table, the adaptor that gives a
// typed C++ function its register entry, and typed calls into guest code.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_layout.h"
#include "vos/memory/guest_memory.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/function_registry.h"
#include "vos/ppc/ppc_context.h"

namespace vos {

// The runtime's answer for a guest code address the function table does not give. Never returns null: an
// address nobody can resolve yields a function that stops the process with a message naming the address.
PPCFunc* ResolveIndirectFunction(uint32_t guest_address);

// Host function of guest address t under the table rule (bounds test and one load).
inline PPCFunc* LookupIndirect(PPCContext& ctx, uint8_t* base, uint32_t t) {
  uint64_t off = uint64_t(t) - layout::kCodeBase;
  uint32_t cleared = uint32_t(off) & ~3u;
  if (cleared <= layout::kIndirectBound) {
    PPCFunc* fn;
    __builtin_memcpy(&fn, base + layout::kFunctionTableBase + 2ull * cleared, sizeof(fn));
    if (fn) return fn;
  }
  ctx.indirect_target = t;
  return ResolveIndirectFunction(t);
}

// Indirect call (function pointer, virtual call through a guest vtable).
inline void CallIndirect(PPCContext& ctx, uint8_t* base, uint32_t t) {
  ctx.ctr.u64 = t;
  LookupIndirect(ctx, base, t)(ctx, base);
}

// Arguments beyond r10 live in the caller's frame: slot k is the 8 bytes at r1 + kStackArgumentArea + 8k, a
// 32-bit value in the low (second) word.
constexpr uint32_t kStackArgumentArea = 0x50;
// Minimum frame: back chain, linkage and the argument home area.
constexpr uint32_t kMinimumFrameSize = 0x60;

namespace detail {

template <typename T>
struct IsGptr : std::false_type {};
template <typename T>
struct IsGptr<gptr<T>> : std::true_type {};

template <typename T>
constexpr bool kIsFloatArg = std::is_floating_point_v<T>;

template <typename T>
constexpr bool kIsGuestArg = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T> || IsGptr<T>::value;

// Position of each argument and, for floats, its floating register.
template <size_t First, typename... A>
struct Layout {
  static constexpr size_t kCount = sizeof...(A);
  static constexpr auto Compute() {
    std::array<int, kCount + 1> fpr{};
    bool is_float[] = {kIsFloatArg<A>..., false};
    int next = 1;
    for (size_t i = 0; i < kCount; ++i) fpr[i] = is_float[i] ? next++ : 0;
    return fpr;
  }
  static constexpr auto kFpr = Compute();
};

inline uint64_t StackSlot(PPCContext& ctx, size_t slot) {
  return LoadBE<uint64_t>(GuestToHost(ctx.r1.u32 + kStackArgumentArea + uint32_t(slot) * 8));
}

template <typename T>
T ReadArg(PPCContext& ctx, size_t position, int fpr) {
  if constexpr (std::is_floating_point_v<T>) {
    static_assert(sizeof(T) >= 4);
    if (fpr <= 13) return T(ctx.f[fpr].f64);
    return T(std::bit_cast<double>(StackSlot(ctx, position - 8)));
  } else {
    uint64_t raw = position < 8 ? ctx.gpr(3 + int(position)).u64 : StackSlot(ctx, position - 8);
    if constexpr (std::is_same_v<T, bool>) {
      return (raw & 0xFF) != 0;
    } else if constexpr (std::is_pointer_v<T>) {
      return GuestToHost<std::remove_pointer_t<T>>(uint32_t(raw));
    } else if constexpr (IsGptr<T>::value) {
      return T(uint32_t(raw));
    } else {
      return static_cast<T>(raw);
    }
  }
}

template <typename T>
void WriteResult(PPCContext& ctx, T value) {
  if constexpr (std::is_floating_point_v<T>) {
    ctx.f[1].f64 = double(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    ctx.r3.u64 = value ? 1 : 0;
  } else if constexpr (std::is_pointer_v<T>) {
    ctx.r3.u64 = HostToGuest(value);
  } else if constexpr (IsGptr<T>::value) {
    ctx.r3.u64 = value.guest();
  } else if constexpr (std::is_enum_v<T>) {
    ctx.r3.s64 = int64_t(std::underlying_type_t<T>(value));
  } else if constexpr (std::is_signed_v<T>) {
    ctx.r3.s64 = int64_t(value);
  } else {
    ctx.r3.u64 = uint64_t(value);
  }
}

template <typename T>
T ReadResult(PPCContext& ctx) {
  if constexpr (std::is_void_v<T>) {
    return;
  } else if constexpr (std::is_floating_point_v<T>) {
    return T(ctx.f[1].f64);
  } else if constexpr (std::is_same_v<T, bool>) {
    return (ctx.r3.u64 & 0xFF) != 0;
  } else if constexpr (std::is_pointer_v<T>) {
    return GuestToHost<std::remove_pointer_t<T>>(ctx.r3.u32);
  } else if constexpr (IsGptr<T>::value) {
    return T(ctx.r3.u32);
  } else {
    return static_cast<T>(ctx.r3.u64);
  }
}

template <typename T>
void WriteArg(PPCContext& ctx, size_t position, int fpr, T value) {
  if constexpr (std::is_floating_point_v<T>) {
    if (fpr <= 13) {
      ctx.f[fpr].f64 = double(value);
      return;
    }
    StoreBE<uint64_t>(GuestToHost(ctx.r1.u32 + kStackArgumentArea + uint32_t(position - 8) * 8),
                      std::bit_cast<uint64_t>(double(value)));
    return;
  } else {
    uint64_t raw;
    if constexpr (std::is_same_v<T, bool>) {
      raw = value ? 1 : 0;
    } else if constexpr (std::is_pointer_v<T>) {
      raw = HostToGuest(value);
    } else if constexpr (IsGptr<T>::value) {
      raw = value.guest();
    } else if constexpr (std::is_enum_v<T>) {
      raw = uint64_t(int64_t(std::underlying_type_t<T>(value)));
    } else if constexpr (std::is_signed_v<T>) {
      raw = uint64_t(int64_t(value));
    } else {
      raw = uint64_t(value);
    }
    if (position < 8)
      ctx.gpr(3 + int(position)).u64 = raw;
    else
      StoreBE<uint64_t>(GuestToHost(ctx.r1.u32 + kStackArgumentArea + uint32_t(position - 8) * 8), raw);
  }
}

template <typename Sig>
struct FnTraits;

template <typename R, typename... A>
struct FnTraits<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  using Class = void;
};
template <typename R, typename C, typename... A>
struct FnTraits<R (C::*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  using Class = C;
};
template <typename R, typename C, typename... A>
struct FnTraits<R (C::*)(A...) const> {
  using Result = R;
  using Args = std::tuple<A...>;
  using Class = const C;
};

template <typename Tuple>
struct DropContext {
  static constexpr bool kHasContext = false;
  using Args = Tuple;
};
template <typename... A>
struct DropContext<std::tuple<PPCContext&, A...>> {
  static constexpr bool kHasContext = true;
  using Args = std::tuple<A...>;
};

template <auto Fn, typename Traits, bool HasCtx, typename ArgTuple>
struct Invoker;

template <auto Fn, typename Traits, bool HasCtx, typename... A>
struct Invoker<Fn, Traits, HasCtx, std::tuple<A...>> {
  using C = typename Traits::Class;
  static constexpr bool kMember = !std::is_void_v<C>;
  static constexpr size_t kFirst = kMember ? 1 : 0;  // `this` takes position 0
  using L = Layout<kFirst, A...>;

  template <size_t... I>
  static void Call(PPCContext& ctx, std::index_sequence<I...>) {
    using R = typename Traits::Result;
    auto invoke = [&]() -> decltype(auto) {
      if constexpr (kMember) {
        C* self = GuestToHost<C>(ctx.r3.u32);
        if constexpr (HasCtx)
          return (self->*Fn)(ctx, ReadArg<A>(ctx, kFirst + I, L::kFpr[I])...);
        else
          return (self->*Fn)(ReadArg<A>(ctx, kFirst + I, L::kFpr[I])...);
      } else {
        if constexpr (HasCtx)
          return Fn(ctx, ReadArg<A>(ctx, I, L::kFpr[I])...);
        else
          return Fn(ReadArg<A>(ctx, I, L::kFpr[I])...);
      }
    };
    if constexpr (std::is_void_v<R>) {
      invoke();
    } else {
      WriteResult<R>(ctx, invoke());
    }
  }
};

}  // namespace detail

// The contract entry of a typed function: arguments by the position rule (integers and pointers r3..r10,
// floating values from f1 while still using up their integer position, the rest from the stack slots), result
// in r3 or f1. A member function takes `this` from r3. A leading `PPCContext&` parameter receives the context.
template <auto Fn>
void GuestEntry(PPCContext& ctx, uint8_t* base) {
  using Traits = detail::FnTraits<decltype(Fn)>;
  using D = detail::DropContext<typename Traits::Args>;
  using I = detail::Invoker<Fn, Traits, D::kHasContext, typename D::Args>;
  (void)base;
  I::Call(ctx, std::make_index_sequence<std::tuple_size_v<typename D::Args>>{});
}

// Guest code address of a registered typed function; a fatal error names it when it was never registered.
uint32_t RequireGuestAddress(PPCFunc* entry, const char* what);
template <auto Fn>
uint32_t GuestAddressOf() {
  static const uint32_t address = RequireGuestAddress(&GuestEntry<Fn>, __PRETTY_FUNCTION__);
  return address;
}

// Pushes a guest stack frame of at least `size` bytes of locals for the lifetime of the object; the locals' guest
// addresses can be handed to guest functions.
class GuestStackFrame {
 public:
  GuestStackFrame(PPCContext& ctx, uint32_t locals_size) : ctx_(ctx), saved_(ctx.r1.u32) {
    uint32_t frame = (kMinimumFrameSize + locals_size + 15) & ~15u;
    uint32_t sp = saved_ - frame;
    StoreBE<uint32_t>(GuestToHost(sp), saved_);  // back chain
    ctx_.r1.u64 = sp;
    locals_ = sp + kMinimumFrameSize;
    size_ = locals_size;
  }
  ~GuestStackFrame() { ctx_.r1.u64 = saved_; }
  GuestStackFrame(const GuestStackFrame&) = delete;
  GuestStackFrame& operator=(const GuestStackFrame&) = delete;

  uint32_t guest() const { return locals_; }
  template <typename T = uint8_t>
  T* host(uint32_t offset = 0) const {
    return GuestToHost<T>(locals_ + offset);
  }
  uint32_t size() const { return size_; }

 private:
  PPCContext& ctx_;
  uint32_t saved_;
  uint32_t locals_;
  uint32_t size_;
};

// One local of type T on the guest stack.
template <typename T>
class GuestLocal {
 public:
  explicit GuestLocal(PPCContext& ctx) : frame_(ctx, sizeof(T)) {}
  T* operator->() const { return frame_.host<T>(); }
  T& operator*() const { return *frame_.host<T>(); }
  T* get() const { return frame_.host<T>(); }
  uint32_t guest() const { return frame_.guest(); }

 private:
  GuestStackFrame frame_;
};

// Calls guest code at address `target` with typed arguments by the position rule; returns the typed result.
template <typename R = void, typename... A>
R CallGuest(PPCContext& ctx, uint32_t target, A... args) {
  constexpr size_t n = sizeof...(A);
  [[maybe_unused]] constexpr auto fpr = detail::Layout<0, A...>::kFpr;
  uint32_t saved_sp = ctx.r1.u32;
  if constexpr (n > 8) {
    uint32_t frame = (kStackArgumentArea + uint32_t(n - 8) * 8 + 15) & ~15u;
    ctx.r1.u64 = saved_sp - frame;
    StoreBE<uint32_t>(GuestToHost(ctx.r1.u32), saved_sp);
  }
  size_t i = 0;
  ((detail::WriteArg<A>(ctx, i, fpr[i], args), ++i), ...);
  CallIndirect(ctx, g_guest_base, target);
  ctx.r1.u64 = saved_sp;
  return detail::ReadResult<R>(ctx);
}

}  // namespace vos

#define VOS_CONCAT_INNER_(a, b) a##b
#define VOS_CONCAT_(a, b) VOS_CONCAT_INNER_(a, b)

// Registers a typed game function under its qualified name; put it after the definition, in the .cpp file.
#define VOS_GUEST_FUNCTION(fn)                                                      \
  static const ::vos::FunctionRegistrar VOS_CONCAT_(vos_registrar_, __COUNTER__)( \
      #fn, &::vos::GuestEntry<&fn>, ::vos::FunctionKind::kGame)
// The same under a name given apart from the C++ name: a function that left the record whose name the guest knows it
// by (the record sits on a lower floor than the function's code) keeps that name, and with it its guest address.
#define VOS_GUEST_FUNCTION_NAMED(name, fn)                                          \
  static const ::vos::FunctionRegistrar VOS_CONCAT_(vos_registrar_, __COUNTER__)( \
      name, &::vos::GuestEntry<&fn>, ::vos::FunctionKind::kGame)
// The same for the console libraries our runtime carries in place of the image's (C runtime and others).
#define VOS_LIBRARY_FUNCTION(name, fn)                                              \
  static const ::vos::FunctionRegistrar VOS_CONCAT_(vos_registrar_, __COUNTER__)( \
      name, &::vos::GuestEntry<&fn>, ::vos::FunctionKind::kLibrary)
// A function already written against the register record.
#define VOS_RAW_FUNCTION(name, fn, kind) \
  static const ::vos::FunctionRegistrar VOS_CONCAT_(vos_registrar_, __COUNTER__)(name, &fn, kind)
