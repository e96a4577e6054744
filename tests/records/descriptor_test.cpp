// Type descriptors: registration, compilation and its limits, look-ups by name.
#include <functional>

#include "record_fixture.h"

namespace ozu::test {
namespace {

using Member = DescriptorBuilder::Member;
using vos::PPCContext;

// Drives type descriptors through registration and compilation, then checks the look-ups that
// depend on the result. Registration only fills `g_descriptor_table`; `DescriptorTableInit` then
// judges the whole table at once and either yields one block of compiled types or refuses
// everything. The fixture's tests work in the machine that `RecordTest` supplies, while the
// compilation cases go through `CompileWith`, which gives each one a new machine so that no
// registration carries over. Built-in descriptors have to be registered before any type whose
// members refer to them.
class DescriptorTest : public RecordTest {};

TEST_F(DescriptorTest, GameDescriptorsCompileOnceAndAreFoundByName) {
  CompiledTypeBlock* block = Compile();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(g_descriptor_table->init_count, 1u);
  // Equal counts mean that each registered descriptor received a compiled type.
  EXPECT_EQ(block->type_count, g_descriptor_table->count);

  // The query is in lower case and the type is "Vector3": the look-up ignores case, and the
  // compiled name keeps its own spelling.
  CompiledType* vector3 = FindCompiledType(block, "vector3");
  ASSERT_NE(vector3, nullptr);
  EXPECT_EQ(TextAt(vector3->name), "Vector3");
  EXPECT_EQ(vector3->kind(), kClassStruct);
  EXPECT_EQ(vector3->member_count(), 3u);
  EXPECT_EQ(FindCompiledType(block, "NoSuchType"), nullptr);

  CompiledType* named = FindCompiledType(block, "NamedRecord");
  EXPECT_EQ(named->on_load, vos::GuestAddressOf<&NamedValueTable::OnNamedRecordLoaded>());
  EXPECT_EQ(FindCompiledType(block, "ShapeData")->destroy, vos::GuestAddressOf<&ReleaseShapeCache>());
  // Member look-up ignores case as well. One packed word holds both the member's form and its
  // offset, so each is read through its own accessor.
  CompiledMember* model = CompiledType::FindMember(named, "MODEL");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(MemberCodeOf(model->packed), uint32_t(kMemberHandle));
  EXPECT_EQ(MemberOffset(model->packed), 4u);
  // A typed member takes its form from its type: an enumeration here.
  EXPECT_EQ(MemberCodeOf(CompiledType::FindMember(named, "orientation")->packed), uint32_t(kMemberEnum));
  // The base comes first and the candidate second; swapping them turns the answer to false, as the
  // next check shows.
  EXPECT_TRUE(CompiledType::IsSameOrDerived(Compiled("ShapeNode"), Compiled("ArcNode")));
  EXPECT_FALSE(CompiledType::IsSameOrDerived(Compiled("ArcNode"), Compiled("ShapeNode")));
  EXPECT_EQ(FindCompiledType(block, "uint16")->basic_code(), rf::kUInt16);

  // A second initialisation only counts.
  EXPECT_TRUE(DescriptorTableInit(ctx));
  EXPECT_EQ(g_descriptor_table->init_count, 2u);
  // The block keeps its address, so pointers taken after the first initialisation, such as
  // `named`, still belong to the current block.
  EXPECT_EQ(GetCompiledTypes(), block);
}

// The built-in descriptors are not registered here, so the count starts at 0 and the loop fills
// all 512 places. One descriptor can fill them all because registration accepts repeats; a repeat
// is refused only on compilation.
TEST_F(DescriptorTest, The513thRegistrationIsRefusedWithAMessage) {
  LogCapture log;
  DescriptorBuilder build(machine);
  TypeDescriptor* d = build.Make("Spare", 4, {});
  for (int i = 0; i < 512; ++i) RegisterDescriptor(ctx, d);
  EXPECT_EQ(g_descriptor_table->count, 512u);
  RegisterDescriptor(ctx, build.Make("Late", 4, {}));
  EXPECT_EQ(g_descriptor_table->count, 512u);
  // The last place still holds the earlier descriptor: the refused one overwrote nothing.
  EXPECT_EQ(g_descriptor_table->descriptors[511].get(), d);
  EXPECT_TRUE(log.Contains("test_descriptors(2)"));
}

// Compiles the game's descriptors together with those `add` registers, in a fresh machine.
bool CompileWith(std::function<void(GuestMachine&, PPCContext&, DescriptorBuilder&)> add, std::string* messages) {
  GuestMachine fresh;
  LogCapture log;
  DescriptorBuilder build(fresh);
  // The built-in types go in first because `add` looks them up with `BuiltinNamed` while it builds
  // its members.
  RegisterBuiltinDescriptors(fresh.ctx());
  add(fresh, fresh.ctx(), build);
  bool ok = DescriptorTableInit(fresh.ctx());
  // A refusal has to undo the whole compilation: no initialisation counted, no block published and
  // no descriptor pointing at a compiled type. The registrations themselves remain, which is why
  // the loop can still walk them.
  if (!ok) {
    EXPECT_EQ(g_descriptor_table->init_count, 0u);
    EXPECT_EQ(GetCompiledTypes(), nullptr);
    for (uint32_t i = 0; i < g_descriptor_table->count; ++i)
      EXPECT_EQ(g_descriptor_table->descriptors[i]->compiled.guest(), 0u) << "compiled type left behind";
  }
  // Lines are appended, so the caller passes an empty string for each run. They are copied out
  // here because the capture ends with this function.
  for (const std::string& line : log.lines()) *messages += line + "\n";
  return ok;
}

// Scans the table of the current machine in order of registration and returns the first exact
// match, or null. Unlike `FindCompiledType` it respects case and works before compilation. The
// pointer belongs to that machine, so it must be fetched inside a case's `add` and not kept for
// another case.
TypeDescriptor* BuiltinNamed(const char* name) {
  for (uint32_t i = 0; i < g_descriptor_table->count; ++i)
    if (std::strcmp(vos::GuestToHost<const char>(g_descriptor_table->descriptors[i]->name), name) == 0)
      return g_descriptor_table->descriptors[i].get();
  return nullptr;
}

TEST(DescriptorCompileTest, ChecksOfCompilation) {
  struct Case {
    const char* what;
    std::function<void(GuestMachine&, PPCContext&, DescriptorBuilder&)> add;
    bool compiles;
    const char* message = nullptr;  // what the refusal says, where a case names it
  };
  // Builds an `add` that registers a single type. The case table is made before any case's machine
  // exists, so members carry the small numbers 1 to 3 in place of descriptor pointers, and these
  // are exchanged for real ones when the case runs. A null type is passed on unchanged, which lets
  // the cases about missing types reach the compiler.
  auto one = [](const char* name, uint32_t size, std::vector<Member> members) {
    return [=](GuestMachine&, PPCContext& ctx, DescriptorBuilder& b) {
      // Worked on as a copy, since values captured by this lambda are const inside it.
      std::vector<Member> resolved = members;
      for (Member& m : resolved) {
        if (m.type == reinterpret_cast<TypeDescriptor*>(1)) m.type = BuiltinNamed("int32");
        if (m.type == reinterpret_cast<TypeDescriptor*>(2)) m.type = BuiltinNamed("float");
        if (m.type == reinterpret_cast<TypeDescriptor*>(3)) m.type = BuiltinNamed("int64");
      }
      RegisterDescriptor(ctx, b.Make(name, size, resolved));
    };
  };
  // Markers for `one` and `flag_set`, which compare them; they must never be dereferenced.
  auto* int32 = reinterpret_cast<TypeDescriptor*>(1);
  auto* f32 = reinterpret_cast<TypeDescriptor*>(2);
  auto* i64 = reinterpret_cast<TypeDescriptor*>(3);
  auto flag_set = [](TypeDescriptor* storage_marker) {
    return [=](GuestMachine&, PPCContext& ctx, DescriptorBuilder& b) {
      // Marker 2 selects float; any other marker selects int64.
      TypeDescriptor* storage = BuiltinNamed(storage_marker == reinterpret_cast<TypeDescriptor*>(2) ? "float" : "int64");
      RegisterDescriptor(ctx, b.Make("Bits", 8, {{"a", kMemberFlagValue, nullptr, 0, false, 1},
                                                   {nullptr, kMemberFlagStorage, storage}}));
    };
  };
  // A structure holding a flag-set member stored in `storage`, over a flag set stored in `set_storage` (none:
  // the member names no flag set).
  auto flags_member = [](const char* storage, const char* set_storage) {
    return [=](GuestMachine&, PPCContext& ctx, DescriptorBuilder& b) {
      uint32_t set = 0;
      if (set_storage) {
        TypeDescriptor* bits = b.Make("Bits", 8, {{"a", kMemberFlagValue, nullptr, 0, false, 1},
                                                  {nullptr, kMemberFlagStorage, BuiltinNamed(set_storage)}});
        RegisterDescriptor(ctx, bits);
        // The member names its flag set by guest address, in the field that holds the value for an
        // enumerator. Without a set it stays 0.
        set = vos::HostToGuest(bits);
      }
      RegisterDescriptor(ctx, b.Make("Holder", 8, {{"bits", kMemberFlags, BuiltinNamed(storage), 0, false, set}}));
    };
  };
  // Many cases come in pairs that differ in one respect, so that the refusal can be traced to it.
  // Two members at one offset are refused, yet two enumerators of one value are accepted; "Size"
  // beside "size" is accepted, yet "v" twice is not. In "Short", a 4-byte member at offset 2 would
  // end at 6 in a type of 4 bytes.
  const std::vector<Case> cases = {
      {"nothing added", [](GuestMachine&, PPCContext&, DescriptorBuilder&) {}, true},
      {"flag-set member over its flag set", flags_member("int32", "int32"), true},
      {"flag-set member naming no flag set", flags_member("int32", nullptr), false,
       "member 1 'bits' of type 'Holder': the flag-set value has no matching flag set"},
      {"flag-set member over a set stored in another width", flags_member("int32", "int64"), false,
       "the flag-set value has no matching flag set"},
      {"flag-set member naming a structure",
       [](GuestMachine&, PPCContext& ctx, DescriptorBuilder& b) {
         // Registered just as a real flag set would be, which leaves its kind as the reason for
         // the refusal.
         TypeDescriptor* plain = b.Make("Plain", 4, {});
         RegisterDescriptor(ctx, plain);
         RegisterDescriptor(ctx, b.Make("Holder", 4, {{"bits", kMemberFlags, BuiltinNamed("int32"), 0, false,
                                                       vos::HostToGuest(plain)}}));
       },
       false, "the flag-set value has no matching flag set"},
      {"enumerator with a type", one("Typed", 4, {{"a", kMemberEnumerator, int32, 0, false, 1}}), false,
       "member 1 'a' of type 'Typed': an enumerator has a type"},
      {"enumerator without a type", one("Untyped", 4, {{"a", kMemberEnumerator, nullptr, 0, false, 1}}), true},
      {"two members at offset 0", one("Pair", 8, {{"a", kMemberBasic, int32, 0}, {"b", kMemberBasic, int32, 0}}),
       false},
      {"two enumerators of one value", one("Twin", 4, {{"a", kMemberEnumValue, nullptr, 0, false, 7},
                                                       {"b", kMemberEnumValue, nullptr, 0, false, 7}}),
       true},
      {"name with a leading digit", one("3d", 4, {}), false},
      {"name with a byte above 0x7F", one("caf\xC3\xA9", 4, {}), false},
      {"name with two underscores", one("a__b", 4, {}), false},
      {"name with a leading underscore", one("_lead", 4, {}), true},
      {"member name with two underscores", one("Ok", 4, {{"x__y", kMemberBasic, int32, 0}}), false},
      {"Size and size", one("Sized", 8, {{"Size", kMemberBasic, int32, 0}, {"size", kMemberBasic, int32, 4}}), true},
      {"two members named alike", one("Same", 8, {{"v", kMemberBasic, int32, 0}, {"v", kMemberBasic, int32, 4}}),
       false},
      {"flag set stored in a float", flag_set(f32), false},
      {"flag set stored in a 64-bit integer", flag_set(i64), true},
      {"basic type without its code", one("Zero", 4, {{nullptr, kMemberBasicCarrier, nullptr, 0, false, 0}}), false},
      {"enumerator beside structure content",
       one("Mixed", 8, {{"a", kMemberEnumValue}, {"b", kMemberBasic, int32, 4}}), false},
      {"basic member of enumeration code", one("Wrong", 4, {{"a", kMemberEnum, int32, 0}}), false},
      {"member without a type", one("Untyped", 4, {{"a", kMemberBasic, nullptr, 0}}), false},
      {"member past the end of its type", one("Short", 4, {{"a", kMemberBasic, int32, 2}}), false},
      {"base that is not a structure", one("Based", 4, {{nullptr, kMemberBase, int32, 0}}), false},
      {"type without construct and destroy routines",
       [](GuestMachine&, PPCContext& ctx, DescriptorBuilder& b) { RegisterDescriptor(ctx, b.Make("Bare", 4, {}, 4, false)); },
       false},
      {"descriptor registered twice",
       [](GuestMachine&, PPCContext& ctx, DescriptorBuilder& b) {
         // Both registrations go into the table; the repeat is found when the table is compiled.
         TypeDescriptor* d = b.Make("Twice", 4, {});
         RegisterDescriptor(ctx, d);
         RegisterDescriptor(ctx, d);
       },
       false},
  };
  for (const Case& c : cases) {
    std::string messages;
    EXPECT_EQ(CompileWith(c.add, &messages), c.compiles) << c.what << "\n" << messages;
    // A refusal must also be logged, even in cases that name no exact message.
    if (!c.compiles) {
      EXPECT_NE(messages.find("test_descriptors("), std::string::npos) << c.what << "\n" << messages;
    }
    if (c.message) {
      EXPECT_NE(messages.find(c.message), std::string::npos) << c.what << "\n" << messages;
    }
  }
}

// "SIZE" matches both members when case is ignored, and offset 0 rather than 4 shows that the
// earlier one wins. Reordering members whose names differ only in case would therefore change what
// a look-up returns.
TEST(DescriptorCompileTest, FindMemberFindsTheFirstOfNamesThatDifferInCaseOnly) {
  GuestMachine m;
  DescriptorBuilder build(m);
  RegisterBuiltinDescriptors(m.ctx());
  TypeDescriptor* int32 = BuiltinNamed("int32");
  TypeDescriptor* d = build.Make("Sized", 8, {{"Size", kMemberBasic, int32, 0}, {"size", kMemberBasic, int32, 4}});
  RegisterDescriptor(m.ctx(), d);
  ASSERT_TRUE(DescriptorTableInit(m.ctx()));
  CompiledMember* found = CompiledType::FindMember(d->compiled.get(), "SIZE");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(MemberOffset(found->packed), 0u);
  EXPECT_EQ(d->type_class, uint32_t(kClassStruct));
}

TEST(IdentifierTest, Identifiers) {
  GuestMachine m;
  struct Case {
    const char* text;
    // Lifts only the ban on two underscores in a row: "a__b" fails without it and passes with it.
    bool allow_double;
    bool valid;
  };
  // In the last text the bytes 0xE9 lie outside ASCII, so they do not count as letters whatever a
  // locale might say.
  const Case cases[] = {{"Vector3", false, true}, {"_x", false, true},       {"a_b_c", false, true},
                        {"a__b", false, false},   {"a__b", true, true},      {"9lives", false, false},
                        {"", false, false},       {"sp ace", false, false},  {"\xE9t\xE9", false, false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsValidIdentifier(c.text, c.allow_double), c.valid) << c.text;
  // Null is refused before any character is read, even under the looser rule.
  EXPECT_FALSE(IsValidIdentifier(nullptr, true));
  EXPECT_TRUE(IsIdentifierChar('_'));
  EXPECT_FALSE(IsIdentifierChar(0xC3));
  EXPECT_FALSE(IsIdentifierChar('-'));
}

}  // namespace
}  // namespace ozu::test
