// The record pool: slots in key order, generations, handles and the linking of buffers into it.
#include "record_fixture.h"

namespace ozu::test {

// The list is a function-local static, so the guest routines below, which are free functions, and
// the tests share one list. It outlives each test, which is why SetUp empties it.
std::vector<std::string>& OnLoadCalls() {
  static std::vector<std::string> calls;
  return calls;
}
// The flag goes into the text, so one list shows which routine ran, in what order and for what
// reason: flag 0 comes with a load, flag 1 with an unload.
void OnLoudLoaded(uint32_t flag, RecordSlot*, uint32_t, uint32_t) {
  OnLoadCalls().push_back("loud " + std::to_string(flag));
}
void OnLoudBaseLoaded(uint32_t flag, RecordSlot*, uint32_t, uint32_t) {
  OnLoadCalls().push_back("base " + std::to_string(flag));
}

}  // namespace ozu::test

VOS_GUEST_FUNCTION(ozu::test::OnLoudLoaded);
VOS_GUEST_FUNCTION(ozu::test::OnLoudBaseLoaded);

namespace ozu::test {
namespace {

class PoolTest : public RecordTest {
 protected:
  // The order matters. The built-in descriptors must be registered before Descriptor("int32") can
  // find one, and the test's own descriptors before Compile builds the compiled types from the
  // table.
  void SetUp() override {
    DescriptorBuilder b(machine);
    RegisterBuiltinDescriptors(ctx);
    TypeDescriptor* int32 = Descriptor("int32");
    TypeDescriptor* counter = b.Make("Counter", 4, {{"v", kMemberBasic, int32, 0}});
    // The field sits at offset 4, not 0, so a test that reads an Other object finds w in its
    // second 32-bit word.
    TypeDescriptor* other = b.Make("Other", 8, {{"w", kMemberBasic, int32, 4}});
    // A part at offset 16 of its derived type.
    TypeDescriptor* part = b.Make("Part", 4, {{"v", kMemberBasic, int32, 0}});
    // Whole has w in bytes 0 to 3 and its Part in bytes 16 to 19, which gives the size of 20.
    // Part's v, at offset 0 of Part, is therefore at offset 16 of Whole.
    TypeDescriptor* whole = b.Make("Whole", 20, {{"w", kMemberBasic, int32, 0}, {nullptr, kMemberBase, part, 16}});
    TypeDescriptor* loud_base =
        b.Make("LoudBase", 4, {{"v", kMemberBasic, int32, 0},
                               {nullptr, kMemberOnLoad, nullptr, 0, false, vos::GuestAddressOf<&OnLoudBaseLoaded>()}});
    TypeDescriptor* loud =
        b.Make("Loud", 4, {{nullptr, kMemberBase, loud_base, 0},
                           {nullptr, kMemberOnLoad, nullptr, 0, false, vos::GuestAddressOf<&OnLoudLoaded>()}});
    // Quiet names no on-load routine of its own, so the one of LoudBase is left to run for it.
    TypeDescriptor* quiet = b.Make("Quiet", 4, {{nullptr, kMemberBase, loud_base, 0}});
    for (TypeDescriptor* d : {counter, other, part, whole, loud_base, loud, quiet}) RegisterDescriptor(ctx, d);
    ASSERT_NE(Compile(), nullptr);
    OnLoadCalls().clear();
  }
  // The types as the record file declares them. The names match the descriptors from SetUp, except
  // for Stranger, but no offsets are given here, so a file type and its descriptor can differ in
  // layout.
  static RecordFileWriter Schema() {
    RecordFileWriter w;
    w.AddType(Struct("Counter", {"v:int32"}));
    w.AddType(Struct("Other", {"w:int32"}));
    w.AddType(Struct("Part", {"v:int32"}));
    w.AddType(Struct("Whole", {"w:int32"}, {"Part"}));
    w.AddType(Struct("LoudBase", {"v:int32"}));
    w.AddType(Struct("Loud", {}, {"LoudBase"}));
    w.AddType(Struct("Quiet", {}, {"LoudBase"}));
    w.AddType(Struct("Stranger", {"v:int32"}));  // the program has no such type
    return w;
  }
  // A buffer of Counter objects with keys first, first + 1, ..., each holding its key plus `bump`.
  static std::vector<uint8_t> Counters(uint32_t first, uint32_t count, int32_t bump = 0, const char* type = "Counter") {
    RecordFileWriter w = Schema();
    // Counters(1, 3, 100) makes objects c1, c2 and c3 with keys 1, 2 and 3 and values 101, 102 and
    // 103. Other calls its field w, while every other type passed here must have a v.
    for (uint32_t k = first; k < first + count; ++k)
      w.AddObject(Object("c" + std::to_string(k), type,
                         std::string(type) == "Other" ? T({{"w", I(k + bump)}}) : T({{"v", I(k + bump)}}), k));
    return w.Write(1);
  }
  RecordHandle Handle(RecordSlot* slot, const char* type) {
    RecordHandle h;
    // MakeHandle leaves the handle alone when the object is not of the wanted type, so it has to
    // start as a valid null handle.
    MakeNullHandle(&h);
    MakeHandle(&h, slot, Compiled(type));
    return h;
  }
  static std::vector<uint32_t> OrderedKeys(RecordPool* pool) {
    std::vector<uint32_t> keys;
    // Only the first `used` entries of the order array stand for slots that hold a key.
    for (uint32_t i = 0; i < pool->used; ++i) keys.push_back(pool->ordered.get()[i]->key);
    return keys;
  }
};

TEST_F(PoolTest, CreateRefusesWithoutTypesOrOwnerAndChainsTheSlots) {
  EXPECT_EQ(RecordPool::Create(nullptr, 4, 1), nullptr);
  EXPECT_EQ(RecordPool::Create(GetCompiledTypes(), 4, 0), nullptr);
  // 0x20000000 slots of 16 bytes need 0x200000000 bytes. Cut to 32 bits that product is 0, so a
  // plain 32-bit multiplication would not show that the size is too large.
  EXPECT_EQ(RecordPool::Create(GetCompiledTypes(), 0x20000000, 1), nullptr);  // 16 bytes each: past 32 bits
  RecordPool* pool = NewPool(3);
  ASSERT_NE(pool, nullptr);
  RecordSlot* s = pool->slots.get();
  // While a slot is free, its object field holds the guest address of the next free slot, and 0
  // ends the chain. With three slots the chain is 0, 1, 2.
  EXPECT_EQ(pool->free_list.get(), &s[0]);
  EXPECT_EQ(s[0].object, vos::HostToGuest(&s[1]));
  EXPECT_EQ(s[2].object, 0u);
  EXPECT_EQ(s[1].generation, 1);
  EXPECT_EQ(s[1].type.get(), g_null_type.get());
  // Key 0 and a missing type are both refused, even though the pool has free slots.
  EXPECT_EQ(RecordPool::AllocSlot(pool, 0, Compiled("Counter")), nullptr);
  EXPECT_EQ(RecordPool::AllocSlot(pool, 5, nullptr), nullptr);
}

TEST_F(PoolTest, NewKeysTakeSlotsInKeyOrder) {
  RecordPool* pool = NewPool(10);
  ASSERT_NE(Link(pool, Counters(20, 2)), nullptr);
  // Keys 10 and 11 arrive after 20 and 21 and must go in front of them, then 15 must go between
  // the two pairs. Appending alone would give 20, 21, 10, 11, 15.
  ObjectMap* map = Link(pool, Counters(10, 2));
  ASSERT_NE(map, nullptr);
  ASSERT_NE(Link(pool, Counters(15, 1)), nullptr);
  EXPECT_EQ(pool->used, 5u);
  EXPECT_EQ(OrderedKeys(pool), (std::vector<uint32_t>{10, 11, 15, 20, 21}));
  // The map covers just the objects of its own buffer, in buffer order, while the pool now holds
  // five. Entry 1 is key 11, whose value is also 11 because bump is 0.
  EXPECT_EQ(map->count, 2u);
  EXPECT_EQ(*Data<be<int32_t>>(SlotOf(map, 1)), 11);
  EXPECT_EQ(SlotOf(map, 1)->load_count, 1);
}

TEST_F(PoolTest, CapacityIsCheckedAgainstEveryObjectOfTheBufferBeforeAnythingChanges) {
  RecordPool* pool = NewPool(4);
  ASSERT_NE(Link(pool, Counters(1, 2)), nullptr);
  // Two of four slots are taken, so a buffer of three objects does not fit. The copy lets the test
  // compare the occupied slots byte for byte after the refused link.
  std::vector<RecordSlot> before(pool->slots.get(), pool->slots.get() + 4);
  EXPECT_EQ(Link(pool, Counters(10, 3), Reporter()), nullptr);
  EXPECT_TRUE(Reported("3 objects")) << ReportedMessages().size();
  EXPECT_TRUE(Reported("2 free slots"));
  EXPECT_EQ(pool->used, 2u);
  EXPECT_EQ(0, std::memcmp(before.data(), pool->slots.get(), sizeof(RecordSlot) * 2));

  // Keys already in the pool count too: 150 of 200 used, the same 150 again do not fit.
  RecordPool* big = NewPool(200);
  ASSERT_NE(Link(big, Counters(1, 150)), nullptr);
  EXPECT_EQ(Link(big, Counters(1, 150), Reporter()), nullptr);
  EXPECT_EQ(big->used, 150u);
}

TEST_F(PoolTest, RelinkingTheSameKeysKeepsSlotsAndHandles) {
  RecordPool* pool = NewPool(10);
  ObjectMap* first = Link(pool, Counters(1, 3));
  ASSERT_NE(first, nullptr);
  // Entry 2 is the object with key 3. The handle is made before the second link on purpose, to see
  // whether it follows the slot to the new data.
  RecordHandle h = Handle(SlotOf(first, 2), "Counter");
  EXPECT_EQ(*vos::GuestToHost<be<int32_t>>(h.Resolve()), 3);
  ObjectMap* second = Link(pool, Counters(1, 3, 100));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(pool->used, 3u);
  EXPECT_EQ(SlotOf(second, 2), SlotOf(first, 2));
  // The type is the same, so the generation stays at 1 and just the load count rises. The old
  // handle now reads 3 + 100 = 103.
  EXPECT_EQ(SlotOf(second, 2)->generation, 1);
  EXPECT_EQ(SlotOf(second, 2)->load_count, 2);
  EXPECT_EQ(*vos::GuestToHost<be<int32_t>>(h.Resolve()), 103);
}

TEST_F(PoolTest, AnotherTypeForAKeyMakesOldHandlesStale) {
  RecordPool* pool = NewPool(10);
  ObjectMap* first = Link(pool, Counters(1, 1));
  RecordSlot* slot = SlotOf(first, 0);
  RecordHandle old = Handle(slot, "Counter");
  ASSERT_NE(Link(pool, Counters(1, 1, 5, "Other")), nullptr);
  // The change of type raises the generation from 1 to 2, and the handle made before it resolves
  // to 0 instead of reading an Other object as a Counter.
  EXPECT_EQ(slot->generation, 2);
  EXPECT_EQ(slot->type.get(), Compiled("Other"));
  EXPECT_EQ(old.Resolve(), 0u);
  RecordHandle fresh = Handle(slot, "Other");
  // Index 1 is the word at offset 4, where Other keeps w. Its value is key 1 plus bump 5.
  EXPECT_EQ(vos::GuestToHost<be<int32_t>>(fresh.Resolve())[1], 6);
}

TEST_F(PoolTest, ARetypedKeyWithoutDataDropsItsOldData) {
  RecordPool* pool = NewPool(10);
  RecordSlot* slot = SlotOf(Link(pool, Counters(1, 1)), 0);
  RecordFileWriter w = Schema();
  ObjectDef o = Object("c1", "Other", T({}), 1);
  // The file still lists key 1 with its new type but carries no bytes for it, so there is nothing
  // to put in place of the old object.
  o.has_data = false;
  w.AddObject(o);
  ASSERT_NE(Link(pool, w.Write(1)), nullptr);
  // Data of the old type never stays under the new one.
  EXPECT_EQ(slot->type.get(), Compiled("Other"));
  EXPECT_EQ(slot->object, 0u);
}

TEST_F(PoolTest, ObjectsOfUnboundTypesGetNoSlot) {
  RecordPool* pool = NewPool(10);
  RecordSlot* slot = SlotOf(Link(pool, Counters(1, 1)), 0);
  // Without data for the key the old data stays; with data, it is released and nothing replaces it.
  RecordFileWriter w = Schema();
  ObjectDef no_data = Object("c1", "Stranger", T({}), 1);
  no_data.has_data = false;
  w.AddObject(no_data);
  w.AddObject(Object("new", "Stranger", T({{"v", I(1)}}), 50));
  ObjectMap* map = Link(pool, w.Write(1));
  ASSERT_NE(map, nullptr);
  // Both objects keep their entry in the map, with a null slot, so later indexes still match the
  // buffer's object order. Key 50 takes no slot, and key 1 stays a Counter with its data.
  EXPECT_EQ(SlotOf(map, 0), nullptr);
  EXPECT_EQ(SlotOf(map, 1), nullptr);
  EXPECT_EQ(pool->used, 1u);
  EXPECT_NE(slot->object, 0u);
  EXPECT_EQ(slot->type.get(), Compiled("Counter"));

  RecordFileWriter with = Schema();
  with.AddObject(Object("c1", "Stranger", T({{"v", I(1)}}), 1));
  ASSERT_NE(Link(pool, with.Write(1)), nullptr);
  // The data is gone, but the slot was not given another type, so its generation stays at 1.
  EXPECT_EQ(slot->object, 0u);
  EXPECT_EQ(slot->generation, 1);
}

TEST_F(PoolTest, AHandleToABasePartCarriesItsOffset) {
  RecordFileWriter w = Schema();
  w.AddObject(Object("whole", "Whole", T({{"w", I(1)}, {"v", I(2)}}), 9));
  RecordPool* pool = NewPool(10);
  ObjectMap* map = Link(pool, w.Write(1));
  RecordHandle part = Handle(SlotOf(map, 0), "Part");
  // The handle points at the slot of the whole object and adds 16 when it resolves, which lands on
  // Part's v with value 2 and not on w with value 1.
  EXPECT_EQ(part.offset, 16);
  EXPECT_EQ(*vos::GuestToHost<be<int32_t>>(part.Resolve()), 2);
  // A type the object is not leaves the handle as it was.
  RecordHandle none = Handle(SlotOf(map, 0), "Counter");
  EXPECT_EQ(none.slot.get(), g_default_named_record.get());
  EXPECT_EQ(none.Resolve(), 0u);
}

TEST_F(PoolTest, OnlyTheMostDerivedOnLoadRoutineRuns) {
  RecordFileWriter w = Schema();
  w.AddObject(Object("loud", "Loud", T({{"v", I(1)}}), 1));
  w.AddObject(Object("quiet", "Quiet", T({{"v", I(1)}}), 2));
  RecordPool* pool = NewPool(10);
  ASSERT_NE(Link(pool, w.Write(1)), nullptr);
  // Loud runs its own routine and the one of LoudBase is not called as well. Quiet has none, so
  // the base routine runs for it.
  EXPECT_EQ(OnLoadCalls(), (std::vector<std::string>{"loud 0", "base 0"}));
  // Loading again first unloads what is there.
  OnLoadCalls().clear();
  ASSERT_NE(Link(pool, w.Write(2)), nullptr);
  // Both objects are unloaded with flag 1 before either new one is loaded with flag 0. An unload
  // and load per object would give loud 1, loud 0, base 1, base 0.
  EXPECT_EQ(OnLoadCalls(), (std::vector<std::string>{"loud 1", "base 1", "loud 0", "base 0"}));
}

}  // namespace
}  // namespace ozu::test
