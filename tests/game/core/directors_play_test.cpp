// Whole game frames of every mode the spawn directors drive: once a round has started, the world update's
// director releases enemies wave after wave (new counted enemies on the entity list).
#include <set>
#include <string>

#include "entities/entity_lists.h"

#include "play_fixture.h"

namespace ozu::test {
namespace {

class DirectorsPlayTest : public PlayTest, public ::testing::WithParamInterface<int32_t> {};

// Enemies not seen before.
int EnemiesMade(std::set<WorldObject*>& seen) {
  int n = 0;
  ForEachInList(kListEntities, [&](WorldObject* o) {
    if (!o->Has(kFlagPlayerShip) && o->Has(kFlagCountedEnemy) && seen.insert(o).second) ++n;
  });
  return n;
}

TEST_P(DirectorsPlayTest, ReleasesWaveAfterWave) {
  StartRound(GetParam());
  int frames_with_enemies = 0, enemies = 0;
  std::set<WorldObject*> seen;
  for (int frame = 0; frame < 900; ++frame) {  // 15 seconds
    Frame();
    const int made = EnemiesMade(seen);
    enemies += made;
    frames_with_enemies += made > 0;
  }
  // The interval modes wait while live enemies stay unshot, so an idle ship sees at least two releases; mode 7
  // makes its one charger and then waits for it to die.
  if (GetParam() == 7) {
    EXPECT_GE(enemies, 1);
  } else {
    EXPECT_GE(frames_with_enemies, 2);
    EXPECT_GE(enemies, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DirectorsPlayTest, ::testing::Values(0, 1, 3, 4, 5, 6, 7));

}  // namespace
}  // namespace ozu::test
