// The spawner tests' play field: the world fixture with the spawner's records reset, and readers of what the
// factory made and the cue layer was asked to do.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "enemies_b/shuttle_enemy.h"
#include "entities/entity_lists.h"
#include "foundation/random.h"
#include "spawner/spawn_director.h"
#include "support/world_fixture.h"

namespace ozu::test {

struct Made {
  std::string cls;
  int64_t x, y, heading_micro;
  bool operator==(const Made&) const = default;
};

class SpawnerTest : public WorldTest {
 protected:
  SpawnerTest() {
    SpawnDirector::Reset();
    ClearRecordedCalls();
  }

  // The objects the factory made, in creation order, by class (their heading from the object).
  static std::vector<Made> MadeObjects() {
    std::vector<Made> out;
    ForEachInList(kListEntities, [&](WorldObject* o) {
      const char* name = BuiltClassName(o->kind);
      if (!name || o->Has(kFlagDead)) return;
      for (const WorldObject* old : Baseline())
        if (old == o) return;
      float heading = 0.0f;
      if (o->kind == kKindEnemyType11) heading = reinterpret_cast<EnemyType11*>(o)->travel_direction;
      if (o->kind == kKindEnemyType13 || o->kind == 30) heading = o->angle;  // 30: the chain head
      out.push_back({name, int64_t(float(o->x)), int64_t(float(o->y)), std::llround(double(heading) * 1e6)});
    });
    return out;
  }
  // The record starts afresh: the sound double's calls, and the objects that exist now.
  static void ClearRecordedCalls() {
    test::ClearRecordedCalls();
    Baseline().clear();
    ForEachInList(kListEntities, [](WorldObject* o) { Baseline().push_back(o); });
  }
  static std::vector<WorldObject*>& Baseline() {
    static std::vector<WorldObject*> objects;
    return objects;
  }
  static const char* BuiltClassName(int32_t kind) {
    switch (kind) {
      case 18: return "EnemyType0";
      case 2: return "EnemyType1";
      case 3: return "EnemyType4";
      case 12: return "EnemyType6";
      case 17: return "SplitterEnemy";
      case 19: return "EnemyType9";
      case 20: return "EnemyType10";
      case 24: return "EnemyType15";
      case 30: return "EnemyType18";
      case 31: return "EnemyType19";
      case 33: return "EnemyType21";
      case 35: return "EnemyType22";
      case 36: return "EnemyType23";
      case 6: return "EnemyType2";
      case 9: return "EnemyType3";
      case 11: return "EnemyType5";
      case 13: return "EnemyType7";
      case 22: return "EnemyType11";
      case 4: return "EnemyType13";
      case 23: return "EnemyType14";
      case 26: return "EnemyType16";
      case 27: return "GunnerEnemy";
      case 32: return "EnemyType20";
      case 37: return "EnemyType24";
      default: return nullptr;
    }
  }
  static std::vector<std::string> MadeClasses() {
    std::vector<std::string> out;
    for (const Made& m : MadeObjects()) out.push_back(m.cls);
    return out;
  }
  static std::vector<int64_t> Cues() {
    return CueDouble::Cues();
  }
  // A copy of the generator to count or predict draws with.
  static RandomGenerator Snapshot() { return *g_random; }
  static bool SameGenerator(const RandomGenerator& a) {
    return std::memcmp(&a, g_random.get(), sizeof(RandomGenerator)) == 0;
  }
};

}  // namespace ozu::test
