// Loading the title image into the runtime set up with the game's image description.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/image_info.h"
#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "vos/base/byte_order.h"
#include "vos/runtime/runtime.h"

namespace {

namespace fs = std::filesystem;

TEST(RuntimeTest, LoadingRefusesMissingFilesAndPathsOutsideTheGameFolder) {
  fs::path dir = ozu::test::FreshTestFolder("runtime_load");
  fs::create_directories(dir / "game" / "sub");
  fs::copy_file(fs::path(OZU_BINARY_DIR) / "game" / "default.xex", dir / "game" / "sub" / "default.xex");
  fs::copy_file(fs::path(OZU_BINARY_DIR) / "game" / "default.xex", dir / "outside.xex");
  vos::Runtime runtime(dir / "game", dir / "user", {}, dir / "user" / "cache", {});
  EXPECT_TRUE(fs::is_directory(dir / "user" / "cache"));
  EXPECT_EQ(runtime.LoadXexImage("game:\\sub\\default.xex"), vos::kStatusUnsuccessful);  // before Setup
  ASSERT_EQ(runtime.Setup(ozu::GetImageInfo(), vos::RuntimeConfig{}), 0u);
  EXPECT_EQ(runtime.LoadXexImage("game:\\missing.xex"), vos::kStatusObjectNameNotFound);
  EXPECT_EQ(runtime.LoadXexImage("game:\\..\\outside.xex"), vos::kStatusObjectNameNotFound);
  EXPECT_EQ(runtime.LoadXexImage("cache:\\default.xex"), vos::kStatusObjectNameNotFound);
  {
    // What stands there but cannot be read is named with the reason, never raised.
    fs::create_directories(dir / "game" / "folder.xex");
    ozu::test::LogCapture log;
    EXPECT_EQ(runtime.LoadXexImage("game:\\folder.xex"), vos::kStatusInvalidImageFormat);
    EXPECT_TRUE(log.Contains("folder.xex cannot be read: it is a folder"));
  }
  EXPECT_FALSE(runtime.PrepareModuleLaunch());  // nothing loaded yet
  EXPECT_EQ(runtime.LoadXexImage("GAME:\\sub/default.xex"), 0u);
  EXPECT_EQ(runtime.LoadXexImage("game:\\sub\\default.xex"), vos::kStatusImageAlreadyLoaded);
  // The image is in guest memory: the constant pool starts with 1.0.
  EXPECT_EQ(vos::LoadBE<uint32_t>(runtime.virtual_membase() + 0x82000000u), 0x3F800000u);
}

}  // namespace
