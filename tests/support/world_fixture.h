// A play field for the entity, player and enemy tests: a guest machine with the game's static initialisers run
// (list heads, tunables, death handlers), the cell tables made, a fixed frame step and random seed, class records
// in the named record table, and small guest classes (an entity, a player ship, a bullet) that note what the
// base code does to them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/entity.h"
#include "entities/entity_lists.h"
#include "entities/player_ship.h"
#include "support/cue_double.h"
#include "support/guest_fixture.h"

namespace ozu::test {

constexpr int32_t kTestKind = 40;  // no class of the game uses it
constexpr float kTestFrameDelta = 1.0f / 60.0f;

// An entity whose operations count their calls. Update adds `update_dv` to the velocity and kills the object
// when `kill_in_update` is set; its destructor kills `kill_on_destroy` (when not 0) before it goes.
struct TestEntity {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<uint32_t> updates;
  /* 0x84 */ be<uint32_t> post_moves;
  /* 0x88 */ be<uint32_t> edges;
  /* 0x8C */ be<float> update_dv[2];
  /* 0x94 */ uint8_t kill_in_update;
  /* 0x95 */ uint8_t pad[3];
  /* 0x98 */ gptr<WorldObject> kill_on_destroy;
  /* 0x9C */ be<float> edge_normal[2];  // what the last OnArenaEdge was given
};
static_assert(sizeof(TestEntity) == 0xA4);

// A player ship stand-in with the ship's record (kind 1, flags 0x2 and 0x4000, on list 2) but none of its
// behaviour: its OnContact only notes the touching entity.
struct TestShip {
  /* 0x00 */ PlayerShip ship;
};
static_assert(sizeof(TestShip) == sizeof(PlayerShip));

// A bullet stand-in: a world object of kind 5 in g_bullet_cells.
struct TestBullet {
  /* 0x00 */ WorldObject base;
  /* 0x5C */ CellNode cell_node;
};
static_assert(sizeof(TestBullet) == 0x6C);

// Host-side notes of the test classes, in order: "destroy <address>", "contact <ship> <entity>".
std::vector<std::string>& WorldEvents();
std::string Hex(const void* guest_object);

// Constructors (guest operator new plus the class's constructor); usable with any active guest machine whose
// lists and cell tables exist.
TestEntity* NewTestEntity(vos::PPCContext& ctx, float x, float y, int32_t kind = kTestKind, float radius = 10.0f,
                          const char* class_name = "test_entity");
TestShip* NewTestShip(float x, float y, float radius = 15.0f, int32_t player_number = 1);
TestBullet* NewTestBullet(float x, float y, float vx, float vy, float radius = 4.0f);
WorldObject* NewWorldObject(float x, float y, int32_t kind = kTestKind);

class WorldTest : public GuestTest {
 protected:
  WorldTest();
  ~WorldTest() override;

  // A class record named `name` in the named record table; with a model handle that resolves when asked.
  EntityClassRecord* AddClassRecord(const char* name, bool with_model = false);

  // One world update's entity part: the flush, then the ticks.
  void Step() { StepEntityLists(ctx); }
  void Flush() { EntityManager::FlushDead(ctx); }
  // The owners on a list, in order.
  std::vector<WorldObject*> OnList(uint32_t list) const;
  // The owners in one cell of g_spatial_cells, in order.
  std::vector<WorldObject*> InCell(int32_t cell) const;
  uint32_t LiveBlocks() { return machine.heap().live_blocks(); }
  // A one-block particle system without workers that only collects what the code under test emits.
  void CollectParticles();
  int32_t CollectedParticles() const;
  // Sends `object` an EntityMessage through slot 9 (or the slot given).
  void Message(WorldObject* object, WorldObject* source, int32_t code, EntitySlot slot = EntitySlot::kOnKilled) {
    SendEntityMessage(ctx, slot, object, source, source, code);
  }
};

}  // namespace ozu::test
