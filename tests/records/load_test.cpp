// The start-up load from the game data folder, and the frame's request poll.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

#include "draw/shape_tree.h"
#include "foundation/request_poll.h"
#include "foundation/sync_wrappers.h"
#include "record_fixture.h"
#include "record_source.h"
#include "support/scratch_folder.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"

namespace ozu::test {
namespace {

std::vector<uint8_t> Authored(uint32_t version, const std::string& extra_source = "") {
  RecordFileWriter writer;
  for (const char* source : {"schema.toml", "shapes.toml", "tables.toml"})
    records::ReadSourceFile(std::string(OZU_SOURCE_DIR) + "/data/records/" + source, writer);
  if (!extra_source.empty()) records::ReadSourceText(extra_source, "extra", writer);
  return writer.Write(version);
}

// A class record naming a death handler.
std::string WithDeathHandler(const std::string& handler) {
  return "[[object]]\nname = \"mine\"\ntype = \"NamedRecord\"\n[object.value]\nname = \"mine\"\n"
         "death_handler = \"" + handler + "\"\n";
}

class LoadTest : public RecordTest {
 protected:
  void SetUp() override {
    MakeNullHandle(&g_named_value_table->root);
    CriticalSectionInit(g_request_lock.get());
    folder_ = ozu::test::FreshTestFolder("records");
    vos::kernel::SetGameFolder(folder_);
  }
  void TearDown() override {
    vos::kernel::SetGameFolder({});
    std::filesystem::remove_all(folder_);
  }
  // The file as given, its checksum set anew over a damage made on purpose (unless `reseal` is false).
  void WriteFile(std::vector<uint8_t> bytes, bool reseal = true) {
    if (reseal) records::Reseal(bytes);
    std::ofstream file(folder_ / "records.bin", std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // The load in the disc-error path, which shows its message from a guest thread of its own: the kernel first.
  void LoadToTheDiscError() {
    vos::kernel::KernelState kernel{nullptr, &machine.memory(), folder_};
    kernel.AllocateStackRegion(GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(&kernel);
    LoadNamedRecordFile(ctx, kNamedRecordFileName.host());
  }
  RecordHandle Find(const char* name) {
    RecordHandle h;
    NamedValueTable::Find(&h, vos::GuestToHost<const char>(machine.String(name)));
    return h;
  }
  // A queued request holding `bytes`.
  void Queue(const std::vector<uint8_t>& bytes) {
    uint32_t buffer = machine.heap().AllocZeroed(RequestBuffer::kHeaderSize + uint32_t(bytes.size()));
    auto* b = vos::GuestToHost<RequestBuffer>(buffer);
    b->size = uint32_t(bytes.size());
    std::memcpy(b->bytes, bytes.data(), bytes.size());
    auto* ref = vos::GuestToHost<RequestRef>(vos::GuestNew(sizeof(RequestRef)));
    RequestRef::Take(ref, b);
    ASSERT_TRUE(RequestList::Append(g_pending_requests.get(), ref));
  }
  std::filesystem::path folder_;
};

TEST_F(LoadTest, LoadsTheDataFileFromTheGameFolder) {
  WriteFile(Authored(2));
  LoadNamedRecordFile(ctx, kNamedRecordFileName.host());
  ASSERT_NE(g_record_pool->get(), nullptr);
  EXPECT_EQ(g_request_pool->get(), g_record_pool->get());
  ASSERT_NE(g_record_map->get(), nullptr);
  EXPECT_EQ(g_record_map->get()->count, (*g_record_pool)->used);
  EXPECT_EQ((*g_record_pool)->capacity, 200u);
  EXPECT_NE(Find("emblem").Resolve(), 0u);
}

TEST_F(LoadTest, NothingIsLoadedWhenTheDescriptorsDoNotCompile) {
  WriteFile(Authored(1));
  DescriptorBuilder build(machine);
  RegisterDescriptor(ctx, build.Make("bad__name", 4, {}));
  LoadNamedRecordFile(ctx, kNamedRecordFileName.host());
  EXPECT_EQ(g_record_pool->get(), nullptr);
  EXPECT_EQ(g_request_pool->get(), nullptr);
  EXPECT_EQ(Find("emblem").slot.get(), g_default_named_record.get());
}

TEST_F(LoadTest, ABadFileIsLoggedWithItsNameAndEndsInTheDiscErrorPath) {
  std::vector<uint8_t> bytes = Authored(1);
  Set32(bytes, SectionOffset(bytes, 4), 0);  // the first object key
  WriteFile(bytes);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LoadToTheDiscError(), ::testing::ExitedWithCode(1),
              "records\\.bin: record data failed validation: an object key is 0");
}

// A file whose bytes do not match its checksum trailer, or that has none, is refused before any record is read:
// one changed byte of a text would otherwise pass every value check.
TEST_F(LoadTest, AFileThatFailsItsChecksumIsRefusedWithItsName) {
  const std::pair<const char*, std::function<void(std::vector<uint8_t>&)>> cases[] = {
      {"its checksum does not match its bytes \\(the file is damaged\\)",
       [](std::vector<uint8_t>& f) { f[f.size() / 2] ^= 0x20; }},
      {"its checksum does not match its bytes", [](std::vector<uint8_t>& f) { f[f.size() - 1] ^= 1; }},
      {"it does not end in its checksum \\(the file is cut short or damaged\\)",
       [](std::vector<uint8_t>& f) { f.erase(f.end() - 8, f.end()); }},
      {"it does not end in its checksum", [](std::vector<uint8_t>& f) { f.resize(5); }},
      {"it does not end in its checksum", [](std::vector<uint8_t>& f) { f[f.size() - 5] = 8; }},  // its size
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& [refusal, damage] : cases) {
    SCOPED_TRACE(refusal);
    std::vector<uint8_t> bytes = Authored(2);
    damage(bytes);
    WriteFile(bytes, false);
    EXPECT_EXIT(LoadToTheDiscError(), ::testing::ExitedWithCode(1),
                std::string("Named record file game:\\\\records\\.bin could not be loaded: ") + refusal);
  }
}

// The built file ends as the sample banks do: {"SUMS", 12, zlib's CRC-32 of every byte before}.
TEST_F(LoadTest, TheBuiltFileEndsInTheChecksumTrailerOfTheSampleBanks) {
  std::ifstream in(std::filesystem::path(OZU_BINARY_DIR) / "game" / "records.bin", std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), 12u);
  const size_t body = file.size() - 12;
  EXPECT_EQ(Get32(file, body), 0x53554D53u);
  EXPECT_EQ(Get32(file, body + 4), 12u);
  EXPECT_EQ(Get32(file, body + 8), uint32_t(crc32(0, file.data(), uInt(body))));
}

TEST_F(LoadTest, DeathHandlersAreBoundByNameAndAnUnknownOneRefusesTheFile) {
  WriteFile(Authored(2, WithDeathHandler("shockwave")));
  LoadNamedRecordFile(ctx, kNamedRecordFileName.host());
  auto* mine = vos::GuestToHost<const NamedRecord>(Find("mine").Resolve());
  ASSERT_NE(mine, nullptr);
  EXPECT_NE(mine->death_handler, 0u);
  EXPECT_EQ(mine->death_handler, FindDeathHandler("shockwave"));
  // Records that name none have none (a text left out reads empty, not as the record's name).
  EXPECT_EQ(vos::GuestToHost<const NamedRecord>(Find("emblem").Resolve())->death_handler, 0u);

  WriteFile(Authored(2, WithDeathHandler("no_such_handler")));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LoadToTheDiscError(), ::testing::ExitedWithCode(1),
              "records\\.bin: named record 'mine' names an unknown death handler 'no_such_handler'");
}

// A named record with a shape of every kind whose values have a range; each case damages one value of it.
const char kProbe[] = R"([[object]]
name = "probe"
type = "NamedRecord"
[object.value]
name = "probe"
model = "shape.probe"
orientation = "custom"
up = [0.125, 1.0, 0.0]
line_colour = [1.0, 0.5, 0.0]
line_brightness = 1.0
glow_colour = [0.2, 0.9, 1.0]
glow_brightness = 0.5
glow_size = 30.0

[[object]]
name = "shape.probe"
type = "ShapeData"
[object.labels.tint]
type = "ShapeStyle"
name = "tint"
r = 0.4
g = 1.0
b = 0.5
a = 1.0
[object.value]
cap_length = 0.5
points = [[0.0, 20.0, 0.0], [-10000.0, 10000.0, 0.0]]
[[object.value.shapes]]
name = "probe"
root_nodes = [
  { type = "LineSetNode", colour = "@tint", pairs = [[0, 1]] },
  { type = "ArcNode", colour = "@tint", radius = 26.0, segments = 360, first_segment = 360, start_angle = -3600.0 },
  { type = "TransformNode", child = "@tint_arc", steps = [{ kind = "rotate", z = 45.0 }] },
]
[object.labels.tint_arc]
type = "ArcNode"
colour = "@tint"
radius = 2.0
segments = 8
)";

// Values with a known range that a damaged (or carelessly edited) file puts out of it are named with the file, the
// record and the field, and read as 0, as if the file had not set them; values at their bounds load in silence.
// The probe's shape builds its line pair, the root arc's segments from first_segment on, and the 8 of the
// transformed arc: the arc's counts are read back, and what was built from them.
TEST_F(LoadTest, ValuesOutOfTheirRangeAreNamedAndReadAsUnset) {
  struct Case {
    const char* from;
    const char* to;    // nullptr: the probe as it stands
    const char* message;
    size_t offset;  // of the float or word in the named record that must read 0
    int32_t segments = 360, first_segment = 360;  // the root arc's, once loaded
    uint32_t lines = 1 + 0 + 8;
  } cases[] = {
      {"", nullptr, nullptr, 0},
      {"line_colour = [1.0, 0.5, 0.0]", "line_colour = [1.0, nan, 0.0]",
       "named record 'probe': line_colour[1] (nan) is not a colour from 0 to 1; 0 is used", 32},
      {"glow_colour = [0.2, 0.9, 1.0]", "glow_colour = [0.2, 0.9, inf]", "glow_colour[2] (inf) is not a colour", 52},
      {"line_brightness = 1.0", "line_brightness = -1e38", "line_brightness (-1e+38) is not a brightness", 40},
      {"glow_brightness = 0.5", "glow_brightness = 1e30", "glow_brightness (1e+30) is not a brightness", 56},
      {"glow_size = 30.0", "glow_size = -inf", "glow_size (-inf) is not a glow size from 0 to 100", 60},
      {"up = [0.125, 1.0, 0.0]", "up = [0.125, 1.0, nan]", "up[2] (nan) is not a direction's part", 24},
      {"cap_length = 0.5", "cap_length = inf", "'probe' (its model): cap_length (inf) is not a length", 0},
      {"[-10000.0, 10000.0, 0.0]", "[-10000.0, 1e20, 0.0]", "(its model): points[1].y (1e+20) is not a number", 0},
      {"b = 0.5", "b = 2.0", "(its model), shape 'probe', style 'tint': rgba[2] (2) is not a colour", 0},
      // First values past each bound: a count kept would build, and a first segment kept would start, outside.
      {"segments = 360,", "segments = 361,", "shape 'probe', arc: segments (361) is not a count from 0 to 360; 0 is used",
       0, 0, 0, 1 + 0 + 8},
      {"segments = 360,", "segments = -1,", "shape 'probe', arc: segments (-1) is not a count", 0, 0, 0, 1 + 0 + 8},
      {"first_segment = 360,", "first_segment = 361,",
       "arc: first_segment (361) is not a segment from 0 to the arc's count; 0 is used", 0, 360, 0, 1 + 360 + 8},
      {"first_segment = 360,", "first_segment = -1,", "arc: first_segment (-1) is not a segment", 0, 360, 0,
       1 + 360 + 8},
      {"radius = 26.0", "radius = -26.0", "arc: radius (-26) is not a radius from 0 to 10000", 0},
      {"start_angle = -3600.0", "start_angle = nan", "arc: start_angle (nan) is not an angle", 0},
      {"z = 45.0", "z = 1e39", "transform step 0: z (inf) is not a number from -10000 to 10000", 0},
      {"z = 45.0", "z = 45.0, angle = -inf", "transform step 0: angle (-inf) is not a number", 0},
      {"radius = 26.0,", "radius = 26.0, z = 10000.5,", "arc: z (10000.5) is not a number from -10000 to 10000", 0},
      {"cap_length = 0.5", "cap_length = 0.5\nbase_steps = [{ kind = \"scale\", y = -1e20 }]",
       "'probe' (its model), transform step 0: y (-1e+20) is not a number", 0},
      // First values past the bounds of the record's own fields.
      {"glow_size = 30.0", "glow_size = 100.5", "glow_size (100.5) is not a glow size from 0 to 100", 60},
      {"line_brightness = 1.0", "line_brightness = 16.5", "line_brightness (16.5) is not a brightness from 0 to 16",
       40},
      {"up = [0.125, 1.0, 0.0]", "up = [0.125, 1.5, 0.0]", "up[1] (1.5) is not a direction's part from -1 to 1", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to ? c.to : "as it stands");
    std::string probe = kProbe;
    if (c.to) {
      const size_t at = probe.find(c.from);
      ASSERT_NE(at, std::string::npos);
      probe.replace(at, std::strlen(c.from), c.to);
    }
    WriteFile(Authored(2, probe));
    FreeNamedValueTable();  // each case's records alone in the table
    LogCapture log;
    LoadNamedRecordFile(ctx, kNamedRecordFileName.host());
    auto* record = vos::GuestToHost<NamedRecord>(Find("probe").Resolve());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(uint32_t(record->orientation), 3u);
    if (!c.to) {
      for (const std::string& line : log.lines()) EXPECT_EQ(line.find("probe"), std::string::npos) << line;
      continue;
    }
    EXPECT_TRUE(log.Contains("records.bin: named record 'probe'"));
    EXPECT_TRUE(log.Contains(c.message)) << c.message;
    if (c.offset) {
      EXPECT_EQ(vos::LoadBE<uint32_t>(vos::GuestToHost(vos::HostToGuest(record) + c.offset)), 0u);
    }
    auto* shape = vos::GuestToHost<ShapeRecord>(record->model.Resolve());
    ASSERT_NE(shape, nullptr);
    const auto* arc = vos::GuestToHost<ArcNode>(shape->shapes.get()[0].root_nodes.get()[1]);
    EXPECT_EQ(int32_t(arc->segments), c.segments);
    EXPECT_EQ(int32_t(arc->first_segment), c.first_segment);
    ASSERT_NE(shape->cache.get(), nullptr);
    EXPECT_EQ(uint32_t(shape->cache->lists.get()[0].count), c.lines);
  }
}

// The data's source can name a label from inside itself, directly or through another label: the writer refuses
// it with the label's name, where it would otherwise place the label without end.
TEST(RecordWriterTest, ALabelThatRefersBackToItselfIsRefused) {
  const std::string loop = "\n[object.labels.loop]\ntype = \"TransformNode\"\nchild = \"@loop\"\n";
  const std::string pair = "\n[object.labels.loop]\ntype = \"TransformNode\"\nchild = \"@next\"\n"
                           "[object.labels.next]\ntype = \"TransformNode\"\nchild = \"@loop\"\n";
  for (const std::string& labels : {loop, pair}) {
    SCOPED_TRACE(labels);
    std::string probe = std::string(kProbe) + labels;
    const std::string from = "child = \"@tint_arc\"";
    probe.replace(probe.find(from), from.size(), "child = \"@loop\"");
    try {
      Authored(2, probe);
      ADD_FAILURE() << "the file was written";
    } catch (const records::WriteError& e) {
      EXPECT_NE(std::string(e.what()).find("object 'shape.probe'"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("label 'loop' refers back to itself"), std::string::npos) << e.what();
    }
  }
}

// An enumerated value past its type's enumerators keeps the default and is reported with the object's key.
TEST_F(LoadTest, AnEnumeratedValueOutsideItsTypeIsReported) {
  std::vector<uint8_t> bytes = Authored(2, kProbe);
  // The probe's orientation word ("custom", index 3) stands just before its up vector, whose 0.125 is unique.
  const uint8_t pattern[8] = {0, 0, 0, 3, 0x3E, 0, 0, 0};
  auto at = std::search(bytes.begin(), bytes.end(), std::begin(pattern), std::end(pattern));
  ASSERT_NE(at, bytes.end());
  at[3] = 9;
  WriteFile(bytes);
  LogCapture log;
  LoadNamedRecordFile(ctx, kNamedRecordFileName.host());
  auto* record = vos::GuestToHost<NamedRecord>(Find("probe").Resolve());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(uint32_t(record->orientation), 0u);
  EXPECT_TRUE(log.Contains("1 enumerated value(s) lie outside their type; the default is used"));
}

TEST_F(LoadTest, PollBeforeTheLoadDoesNothing) {
  Queue(Authored(1));
  EXPECT_FALSE(PollRequests(ctx));
  EXPECT_EQ(g_pending_requests->count, 1u);  // left for a poll after the load
}

TEST_F(LoadTest, PollLinksQueuedBuffersAndEmptiesTheQueue) {
  Compile();
  *g_request_pool = NewPool(200);
  EXPECT_FALSE(PollRequests(ctx));  // empty queue
  EXPECT_EQ(g_request_lock->owning_thread, 0u);

  std::vector<uint8_t> bad = Authored(1);
  bad.resize(71);
  Queue(bad);
  Queue(Authored(2));
  EXPECT_TRUE(PollRequests(ctx));
  EXPECT_EQ(g_pending_requests->count, 0u);
  EXPECT_EQ(g_pending_requests->refs.guest(), 0u);
  EXPECT_EQ(g_request_lock->owning_thread, 0u);
  EXPECT_NE(Find("emblem").Resolve(), 0u);

  // A buffer the pool has no room for is dropped and changes nothing.
  *g_request_pool = NewPool(2);
  Queue(Authored(1));
  EXPECT_FALSE(PollRequests(ctx));
  EXPECT_EQ((*g_request_pool)->used, 0u);
  EXPECT_EQ(g_pending_requests->count, 0u);
}

TEST_F(LoadTest, RequestReferencesCountTheirBuffer) {
  uint32_t buffer = machine.heap().AllocZeroed(RequestBuffer::kHeaderSize + 4);
  auto* b = vos::GuestToHost<RequestBuffer>(buffer);
  auto* one = machine.New<RequestRef>();
  auto* two = machine.New<RequestRef>();
  RequestRef::Take(one, b);
  RequestRef::Take(two, g_empty_request_buffer.get());
  RequestRef::Assign(two, one);
  EXPECT_EQ(b->references, 2u);
  EXPECT_EQ(g_empty_request_buffer->references, 0u);
  RequestRef::Assign(two, two);  // onto itself
  EXPECT_EQ(b->references, 2u);
  RequestRef::Release(one);
  EXPECT_EQ(b->references, 1u);
  RequestRef::Release(two);
  EXPECT_EQ(machine.heap().SizeOf(buffer), 0u);  // freed
  // The static empty buffer is never freed.
  RequestRef::Take(one, g_empty_request_buffer.get());
  RequestRef::Release(one);
  RequestRef::Release(one);
  EXPECT_EQ(int32_t(g_empty_request_buffer->references), -1);
}

}  // namespace
}  // namespace ozu::test
