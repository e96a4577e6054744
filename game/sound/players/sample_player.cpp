/*
 * Holds what the sample player classes share: the rate and anti-alias formulas, the root class
 * table, and short calls that reach a player through its own table. A caller needs just the guest
 * address; player_call adds a slot number, and the table word at the start of the record selects
 * the class's code. The root table reports and answers 0 in every slot but the destructor's.
 */
#include "sound/players/sample_player.h"

#include <cmath>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_numeric.h"
#include "sound/core/sound_engine.h"
#include "sound/players/sample_player_constants.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

// With the root table back in place, a later call through any slot but the destructor's ends in
// Unsupported, not in a derived class's code.
void SamplePlayer::Destruct(SamplePlayer* self) { self->table = kSamplePlayerVTable.guest(); }

SamplePlayer* SamplePlayer::DeletingDestructor(vos::PPCContext& ctx, SamplePlayer* self, uint32_t flags) {
  Destruct(self);
  // Runs after the table write, while the memory still belongs to the player. With bit 0 set, the
  // returned pointer must not be read through.
  if (flags & 1) vos::GuestDelete(vos::HostToGuest(self));
  return self;
}

uint32_t SamplePlayer::Unsupported(vos::PPCContext& ctx, SamplePlayer* self) {
  SoundTraceF(ctx, "sample player %08X: operation not supported", vos::HostToGuest(self));
  return 0;
}

float ClampedRateRatio(uint32_t source_rate, float factor) {
  // A 24000 Hz sample at factor 1.0 gives 0.5, or half a source frame per output frame; a rate of
  // 0 ends at the lower bound.
  float q = (kPlayerRateScale * float(source_rate)) * factor;
  if (q > kRateRatioMax) return kRateRatioMax;
  if (q < kRateRatioMin) return kRateRatioMin;
  return q;
}

float RampedRate(float start, float end, float step) { return Fma(end - start, step, start); }

void DesignAntiAliasFilter(float argument, be<float>* b, be<float>* a) {
  // Works out to a = (1 - t) / (1 + t) and b = t / (1 + t), so 2b / (1 - a) = 1 and a constant
  // signal passes at unchanged level. A positive argument keeps t below pi/2 and the size of a
  // below 1, so the recursion decays.
  float t = float(std::atan(double(argument)));
  float r = 1.0f / (1.0f + t);
  float d = (t - 1.0f) * r;
  *a = -d;
  *b = (1.0f + d) * 0.5f;
}

// Ratio 2.0 gives 0.25 and ratio 0.25 gives 1.0; the division is reached only above 0.5, so a
// ratio of 0 is harmless.
float CutoffFraction(float ratio) { return ratio > 0.5f ? 0.5f / ratio : 1.0f; }

VoiceManager* EngineVoiceManager() {
  // The manager is embedded in the engine, so its address is the engine's plus an offset, and the
  // engine must already exist.
  return vos::GuestToHost<VoiceManager>(uint32_t(*g_sound_engine) + uint32_t(offsetof(SoundEngine, voice_manager)));
}

namespace player_call {
void Start(vos::PPCContext& ctx, uint32_t player) { CallVirtual(ctx, player, SamplePlayerSlot::Start); }
void Stop(vos::PPCContext& ctx, uint32_t player) { CallVirtual(ctx, player, SamplePlayerSlot::Stop); }
uint8_t IsActive(vos::PPCContext& ctx, uint32_t player) {
  return CallVirtual<uint8_t>(ctx, player, SamplePlayerSlot::IsActive);
}
void SetEndNotify(vos::PPCContext& ctx, uint32_t player, uint32_t payload, uint32_t code) {
  CallVirtual(ctx, player, SamplePlayerSlot::SetEndNotify, payload, code);
}
uint8_t Process(vos::PPCContext& ctx, uint32_t player, uint32_t out, uint32_t context) {
  return CallVirtual<uint8_t>(ctx, player, SamplePlayerSlot::Process, out, context);
}
float GetPosition(vos::PPCContext& ctx, uint32_t player) {
  return CallVirtual<float>(ctx, player, SamplePlayerSlot::GetPosition);
}
void Rewind(vos::PPCContext& ctx, uint32_t player, int32_t frame) {
  CallVirtual(ctx, player, SamplePlayerSlot::Rewind, frame);
}
void SetRate(vos::PPCContext& ctx, uint32_t player, float factor) {
  CallVirtual(ctx, player, SamplePlayerSlot::SetRate, factor);
}
uint32_t GetFrameCount(vos::PPCContext& ctx, uint32_t player) {
  return CallVirtual<uint32_t>(ctx, player, SamplePlayerSlot::GetFrameCount);
}
void Skip(vos::PPCContext& ctx, uint32_t player, uint32_t context) {
  CallVirtual(ctx, player, SamplePlayerSlot::Skip, context);
}
// Pass flags with bit 0 clear when the player's memory belongs to its owner.
void Destroy(vos::PPCContext& ctx, uint32_t player, uint32_t flags) {
  CallVirtual<uint32_t>(ctx, player, SamplePlayerSlot::DeletingDestructor, flags);
}
}  // namespace player_call

VOS_GUEST_FUNCTION(SamplePlayer::DeletingDestructor);
VOS_GUEST_FUNCTION(SamplePlayer::Unsupported);

// Entries are positional and must follow SamplePlayerSlot: the destructor, then 18 reports, making
// Count = 19.
VOS_GUEST_VTABLE(kSamplePlayerVTable, &GuestEntry<&SamplePlayer::DeletingDestructor>,
                 &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&SamplePlayer::Unsupported>,
                 &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&SamplePlayer::Unsupported>,
                 &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&SamplePlayer::Unsupported>,
                 &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&SamplePlayer::Unsupported>,
                 &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&SamplePlayer::Unsupported>,
                 &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&SamplePlayer::Unsupported>,
                 &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&SamplePlayer::Unsupported>,
                 &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&SamplePlayer::Unsupported>,
                 &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&SamplePlayer::Unsupported>);

}  // namespace ozu
