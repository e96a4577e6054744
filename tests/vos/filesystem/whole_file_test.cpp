// The one reader of whole files: what stands where a file should be (nothing, a folder, a FIFO, a device, a file
// too large, one that fails to read) comes back as its reason, never as an exception or a wait.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/scratch_folder.h"
#include "vos/filesystem/filesystem.h"

namespace {

namespace fs = std::filesystem;
using vos::filesystem::FileContents;
using vos::filesystem::ReadWholeFile;

TEST(WholeFileTest, WhatStandsInAFilesPlaceIsNamed) {
  const fs::path dir = ozu::test::FreshTestFolder("whole_file");
  std::ofstream(dir / "file", std::ios::binary) << "abc";
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  fs::create_symlink(dir / "loop", dir / "loop");
  // Reading the start of a process's own memory fails with EIO: a read error of a file that opens.
  fs::create_symlink("/proc/self/mem", dir / "eio");
  struct Case {
    const char* name;
    fs::path path;
    uint64_t limit;
    FileContents::Status status;
    std::string reason;
  };
  const Case cases[] = {
      {"a file", dir / "file", vos::filesystem::kNoSizeLimit, FileContents::kRead, ""},
      {"a file at its size limit", dir / "file", 3, FileContents::kRead, ""},
      {"nothing", dir / "missing", 3, FileContents::kMissing, ""},
      {"a path through a file", dir / "file" / "inside", 3, FileContents::kMissing, ""},
      {"a dangling link", dir / "dangling", 3, FileContents::kMissing, ""},
      {"a folder", dir / "folder", 3, FileContents::kUnreadable, "it is a folder"},
      {"a FIFO with no writer", dir / "fifo", 3, FileContents::kUnreadable, "it is not a regular file"},
      {"a link to a device", dir / "zero", 3, FileContents::kUnreadable, "it is not a regular file"},
      {"a file past its size limit", dir / "file", 2, FileContents::kUnreadable, "it is larger than 2 bytes"},
      {"a link to itself", dir / "loop", 3, FileContents::kUnreadable, "Too many levels of symbolic links"},
      {"a read error", dir / "eio", 3, FileContents::kUnreadable, "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileContents file = ReadWholeFile(c.path, c.limit);
    EXPECT_EQ(file.status, c.status);
    EXPECT_EQ(file.reason, c.reason);
    const std::vector<uint8_t> expected = c.status == FileContents::kRead ? std::vector<uint8_t>{'a', 'b', 'c'}
                                                                          : std::vector<uint8_t>{};
    EXPECT_EQ(file.bytes, expected);
  }
  fs::remove_all(dir);
}

}  // namespace
