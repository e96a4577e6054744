// The entity factory: the introduction cue once per type and game, the type cues, the type-5 switch, the
// variants and the edge entrant's placement.
#include <cmath>

#include "effects/arena_bounds.h"
#include "enemies_a/linked_pair_enemy.h"
#include "entities/spawner_constants.h"
#include "spawner/entity_factory.h"
#include "spawner/spawner_tunables.h"
#include "spawner_fixture.h"

namespace ozu::test {
namespace {

class FactoryTest : public SpawnerTest {
 protected:
  WorldObject* Create(int32_t type, float x = 10.0f, float y = 20.0f, uint8_t force = 0, float heading = 0.0f) {
    be<float> p[2] = {x, y};
    return EnemySpawner::CreateEntity(ctx, type, p, force, heading);
  }
};

TEST_F(FactoryTest, IntroductionCueOncePerTypeUntilTheNextReset) {
  Create(3);
  Create(3);
  EXPECT_EQ(Cues(), (std::vector<int64_t>{40, 13, 13}));
  SpawnDirector::Reset();
  ClearRecordedCalls();
  Create(3);
  EXPECT_EQ(Cues(), (std::vector<int64_t>{40, 13}));
  EXPECT_EQ(MadeClasses(), std::vector<std::string>{"EnemyType2"});
}

TEST_F(FactoryTest, InvalidTypes) {
  EXPECT_EQ(Create(0), nullptr);
  EXPECT_EQ(Create(0), nullptr);
  EXPECT_EQ(Create(26), nullptr);
  EXPECT_EQ(Create(-1), nullptr);
  EXPECT_EQ(Cues(), std::vector<int64_t>{40});  // type 0 has its introduction byte; 26 and -1 play nothing
  EXPECT_TRUE(MadeObjects().empty());
}

TEST_F(FactoryTest, ClassAndCueOfEveryType) {
  struct Case {
    int32_t type;
    std::vector<std::string> classes;
    int64_t cue;  // 0: none
  };
  const Case cases[] = {
      {1, {"EnemyType0"}, 10},   {2, {"EnemyType1"}, 11},   {3, {"EnemyType2"}, 13},
      {4, {"EnemyType3"}, 12},   {5, {"EnemyType4"}, 14},   {6, {"EnemyType5"}, 19},
      {7, {"EnemyType6", "EnemyType6"}, 0},                  {8, {"EnemyType7"}, 21},
      {9, {"SplitterEnemy", "SplitterEnemy"}, 0},            {10, {"EnemyType9"}, 0},
      {11, {"EnemyType10"}, 59}, {12, {"EnemyType11"}, 48}, {13, {"EnemyType11"}, 0},
      {14, {"EnemyType13"}, 95}, {15, {"EnemyType14"}, 0},
      {16, {"EnemyType15", "EnemyType15"}, 49},              {17, {"EnemyType16"}, 0},
      {18, {"GunnerEnemy"}, 60}, {19, {"EnemyType18"}, 0},  {20, {"EnemyType19"}, 62},
      {21, {"EnemyType20"}, 0},  {22, {"EnemyType21"}, 47}, {23, {"EnemyType22"}, 0},
      {24, {"EnemyType23"}, 0},  {25, {"EnemyType24"}, 0},
  };
  const uint32_t blocks = LiveBlocks();
  for (const Case& c : cases) {
    ClearRecordedCalls();
    WorldObject* made = Create(c.type);
    ASSERT_NE(made, nullptr) << c.type;
    EXPECT_NE(BuiltClassName(made->kind), nullptr) << c.type;
    EXPECT_EQ(MadeClasses(), c.classes) << c.type;
    EntityManager::ClearAll(ctx);
    std::vector<int64_t> cues{40};
    if (c.cue) cues.push_back(c.cue);
    EXPECT_EQ(Cues(), cues) << c.type;
  }
  EXPECT_EQ(LiveBlocks(), blocks);
}

TEST_F(FactoryTest, Type5SwitchRefusesUnforcedRequestsOnly) {
  g_spawn_type5_forced_only->value = 1;
  Create(5, 0.0f, 0.0f, 0);
  EXPECT_EQ(Cues(), std::vector<int64_t>{40});  // the first-request cue, nothing else
  EXPECT_TRUE(MadeObjects().empty());
  ClearRecordedCalls();
  Create(5, 0.0f, 0.0f, 1);
  EXPECT_EQ(Cues(), std::vector<int64_t>{14});
  EXPECT_EQ(MadeClasses(), std::vector<std::string>{"EnemyType4"});
}

TEST_F(FactoryTest, VariantsAndHeadingsReachTheirConstructors) {
  Create(12, 1.0f, 2.0f, 0, 0.5f);
  Create(13, 1.0f, 2.0f, 0, -0.25f);
  Create(14, 1.0f, 2.0f, 0, 1.5f);
  const std::vector<Made> made = MadeObjects();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0], (Made{"EnemyType11", 1, 2, 500000}));
  EXPECT_EQ(made[1], (Made{"EnemyType11", 1, 2, -250000}));
  EXPECT_EQ(made[2], (Made{"EnemyType13", 1, 2, 1500000}));
}

TEST_F(FactoryTest, EdgeEntrantMovesToTheFacingEdgeAndWritesBack) {
  const float w = *g_arena_extent, h = *g_arena_bounds;
  struct Case {
    float x, y;
    float ex, ey, heading;
  };
  const Case cases[] = {
      {0.9f * w, 0.1f * h, w, 0.1f * h, kHeadingPosX},
      {-0.9f * w, 0.1f * h, -w, 0.1f * h, 0.0f},
      {0.1f * w, -0.5f * h, 0.1f * w, -h, kHeadingNegY},
      {0.0f, 0.0f, 0.0f, h, kHeadingPosY},          // a tie goes to the y edges, and 0 is not below 0
      {0.5f * w, 0.5f * h, 0.5f * w, h, kHeadingPosY},
  };
  for (const Case& c : cases) {
    ClearRecordedCalls();
    be<float> p[2] = {c.x, c.y};
    EnemySpawner::CreateEntity(ctx, 19, p, 0, 2.0f);  // the caller's heading is not used
    EXPECT_FLOAT_EQ(p[0], c.ex);
    EXPECT_FLOAT_EQ(p[1], c.ey);
    ASSERT_EQ(MadeObjects().size(), 1u);
    EXPECT_EQ(MadeObjects()[0].heading_micro, std::llround(double(c.heading) * 1e6)) << c.x << "," << c.y;
  }
}

TEST_F(FactoryTest, PairsAndScatterDrawFromTheGameGenerator) {
  // Type 7 draws two offsets; type 9 one (for the second member); type 16 two. The classes' own constructors may
  // draw more, so the scatter types draw at least that many more than their members alone.
  auto draws_of = [&](int32_t type) {
    RandomGenerator before = Snapshot();
    Create(type);
    int n = 0;
    while (!SameGenerator(before) && n < 1000) {
      RandomGenerator::Next(&before);
      ++n;
    }
    EntityManager::ClearAll(ctx);
    return n;
  };
  struct Case {
    int32_t type;
    int draws;
  };
  for (const Case c : {Case{7, 4}, Case{9, 2}, Case{16, 4}}) EXPECT_GE(draws_of(c.type), c.draws) << c.type;
}

TEST_F(FactoryTest, LinkedPairSpansTheLengthTunable) {
  g_linked_pair_length->value = 200.0f;
  Create(16, 0.0f, 0.0f);
  const std::vector<Made> made = MadeObjects();
  ASSERT_EQ(made.size(), 2u);
  const double dx = double(made[1].x - made[0].x), dy = double(made[1].y - made[0].y);
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 200.0, 2.0);  // positions are recorded truncated
}

}  // namespace
}  // namespace ozu::test

namespace ozu::test {
namespace {

TEST_F(FactoryTest, ExhaustedHeapStillPlaysTheCuesAndDrawsNoScatter) {
  std::vector<uint32_t> blocks;
  for (uint32_t size = 1u << 24; size >= 16; size /= 2)
    while (uint32_t block = vos::GuestNew(size)) blocks.push_back(block);
  RandomGenerator expected = Snapshot();
  EXPECT_EQ(Create(3), nullptr);
  EXPECT_EQ(Create(9), nullptr);   // the second splitter's offset is drawn only with its block
  EXPECT_EQ(Create(16), nullptr);  // the pair's reference points come first
  for (int i = 0; i < 4; ++i) RandomGenerator::Next(&expected);
  EXPECT_TRUE(SameGenerator(expected));
  EXPECT_EQ(Cues(), (std::vector<int64_t>{40, 13, 40, 40, 49}));
  EXPECT_TRUE(MadeObjects().empty());
  for (uint32_t block : blocks) vos::GuestDelete(block);
}

}  // namespace
}  // namespace ozu::test
