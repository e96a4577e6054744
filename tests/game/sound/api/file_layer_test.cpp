/*
 * Runs the sound file calls against two back ends: real files in a scratch folder mounted as the
 * game folder, and a table of hooks that answers in their place. Each test drives one guest file
 * object through open, size, read, seek, write and close, and checks both the returned 0 or 1 and
 * the fields left in the object. The hook table is global, so it is reset before and after each
 * test to keep one test's hooks out of the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/vos/kernel/kernel_fixture.h"
#include "sound/api/sound_file.h"
#include "sound/common/sound_hooks.h"
#include "tests/game/sound/memory_file_hooks.h"
#include "support/scratch_folder.h"
#include "vos/kernel/file_io.h"
#include "vos/ppc/guest_call.h"

namespace ozu::test {
namespace {

using vos::be;

class FileLayerTest : public KernelTest {
 protected:
  void SetUp() override {
    *g_sound_file_hooks = SoundFileHooks{};
    // Starts from an empty folder, since a test may rewrite the file it finds there.
    folder_ = ozu::test::FreshScratchFolder("sound_files");
    std::ofstream(folder_ / "hundred.bin", std::ios::binary) << std::string(100, 'x');
    // Must come before the first Open, because paths starting with "game:\" are looked up in this
    // folder.
    vos::kernel::SetGameFolder(folder_);
    file = machine.New<SoundFileObject>();
    SoundFileObject::Init(file);
    buffer = machine.heap().AllocZeroed(256);
    counter = machine.New<be<uint32_t>>();
  }
  void TearDown() override {
    *g_sound_file_hooks = SoundFileHooks{};
    vos::kernel::SetGameFolder({});
    // With an error code, a folder that cannot be removed does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  uint32_t Open(const char* name, uint8_t mode = 0) { return FileOpen(ctx, file, machine.String(name), mode); }

  std::filesystem::path folder_;
  SoundFileObject* file = nullptr;
  uint32_t buffer = 0;
  be<uint32_t>* counter = nullptr;
};

TEST_F(FileLayerTest, SystemFilesReadShortZeroAndMissing) {
  EXPECT_EQ(Open("game:\\missing.bin"), 0u);
  EXPECT_EQ(file->handle, kNoFileHandle);
  EXPECT_EQ(FileRead(ctx, file, buffer, 10, 0), 0u);
  EXPECT_EQ(FileClose(ctx, file), 0u);

  ASSERT_EQ(Open("game:\\hundred.bin"), 1u);
  EXPECT_EQ(FileGetSize(ctx, file), 100u);
  EXPECT_EQ(file->size, 100u);
  // A read of zero bytes succeeds, and a counter address of 0 is accepted when the caller does not
  // want the byte count.
  EXPECT_EQ(FileRead(ctx, file, buffer, 0, 0), 1u);
  EXPECT_EQ(FileRead(ctx, file, buffer, 200, vos::HostToGuest(counter)), 0u);  // short
  EXPECT_EQ(*counter, 100u);
  // The short read consumed the whole file, so the position has to go back. From 90, exactly 10 of
  // the 100 bytes remain, which makes the next read a full one.
  EXPECT_EQ(FileSeek(ctx, file, 90, 0), 1u);
  EXPECT_EQ(FileRead(ctx, file, buffer, 10, vos::HostToGuest(counter)), 1u);
  EXPECT_EQ(FileClose(ctx, file), 1u);
  EXPECT_EQ(FileClose(ctx, file), 0u);  // the second close finds the empty handle
  EXPECT_EQ(file->handle, kNoFileHandle);
}

TEST_F(FileLayerTest, WritingCreatesAndReplaces) {
  vos::GuestToHost<char>(buffer)[0] = 'a';
  ASSERT_EQ(Open("game:\\hundred.bin", 1), 1u);
  EXPECT_EQ(FileWrite(ctx, file, buffer, 3), 1u);
  EXPECT_EQ(FileClose(ctx, file), 1u);
  // Three bytes rather than 100 shows that opening for writing discards the old content instead of
  // overwriting its start.
  EXPECT_EQ(std::filesystem::file_size(folder_ / "hundred.bin"), 3u);
  EXPECT_EQ(FileWrite(ctx, file, buffer, 3), 0u);  // closed
  // A path that climbs out of the game folder is refused, even in the mode that creates files.
  EXPECT_EQ(Open("game:\\..\\outside.bin", 1), 0u);
}

TEST_F(FileLayerTest, HooksServeTheFileAndBracketAccess) {
  g_hook_file.assign(50, 7);
  InstallMemoryFileHooks();
  ASSERT_EQ(Open("mem:hooked"), 1u);
  EXPECT_EQ(file->handle, 7u);
  EXPECT_EQ(FileGetSize(ctx, file), 50u);
  EXPECT_EQ(file->size, 0u);  // a hook's answer is not kept
  EXPECT_EQ(FileSeek(ctx, file, 12, 0), 1u);  // even though the hook failed
  EXPECT_EQ(g_hook_calls.last_seek_low, 12u);
  EXPECT_EQ(FileRead(ctx, file, buffer, 60, vos::HostToGuest(counter)), 0u);
  EXPECT_EQ(*counter, 50u);
  FileBeginAccess(ctx, file);
  EXPECT_EQ(file->access_begun, 1);
  EXPECT_EQ(FileClose(ctx, file), 1u);  // ends the forgotten access window first
  EXPECT_EQ(g_hook_calls.ends, 1);
  EXPECT_EQ(file->access_begun, 0);
  EXPECT_EQ(file->handle, 0u);
  EXPECT_EQ(FileClose(ctx, file), 1u);  // handle 0: success without a call
  EXPECT_EQ(g_hook_calls.closes, 1);
  // Begin and end access hooks run whatever use_hooks says; the others do not.
  file->use_hooks = 0;
  EXPECT_EQ(Open("game:\\hundred.bin"), 1u);
  // Still 1 from the hooked open above, so this open went to the real file.
  EXPECT_EQ(g_hook_calls.opens, 1);
  FileBeginAccess(ctx, file);
  FileEndAccess(ctx, file);
  EXPECT_EQ(g_hook_calls.begins, 2);
  EXPECT_EQ(g_hook_calls.ends, 2);
  EXPECT_EQ(FileClose(ctx, file), 1u);
  // Without an end hook the access byte stays.
  g_sound_file_hooks->end_access = 0u;
  file->access_begun = 1;
  FileEndAccess(ctx, file);
  EXPECT_EQ(file->access_begun, 1);
}

}  // namespace
}  // namespace ozu::test
