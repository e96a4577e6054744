/*
 * Copies the sound engine's live counters into a report record supplied by the caller. Each
 * counter is loaded separately, so the record is no single consistent instant, and taking it has a
 * side effect: the event count restarts from 0. The number of loaded data entries is no counter
 * but is read from the engine's own array.
 */
#include "sound/api/counter_snapshot.h"

#include "sound/common/guest_virtual.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_thread.h"
#include "sound/streams/output_stage.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(be<uint32_t>, g_typed_node_activity);
VOS_GUEST_GLOBAL(be<uint32_t>, g_laid_out_object_count);
VOS_GUEST_GLOBAL(be<uint32_t>, g_laid_out_object_activity);
VOS_GUEST_GLOBAL(be<uint32_t>, g_voice_holder_count);
VOS_GUEST_GLOBAL(be<uint32_t>, g_active_flag_count);
VOS_GUEST_GLOBAL(be<uint32_t>, g_processing_object_count);
VOS_GUEST_GLOBAL(be<uint32_t>, g_reserved_counter);
VOS_GUEST_GLOBAL(be<uint32_t>, g_xma_voice_count);
VOS_GUEST_GLOBAL(be<uint32_t>, g_xma_live_context_sets);

// The counters change on the engine's threads while this reads them: each is one aligned word, and the two sums
// may mix instants.
void SoundEngine::GetCounterSnapshot(vos::PPCContext& ctx, uint32_t report, uint32_t unused) {
  auto* out = vos::GuestToHost<SoundCounterSnapshot>(report);
  // The four addends are loaded once into locals, so each sum agrees with the parts reported
  // beside it: 5 typed nodes and 3 laid-out objects give a node_count of 8, even if a counter
  // moves meanwhile.
  uint32_t typed = AtomicLoad(*g_typed_node_count);
  uint32_t typed_activity = AtomicLoad(*g_typed_node_activity);
  uint32_t laid_out = AtomicLoad(*g_laid_out_object_count);
  uint32_t laid_out_activity = AtomicLoad(*g_laid_out_object_activity);
  out->typed_node_count = typed;
  out->typed_node_activity = typed_activity;
  out->laid_out_object_count = laid_out;
  out->node_count = typed + laid_out;
  out->laid_out_object_activity = laid_out_activity;
  out->activity_count = typed_activity + laid_out_activity;
  out->voice_holder_count = AtomicLoad(*g_voice_holder_count);
  out->active_flag_count = AtomicLoad(*g_active_flag_count);
  out->xma_voice_count = AtomicLoad(*g_xma_voice_count);
  out->xma_context_sets = AtomicLoad(*g_xma_live_context_sets);
  out->event_count = AtomicLoad(*g_engine_event_count);
  AtomicStore(*g_engine_event_count, 0);
  out->event_total = AtomicLoad(*g_engine_event_total);
  // Without an engine there is no object to make the virtual call on, and without an array there
  // is no count to read: both cases report 0.
  uint32_t engine = *g_sound_engine;
  uint32_t loaded = engine ? CallVirtual<uint32_t>(ctx, engine, SoundEngineSlot::kGetArrayMember) : 0;
  out->loaded_data_count = loaded ? uint32_t(vos::GuestToHost<PtrArray>(loaded)->count) : 0u;
  out->processing_object_count = AtomicLoad(*g_processing_object_count);
  out->reserved_count = AtomicLoad(*g_reserved_counter);
}

VOS_GUEST_FUNCTION(SoundEngine::GetCounterSnapshot);

}  // namespace ozu
