// Kind ids (WorldObject::kind) of the enemy and support classes that other classes test by number. The base
// code's own (player ship, death marker) are in entities/world_object.h.
#pragma once

#include <cstdint>

namespace ozu {

enum EnemyKindId : int32_t {
  kKindEnemyType1 = 2,
  kKindEnemyType4 = 3,
  kKindEnemyType13 = 4,
  kKindBullet = 5,
  kKindEnemyType2 = 6,
  kKindDebris = 7,  // EntityKind7
  kKindEnemyType3 = 9,
  kKindEntityKind10 = 10,  // EnemyType3's fragment
  kKindEnemyType5 = 11,
  kKindEnemyType6 = 12,
  kKindEnemyType7 = 13,
  kKindEnemyType7Segment = 14,
  kKindBlast = 15,
  kKindPowerUp = 16,
  kKindSplitterEnemy = 17,
  kKindEnemyType0 = 18,
  kKindEnemyType9 = 19,
  kKindEnemyType11 = 22,
  kKindEnemyType14 = 23,
  kKindEnemyType15 = 24,
  kKindEnemyType16 = 26,
  kKindGunnerEnemy = 27,
  kKindZone = 28,
  kKindEntityKind29 = 29,  // a segment of EnemyType18's chain
  kKindEnemyType18 = 30,
  kKindEnemyType19 = 31,
  kKindEnemyType20 = 32,
  kKindEnemyType21 = 33,
  kKindCollectible = 34,
  kKindEnemyType22 = 35,
  kKindEnemyType23 = 36,
  kKindEnemyType24 = 37,
};

}  // namespace ozu
