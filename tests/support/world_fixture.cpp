/*
 * Allocates test objects in guest memory, runs the base code's own constructors on them, then
 * swaps in vtables whose slots lead back to host functions here. When the base code updates,
 * moves, touches or destroys such an object, those functions count the call in the object or
 * append a line to one event list. The fixture builds the world these objects need, and clears the
 * list before and after each test. Its query functions turn guest lists and cells into host
 * vectors.
 */
#include "support/world_fixture.h"

#include <fmt/format.h>

#include <cstring>

#include "draw/video_mode.h"
#include "effects/particle_system.h"
#include "entities/spatial_cells.h"
#include "flow/main_loop.h"
#include "foundation/random.h"
#include "support/record_table.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {

using vos::GuestEntry;

namespace {

// One list for the whole process, because the vtable functions are free functions that get no
// pointer to the running fixture.
std::vector<std::string> g_events;

// The note comes first, so this object's "destroy" line precedes whatever killing the victim adds.
// The victim is killed while this object's base is still intact; the base is torn down last.
void TestEntityDestruct(TestEntity* self) {
  g_events.push_back("destroy " + Hex(self));
  if (WorldObject* victim = self->kill_on_destroy.get()) EntityManager::Kill(victim);
  Entity::Destruct(&self->base);
}

// Bit 0 of `options` decides whether the block is freed: 1 destroys and frees, 0 destroys and
// leaves the memory allocated. The returned address is computed from the pointer alone, so the
// freed block is not read.
uint32_t TestEntityDeletingDestructor(TestEntity* self, uint32_t options) {
  TestEntityDestruct(self);
  if (options & 1) vos::GuestDelete(vos::HostToGuest(self));
  return vos::HostToGuest(self);
}

// `update_dv` is added once per call, not scaled by the frame step. The kill comes last, so an
// object killed here has already counted the call and changed its velocity.
void TestEntityUpdate(TestEntity* self) {
  self->updates += 1u;
  self->base.base.vx += self->update_dv[0];
  self->base.base.vy += self->update_dv[1];
  if (self->kill_in_update) EntityManager::Kill(&self->base.base);
}

// This takes the slot where the ship's table has Entity::UpdateCell itself, so it has to make that
// call too, or the entity would stay filed under its old cell after a move.
void TestEntityPostMove(TestEntity* self) {
  self->post_moves += 1u;
  Entity::UpdateCell(&self->base);
}

// Copies both components, so the test can read them after the caller's array is gone; a later edge
// hit overwrites them.
void TestEntityOnArenaEdge(TestEntity* self, const be<float>* normal) {
  self->edges += 1u;
  self->edge_normal[0] = normal[0];
  self->edge_normal[1] = normal[1];
}

// The ship's list node lies inside the object, so it is unlinked before the block can be freed;
// otherwise the list would keep a pointer into freed memory.
uint32_t TestShipDeletingDestructor(TestShip* self, uint32_t options) {
  g_events.push_back("destroy " + Hex(self));
  ListNode::Unlink(&self->ship.node_ships);
  Entity::Destruct(&self->ship.base);
  if (options & 1) vos::GuestDelete(vos::HostToGuest(self));
  return vos::HostToGuest(self);
}

void TestShipOnContact(TestShip* self, WorldObject* entity) {
  g_events.push_back("contact " + Hex(self) + " " + Hex(entity));
}

// As with the ship's list node, the cell node must leave its cell before the memory goes.
uint32_t TestBulletDeletingDestructor(TestBullet* self, uint32_t options) {
  g_events.push_back("destroy " + Hex(self));
  CellNode::Unlink(&self->cell_node);
  WorldObject::Destruct(&self->base);
  if (options & 1) vos::GuestDelete(vos::HostToGuest(self));
  return vos::HostToGuest(self);
}

}  // namespace

VOS_GUEST_FUNCTION(TestEntityDeletingDestructor);
VOS_GUEST_FUNCTION(TestEntityUpdate);
VOS_GUEST_FUNCTION(TestEntityPostMove);
VOS_GUEST_FUNCTION(TestEntityOnArenaEdge);
VOS_GUEST_FUNCTION(TestShipDeletingDestructor);
VOS_GUEST_FUNCTION(TestShipOnContact);
VOS_GUEST_FUNCTION(TestBulletDeletingDestructor);

// Position is the contract here, counted from 0: update is slot 3, post-move 4, arena edge 5 and
// OnKilled 9. An entry added or dropped in the middle shifts the later ones.
VOS_GUEST_VTABLE(kTestEntityVTable, &GuestEntry<&TestEntityDeletingDestructor>, &GuestEntry<&Entity::DrawGlow>,
                 &GuestEntry<&Entity::DrawDefault>, &GuestEntry<&TestEntityUpdate>, &GuestEntry<&TestEntityPostMove>,
                 &GuestEntry<&TestEntityOnArenaEdge>, &GuestEntry<&Entity::GetCustomMatrix>,
                 &GuestEntry<&Entity::SendMessage>, &GuestEntry<&EmptyFunction>, &GuestEntry<&Entity::OnKilled>,
                 &GuestEntry<&Entity::ClaimByPlayer>, &GuestEntry<&EmptyFunction>);
// One slot longer than the entity's table: slot 12 is the contact handler. Update is empty, and
// post-move only refiles the ship in its cell.
VOS_GUEST_VTABLE(kTestShipVTable, &GuestEntry<&TestShipDeletingDestructor>, &GuestEntry<&Entity::DrawGlow>,
                 &GuestEntry<&Entity::DrawDefault>, &GuestEntry<&EmptyFunction>, &GuestEntry<&Entity::UpdateCell>,
                 &GuestEntry<&EmptyFunction>, &GuestEntry<&Entity::GetCustomMatrix>, &GuestEntry<&Entity::SendMessage>,
                 &GuestEntry<&EmptyFunction>, &GuestEntry<&Entity::OnKilled>, &GuestEntry<&Entity::ClaimByPlayer>,
                 &GuestEntry<&EmptyFunction>, &GuestEntry<&TestShipOnContact>);
// Ends at slot 5, so it has no entry for the messages that go through slot 9.
VOS_GUEST_VTABLE(kTestBulletVTable, &GuestEntry<&TestBulletDeletingDestructor>, &GuestEntry<&Entity::DrawGlow>,
                 &GuestEntry<&Entity::DrawDefault>, &GuestEntry<&EmptyFunction>, &GuestEntry<&EmptyFunction>,
                 &GuestEntry<&EmptyFunction>);

std::vector<std::string>& WorldEvents() { return g_events; }

// Prints the guest address, not the host pointer, as eight upper-case digits: 0x1A2B gives
// "00001A2B". Tests build their expected event lines with it.
std::string Hex(const void* guest_object) { return fmt::format("{:08X}", vos::HostToGuest(guest_object)); }

namespace {
// A position in guest memory for a constructor that takes its address.
struct Position {
  be<float> xy[2];
};
}  // namespace

// The table is set after Entity::Construct, which writes the base fields. The fields behind the
// base must each be set by hand: left at the 0xCD fill, `kill_in_update` would be non-zero and the
// entity would kill itself in its first update.
TestEntity* NewTestEntity(vos::PPCContext&, float x, float y, int32_t kind, float radius, const char* class_name) {
  auto* self = vos::GuestToHost<TestEntity>(vos::GuestNew(sizeof(TestEntity)));
  std::memset(self, 0xCD, sizeof(TestEntity));  // the constructors set every base field
  const be<float> position[2] = {x, y};
  Entity::Construct(&self->base, position, kind, class_name);
  self->base.base.vtable = kTestEntityVTable.guest();
  self->base.base.radius = radius;
  self->updates = 0u;
  self->post_moves = 0u;
  self->edges = 0u;
  self->update_dv[0] = 0.0f;
  self->update_dv[1] = 0.0f;
  self->kill_in_update = 0;
  self->kill_on_destroy = 0u;
  self->edge_normal[0] = 0.0f;
  self->edge_normal[1] = 0.0f;
  return self;
}

// Filled with zeros, unlike the entity, so that ship fields not set here read as 0. The flags are
// added to those the base constructor left.
TestShip* NewTestShip(float x, float y, float radius, int32_t player_number) {
  auto* self = vos::GuestToHost<TestShip>(vos::GuestNew(sizeof(TestShip)));
  std::memset(self, 0, sizeof(TestShip));
  const be<float> position[2] = {x, y};
  Entity::Construct(&self->ship.base, position, kKindPlayerShip, "test_ship");
  WorldObject& o = self->ship.base.base;
  o.vtable = kTestShipVTable.guest();
  o.flags |= kFlagPlayerShip | kFlagOwnerReferences;
  o.radius = radius;
  self->ship.player_number = player_number;
  // Set before linking, because walks over the list report a node by its owner.
  self->ship.node_ships.owner = &o;
  ListNode::LinkAtTail(&self->ship.node_ships, EntityListHead(kListPlayerShips));
  return self;
}

TestBullet* NewTestBullet(float x, float y, float vx, float vy, float radius) {
  auto* self = vos::GuestToHost<TestBullet>(vos::GuestNew(sizeof(TestBullet)));
  const be<float> position[2] = {x, y};
  WorldObject::Construct(&self->base, position, 5);
  self->base.vtable = kTestBulletVTable.guest();
  self->base.vx = vx;
  self->base.vy = vy;
  self->base.radius = radius;
  self->base.flags |= 0x1000808u;
  self->cell_node.owner = &self->base;
  CellNode::MakeEmpty(&self->cell_node);
  // The cell follows from the starting position only. The post-move slot is empty, so that call
  // does not refile the bullet when it moves.
  int32_t cell = CellIndex(x, y);
  CellNode::LinkAtTail(&self->cell_node, &g_bullet_cells->get()[cell]);
  self->cell_node.cell = cell;
  return self;
}

// Keeps the vtable the base constructor leaves, so its destruction adds no line to the event list.
WorldObject* NewWorldObject(float x, float y, int32_t kind) {
  auto* self = vos::GuestToHost<WorldObject>(vos::GuestNew(sizeof(WorldObject)));
  const be<float> position[2] = {x, y};
  WorldObject::Construct(self, position, kind);
  return self;
}

// The initialisers run first, so that nothing they set can replace the frame step and the seed
// written after them.
WorldTest::WorldTest() {
  vos::crt::RunStaticInitializers(ctx);
  AllocateCellTables();
  *g_frame_delta = kTestFrameDelta;
  RandomGenerator::Seed(g_random.get(), 12345);
  g_events.clear();
  ClearRecordedCalls();
  CueDouble::Install();
}

WorldTest::~WorldTest() {
  g_events.clear();
  ClearRecordedCalls();
}

// The block starts zeroed, so its count starts at 0. Calling this again installs a new, empty
// system. It has to run before CollectedParticles, which goes through the same global.
void WorldTest::CollectParticles() {
  auto* system = machine.New<ParticleSystem>();
  system->block_count = 1;
  system->blocks = machine.heap().AllocZeroed(sizeof(ParticleBlock));
  system->order = machine.heap().AllocZeroed(16);
  *g_particle_system = vos::HostToGuest(system);
}

// Reading the first block is enough, as the system has just one.
int32_t WorldTest::CollectedParticles() const {
  return vos::GuestToHost<ParticleSystem>(*g_particle_system)->blocks->count;
}

// The model handle starts null and stays so unless `with_model` is set. The record joins the table
// last, with its name and model in place.
EntityClassRecord* WorldTest::AddClassRecord(const char* name, bool with_model) {
  auto* record = machine.New<EntityClassRecord>();
  record->name = machine.String(name);
  record->death_handler_name = machine.String("");
  MakeNullHandle(&record->model);
  // shape data; the base code only resolves it
  if (with_model) record->model = LiveHandle(machine, machine.heap().AllocZeroed(48));
  AppendRecord(machine, g_named_value_table->named, vos::HostToGuest(record));
  return record;
}

// The vector is a snapshot, so a test may change the list while going through it.
std::vector<WorldObject*> WorldTest::OnList(uint32_t list) const {
  std::vector<WorldObject*> owners;
  ForEachInList(list, [&](WorldObject* o) { owners.push_back(o); });
  return owners;
}

// The list head is a node without an owner, and reaching an ownerless node ends the walk; an empty
// cell gives an empty vector. `cell` is not range-checked.
std::vector<WorldObject*> WorldTest::InCell(int32_t cell) const {
  std::vector<WorldObject*> owners;
  CellNode* head = &g_spatial_cells->get()[cell];
  for (CellNode* n = head->next.get(); n->owner; n = n->next.get()) owners.push_back(n->owner.get());
  return owners;
}

}  // namespace ozu::test
