// The guest C runtime's start-up and exit processing: the static initialiser table and the atexit list.
#pragma once

#include <cstdint>

#include "vos/ppc/ppc_context.h"

namespace vos::crt {

// Adds a guest static initialiser; the start-up runs them in ascending key order (keys are "NN.subsystem.name",
// so a subsystem's initialisers keep their own order).
void RegisterStaticInitializer(const char* key, PPCFunc* fn);
void RunStaticInitializers(PPCContext& ctx);

// atexit: remembers a guest function; returns 0.
int32_t Atexit(uint32_t guest_function);
// Exit processing: calls the remembered functions last-in first-out, each once; functions registered while it
// runs are run too.
void RunAtexit(PPCContext& ctx);
// Drops the list without running it (a fresh test machine).
void ClearAtexit();
uint32_t PendingAtexitCount();

struct StaticInitializerRegistrar {
  StaticInitializerRegistrar(const char* key, PPCFunc* fn) { RegisterStaticInitializer(key, fn); }
};

}  // namespace vos::crt

#define VOS_STATIC_INITIALIZER(key, fn)                                                               \
  static const ::vos::crt::StaticInitializerRegistrar VOS_CONCAT_(vos_static_init_, __COUNTER__)( \
      key, &::vos::GuestEntry<&fn>)
