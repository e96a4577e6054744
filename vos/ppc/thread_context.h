// The register record of the guest code that runs on the calling host thread. Game code that has no context
// parameter of its own (a leaf of a long chain of host calls) reaches the guest through it; the guest thread
// sets it for its whole run.
#pragma once

#include "vos/ppc/ppc_context.h"

namespace vos {

// Null on a thread that runs no guest code.
PPCContext* CurrentContext();
void SetCurrentContext(PPCContext* ctx);

// Sets a thread's context for a scope and gives the previous one back at its end.
class ScopedCurrentContext {
 public:
  explicit ScopedCurrentContext(PPCContext* ctx) : previous_(CurrentContext()) { SetCurrentContext(ctx); }
  ~ScopedCurrentContext() { SetCurrentContext(previous_); }
  ScopedCurrentContext(const ScopedCurrentContext&) = delete;
  ScopedCurrentContext& operator=(const ScopedCurrentContext&) = delete;

 private:
  PPCContext* previous_;
};

}  // namespace vos
