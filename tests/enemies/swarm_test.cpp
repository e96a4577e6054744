// The swarm: members made at construction and released at intervals under the cap, the orphans' quiet burst,
// the pulse of a member's radius and the mother's wander.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/video_mode.h"
#include "enemies/enemy_test_support.h"
#include "enemies_a/swarm_enemy.h"
#include "enemies_a/tunables.h"
#include "state/game_object.h"

namespace ozu::test {
namespace {

// Registers both classes because constructing a mother also constructs her members.
class SwarmTest : public WorldTest {
 protected:
  SwarmTest() {
    AddClassRecord("EnemyType10", true);
    AddClassRecord("EntityKind21", true);
  }
  std::vector<EntityKind21*> Members() const {
    std::vector<EntityKind21*> out;
    // Members share this list with other entities, so the kind is checked before the cast. The
    // result keeps the list's order, which lets a test take front() as an early member and back()
    // as the latest.
    for (WorldObject* o : OnList(kListEntities))
      if (o->kind == 21) out.push_back(reinterpret_cast<EntityKind21*>(o));
    return out;
  }
};

// The number made is the smaller of initial and max: 5 under a cap of 3 gives 3, and a cap of 0
// gives none.
TEST_F(SwarmTest, TheMotherMakesHerInitialMembersUnderTheCap) {
  struct Row {
    int32_t initial, max;
    size_t made;
  };
  for (const Row& row : {Row{40, 40, 40}, Row{5, 3, 3}, Row{1, 0, 0}, Row{10, 500, 10}}) {
    // Members() finds those of any mother, so the previous row's swarm has to go before the next
    // is counted.
    EntityManager::ClearAll(ctx);
    g_enemy10_initial_children->value = row.initial;
    g_enemy10_max_children->value = row.max;
    EnemyType10* mother = Make<EnemyType10>(ctx, 0.0f, 0.0f);
    const std::vector<EntityKind21*> members = Members();
    EXPECT_EQ(members.size(), row.made) << row.initial << " " << row.max;
    EXPECT_EQ(int32_t(mother->child_count), int32_t(row.made));
    for (EntityKind21* m : members) {
      EXPECT_EQ(Obj(m)->owner_player.get(), Obj(mother));
      EXPECT_TRUE(Obj(m)->Has(kFlagMaterialising | kFlagHostile));
    }
  }
}

// With 4 members under a cap of 5, a release of 3 makes only 1.
TEST_F(SwarmTest, AReleaseAtTheIntervalFillsOnlyTheFreePlacesAndItsMembersAreActiveAtOnce) {
  g_enemy10_initial_children->value = 4;
  g_enemy10_max_children->value = 5;
  g_enemy10_release_count->value = 3;
  g_enemy10_release_interval->value = 0.5f;
  EnemyType10* mother = Appeared(Make<EnemyType10>(ctx, 0.0f, 0.0f));
  mother->release_timer = 0.5f;
  *g_frame_delta = 0.0f;  // exactly at the interval: it releases
  // The timer stands at 0.5 against an interval of 0.5, and reaching the interval is enough. The
  // splitter's timer, in contrast, has to pass its interval.
  EnemyType10::Update(ctx, mother);
  EXPECT_EQ(int32_t(mother->child_count), 5);
  EXPECT_EQ(float(mother->release_timer), 0.0f);
  const std::vector<EntityKind21*> members = Members();
  // A released member skips the spawn-in, while one made with the mother still has it.
  EXPECT_FALSE(Obj(members.back())->Has(kFlagMaterialising));
  EXPECT_TRUE(Obj(members.front())->Has(kFlagMaterialising));
  // Full: the timer still resets, nothing is made.
  mother->release_timer = 0.5f;
  EnemyType10::Update(ctx, mother);
  EXPECT_EQ(int32_t(mother->child_count), 5);
  EXPECT_EQ(float(mother->release_timer), 0.0f);
  // The wander runs every update, also those that release.
  EXPECT_NE(float(Obj(mother)->vx), 0.0f);
}

TEST_F(SwarmTest, OrphansBurstAtTheirNextUpdateWithoutScoreDropsOrSound) {
  // In this mode a scoring death would drop something, so the absence of drops below shows that
  // the orphans' deaths do not score.
  g_game_object->rules.mode = 3;  // any scoring death drops
  g_enemy10_initial_children->value = 3;
  EnemyType10* mother = Appeared(Make<EnemyType10>(ctx, 0.0f, 0.0f));
  std::vector<EntityKind21*> members = Members();
  ASSERT_EQ(members.size(), 3u);
  EntityManager::Kill(Obj(mother));
  // Destroying the mother clears her members' owner links, and that null link is what tells a
  // member it is an orphan.
  Flush();
  for (EntityKind21* m : members) EXPECT_EQ(Obj(m)->owner_player.get(), nullptr);
  ClearRecordedCalls();
  for (EntityKind21* m : members) EntityKind21::Update(ctx, Appeared(m));
  for (EntityKind21* m : members) EXPECT_TRUE(Obj(m)->Has(kFlagDead));
  EXPECT_EQ(Cue(2), 0);
  EXPECT_EQ(Drops(), 0u);
  EXPECT_EQ(OnList(kListDeathMarkers).size(), 3u) << "the burst and the marker remain";
}

TEST_F(SwarmTest, AMemberKilledByThePlayerMakesRoomForAnother) {
  g_enemy10_initial_children->value = 2;
  EnemyType10* mother = Appeared(Make<EnemyType10>(ctx, 0.0f, 0.0f));
  Message(Obj(Members()[0]), NewWorldObject(30.0f, 0.0f), kMessageBulletHit);
  // A killed member keeps its place until Flush destroys it, so the count falls from 2 to 1 only
  // then.
  EXPECT_EQ(int32_t(mother->child_count), 2);
  Flush();
  EXPECT_EQ(int32_t(mother->child_count), 1);
}

TEST_F(SwarmTest, TheRadiusPulsesFromTheLargestSizeAtPhaseZeroToTheSmallestHalfAPeriodLater) {
  const float w = g_kind21_pulse_rate->value;
  EXPECT_FLOAT_EQ(EntityKind21::RadiusAt(0.0f), float(g_entity_kind21_max_size->value));
  // The rate times this time is pi, where a cosine is at its lowest; at time 0 it is at its
  // highest.
  EXPECT_FLOAT_EQ(EntityKind21::RadiusAt(3.14159265f / w), float(g_entity_kind21_min_size->value));
  g_enemy10_initial_children->value = 2;
  Make<EnemyType10>(ctx, 0.0f, 0.0f);
  const std::vector<EntityKind21*> members = Members();
  EXPECT_NE(float(members[0]->pulse_phase), float(members[1]->pulse_phase)) << "each draws its own phase";
  // Scale already equals radius at construction, before any Update has run.
  EXPECT_EQ(float(Obj(members[0])->scale_x), float(Obj(members[0])->radius));
}

TEST_F(SwarmTest, AMemberFollowsItsMotherOnTheSpring) {
  g_enemy10_initial_children->value = 1;
  EnemyType10* mother = Appeared(Make<EnemyType10>(ctx, 0.0f, 0.0f));
  EntityKind21* m = Appeared(Members()[0]);
  Obj(m)->x = 100.0f;
  Obj(m)->y = 0.0f;
  Obj(m)->vx = 0.0f;
  Obj(m)->vy = 0.0f;
  Obj(mother)->vx = 10.0f;
  EntityKind21::Update(ctx, m);
  const float p = g_kind21_pull->value, k = g_entity_kind21_velocity_match->value, d = g_kind21_damping->value;
  // The order of the steps matters: the pull comes first, the velocity match then works on the
  // pulled velocity, and damping scales the sum. With p = 0.01, k = 0.1 and d = 0.9, say, the pull
  // gives -1, the match adds 0.1 * (10 + 1) = 1.1, and 0.1 * 0.9 leaves 0.09. The frame time does
  // not enter, so the spring acts per update.
  const float spring = p * -100.0f;
  EXPECT_FLOAT_EQ(float(Obj(m)->vx), (spring + k * (10.0f - spring)) * d);
}

}  // namespace
}  // namespace ozu::test
