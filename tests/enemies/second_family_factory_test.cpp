// The entity factory makes the second family: the drone of type 14 launched at its heading and set
// materialising, with its cue.
#include "enemies/second_family_fixture.h"
#include "enemies_b/drone_enemy.h"
#include "spawner/entity_factory.h"

namespace ozu::test {
namespace {

using SecondFamilyFactoryTest = SecondFamilyTest;

TEST_F(SecondFamilyFactoryTest, TypeFourteenLaunchesAMaterialisingDrone) {
  be<float> position[2] = {30.0f, -40.0f};
  WorldObject* made = EnemySpawner::CreateEntity(ctx, 14, position, 1, 0.0f);
  ASSERT_NE(made, nullptr);
  auto* drone = reinterpret_cast<EnemyType13*>(made);
  EXPECT_EQ(int32_t(made->kind), kKindEnemyType13);
  EXPECT_EQ(uint32_t(made->flags) & 0x54u, 0x54u);  // materialising, harmless for now, hostile
  EXPECT_FLOAT_EQ(float(made->x), 30.0f);
  EXPECT_GT(float(made->vx), 0.0f);
  EXPECT_FLOAT_EQ(float(drone->harmless_time), kEnemy13HarmlessTime);
  const std::vector<int64_t> cues = Cues();
  ASSERT_FALSE(cues.empty());
  EXPECT_EQ(cues.back(), 95);
}

}  // namespace
}  // namespace ozu::test
