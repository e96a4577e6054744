// Textures from image files of the game folder: PNG and JPEG, sizes, and the failures callers must see.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <sys/resource.h>

#include <cerrno>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/gpu_fixture.h"
#include "support/png_image.h"
#include "support/scratch_folder.h"
#include "vos/gpu/graphics_device.h"
#include "vos/gpu/texture_file.h"
#include "vos/kernel/file_io.h"

namespace {

using namespace vos::gpu;
using ozu::test::DeviceTest;
using ozu::test::LogCapture;

class TextureFileTest : public DeviceTest {
 protected:
  void SetUp() override {
    MakeDevice(false);
    folder_ = ozu::test::FreshScratchFolder("texture_file");
    vos::kernel::SetGameFolder(folder_);
  }
  void TearDown() override {
    vos::kernel::SetGameFolder({});
    std::filesystem::remove_all(folder_);
    DeviceTest::TearDown();
  }
  int32_t Load(const char* name, uint32_t width, uint32_t height, uint32_t* handle) {
    auto* out = machine.New<vos::be<uint32_t>>();
    int32_t status = CreateTextureFromImageFile(device, name, width, height, 1, 0, 0x18280186, 0, 1, 1, 0, 0, 0, out);
    *handle = *out;
    return status;
  }
  // Texel (x, y) of a loaded texture as bytes red, green, blue, alpha.
  std::array<uint8_t, 4> Texel(uint32_t texture, uint32_t x, uint32_t y) {
    auto* t = vos::GuestToHost<GraphicsTexture>(texture);
    const uint8_t* p = vos::GuestToHost(t->base_address + t->pitch * y + 4 * x);
    return {p[1], p[2], p[3], p[0]};
  }
  std::filesystem::path folder_;
};

TEST_F(TextureFileTest, PngLoadsWithItsTexelsInGuestOrder) {
  // 2 x 2: red, green / blue, half-transparent white.
  std::vector<float> pixels = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0.2f};
  ASSERT_TRUE(ozu::test::WritePng((folder_ / "square.png").string(), pixels, 2, 2));
  uint32_t t = 0;
  ASSERT_EQ(Load("game:\\square.png", 2, 2, &t), 0);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(vos::GuestToHost<GraphicsTexture>(t)->format.get(), 0x18280186u);
  EXPECT_EQ(Texel(t, 0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(Texel(t, 1, 0), (std::array<uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(Texel(t, 0, 1), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(Texel(t, 1, 1), (std::array<uint8_t, 4>{255, 255, 255, 51}));
  // The texture is the device's: the last release frees it.
  uint64_t heap = machine.heap().bytes_in_use();
  EXPECT_EQ(GraphicsResource::Release(t), 0u);
  EXPECT_LT(machine.heap().bytes_in_use(), heap);
}

TEST_F(TextureFileTest, JpegLoadsAndASmallerPictureFillsTheTopLeft) {
  // A 4 x 2 mid-grey JPEG.
  std::string path = (folder_ / "grey.jpg").string();
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = 4;
  info.image_height = 2;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(12, 128);
  while (info.next_scanline < 2) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);

  LogCapture log;
  uint32_t t = 0;
  ASSERT_EQ(Load("game:\\grey.jpg", 8, 4, &t), 0);
  EXPECT_TRUE(log.Contains("not scaled"));
  auto inside = Texel(t, 3, 1);
  EXPECT_NEAR(inside[0], 128, 2);
  EXPECT_EQ(inside[3], 255);
  EXPECT_EQ(Texel(t, 5, 3), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST_F(TextureFileTest, FailuresReturnANegativeStatusNamingTheFile) {
  LogCapture log;
  uint32_t t = 1;
  EXPECT_EQ(Load("game:\\missing.png", 4, 4, &t), kStatusFileNotFound);
  EXPECT_EQ(t, 0u);
  // The file and the reason, as every other game data file is said, not a status alone.
  EXPECT_TRUE(log.Contains("Texture file game:\\missing.png cannot be opened: " + (folder_ / "missing.png").string() +
                           " does not exist (status 80070002)"));
  std::ofstream(folder_ / "junk.png") << "not an image";
  EXPECT_EQ(Load("game:\\junk.png", 4, 4, &t), kStatusInvalidData);
  EXPECT_EQ(t, 0u);
  EXPECT_LT(Load("game:\\..\\outside.png", 4, 4, &t), 0);  // a path that leaves the folder
  EXPECT_EQ(t, 0u);
  EXPECT_TRUE(log.Contains("Texture file game:\\..\\outside.png cannot be opened: it names no file inside the game "
                           "data folder"));
  // A whole file that the limit of open files keeps shut is said as that limit, and the data error that follows
  // names it (vos::kernel keeps it), not the data.
  std::ofstream(folder_ / "whole.png") << "a whole picture";
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 3;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const int32_t status = Load("game:\\whole.png", 4, 4, &t);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(status, kStatusInvalidData);
  EXPECT_TRUE(log.Contains("Texture file game:\\whole.png cannot be read: too many files are open (the limit in force "
                           "is 3 open files)"));
  EXPECT_EQ(vos::kernel::LastFileOpenError(), EMFILE);
}

// Damaged PNG files are refused with the file named, never read past their bytes: cut short anywhere, bytes
// flipped in the picture data, and a header claiming a picture too large to hold.
TEST_F(TextureFileTest, DamagedPngFilesAreRefusedNamingTheFile) {
  std::vector<float> pixels;
  for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), {float(i % 16) / 15.0f, float(i / 16) / 15.0f, 0.5f, 1.0f});
  ASSERT_TRUE(ozu::test::WritePng((folder_ / "good.png").string(), pixels, 16, 16));
  std::ifstream in(folder_ / "good.png", std::ios::binary);
  const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(good.size(), 60u);
  auto crc = [](const uint8_t* data, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
      c ^= data[i];
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
  };
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
  for (size_t cut : {size_t(8), size_t(20), size_t(33), size_t(45), good.size() / 2, good.size() - 13})
    damaged.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut)});
  std::vector<uint8_t> flipped = good;
  for (size_t i = 45; i < flipped.size() - 20; i += 7) flipped[i] ^= 0x5A;
  damaged.push_back({"flipped data", flipped});
  // IHDR (bytes 16..28) claiming 60000 x 60000, its checksum made right so the reader believes it.
  std::vector<uint8_t> huge = good;
  put32(huge, 16, 60000);
  put32(huge, 20, 60000);
  put32(huge, 29, crc(&huge[12], 17));
  damaged.push_back({"huge header", huge});
  for (const auto& [what, bytes] : damaged) {
    std::ofstream(folder_ / "bad.png", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    LogCapture log;
    uint32_t t = 1;
    EXPECT_EQ(Load("game:\\bad.png", 16, 16, &t), kStatusInvalidData) << what;
    EXPECT_EQ(t, 0u) << what;
    EXPECT_TRUE(log.Contains("game:\\bad.png")) << what;
  }
}

}  // namespace
