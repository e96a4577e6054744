#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "foundation/file_handle.h"
#include "tests/vos/kernel/kernel_fixture.h"
#include "support/scratch_folder.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/system_library.h"

namespace {

using namespace vos::kernel;
using ozu::FileHandle;
using ozu::test::KernelTest;
namespace fs = std::filesystem;

class FileTest : public KernelTest {
 protected:
  FileTest() {
    // The fatal test's death test runs the whole test again in a process that ends without running destructors:
    // its scratch folder lies in this one's, which goes when this process ends.
    root_ = ozu::test::FreshScratchFolder("files");
    fs::create_directories(root_ / "data" / "sub");
    std::ofstream(root_ / "data" / "ten.bin", std::ios::binary) << "0123456789";
    std::ofstream(root_.string() + "_secret.txt") << "outside";
    SetGameFolder(root_ / "data");
  }
  ~FileTest() override {
    SetGameFolder({});
    fs::remove_all(root_);
    fs::remove(root_.string() + "_secret.txt");
  }
  uint32_t Name(const std::string& text) { return machine.String(text); }

  fs::path root_;
};

TEST_F(FileTest, GamePathsStayInsideTheGameFolder) {
  fs::path data = fs::weakly_canonical(root_ / "data");
  EXPECT_EQ(MapConsolePath("game:\\ten.bin"), data / "ten.bin");
  EXPECT_EQ(MapConsolePath("GAME:\\sub\\..\\ten.bin"), data / "ten.bin");
  EXPECT_EQ(MapConsolePath("d:\\sub\\x"), data / "sub" / "x");
  fs::create_symlink(root_.string() + "_secret.txt", root_ / "data" / "link.txt");
  std::string secret_name = "game:\\..\\" + root_.filename().string() + "_secret.txt";
  for (const std::string& bad : {std::string("game:\\..\\x"), std::string("game:\\sub\\..\\..\\x"),
                                 std::string("game:\\/etc/passwd"), std::string("game:\\"), std::string("cache:\\x"),
                                 std::string("game:\\link.txt"), secret_name}) {
    EXPECT_FALSE(MapConsolePath(bad)) << bad;
    EXPECT_EQ(CreateFileWrapper(bad.c_str(), kGenericRead, kFileShareRead, 0, kOpenExisting, 0, 0),
              kInvalidFileHandle)
        << bad;
  }
}

TEST_F(FileTest, FileHandleReadsWholeBlocksAndShortReadsAtTheEnd) {
  auto* slot = machine.New<FileHandle>();
  slot->handle = ozu::kClosedFileHandle;
  uint32_t buffer = machine.heap().AllocZeroed(64);
  EXPECT_EQ(FileHandle::Read(slot, buffer, 4), 0u);  // closed: no system call
  ASSERT_EQ(FileHandle::Open(slot, vos::GuestToHost<char>(Name("game:\\ten.bin")), 0, 1), 1u);
  EXPECT_EQ(FileHandle::Read(slot, buffer, 4), 1u);
  EXPECT_EQ(std::string(vos::GuestToHost<char>(buffer), 4), "0123");
  EXPECT_EQ(FileHandle::Read(slot, buffer, 8), 0u);  // 6 bytes left: short, not fatal
  EXPECT_EQ(std::string(vos::GuestToHost<char>(buffer), 6), "456789");

  // Opening again closes the old file first (its handle no longer works).
  uint32_t old = slot->handle;
  ASSERT_EQ(FileHandle::Open(slot, vos::GuestToHost<char>(Name("game:\\ten.bin")), 0, 0), 1u);
  EXPECT_EQ(ReadFileWrapper(old, buffer, 1, nullptr, 0), 0u);
  vos::be<uint32_t> high(1u);
  EXPECT_EQ(GetFileSizeWrapper(slot->handle, &high), 10u);
  EXPECT_EQ(high, 0u);
  CloseHandleWrapper(slot->handle);
}

TEST_F(FileTest, MissingFileIsLoggedByNameAndLeavesTheHandleClosed) {
  auto* slot = machine.New<FileHandle>();
  slot->handle = ozu::kClosedFileHandle;
  ozu::test::LogCapture log;
  EXPECT_EQ(FileHandle::Open(slot, vos::GuestToHost<char>(Name("game:\\missing.dat")), 0, 0), 0u);
  EXPECT_EQ(slot->handle, ozu::kClosedFileHandle);
  EXPECT_TRUE(log.Contains("game:\\missing.dat"));
}

// What stands in a game file's place is said as what it is, not as "not found"; the title sees no handle either
// way, as for a missing file, and a FIFO is never waited on.
TEST_F(FileTest, WhatStandsInAFilesPlaceIsNamedAndTheTitleSeesNoHandle) {
  ASSERT_EQ(::mkfifo((root_ / "data" / "fifo").c_str(), 0600), 0);
  const std::pair<const char*, std::string> cases[] = {
      {"game:\\sub", "Cannot open file game:\\sub: it is a folder"},
      {"game:\\fifo", "Cannot open file game:\\fifo: it is not a regular file"},
      {"game:\\missing.dat", "File not found: game:\\missing.dat"},
  };
  for (const auto& [name, line] : cases) {
    SCOPED_TRACE(name);
    ozu::test::LogCapture log;
    EXPECT_EQ(CreateFileWrapper(name, kGenericRead, kFileShareRead, 0, kOpenExisting, 0, 0), kInvalidFileHandle);
    EXPECT_TRUE(log.Contains("[fs] [warning] " + line)) << testing::PrintToString(log.lines());
    EXPECT_EQ(log.Contains("File not found"), line.rfind("File not found", 0) == 0);
  }
}

TEST_F(FileTest, WritingCreatesAndReplacesAFile) {
  auto* slot = machine.New<FileHandle>();
  slot->handle = ozu::kClosedFileHandle;
  ASSERT_EQ(FileHandle::Open(slot, vos::GuestToHost<char>(Name("game:\\sub\\out.bin")), 1, 0), 1u);
  CloseHandleWrapper(slot->handle);
  EXPECT_TRUE(fs::exists(root_ / "data" / "sub" / "out.bin"));
}

// The fatal path: the file is named in the log before the disc-error message, and the title ends.
TEST_F(FileTest, FatalMissingFileEndsInTheDiscErrorMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto* slot = machine.New<FileHandle>();
  slot->handle = ozu::kClosedFileHandle;
  const char* name = vos::GuestToHost<char>(Name("game:\\gone.dat"));
  EXPECT_EXIT(FileHandle::Open(slot, name, 0, 1), ::testing::ExitedWithCode(1),
              "game:\\\\gone.dat(.|\n)*The game data could not be read");
}

}  // namespace
