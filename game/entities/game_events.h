// What the play field's objects announce to the layers above them: a kill to score, an award, the drops a victim
// leaves, and the nudges of the spawn pacing. Core, online, the pick-ups and the spawner install the handlers when
// the game library loads; the objects announce through the functions below, in the order they always called them.
#pragma once

#include <cstdint>

#include "entities/entity.h"
#include "vos/base/hook.h"

namespace ozu {

// The options of an award: no achievement cue, no submission to the online service.
constexpr uint32_t kAwardNoCue = 0x1;
constexpr uint32_t kAwardNoSubmit = 0x2;

using KillHandler = void (*)(const EntityMessage* cause, WorldObject* victim);
using AwardHandler = void (*)(int32_t index, uint32_t mask, uint32_t options);
using PacingHandler = void (*)();
using CollectedHandler = void (*)(int32_t value);

extern vos::Hook<KillHandler> g_kill_scored_hook;     // core: AwardKill
extern vos::Hook<AwardHandler> g_award_hook;          // online: AwardAchievement
extern vos::Hook<KillHandler> g_kill_drops_hook;      // pick-ups: DropCollectibles
extern vos::Hook<PacingHandler> g_bomb_pacing_hook;   // spawner: SpawnDirector::EaseOff
extern vos::Hook<PacingHandler> g_player_lost_hook;   // spawner: SpawnDirector::OnPlayerLost
extern vos::Hook<CollectedHandler> g_collected_hook;  // spawner: the counter and the scripted slot

inline void AnnounceKill(const EntityMessage* cause, WorldObject* victim) {
  g_kill_scored_hook.Handler()(cause, victim);
}
inline void AnnounceAward(int32_t index, uint32_t mask, uint32_t options) {
  g_award_hook.Handler()(index, mask, options);
}
inline void AnnounceDrops(const EntityMessage* cause, WorldObject* victim) {
  g_kill_drops_hook.Handler()(cause, victim);
}
inline void AnnounceBomb() { g_bomb_pacing_hook.Handler()(); }
inline void AnnouncePlayerLost() { g_player_lost_hook.Handler()(); }
inline void AnnounceCollected(int32_t value) { g_collected_hook.Handler()(value); }

}  // namespace ozu
