// Schema binding by name and the conversion of objects into the program's layout, through written files.
#include <functional>

#include "record_fixture.h"

namespace ozu::test {
namespace {

// The program's side of the probe: an enumeration (values 10, 20, 30), a flag set (8, 16, 32 in 32 bits) and a
// structure using every kind of member.
struct Probe {
  /* 0x00 */ be<uint32_t> mode;
  /* 0x04 */ be<uint32_t> bits;
  /* 0x08 */ gaddr text;
  /* 0x0C */ gaddr self;
  /* 0x10 */ gaddr items;
  /* 0x14 */ be<uint32_t> item_count;
  /* 0x18 */ be<float> scale;
};

class BindingTest : public RecordTest {
 protected:
  void SetUp() override {
    DescriptorBuilder b(machine);
    RegisterBuiltinDescriptors(ctx);
    TypeDescriptor* int32 = Descriptor("int32");
    TypeDescriptor* mode = b.Make("Mode", 4, {{"a", kMemberEnumValue, nullptr, 0, false, 10},
                                             {"b", kMemberEnumValue, nullptr, 0, false, 20},
                                             {"c", kMemberEnumValue, nullptr, 0, false, 30}});
    TypeDescriptor* bits = b.Make("Bits", 4, {{"x", kMemberFlagValue, nullptr, 0, false, 8},
                                             {"y", kMemberFlagValue, nullptr, 0, false, 16},
                                             {"z", kMemberFlagValue, nullptr, 0, false, 32},
                                             {nullptr, kMemberFlagStorage, int32}});
    TypeDescriptor* probe = b.Make("Probe", sizeof(Probe), {});
    // The probe's members, written after the descriptor so that `self` can name it.
    TypeDescriptor* with_members =
        b.Make("Probe", sizeof(Probe),
               {{"mode", kMemberTyped, mode, 0},
                {"bits", kMemberFlags, int32, 4, false, vos::HostToGuest(bits)},
                {"text", kMemberTyped, Descriptor("string"), 8},
                {"self", kMemberLocalRef, probe, 12},
                {"items", kMemberTyped, int32, 16, true},
                {"scale", kMemberTyped, Descriptor("float"), 24}});
    probe->members = with_members->members;
    for (TypeDescriptor* d : {mode, bits, probe}) RegisterDescriptor(ctx, d);
    ASSERT_NE(Compile(), nullptr);
  }

  // The file's side: the same names, with an extra field the program does not know.
  static RecordFileWriter Writer(Value value) {
    RecordFileWriter w;
    w.AddType(Enumeration("mode", {"a", "b", "c"}));
    w.AddType(Enumeration("bits", {"x", "y", "z"}, true));
    w.AddType(Struct("probe", {"mode:mode", "bits:bits", "text:string", "self:&probe", "items:int32[]",
                               "scale:float", "unknown:int32"}));
    w.AddObject(Object("p", "probe", std::move(value), 7));
    return w;
  }
  static Value Full() {
    return T({{"mode", S("b")},
              {"bits", L({S("x"), S("z")})},
              {"text", S("hi")},
              {"self", T({{"text", S("inner")}})},
              {"items", L({I(5), I(6), I(7)})},
              {"scale", F(2.5)},
              {"unknown", I(99)}});
  }
  // Links the file and returns the probe's converted value.
  Probe* LinkProbe(const std::vector<uint8_t>& file) {
    RecordPool* pool = NewPool();
    ObjectMap* map = Link(pool, file, Reporter());
    EXPECT_NE(map, nullptr);
    if (!map) return nullptr;
    RecordSlot* slot = SlotOf(map, 0);
    EXPECT_NE(slot, nullptr);
    return slot ? Data<Probe>(slot) : nullptr;
  }
  // File offset of the probe's stored value (the first run of the only object).
  static uint32_t ValueAt(const std::vector<uint8_t>& file) { return SectionOffset(file, 7); }
};

TEST_F(BindingTest, ConvertsEveryKindOfMemberInBothVersions) {
  for (uint32_t version : {1u, 2u}) {
    Probe* p = LinkProbe(Writer(Full()).Write(version));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->mode, 20u);
    EXPECT_EQ(p->bits, 40u);  // x and z
    EXPECT_EQ(TextAt(p->text), "hi");
    ASSERT_NE(p->self, 0u);
    EXPECT_EQ(TextAt(vos::GuestToHost<Probe>(p->self)->text), "inner");
    ASSERT_EQ(p->item_count, 3u);
    auto* items = vos::GuestToHost<be<int32_t>>(p->items);
    EXPECT_EQ(items[0], 5);
    EXPECT_EQ(items[2], 7);
    EXPECT_EQ(p->scale, 2.5f);
    // The file type "probe" bound to "Probe"; its field "unknown" did not, and was reported.
    EXPECT_TRUE(Reported("no member 'unknown'")) << version;
  }
}

TEST_F(BindingTest, ValuesThatDoNotResolveLeaveTheirDestination) {
  const std::vector<uint8_t> file = Writer(Full()).Write(1);
  const uint32_t value = ValueAt(file);
  const uint32_t extra_size = Get32(file, SectionOffset(file, 5) + 12);
  struct Case {
    const char* what;
    uint32_t offset;  // in the stored value
    uint32_t word;
    std::function<void(const Probe*)> check;
  };
  const std::vector<Case> cases = {
      {"enumeration index 5 of 3", 0, 5, [](const Probe* p) { EXPECT_EQ(p->mode, 0u); }},
      {"flag mask 0b101", 4, 5, [](const Probe* p) { EXPECT_EQ(p->bits, 40u); }},
      {"flag mask with bits past the names", 4, 0xFFFFFFF8u, [](const Probe* p) { EXPECT_EQ(p->bits, 0u); }},
      {"text offset at the extra size", 8, extra_size, [](const Probe* p) { EXPECT_EQ(p->text, 0u); }},
      {"text offset at the last extra byte", 8, extra_size - 1,
       [](const Probe* p) {
         ASSERT_NE(p->text, 0u);
         EXPECT_EQ(*vos::GuestToHost<const char>(p->text), 0);
       }},
      {"reference to run 0 element 0", 12, 0x00000000,
       [](const Probe* p) { EXPECT_EQ(p->self, vos::HostToGuest(p)); }},
      {"reference to a run that does not exist", 12, 0x00400000, [](const Probe* p) { EXPECT_EQ(p->self, 0u); }},
      {"reference past its run's elements", 12, 0x00000001, [](const Probe* p) { EXPECT_EQ(p->self, 0u); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = file;
    Set32(b, value + c.offset, c.word);
    Probe* p = LinkProbe(b);
    ASSERT_NE(p, nullptr) << c.what;
    SCOPED_TRACE(c.what);
    c.check(p);
  }
}

TEST_F(BindingTest, ArrayReferencesMustLieInsideTheirRun) {
  const std::vector<uint8_t> file = Writer(Full()).Write(1);
  const uint32_t items = ValueAt(file) + 16;
  const uint16_t run = Get16(file, items);
  struct Case {
    uint16_t first;
    uint32_t count;
    uint32_t expected_count;  // 0: left untouched
  };
  for (const Case& c : {Case{0, 3, 3}, Case{1, 2, 2}, Case{1, 3, 0}, Case{3, 0, 0}, Case{2, 0xFFFFFFFF, 0}}) {
    std::vector<uint8_t> b = file;
    Set16(b, items + 2, c.first);
    Set32(b, items + 4, c.count);
    Probe* p = LinkProbe(b);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->item_count, c.expected_count) << c.first << "+" << c.count;
    if (c.expected_count == 0) {
      EXPECT_EQ(p->items, 0u);
    }
  }
  // A run of another type is refused too.
  std::vector<uint8_t> b = file;
  Set16(b, items, 0);  // run 0 holds the probe itself
  EXPECT_EQ(LinkProbe(b)->items, 0u);
  (void)run;
}

TEST_F(BindingTest, TypesThatDoNotMatchStayUnbound) {
  // Same name, other kind: the program's Probe is a structure, this one an enumeration.
  RecordFileWriter w;
  w.AddType(Enumeration("Probe", {"a"}));
  w.AddObject(Object("p", "Probe", S("a"), 7));
  RecordPool* pool = NewPool();
  ObjectMap* map = Link(pool, w.Write(1), Reporter());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(SlotOf(map, 0), nullptr);
  EXPECT_EQ(pool->used, 0u);
  EXPECT_TRUE(Reported("record type 'Probe' does not match"));
}

TEST_F(BindingTest, AStoredBasicValueTooSmallForItsCodeDoesNotBind) {
  // A 64-bit float stored in 4 bytes would make the conversion read past the value: the type does not bind.
  RecordFileWriter w;
  w.AddObject(Object("d", "double", F(1.0), 7));
  std::vector<uint8_t> b = w.Write(1);
  Set16(b, SectionOffset(b, 0) + 12 * TypeIndex(b, "double") + 10, 4);
  Set32(b, SectionOffset(b, 5) + 8, 4);  // the object's data size
  Set32(b, 68, 4);                       // the payload size
  ASSERT_TRUE(Valid(b));
  RecordPool* pool = NewPool();
  ObjectMap* map = Link(pool, b, Reporter());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(SlotOf(map, 0), nullptr);
  EXPECT_TRUE(Reported("record type 'double' does not match"));
}

}  // namespace
}  // namespace ozu::test
