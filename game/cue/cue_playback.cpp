#include "cue/cue_playback.h"

#include "foundation/debug_print.h"
#include "sound/common/guest_virtual.h"
#include "sound/core/sound_engine.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/thread_context.h"

namespace ozu {

VOS_GUEST_GLOBAL(CueSlots, g_cue_slots);

namespace {

using ES = SoundEngineSlot;

VOS_GUEST_TEXT(kCueNameFormat, "Sound cue %d: %s");

// The banks a cue is looked for in: the interface, the music, then the numbered banks. The master never plays.
constexpr int32_t kCueOrder[] = {7, 6, 0, 1, 2, 3, 4, 5};
// The banks a parameter is set in: the master comes after the music.
constexpr int32_t kParameterOrder[] = {7, 6, 8, 0, 1, 2, 3, 4, 5};

uint32_t Engine() { return *g_cue_engine; }

void PlayInBank(vos::PPCContext& ctx, CueBankRecord* record, int32_t cue) {
  if (!CueBankRecord::IsLive(record) || cue < 0 || cue >= kCueCount || !record->cue[cue]) return;
  CallVirtual<uint32_t>(ctx, Engine(), ES::kPlayCue, uint32_t(record->cue[cue]), uint32_t(record->instance));
}

void PlayCue(vos::PPCContext& ctx, int32_t cue) {
  if (!Engine()) return;
  if (g_print_cue_names->value) {
    const NameTableEntry* entries = g_cue_name_table->entries;
    for (size_t i = 0; i < kCueNameTableSlots && entries[i].name; ++i)
      if (int32_t(entries[i].id) == cue)
        vos::CallGuest(ctx, vos::GuestAddressOf<&DebugPrintf>(), kCueNameFormat.guest(), uint32_t(cue),
                       uint32_t(entries[i].name));
  }
  for (int32_t b : kCueOrder) PlayInBank(ctx, CueBank(b), cue);
}

void SetInBank(vos::PPCContext& ctx, CueBankRecord* record, int32_t parameter, float value) {
  if (!CueBankRecord::IsLive(record) || parameter < 0 || parameter >= kSoundParameterCount ||
      !record->parameter[parameter])
    return;
  CallVirtual<uint32_t>(ctx, Engine(), ES::kSetParameter, uint32_t(record->parameter[parameter]),
                        uint32_t(record->instance), value);
}

void ClearSlot(CueSlot& slot) {
  slot.id = 0u;
  slot.value = 0;
  slot.active = 0;
}

}  // namespace

void PlaySoundCue(uint32_t cue) {
  if (vos::PPCContext* ctx = vos::CurrentContext()) PlayCue(*ctx, int32_t(cue));
}

void PlayCueInBank(vos::PPCContext& ctx, CueBankRecord* record, int32_t cue) { PlayInBank(ctx, record, cue); }

void SetSoundParameter(vos::PPCContext& ctx, int32_t parameter, float value) {
  if (!Engine()) return;
  for (int32_t b : kParameterOrder) SetInBank(ctx, CueBank(b), parameter, value);
}

void SetParameterInBank(vos::PPCContext& ctx, CueBankRecord* record, int32_t parameter, float value) {
  SetInBank(ctx, record, parameter, value);
}

float QuerySoundValue() {
  vos::PPCContext* ctx = vos::CurrentContext();
  CueBankRecord* record = CueBank(kPhraseBank);
  if (!ctx || !Engine() || !CueBankRecord::IsLive(record) || !record->variable[kVarPhraseReady]) return 0.0f;
  return CallVirtual<float>(*ctx, Engine(), ES::kGetVariable, uint32_t(record->variable[kVarPhraseReady]),
                            uint32_t(record->instance));
}

void SetCueSlot(uint32_t key, int32_t value) {
  CueSlots& slots = *g_cue_slots;
  CueSlot* chosen = nullptr;
  for (CueSlot& s : slots)
    if (!chosen && s.id == key) chosen = &s;
  for (CueSlot& s : slots)
    if (!chosen && s.id == 0u) chosen = &s;
  for (CueSlot& s : slots)
    if (!chosen && int32_t(s.value) < value) chosen = &s;
  if (!chosen) return;
  chosen->id = key;
  chosen->value = value;
  chosen->active = 1;
}

void ClearCueSlots() {
  for (CueSlot& s : *g_cue_slots) ClearSlot(s);
}

void ResetCueSlots(vos::PPCContext& ctx) {
  for (int32_t i = 0; i < kCueSlotCount; ++i) {
    SetSoundParameter(ctx, kParamSlotLevel0 + i, 0.0f);
    ClearSlot((*g_cue_slots)[size_t(i)]);
  }
}

VOS_GUEST_FUNCTION(PlaySoundCue);
VOS_GUEST_FUNCTION(PlayCueInBank);
VOS_GUEST_FUNCTION(SetSoundParameter);
VOS_GUEST_FUNCTION(SetParameterInBank);
VOS_GUEST_FUNCTION(QuerySoundValue);
VOS_GUEST_FUNCTION(SetCueSlot);
VOS_GUEST_FUNCTION(ClearCueSlots);
VOS_GUEST_FUNCTION(ResetCueSlots);

}  // namespace ozu
