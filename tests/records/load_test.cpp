// The start-up load from the game data folder, and the frame's request poll.
#include <filesystem>
#include <fstream>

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
  void WriteFile(const std::vector<uint8_t>& bytes) {
    std::ofstream file(folder_ / "records.bin", std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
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
  // The disc-error path shows its message from a guest thread of its own, so the kernel is set up first.
  auto load = [&] {
    vos::kernel::KernelState kernel{nullptr, &machine.memory(), folder_};
    kernel.AllocateStackRegion(GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(&kernel);
    LoadNamedRecordFile(ctx, kNamedRecordFileName.host());
  };
  EXPECT_EXIT(load(), ::testing::ExitedWithCode(1), "records\\.bin: record data failed validation: an object key is 0");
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
  auto load = [&] {
    vos::kernel::KernelState kernel{nullptr, &machine.memory(), folder_};
    kernel.AllocateStackRegion(GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(&kernel);
    LoadNamedRecordFile(ctx, kNamedRecordFileName.host());
  };
  EXPECT_EXIT(load(), ::testing::ExitedWithCode(1),
              "records\\.bin: named record 'mine' names an unknown death handler 'no_such_handler'");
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
