/*
 * Keeps one context pointer per host thread, null until that thread sets it.
 */
#include "vos/ppc/thread_context.h"

namespace vos {
namespace {
thread_local PPCContext* t_context = nullptr;
}  // namespace

PPCContext* CurrentContext() { return t_context; }
void SetCurrentContext(PPCContext* ctx) { t_context = ctx; }

}  // namespace vos
