/*
 * Tests how sound instances are played, paused, stopped and wired together. A request made on the
 * manager checks its arguments, may set a request bit and puts a command in the engine's ring;
 * Drain() then executes the commands, and only there do the playing list, tick list, stopped array
 * and port slots change. Most tests therefore check twice, once after the request and once after
 * the drain. A few call the executing functions directly to reach states that the requests would
 * refuse. Instances, modules and slots are handled as guest addresses, with 0 meaning none.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sound/common/guest_virtual.h"
#include "sound/core/command_queue.h"
#include "tests/game/sound/sound_definition_fixture.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

// Two value ports and two event ports; the value output offers the value input's value, the event input hands
// its events to the event output.
constexpr const char* kPorts = R"(
definition ports
value_input  in
value_output out @in
event_output send
event_input  receive @send
)";
// Module indices follow the order of the lines in kPorts, so a port added or moved there has to be
// matched here.
constexpr uint32_t kIn = 0, kOut = 1, kSend = 2, kReceive = 3;

class ObjectManagerTest : public SoundDefinitionTest {
 protected:
  void SetUp() override {
    SoundDefinitionTest::SetUp();
    definition = Load(kPorts);
    ASSERT_NE(definition, nullptr);
  }
  uint32_t New() { return Guest(Create(definition)); }
  SoundObject* Obj(uint32_t i) { return vos::GuestToHost<SoundObject>(i); }
  uint32_t Mod(uint32_t index) { return Guest(Module(definition, index)); }
  // Finds the data that one instance keeps for one module. The caller picks the type and nothing
  // verifies it: these tests use PullSlot for the value input, LinkSlot for the value output and
  // EventSlot for both event ports.
  template <typename T>
  T* SlotOf(uint32_t instance, uint32_t module) {
    return vos::GuestToHost<T>(SoundModule::SlotPointer(Module(definition, module), instance));
  }
  // Follows one chain of guest links from head to the first 0, taking the link field as a
  // parameter so that both lists share the loop. It does not detect cycles, so a list that links
  // back to itself would never end.
  std::vector<uint32_t> Walk(uint32_t head, be<uint32_t> SoundObject::*next) {
    std::vector<uint32_t> out;
    for (uint32_t i = head; i; i = Obj(i)->*next) out.push_back(i);
    return out;
  }
  std::vector<uint32_t> Playing() { return Walk(manager->playing_head, &SoundObject::playing_next); }
  std::vector<uint32_t> Ticking() { return Walk(manager->tick_head, &SoundObject::tick_next); }
  bool RingEmpty() { return engine->commands.read == engine->commands.write; }

  LockedObject* definition = nullptr;
};

// The state is a set of bits. Play sets the start request, and the drain replaces it with the
// playing bit and enters the instance in both lists. Pausing adds a bit next to playing and takes
// the instance off the tick list only, so it stays on the playing list until it is stopped.
TEST_F(ObjectManagerTest, PlayPauseResumeAndStopMoveAnInstanceThroughTheLists) {
  uint32_t a = New();
  EXPECT_EQ(Obj(a)->state, uint32_t(kStateIdle));
  EXPECT_EQ(SoundObjectManager::Play(ctx, manager, a), 1u);
  EXPECT_EQ(SoundObjectManager::Play(ctx, manager, a), 0u);  // already starting
  EXPECT_EQ(Obj(a)->state, uint32_t(kStateStartRequested));
  EXPECT_TRUE(Playing().empty());
  Drain();
  EXPECT_EQ(Obj(a)->state, uint32_t(kStatePlaying));
  EXPECT_EQ(Playing(), std::vector<uint32_t>{a});
  EXPECT_EQ(Ticking(), std::vector<uint32_t>{a});
  EXPECT_EQ(definition->started_count, 1u);

  EXPECT_EQ(SoundObjectManager::SetPaused(ctx, manager, a, 1), 1u);
  EXPECT_EQ(SoundObjectManager::IsPaused(manager, a), 0);  // the worker has not run yet
  Drain();
  EXPECT_EQ(Obj(a)->state, uint32_t(kStatePlaying | kStatePaused));
  EXPECT_EQ(SoundObjectManager::IsPaused(manager, a), 1);
  EXPECT_TRUE(Ticking().empty());
  EXPECT_EQ(Playing(), std::vector<uint32_t>{a});
  EXPECT_EQ(definition->paused_count, 1u);
  // A second pause finds it paused: nothing changes and its request stays.
  SoundObjectManager::SetPaused(ctx, manager, a, 1);
  Drain();
  EXPECT_EQ(Obj(a)->state, uint32_t(kStatePlaying | kStatePaused | kStatePauseRequested));
  EXPECT_EQ(definition->paused_count, 1u);

  SoundObjectManager::SetPaused(ctx, manager, a, 0);
  Drain();
  EXPECT_EQ(Obj(a)->state, uint32_t(kStatePlaying | kStatePauseRequested));
  EXPECT_EQ(Obj(a)->paused, 0);
  EXPECT_EQ(Ticking(), std::vector<uint32_t>{a});
  EXPECT_EQ(definition->paused_count, 0u);
  // Resume of an instance that is not paused changes nothing and keeps its request.
  SoundObjectManager::SetPaused(ctx, manager, a, 0);
  Drain();
  EXPECT_EQ(Obj(a)->state, uint32_t(kStatePlaying | kStatePauseRequested | kStateResumeRequested));
  EXPECT_EQ(definition->paused_count, 0u);

  EXPECT_EQ(SoundObjectManager::Stop(ctx, manager, a), 1u);
  Drain();
  // The mask picks just the three bits that stopping decides. The pause and resume requests left
  // by the two commands without effect may still be set, so comparing the whole state would tie
  // this check to them.
  EXPECT_EQ(Obj(a)->state & (kStatePlaying | kStateStopRequested | kStateStopped), uint32_t(kStateStopped));
  EXPECT_TRUE(Playing().empty());
  EXPECT_TRUE(Ticking().empty());
  EXPECT_EQ(manager->stopped.count, 1);
  // The stopped array holds guest addresses as big-endian words, hence the typed view of its data.
  EXPECT_EQ(vos::GuestToHost<be<uint32_t>>(manager->stopped.data)[0], a);
  EXPECT_EQ(definition->started_count, 0u);
  EXPECT_EQ(g_test_traces.count, 0u);
}

TEST_F(ObjectManagerTest, StopRightAfterPlayRunsStartThenStop) {
  uint32_t a = New();
  SoundObjectManager::Play(ctx, manager, a);
  EXPECT_EQ(SoundObjectManager::Stop(ctx, manager, a), 1u);
  // Stop is accepted on a pending start, so both request bits stand together. The ring keeps the
  // order of posting: the start enters the lists and raises started_count to 1, then the stop
  // undoes both.
  EXPECT_EQ(Obj(a)->state, uint32_t(kStateStartRequested | kStateStopRequested));
  Drain();
  EXPECT_EQ(Obj(a)->state, uint32_t(kStateStopped));
  EXPECT_TRUE(Playing().empty());
  EXPECT_EQ(manager->stopped.count, 1);
  EXPECT_EQ(definition->started_count, 0u);
}

TEST_F(ObjectManagerTest, StopIsRefusedUnlessStartingOrPlayingAndOnlyOnce) {
  uint32_t a = New();
  EXPECT_EQ(SoundObjectManager::Stop(ctx, manager, 0), 0u);
  EXPECT_EQ(SoundObjectManager::Stop(ctx, manager, a), 0u);  // idle
  EXPECT_EQ(Obj(a)->state, uint32_t(kStateIdle));
  SoundObjectManager::Play(ctx, manager, a);
  Drain();
  EXPECT_EQ(SoundObjectManager::Stop(ctx, manager, a), 1u);
  EXPECT_EQ(SoundObjectManager::Stop(ctx, manager, a), 0u);  // a second stop would release it twice
  Drain();
  EXPECT_EQ(SoundObjectManager::Stop(ctx, manager, a), 0u);  // stopped
  EXPECT_TRUE(RingEmpty());
  EXPECT_EQ(manager->stopped.count, 1);
  EXPECT_EQ(definition->started_count, 0u);
}

TEST_F(ObjectManagerTest, AStopCommandForAnInstanceThatIsNotPlayingIsReportedAndTouchesNoList) {
  uint32_t a = New(), b = New();
  SoundObjectManager::Play(ctx, manager, b);
  Drain();
  // An object command is two words, the instance and then the command code, 8 bytes in all. They
  // are written through be<uint32_t> because the receiver reads them from guest memory in
  // big-endian order.
  uint32_t payload[2] = {a, uint32_t(ObjectCommand::Stop)};
  vos::GuestStackFrame frame(ctx, 8);
  for (int i = 0; i < 2; ++i) frame.host<be<uint32_t>>()[i] = payload[i];
  // Executed directly, because Stop() refuses an idle instance and would never post this command.
  // Instance b is playing so that a wrong unlink would show up in the list or in started_count.
  SoundObjectManager::ExecuteObjectCommand(ctx, manager, frame.guest(), 8);
  EXPECT_GT(g_test_traces.count, 0u);
  EXPECT_EQ(Playing(), std::vector<uint32_t>{b});
  EXPECT_EQ(manager->stopped.count, 0);
  EXPECT_EQ(definition->started_count, 1u);
}

TEST_F(ObjectManagerTest, RemovalFromAnyPlaceOfTheListsRelinksTheRest) {
  struct Case {
    const char* name;
    std::vector<int> stop;  // indices into the started instances, stopped in this order
    std::vector<int> left;
  };
  // The indices refer to the four instances started in each round. In "all", the stops run 2, 0,
  // 3, 1, so a middle, a head and a tail are removed in turn before the last single node.
  const Case cases[] = {{"middle", {1}, {0, 2, 3}},     {"head", {0}, {1, 2, 3}},
                        {"tail", {3}, {0, 1, 2}},       {"all", {2, 0, 3, 1}, {}},
                        {"head then tail", {0, 3}, {1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> started;
    for (int i = 0; i < 4; ++i) {
      started.push_back(New());
      SoundObjectManager::Play(ctx, manager, started.back());
    }
    Drain();
    for (int i : c.stop) SoundObjectManager::Stop(ctx, manager, started[i]);
    Drain();
    std::vector<uint32_t> left;
    for (int i : c.left) left.push_back(started[i]);
    EXPECT_EQ(Playing(), left);
    EXPECT_EQ(Ticking(), left);
    std::vector<uint32_t> back;
    // Walks from the tail and inserts at the front, which gives head-to-tail order again if the
    // backward links mirror the forward ones. After stopping the head, the walk meets 3, 2, 1 and
    // builds {1, 2, 3}. Walking forward alone would miss a stale tick_prev or tick_tail.
    for (uint32_t i = manager->tick_tail; i; i = Obj(i)->tick_prev) back.insert(back.begin(), i);
    EXPECT_EQ(back, left);
    for (int i : c.stop) {
      SoundObject* o = Obj(started[i]);
      // The OR is 0 only when all four links are 0, so a removed instance keeps no way back into
      // either list.
      EXPECT_EQ(o->playing_prev | o->playing_next | o->tick_prev | o->tick_next, 0u);
      EXPECT_EQ(o->in_tick_list, 0);
    }
    // Empties the lists for the next round, which compares them with its own four instances only.
    for (uint32_t i : left) SoundObjectManager::Stop(ctx, manager, i);
    Drain();
    EXPECT_EQ(manager->playing_head | manager->playing_tail | manager->tick_head | manager->tick_tail, 0u);
  }
}

TEST_F(ObjectManagerTest, StartOfAnInstanceOnTheTickListLeavesTheTickListAlone) {
  uint32_t a = New();
  // Set by hand because StartObject is called without Play, which would normally set this bit.
  Obj(a)->state = kStateStartRequested;
  SoundObjectManager::StartObject(ctx, manager, a);
  SoundObjectManager::StartObject(ctx, manager, a);
  EXPECT_EQ(Ticking(), std::vector<uint32_t>{a});
  // Only the head is compared. Playing() could run forever here, since an instance entered twice
  // may end up linked to itself.
  EXPECT_EQ(manager->playing_head, a);  // the playing list has no guard
  EXPECT_EQ(definition->started_count, 2u);
}

TEST_F(ObjectManagerTest, AWrongPayloadSizeIsReportedAndExecuted) {
  uint32_t a = New();
  Obj(a)->state = kStateStartRequested;
  vos::GuestStackFrame frame(ctx, 12);
  auto* w = frame.host<be<uint32_t>>();
  w[0] = a;
  w[1] = uint32_t(ObjectCommand::Start);
  w[2] = 0u;
  // Pushed straight into the ring with 12 bytes where a command has 8. The first two words still
  // name the instance and the command, so the start takes place and the extra word costs one
  // trace.
  ASSERT_EQ(SoundCommandQueue::Push(ctx, &engine->commands, kObjectCommandOpcode, frame.guest(), 12), 1u);
  Drain();
  EXPECT_EQ(Obj(a)->state, uint32_t(kStatePlaying));
  auto traces = g_test_traces.Texts();
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_NE(traces[0].find("12 bytes"), std::string::npos) << traces[0];
  // An unknown code is reported and does nothing.
  w[1] = 16u;
  SoundObjectManager::ExecuteObjectCommand(ctx, manager, frame.guest(), 8);
  // The count runs on from the trace above: one for the size and one for the unknown code.
  EXPECT_EQ(g_test_traces.count, 2u);
}

TEST_F(ObjectManagerTest, AFullRingGivesTheRequestBitsBack) {
  // The large pushes stop while up to 4095 bytes may still be free, enough for an object command.
  // The 4-byte pushes then use up that rest, so that Play really meets a full ring. Nothing is
  // drained in this test, as that would make room again.
  vos::GuestStackFrame frame(ctx, 4096);
  while (SoundCommandQueue::Push(ctx, &engine->commands, 50, frame.guest(), 4096)) {
  }
  while (SoundCommandQueue::Push(ctx, &engine->commands, 50, frame.guest(), 4)) {
  }
  uint32_t a = New();
  EXPECT_EQ(SoundObjectManager::Play(ctx, manager, a), 0u);
  // Play has to take its request bit back when the push fails. Left set, it would make each later
  // Play return 0 as already starting, with no command on its way.
  EXPECT_EQ(Obj(a)->state, uint32_t(kStateIdle));
  EXPECT_EQ(SoundObjectManager::SetPaused(ctx, manager, a, 1), 0u);
  EXPECT_EQ(Obj(a)->state, uint32_t(kStateIdle));
}

TEST_F(ObjectManagerTest, ValueConnectionsFillPullAndClearThePortSlots) {
  uint32_t a = New(), c = New();
  // The output has no value of its own: it is declared with @in, so it offers what a's input slot
  // holds. The 0.25 travels from a's input through a's output into c's input slot.
  SlotOf<PullSlot>(a, kIn)->value = 0.25f;  // what a's output offers
  EXPECT_EQ(SoundObjectManager::ConnectValue(ctx, manager, a, Mod(kOut), c, Mod(kIn)), 1u);
  EXPECT_EQ(SlotOf<PullSlot>(c, kIn)->source_module, 0u);  // nothing before the worker runs
  Drain();
  EXPECT_EQ(SlotOf<PullSlot>(c, kIn)->source_instance, a);
  EXPECT_EQ(SlotOf<PullSlot>(c, kIn)->source_module, Mod(kOut));
  EXPECT_EQ(float(SlotOf<PullSlot>(c, kIn)->value), 0.0f);  // the value waits for the next pull
  EXPECT_EQ(SlotOf<LinkSlot>(a, kOut)->peer_instance, c);
  EXPECT_EQ(SlotOf<LinkSlot>(a, kOut)->peer_module, Mod(kIn));
  // The link alone moves no value. PerUpdate pulls it from the source into c's slot, and GetValue
  // then returns the copy stored there.
  CallVirtual<void>(ctx, Mod(kIn), SoundModuleSlot::PerUpdate, c);
  EXPECT_EQ(CallVirtual<float>(ctx, Mod(kIn), SoundModuleSlot::GetValue, c, 0u), 0.25f);

  SoundObjectManager::DisconnectValue(ctx, manager, c, Mod(kIn));
  Drain();
  EXPECT_EQ(SlotOf<PullSlot>(c, kIn)->source_instance | SlotOf<PullSlot>(c, kIn)->source_module, 0u);
  EXPECT_EQ(float(SlotOf<PullSlot>(c, kIn)->value), 0.25f);  // kept until the next pull
  // The disconnect names only the input, so the output's end has to be found through the source
  // words in c's slot and cleared with them.
  EXPECT_EQ(SlotOf<LinkSlot>(a, kOut)->peer_instance | SlotOf<LinkSlot>(a, kOut)->peer_module, 0u);
  CallVirtual<void>(ctx, Mod(kIn), SoundModuleSlot::PerUpdate, c);
  EXPECT_EQ(float(SlotOf<PullSlot>(c, kIn)->value), 0.0f);  // unconnected inputs read 0
  // Disconnecting an unconnected input only clears its own words.
  SoundObjectManager::DisconnectValueNow(ctx, manager, c, Mod(kIn));
  EXPECT_EQ(SlotOf<LinkSlot>(a, kOut)->peer_module, 0u);
}

TEST_F(ObjectManagerTest, EventConnectionsCarryOneEventPerPassAndDeliverItToTheChild) {
  uint32_t a = New(), c = New();
  SoundObjectManager::ConnectEvent(ctx, manager, a, Mod(kSend), c, Mod(kReceive));
  Drain();
  // Event slots record the peer's slot area, whereas value slots record the peer's instance. This
  // is also why Notify is called with a slot area while PerUpdate and Periodic take the instance.
  EXPECT_EQ(SlotOf<EventSlot>(a, kSend)->peer_slot_area, Obj(c)->slot_area);
  EXPECT_EQ(SlotOf<EventSlot>(a, kSend)->peer_module, Mod(kReceive));
  EXPECT_EQ(SlotOf<EventSlot>(c, kReceive)->peer_slot_area, Obj(a)->slot_area);
  EXPECT_EQ(SlotOf<EventSlot>(c, kReceive)->peer_module, Mod(kSend));
  // Two events before one flush arrive as one.
  CallVirtual<void>(ctx, Mod(kSend), SoundModuleSlot::Notify, uint32_t(Obj(a)->slot_area));
  CallVirtual<void>(ctx, Mod(kSend), SoundModuleSlot::Notify, uint32_t(Obj(a)->slot_area));
  // An event takes one step per pass: Notify marks a's output, PerUpdate moves the mark to c's
  // input, and Periodic hands it on to that input's child. The mark is a flag and not a counter,
  // so two notifications leave 1.
  CallVirtual<void>(ctx, Mod(kSend), SoundModuleSlot::PerUpdate, a);
  EXPECT_EQ(SlotOf<EventSlot>(a, kSend)->pending, 0);
  EXPECT_EQ(SlotOf<EventSlot>(c, kReceive)->pending, 1);
  // The input's periodic pass hands it to its child (c's own event output).
  CallVirtual<void>(ctx, Mod(kReceive), SoundModuleSlot::Periodic, c);
  EXPECT_EQ(SlotOf<EventSlot>(c, kReceive)->pending, 0);
  EXPECT_EQ(SlotOf<EventSlot>(c, kSend)->pending, 1);
  // An unconnected output drops its event.
  CallVirtual<void>(ctx, Mod(kSend), SoundModuleSlot::PerUpdate, c);
  EXPECT_EQ(SlotOf<EventSlot>(c, kSend)->pending, 0);

  SlotOf<EventSlot>(c, kReceive)->pending = 1;
  SoundObjectManager::DisconnectEvent(ctx, manager, c, Mod(kReceive));
  Drain();
  EXPECT_EQ(SlotOf<EventSlot>(c, kReceive)->peer_module | SlotOf<EventSlot>(c, kReceive)->peer_slot_area, 0u);
  EXPECT_EQ(SlotOf<EventSlot>(a, kSend)->peer_module | SlotOf<EventSlot>(a, kSend)->peer_slot_area, 0u);
  EXPECT_EQ(SlotOf<EventSlot>(c, kReceive)->pending, 1);  // pending bytes stay
  EXPECT_EQ(g_test_warnings.count, 0u);
}

TEST_F(ObjectManagerTest, AnEventForAChildThatTakesNoEventsIsWarnedAndDropped) {
  // The event input's child is x, a value input, which has no way to take an event. Module 1 is
  // the event input, as the second line of the definition.
  LockedObject* other = Load("definition d\nvalue_input x\nevent_input e @x\n");
  ASSERT_NE(other, nullptr);
  SoundObject* i = Create(other);
  uint32_t port = Guest(Module(other, 1));
  vos::GuestToHost<EventSlot>(SoundModule::SlotPointer(Module(other, 1), Guest(i)))->pending = 1;
  CallVirtual<void>(ctx, port, SoundModuleSlot::Periodic, Guest(i));
  EXPECT_EQ(g_test_warnings.count, 1u);
  EXPECT_EQ(vos::GuestToHost<EventSlot>(SoundModule::SlotPointer(Module(other, 1), Guest(i)))->pending, 0);
}

TEST_F(ObjectManagerTest, LinksWithAMissingOrForeignPartArePostedNever) {
  LockedObject* other = Load(kPorts);
  uint32_t a = New(), c = New();
  // A valid module, but of another loaded definition. Neither a nor c was created from it, so it
  // has no slot in their data.
  uint32_t foreign = Guest(Module(other, kIn));
  struct Case {
    uint32_t a, b, c, d;
  };
  // The first four cases blank one argument each, and the last passes a module that does not
  // belong to instance c.
  const Case cases[] = {{0, Mod(kOut), c, Mod(kIn)}, {a, 0, c, Mod(kIn)},       {a, Mod(kOut), 0, Mod(kIn)},
                        {a, Mod(kOut), c, 0},        {a, Mod(kOut), c, foreign}};
  for (const Case& k : cases) {
    EXPECT_EQ(SoundObjectManager::ConnectValue(ctx, manager, k.a, k.b, k.c, k.d), 0u);
    EXPECT_EQ(SoundObjectManager::ConnectStateC(ctx, manager, k.a, k.b, k.c, k.d), 0u);
  }
  EXPECT_EQ(SoundObjectManager::DisconnectEvent(ctx, manager, 0, Mod(kSend)), 0u);
  EXPECT_EQ(SoundObjectManager::DisconnectStateB(ctx, manager, a, 0), 0u);
  EXPECT_TRUE(RingEmpty());
  // One trace per refusal: five cases with two connects each make 10, and the two disconnects make
  // 12.
  EXPECT_EQ(g_test_traces.count, 12u);
}

TEST_F(ObjectManagerTest, TheFourStateCodesConnectAlikeAndTheFourUnlinksClearAlike) {
  LockedObject* d = Load("definition s\nmix_node2 mix @source\ncode:97 source 4 0 64\n");
  ASSERT_NE(d, nullptr);
  SoundObject* a = Create(d);
  SoundObject* c = Create(d);
  SoundModule* mix = Module(d, 0);
  SoundModule* source = Module(d, 1);
  using Connect = uint32_t (*)(vos::PPCContext&, SoundObjectManager*, uint32_t, uint32_t, uint32_t, uint32_t);
  using Unlink = uint32_t (*)(vos::PPCContext&, SoundObjectManager*, uint32_t, uint32_t);
  // Both arrays are indexed by the same i, so each connect has to stand at the same place as its
  // matching unlink.
  const Connect connects[] = {&SoundObjectManager::ConnectStateA, &SoundObjectManager::ConnectStateB,
                              &SoundObjectManager::ConnectStateC, &SoundObjectManager::ConnectStateD};
  const Unlink unlinks[] = {&SoundObjectManager::DisconnectStateA, &SoundObjectManager::DisconnectStateB,
                            &SoundObjectManager::DisconnectStateC, &SoundObjectManager::DisconnectStateD};
  // Reads the word at offset 52 of the mix state, where connecting puts the word found at offset
  // 40 of the source state. The address is worked out anew on each call.
  auto word52 = [&] { return uint32_t(*vos::GuestToHost<be<uint32_t>>(SoundModule::StatePointer(mix, Guest(a)) + 52)); };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    *vos::GuestToHost<be<uint32_t>>(SoundModule::StatePointer(source, Guest(c)) + 40) = 0x1000u + i;
    EXPECT_EQ(connects[i](ctx, manager, Guest(a), Guest(mix), Guest(c), Guest(source)), 1u);
    Drain();
    // Each round uses its own value, 0x1000 to 0x1003, so a word left over from an earlier round
    // cannot pass for a new connection.
    EXPECT_EQ(word52(), 0x1000u + i);
    EXPECT_EQ(unlinks[i](ctx, manager, Guest(a), Guest(mix)), 1u);
    Drain();
    EXPECT_EQ(word52(), 0u);
  }
}

TEST_F(ObjectManagerTest, HoldAndPausedBytesAreReadAndWrittenDirectly) {
  uint32_t a = New();
  // No drain follows, because the byte is written at once and not through the ring.
  EXPECT_EQ(SoundObjectManager::SetHold(manager, a, 1), 1);
  EXPECT_EQ(SoundObjectManager::GetHold(manager, a), 1);
  EXPECT_EQ(Obj(a)->hold, 1);
  EXPECT_EQ(SoundObjectManager::IsPaused(manager, a), 0);
}

TEST_F(ObjectManagerTest, PointerArrayReserveGrowsOnlyAndKeepsItsDataWhenTheHeapFails) {
  auto* array = machine.New<PointerArray>();
  ASSERT_EQ(PointerArray::Reserve(ctx, array, 4, 0), 1u);
  uint32_t data = array->data;
  auto* words = vos::GuestToHost<be<uint32_t>>(data);
  words[0] = 11u;
  words[1] = 22u;
  array->count = 2;
  struct Case {
    int32_t capacity;
    int32_t expect_capacity;
    bool same_data;
  };
  // The cases run on the same array, one after another. Asking for 4 or 3 leaves the capacity of 4
  // and the data in place, while 9 moves the data and has to carry the stored words along.
  const Case cases[] = {{4, 4, true}, {3, 4, true}, {9, 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    // The last argument tells how many words are in use and must survive a move. The first call
    // passed 0 because nothing was stored yet.
    EXPECT_EQ(PointerArray::Reserve(ctx, array, c.capacity, array->count), 1u);
    EXPECT_EQ(array->capacity, c.expect_capacity);
    EXPECT_EQ(array->data == data, c.same_data);
    EXPECT_EQ(vos::GuestToHost<be<uint32_t>>(array->data)[1], 22u);
  }
  // The growth to 9 moved the data, so the address is taken again before the failing request is
  // compared with it.
  data = array->data;
  EXPECT_EQ(PointerArray::Reserve(ctx, array, 0x7FFFFFFF, 2), 0u);  // the heap refuses
  EXPECT_EQ(array->data, data);
  EXPECT_EQ(array->capacity, 9);
  // Capacity 0 is the one request that shrinks: it gives up the data even though the count passed
  // is 2.
  EXPECT_EQ(PointerArray::Reserve(ctx, array, 0, 2), 1u);
  EXPECT_EQ(array->data, 0u);
  EXPECT_EQ(array->capacity, 0);
}

TEST_F(ObjectManagerTest, ManagerConstructionSetsItsTablesAndTheStoppedArray) {
  EXPECT_EQ(manager->table, kSoundObjectManagerVTable.guest());
  EXPECT_EQ(manager->stopped.capacity, kStoppedInitialCapacity);
  EXPECT_EQ(manager->stopped.count, 0);
  EXPECT_EQ(manager->render_block_size, kTestRenderBlock);
  EXPECT_GT(Profiler::Frequency(&manager->profiler), 0);
  // Looks the method up through the manager's guest table, so a slot number that no longer matches
  // the table's order is caught here.
  EXPECT_EQ(VirtualTarget(Guest(manager), uint32_t(SoundObjectManagerSlot::SetPaused)),
            vos::GuestAddressOf<&SoundObjectManager::SetPaused>());
}

// A manager the heap could not give its render block has none to offer: an instance that renders is not made
// (it would render into guest page 0), and once the block is there it is.
TEST_F(ObjectManagerTest, WithoutItsRenderBlockNoInstanceThatRendersIsMade) {
  LockedObject* dsp = Load("definition dsp\ncode:100 x 2 18 1\n");
  ASSERT_NE(dsp, nullptr);
  // The block pointer is global, so it is kept here and put back later in this test.
  const uint32_t block = *g_render_scratch;
  *g_render_scratch = 0u;
  // The allocation fails, and the pointer has to stay 0 instead of holding an unusable address.
  SoundObjectManager::InitRenderState(ctx, manager, 1u << 30);  // more than the guest heap holds
  EXPECT_EQ(*g_render_scratch, 0u);
  EXPECT_EQ(Create(dsp), nullptr);
  bool said = false;
  // Searches all warnings for the block message, so that the check does not depend on how many
  // others were given or in what order.
  for (const std::string& text : g_test_warnings.Texts())
    said |= text.find("the block holds 0") != std::string::npos;
  EXPECT_TRUE(said) << testing::PrintToString(g_test_warnings.Texts());
  *g_render_scratch = block;
  SoundObjectManager::InitRenderState(ctx, manager, kTestRenderBlock);
  // The same definition now succeeds, which shows that the refusal came from the absent block and
  // not from the definition.
  EXPECT_NE(Create(dsp), nullptr);
}

}  // namespace
}  // namespace ozu::test
