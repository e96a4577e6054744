// Runtime side of the translated-code contract: indirect resolution, traps, the interrupt-disable lock,
// unresolved branches and the setjmp map.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/guest_setjmp.h"
#include "vos/ppc/ppc_ops.h"
#include "vos/ppc/resolver.h"
#include "vos/thread/global_critical_region.h"

namespace vos {

namespace {

// A function-local static is built at its first use, so a resolver can be set even while other
// statics are still being initialised.
std::function<PPCFunc*(uint32_t)>& Resolver() {
  static std::function<PPCFunc*(uint32_t)> resolver;
  return resolver;
}

// Stands in for a missing function, so it has the signature of a translated one. That signature
// carries no target, so the address comes from ctx.indirect_target, which the call site must have
// filled. The log is flushed first because abort runs no destructors.
void UnresolvedIndirectCall(PPCContext& ctx, uint8_t*) {
  logging::Core()->critical("Unresolved indirect call to 0x{:08X}", ctx.indirect_target);
  logging::FlushLogging();
  std::abort();
}

// Changed only while the global mutex is held; atomic so that GuestInterruptDepth can read it
// without the lock.
std::atomic<int32_t> g_interrupt_depth{0};

}  // namespace

void SetIndirectResolver(std::function<PPCFunc*(uint32_t)> resolver) { Resolver() = std::move(resolver); }

// Never returns null: a resolver that answers null falls through to the registry, and a miss there
// yields the aborting stub, so callers need no check.
PPCFunc* ResolveIndirectFunction(uint32_t guest_address) {
  if (auto& resolver = Resolver()) {
    if (PPCFunc* fn = resolver(guest_address)) return fn;
  }
  if (PPCFunc* fn = FunctionRegistry::Get().FunctionAt(guest_address)) return fn;
  return &UnresolvedIndirectCall;
}

// Address 0 counts as not registered, so a returned address is never 0.
uint32_t RequireGuestAddress(PPCFunc* entry, const char* what) {
  uint32_t address = FunctionRegistry::Get().AddressOf(entry);
  if (!address) {
    std::string name = what;
    logging::Core()->critical("Function not registered: {}", name);
    std::fprintf(stderr, "Function not registered: %s\n", name.c_str());
    logging::FlushLogging();
    std::abort();
  }
  return address;
}

uint64_t GuestMfmsr(PPCContext& ctx) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  auto& lock = thread::global_critical_region::mutex();
  // Taking the lock waits out another thread that is between GuestMtmsrdEnter and
  // GuestMtmsrdLeave.
  lock.lock();
  int32_t depth = g_interrupt_depth.load();
  lock.unlock();
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return depth == 0 ? 0x8000 : 0;
}

// Returns with the mutex still held, so the same thread must call GuestMtmsrdLeave. Only the
// 0x8020 bits of msr are replaced: msr 0x9030 with r13 0x20 gives 0x1030.
void GuestMtmsrdEnter(PPCContext& ctx, uint64_t r13) {
  ctx.msr = (ctx.msr & ~0x8020u) | (uint32_t(r13) & 0x8020u);
  thread::global_critical_region::mutex().lock();
  g_interrupt_depth.fetch_add(1);
}

void GuestMtmsrdLeave(PPCContext& ctx, uint64_t value) {
  ctx.msr = (ctx.msr & ~0x8020u) | (uint32_t(value) & 0x8020u);
  // Lowered before the unlock, so the next thread to take the mutex never sees this one's count.
  g_interrupt_depth.fetch_sub(1);
  thread::global_critical_region::mutex().unlock();
}

int32_t GuestInterruptDepth() { return g_interrupt_depth.load(); }

void ppc_trap(PPCContext& ctx, uint8_t* base, uint16_t type) { ppc_trap(ctx, base, type, {}); }

void ppc_trap(PPCContext& ctx, uint8_t* base, uint16_t type, std::string_view about) {
  auto* log = logging::Cpu();
  switch (type) {
    case 0:
    case 22:
      if (about.empty()) log->warn("tw/td trap hit (type {})", type);
      else log->warn("tw/td trap hit (type {}): {}", type, about);
      break;
    case 20:
    case 26: {
      // The text is given by pointer in r3 and length in the low 16 bits of r4, with no terminator
      // needed: r4 = 0x10005 logs 5 characters.
      const char* text = reinterpret_cast<const char*>(GuestAddr(base, ctx.r3.u32));
      log->debug("(service trap) {}", std::string_view(text, ctx.r4.u32 & 0xFFFF));
      break;
    }
    case 25:
      break;
    default:
      log->warn("Unknown trap type {}", type);
      break;
  }
}

void UnresolvedBranch(uint32_t from, uint32_t to) {
  logging::Core()->critical("[FATAL] Unresolved branch from 0x{:08X} to 0x{:08X}", from, to);
  logging::FlushLogging();
  std::abort();
}

namespace {
// Created on first use on each thread, destroyed at thread exit.
thread_local std::unordered_map<uint32_t, GuestJumpTarget*> t_jump_buffers;
}  // namespace

// Only the pointer is stored, so the target must outlive its entry; registering the same guest
// buffer again replaces the earlier target.
void RegisterGuestJumpBuffer(uint32_t guest_buffer, GuestJumpTarget* target) { t_jump_buffers[guest_buffer] = target; }
void ForgetGuestJumpBuffer(uint32_t guest_buffer) { t_jump_buffers.erase(guest_buffer); }
GuestJumpTarget* FindGuestJumpBuffer(uint32_t guest_buffer) {
  auto it = t_jump_buffers.find(guest_buffer);
  return it == t_jump_buffers.end() ? nullptr : it->second;
}

void GuestLongjmp(PPCContext& ctx, uint32_t guest_buffer, int32_t value) {
  GuestJumpTarget* target = FindGuestJumpBuffer(guest_buffer);
  if (!target) {
    logging::Core()->critical("longjmp to unknown jump buffer 0x{:08X}", guest_buffer);
    logging::FlushLogging();
    std::abort();
  }
  // The value travels in the target, since the 1 given to longjmp only tells VOS_GUEST_SETJMP to
  // take its restoring branch, which then loads r3.
  target->value = value;
  std::longjmp(target->buffer, 1);
}

}  // namespace vos
