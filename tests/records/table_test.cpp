// The named record table over the authored data: look-ups by name and id, reloads, and the shape builds of Apply.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/request_poll.h"
#include "foundation/sync_wrappers.h"
#include "record_fixture.h"
#include "record_source.h"
#include "stage_script_source.h"
#include "vos/memory/guest_layout.h"
#include "vos/ppc/function_registry.h"

namespace ozu::test {
namespace {

// The shape-tree routines that Apply and the shape data's destroy routine reach by name: each test's machine has
// these in their place in its function table, so that the order of the builds and the caches released can be read.
std::vector<uint32_t>& BuiltShapes() {
  static std::vector<uint32_t> shapes;
  return shapes;
}
std::vector<uint32_t>& ReleasedCaches() {
  static std::vector<uint32_t> caches;
  return caches;
}
void FakeShapeTreeBuild(uint32_t record) {
  BuiltShapes().push_back(record);
  if (record) vos::StoreBE<uint32_t>(vos::GuestToHost(record + 44), 0xCAC4E000u + uint32_t(BuiltShapes().size()));
}
void FakeShapeTreeRelease(uint32_t cache) { ReleasedCaches().push_back(cache); }

// Puts `fn` in the place of the registered function `name` in the active machine's function table.
void InstallInPlaceOf(const char* name, vos::PPCFunc* fn) {
  const uint32_t address = vos::FunctionRegistry::Get().AddressOf(name);
  ASSERT_NE(address, 0u) << name;
  std::memcpy(vos::g_guest_base + vos::layout::kFunctionTableBase + 2ull * (address - vos::layout::kCodeBase), &fn,
              sizeof(fn));
}

std::vector<uint8_t> AuthoredFile(uint32_t version) {
  std::vector<std::filesystem::path> sources, scripts;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(OZU_SOURCE_DIR) + "/data/records"))
    if (entry.path().extension() == ".toml") sources.push_back(entry.path());
  for (const auto& entry : std::filesystem::directory_iterator(std::string(OZU_SOURCE_DIR) + "/data/stages"))
    scripts.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  std::sort(scripts.begin(), scripts.end());
  RecordFileWriter writer;
  for (const auto& source : sources) records::ReadSourceFile(source, writer);
  for (const auto& script : scripts) records::ReadStageScriptFile(script, writer);
  return writer.Write(version);
}

// The shape data type's layout as far as these tests read it.
struct Shape {
  /* 0x00 */ be<float> cap_length;
  /* 0x04 */ gaddr base_steps;
  /* 0x08 */ be<uint32_t> base_step_count;
  /* 0x0C */ gaddr shapes;
  /* 0x10 */ be<uint32_t> shape_count;
  /* 0x14 */ uint8_t unused0[8];
  /* 0x1C */ gaddr points;
  /* 0x20 */ be<uint32_t> point_count;
  /* 0x24 */ uint8_t unused1[8];
  /* 0x2C */ gaddr cache;
};
static_assert(sizeof(Shape) == 48);

class TableTest : public RecordTest {
 protected:
  void SetUp() override {
    ASSERT_NE(Compile(), nullptr);
    MakeNullHandle(&g_named_value_table->root);
    pool = NewPool();
    BuiltShapes().clear();
    ReleasedCaches().clear();
    InstallInPlaceOf("ShapeTree::Build", &vos::GuestEntry<&FakeShapeTreeBuild>);
    InstallInPlaceOf("ShapeTree::Release", &vos::GuestEntry<&FakeShapeTreeRelease>);
  }
  RecordHandle Find(const char* name) {
    RecordHandle h;
    NamedValueTable::Find(&h, vos::GuestToHost<const char>(machine.String(name)));
    return h;
  }
  RecordHandle FindById(uint32_t id) {
    RecordHandle h;
    NamedValueTable::FindById(&h, id);
    return h;
  }
  RecordPool* pool = nullptr;
};

TEST_F(TableTest, AuthoredRecordsResolveInBothVersions) {
  for (uint32_t version : {1u, 2u}) {
    ASSERT_NE(Link(pool, AuthoredFile(version), Reporter()), nullptr) << version;
    EXPECT_TRUE(ReportedMessages().empty()) << ReportedMessages().front();

    RecordHandle emblem = Find("emblem");
    auto* record = vos::GuestToHost<NamedRecord>(emblem.Resolve());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(TextAt(record->name), "emblem");
    EXPECT_EQ(record->orientation, 0u);
    EXPECT_EQ(record->up[1], 1.0f);
    EXPECT_EQ(record->glow_colour[2], 1.0f);
    auto* shape = vos::GuestToHost<Shape>(record->model.Resolve());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->cap_length, 1.0f);
    ASSERT_EQ(shape->point_count, 4u);
    EXPECT_EQ(vos::GuestToHost<be<float>>(shape->points)[1], 20.0f);
    ASSERT_EQ(shape->shape_count, 1u);

    // The shape's roots: the shared diamond line set, an arc, and a transform whose child is the same diamond.
    auto* entry = vos::GuestToHost<be<uint32_t>>(shape->shapes);
    EXPECT_EQ(TextAt(entry[0]), "emblem");
    ASSERT_EQ(entry[2], 3u);
    auto* roots = vos::GuestToHost<be<uint32_t>>(entry[1]);
    auto* diamond = vos::GuestToHost<be<uint32_t>>(roots[0]);
    auto* arc = vos::GuestToHost<be<uint32_t>>(roots[1]);
    auto* transform = vos::GuestToHost<be<uint32_t>>(roots[2]);
    EXPECT_EQ(diamond[0], 1u);  // kinds come from the construct routines
    EXPECT_EQ(arc[0], 2u);
    EXPECT_EQ(transform[0], 3u);
    EXPECT_EQ(TextAt(*vos::GuestToHost<be<uint32_t>>(diamond[1])), "white");
    EXPECT_EQ(diamond[3], 4u);  // pairs
    EXPECT_EQ(vos::GuestToHost<be<int32_t>>(diamond[2])[7], 0);
    EXPECT_EQ(arc[6], 24u);
    EXPECT_EQ(transform[1], roots[0]);
    ASSERT_EQ(transform[3], 2u);
    auto* steps = vos::GuestToHost<be<uint32_t>>(transform[2]);
    EXPECT_EQ(*vos::GuestToHost<be<uint32_t>>(steps[0]), 1u);  // scale
    EXPECT_EQ(*vos::GuestToHost<be<uint32_t>>(steps[1]), 2u);  // rotate
    EXPECT_EQ(vos::GuestToHost<be<float>>(steps[1])[3], 45.0f);

    auto* script = vos::GuestToHost<IdRecord>(FindById(0).Resolve());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(TextAt(script->text).rfind("; Stage 1:", 0), 0u);

    auto* root = vos::GuestToHost<RootRecord>(g_named_value_table->root.Resolve());
    ASSERT_NE(root, nullptr);
    // The six mode icons, the ship's hull first; nothing after them.
    auto* ship = vos::GuestToHost<NamedRecord>(Find("ship").Resolve());
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(root->shapes[0].Resolve(), ship->model.Resolve());
    for (int i = 1; i < 6; ++i) EXPECT_NE(root->shapes[i].Resolve(), 0u) << i;
    EXPECT_EQ(root->shapes[6].Resolve(), 0u);
  }
}

TEST_F(TableTest, MissingNamesAndIdsGiveTheNullHandle) {
  ASSERT_NE(Link(pool, AuthoredFile(1)), nullptr);
  for (RecordHandle h : {Find("Emblem"), Find("emblem "), Find(""), FindById(12345)}) {
    EXPECT_EQ(h.slot.get(), g_default_named_record.get());
    EXPECT_EQ(h.generation, 0);
    EXPECT_EQ(h.offset, 0);
    EXPECT_EQ(h.Resolve(), 0u);
  }
}

TEST_F(TableTest, WithoutCompiledTypesNothingIsFound) {
  GuestMachine fresh;
  RecordHandle h;
  NamedValueTable::Find(&h, "emblem");
  EXPECT_EQ(h.slot.get(), g_default_named_record.get());
}

// Two records of one name: the look-up finds the one the table holds first (the writer puts the objects in the order
// of their own names, so "twin_a" before "twin_b" whichever was added first).
TEST_F(TableTest, ANameTwoRecordsShareFindsTheFirstOfThem) {
  RecordFileWriter w;
  records::ReadSourceFile(std::string(OZU_SOURCE_DIR) + "/data/records/schema.toml", w);
  w.AddObject(Object("twin_b", "NamedRecord", T({{"name", S("twin")}, {"line_brightness", F(1.0)}})));
  w.AddObject(Object("twin_a", "NamedRecord", T({{"name", S("twin")}, {"line_brightness", F(2.0)}})));
  ASSERT_NE(Link(pool, w.Write(2)), nullptr);
  const NamedValueTable* table = g_named_value_table.get();
  ASSERT_EQ(table->named.count, 2u);
  EXPECT_EQ(vos::GuestToHost<NamedRecord>(table->named.entries.get()[0].record)->line_brightness, 2.0f);
  auto* found = vos::GuestToHost<NamedRecord>(Find("twin").Resolve());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->line_brightness, 2.0f);
}

TEST_F(TableTest, AReloadedRecordKeepsItsHandleAndMovesToTheEnd) {
  ASSERT_NE(Link(pool, AuthoredFile(1)), nullptr);
  RecordHandle emblem = Find("emblem");
  EXPECT_EQ(vos::GuestToHost<NamedRecord>(emblem.Resolve())->line_brightness, 1.0f);
  const uint32_t named = g_named_value_table->named.count;  // every named record of the authored data
  ASSERT_GE(named, 2u);
  EXPECT_NE(TextAt(vos::GuestToHost<NamedRecord>(g_named_value_table->named.entries.get()[named - 1].record)->name),
            "emblem");

  // Only the emblem again.
  RecordFileWriter w;
  for (const auto& source : {"schema.toml", "shapes.toml"})
    records::ReadSourceFile(std::string(OZU_SOURCE_DIR) + "/data/records/" + source, w);
  w.AddObject(Object("emblem", "NamedRecord", T({{"name", S("emblem")}, {"model", S("shape.emblem")}})));
  ASSERT_NE(Link(pool, w.Write(2)), nullptr);
  EXPECT_EQ(g_named_value_table->named.count, named);
  EXPECT_EQ(TextAt(vos::GuestToHost<NamedRecord>(g_named_value_table->named.entries.get()[named - 1].record)->name),
            "emblem");
  // The old handle sees the new object (which has no brightness).
  ASSERT_NE(emblem.Resolve(), 0u);
  EXPECT_EQ(vos::GuestToHost<NamedRecord>(emblem.Resolve())->line_brightness, 0.0f);
  EXPECT_EQ(Find("emblem").slot, emblem.slot);
}

TEST_F(TableTest, ApplyBuildsEveryNamedShapeThenTheRootsShapes) {
  ASSERT_NE(Link(pool, AuthoredFile(2)), nullptr);
  NamedValueTable::Apply(ctx);
  // First each named record's model in the table's order (a record without one hands over 0), then the root's
  // twelve: the ship's hull and the five other mode icons, then six empty handles.
  const NamedValueTable* table = g_named_value_table.get();
  const uint32_t named = table->named.count;
  ASSERT_GE(named, 2u);
  ASSERT_EQ(BuiltShapes().size(), named + kRootShapeCount);
  for (uint32_t i = 0; i < named; ++i)
    EXPECT_EQ(BuiltShapes()[i], vos::GuestToHost<NamedRecord>(table->named.entries.get()[i].record)->model.Resolve())
        << i;
  uint32_t emblem = vos::GuestToHost<NamedRecord>(Find("emblem").Resolve())->model.Resolve();
  uint32_t ring = vos::GuestToHost<NamedRecord>(Find("ring").Resolve())->model.Resolve();
  const auto named_end = BuiltShapes().begin() + named;
  EXPECT_NE(std::find(BuiltShapes().begin(), named_end, emblem), named_end);
  EXPECT_NE(std::find(BuiltShapes().begin(), named_end, ring), named_end);
  EXPECT_EQ(BuiltShapes()[named], vos::GuestToHost<NamedRecord>(Find("ship").Resolve())->model.Resolve());
  for (uint32_t i = 1; i < 6; ++i) EXPECT_NE(BuiltShapes()[named + i], 0u) << i;
  for (uint32_t i = 6; i < kRootShapeCount; ++i) EXPECT_EQ(BuiltShapes()[named + i], 0u) << i;

  // Relinking the shapes destroys the old ones: each releases the cache its build left.
  uint32_t emblem_cache = vos::GuestToHost<Shape>(emblem)->cache;
  ASSERT_NE(Link(pool, AuthoredFile(1)), nullptr);
  EXPECT_NE(std::find(ReleasedCaches().begin(), ReleasedCaches().end(), emblem_cache), ReleasedCaches().end());
}

TEST_F(TableTest, ABufferFromThePollIsBuiltByTheNextApply) {
  CriticalSectionInit(g_request_lock.get());
  ASSERT_NE(Link(pool, AuthoredFile(2)), nullptr);
  *g_request_pool = pool;
  NamedValueTable::Apply(ctx);
  size_t first_builds = BuiltShapes().size();

  // A new ring shape arrives through the request queue: only it lacks a built tree afterwards.
  RecordFileWriter w;
  records::ReadSourceFile(std::string(OZU_SOURCE_DIR) + "/data/records/schema.toml", w);
  ObjectDef ring = Object("shape.ring", "ShapeData", T({{"cap_length", F(2.0)}}));
  w.AddObject(ring);
  std::vector<uint8_t> bytes = w.Write(2);
  uint32_t buffer = machine.heap().AllocZeroed(RequestBuffer::kHeaderSize + uint32_t(bytes.size()));
  auto* b = vos::GuestToHost<RequestBuffer>(buffer);
  b->size = uint32_t(bytes.size());
  std::memcpy(b->bytes, bytes.data(), bytes.size());
  auto* ref = vos::GuestToHost<RequestRef>(vos::GuestNew(sizeof(RequestRef)));
  RequestRef::Take(ref, b);
  ASSERT_TRUE(RequestList::Append(g_pending_requests.get(), ref));
  ASSERT_TRUE(PollRequests(ctx));

  uint32_t new_ring = vos::GuestToHost<NamedRecord>(Find("ring").Resolve())->model.Resolve();
  ASSERT_NE(new_ring, 0u);
  EXPECT_EQ(vos::GuestToHost<Shape>(new_ring)->cap_length, 2.0f);
  EXPECT_EQ(vos::GuestToHost<Shape>(new_ring)->cache, 0u);
  NamedValueTable::Apply(ctx);
  EXPECT_EQ(BuiltShapes().size(), first_builds * 2);  // Apply hands every shape over again...
  EXPECT_NE(vos::GuestToHost<Shape>(new_ring)->cache, 0u);  // ...and the new one gets its tree
}

TEST_F(TableTest, TheBuildWritesTheFileIntoTheGameDataFolder) {
  std::ifstream file(std::string(OZU_BINARY_DIR) + "/game/records.bin", std::ios::binary);
  ASSERT_TRUE(file) << "the build writes game/records.bin";
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Get32(bytes, 4), 2u);
  ASSERT_NE(Link(pool, bytes, Reporter()), nullptr);
  EXPECT_TRUE(ReportedMessages().empty());
  EXPECT_NE(Find("ring").Resolve(), 0u);
}

}  // namespace
}  // namespace ozu::test
