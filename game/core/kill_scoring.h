// Kill scoring: whether a kill scores, its points from the victim's kind, the multiplier, the mode and what made
// the kill, the extra lives and bombs at score thresholds. Its achievements go out through AnnounceAward.
#pragma once

#include <cstdint>

#include "entities/entity.h"
#include "entities/game_events.h"

namespace ozu {

constexpr float kScoreScale = 1.0f;
constexpr float kAwardPopupSpacing = 12.0f;
constexpr float kAwardPopupScale = 1.5f;
// The value a bonus timer is given; the lobby start uses it too.
constexpr float kBonusTimerValue = 5.0f;
constexpr int32_t kExtraLifeText = 131;
constexpr int32_t kExtraBombText = 132;
constexpr int32_t kMaxLivesOrBombs = 9;


// Base points of a victim (0 for kinds that score nothing).
int32_t KindPoints(const WorldObject* victim, int32_t chain_count);
uint32_t IsShipScoring(const WorldObject* ship);
// `cause`: the object that made the kill, the credited ship and the cause code.
void AwardKill(const EntityMessage* cause, WorldObject* victim);

}  // namespace ozu
