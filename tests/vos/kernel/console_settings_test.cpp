// The console settings the title reads: the language query over the language setting and the game region, file
// positioning, and the byte fill of guest memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/vos/kernel/kernel_fixture.h"
#include "support/scratch_folder.h"
#include "vos/kernel/console_settings.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/system_library.h"

namespace {

using ozu::test::KernelTest;
namespace k = vos::kernel;

// Checks console settings, file seeking and memory filling by calling the kernel functions
// directly on the fixture's guest machine. Language and region are process-wide flags that the
// cases overwrite, so the destructor puts back 1 and 0x00FF even when a test stops early.
class ConsoleSettingsTest : public KernelTest {
 protected:
  ~ConsoleSettingsTest() override {
    vos::cvar::FLAGS_console_language = 1;
    vos::cvar::FLAGS_console_region = 0x00FF;
  }
};

TEST_F(ConsoleSettingsTest, TheLanguageComesFromTheSettingOrElseFromTheRegion) {
  // Languages 1 and 12 are kept, while 0, 13 and 0xFFFFFFFF fall back to the region. There 0x0101
  // gives 2, other regions with high byte 1 give 7 (0x01FF, 0x0102, 0x0100), and 0x02FE and 0x00FF
  // give 1.
  struct Case {
    uint32_t language, region, expected;
  } cases[] = {{1, 0x00FF, 1},  {12, 0x00FF, 12}, {5, 0x0101, 5},  {0, 0x0101, 2},  {13, 0x0101, 2},
               {0, 0x01FF, 7},  {0, 0x0102, 7},   {0, 0x02FE, 1},  {0, 0x00FF, 1},  {0xFFFFFFFF, 0x0100, 7}};
  for (const Case& c : cases) {
    vos::cvar::FLAGS_console_language = c.language;
    vos::cvar::FLAGS_console_region = c.region;
    EXPECT_EQ(k::GetSystemLanguage(ctx), c.expected) << c.language << " / " << std::hex << c.region;
  }
  // Another setting, or a buffer too small, is refused.
  auto* required = machine.New<vos::be<uint16_t>>();
  uint32_t buffer = machine.heap().AllocZeroed(4);
  // Failure statuses have the top bit set, so they are negative once cast to a signed integer.
  EXPECT_LT(int32_t(k::ExGetXConfigSetting(3, 10, buffer, 4, required)), 0);
  EXPECT_LT(int32_t(k::ExGetXConfigSetting(3, 9, buffer, 2, required)), 0);
  EXPECT_EQ(*required, 4u);
}

TEST_F(ConsoleSettingsTest, TheFilePointerMovesFromTheStartAndBadHandlesFail) {
  std::filesystem::path folder = ozu::test::FreshScratchFolder("seek");
  std::ofstream(folder / "data.bin", std::ios::binary) << "0123456789";
  k::SetGameFolder(folder);
  uint32_t handle = k::CreateFileWrapper("game:\\data.bin", k::kGenericRead, k::kFileShareRead, 0, k::kOpenExisting,
                                         0, 0);
  ASSERT_NE(handle, k::kInvalidFileHandle);
  // Offset 6 from the start puts the next read on the digit 6, so three bytes give "678".
  EXPECT_EQ(k::SetFilePointerWrapper(handle, 6, nullptr, 0), 6u);
  uint32_t buffer = machine.heap().AllocZeroed(4);
  auto* read = machine.New<vos::be<uint32_t>>();
  ASSERT_EQ(k::ReadFileWrapper(handle, buffer, 3, read, 0), 1u);
  EXPECT_EQ(std::string(vos::GuestToHost<char>(buffer), 3), "678");
  EXPECT_EQ(k::SetFilePointerWrapper(handle, 0, nullptr, 3), 0xFFFFFFFFu);  // no such method
  EXPECT_EQ(k::SetFilePointerWrapper(0x12345678, 0, nullptr, 0), 0xFFFFFFFFu);
  k::CloseHandleWrapper(handle);
  // The game folder is process-wide too, so it is unset before the directory it names is deleted.
  k::SetGameFolder({});
  std::filesystem::remove_all(folder);
}

TEST_F(ConsoleSettingsTest, VectorMemsetFillsExactlyTheRange) {
  uint32_t block = machine.heap().AllocZeroed(16);
  // Only the low byte of 0x1AB is stored. Five bytes from offset 2 cover indices 2 to 6, and
  // checking all 16 shows a write past either end.
  k::VectorMemset(block + 2, 0x1AB, 5);
  const uint8_t* b = vos::GuestToHost<uint8_t>(block);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b[i], (i >= 2 && i < 7) ? 0xAB : 0) << i;
}

}  // namespace
