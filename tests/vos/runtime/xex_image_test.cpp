// The title image container: its checksum, and the built image with every corruption of it refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_layout.h"
#include "vos/runtime/xex_image.h"

namespace {

namespace fs = std::filesystem;

// A valid container built like the image builder does, for the corruption table.
std::vector<uint8_t> ValidImage() {
  // Reads the container the build left in its output folder, in binary mode so that no byte is
  // translated. A file that can't be opened gives an empty vector instead of an error, so the
  // caller checks the size first.
  std::ifstream in(fs::path(OZU_BINARY_DIR) / "game" / "default.xex", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Stores at byte 20 the checksum of all that follows the 32-byte header, so a change made there is
// judged by its own check and not refused for a stale checksum. The file must hold at least 32
// bytes, or the length wraps.
void Reseal(std::vector<uint8_t>& file) {
  vos::StoreBE<uint32_t>(file.data() + 20, vos::xex::Crc32(file.data() + 32, file.size() - 32));
}

// The standard CRC-32 (the check value of its catalogue), and one continued over a second part.
TEST(XexImageTest, TheChecksumIsTheStandardCrc32) {
  const auto* digits = reinterpret_cast<const uint8_t*>("123456789");
  EXPECT_EQ(vos::xex::Crc32(digits, 9), 0xCBF43926u);
  // The third argument carries on from an earlier result: "1234" and then "56789" must give the
  // value of all nine digits in one call.
  EXPECT_EQ(vos::xex::Crc32(digits + 4, 5, vos::xex::Crc32(digits, 4)), 0xCBF43926u);
  EXPECT_EQ(vos::xex::Crc32(digits, 0), 0u);
}

TEST(XexImageTest, TheBuiltImageParsesAndEveryCorruptionIsRefused) {
  using namespace vos;
  std::vector<uint8_t> good = ValidImage();
  ASSERT_GE(good.size(), 32u);
  xex::Image image;
  std::string error;
  ASSERT_TRUE(xex::Parse(good, layout::kImageBase, layout::kImageSize, &image, &error)) << error;
  EXPECT_EQ(image.title_id, 0x4F5A5201u);
  ASSERT_EQ(image.sections.size(), 3u);
  // A section's file offset counts from the start of the file, header included, and its words are
  // big-endian.
  EXPECT_EQ(LoadBE<uint32_t>(good.data() + image.sections[0].file_offset), 0x3F800000u);

  // Cases that write below byte 32 need no new checksum, as it doesn't cover the header. Those
  // that change later bytes reseal, except the flipped byte, whose stale checksum is the very
  // thing to be noticed.
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> corrupt;
  } cases[] = {
      {"empty", [](auto& f) { f.clear(); }},
      {"short header", [](auto& f) { f.resize(31); }},
      {"bad magic", [](auto& f) { f[0] ^= 1; }},
      {"bad version", [](auto& f) { StoreBE<uint32_t>(f.data() + 4, 2); }},
      {"flipped byte", [](auto& f) { f[200] ^= 0x40; }},
      {"no sections", [](auto& f) { StoreBE<uint32_t>(f.data() + 16, 0); }},
      {"too many sections", [](auto& f) { StoreBE<uint32_t>(f.data() + 16, 1000); }},
      {"table cut short", [](auto& f) { f.resize(40), Reseal(f); }},
      {"gap between sections", [](auto& f) { StoreBE<uint32_t>(f.data() + 48, 0x82030010), Reseal(f); }},
      {"section past the file", [](auto& f) { f.pop_back(), Reseal(f); }},
      {"wrong image range", [](auto& f) { StoreBE<uint32_t>(f.data() + 28, 0x100000); }},
      {"stack size that wraps when rounded", [](auto& f) { StoreBE<uint32_t>(f.data() + 12, 0xFFFFF000u); }},
      {"stack size past the limit", [](auto& f) { StoreBE<uint32_t>(f.data() + 12, xex::kMaxStackSize + 1); }},
  };
  for (auto& c : cases) {
    // A fresh copy each time, so that a case is refused for its own corruption and not for one
    // left by the case before.
    std::vector<uint8_t> file = good;
    c.corrupt(file);
    EXPECT_FALSE(xex::Parse(file, layout::kImageBase, layout::kImageSize, &image, &error)) << c.name;
  }
  // The field is named; the largest size allowed still loads.
  std::vector<uint8_t> file = good;
  // This size is 0x1000 short of the 32-bit limit: rounded up to a multiple of 0x10000, say, it
  // would wrap to 0 and slip under an upper limit.
  StoreBE<uint32_t>(file.data() + 12, 0xFFFFF000u);
  EXPECT_FALSE(xex::Parse(file, layout::kImageBase, layout::kImageSize, &image, &error));
  EXPECT_NE(error.find("stack size 0xFFFFF000 is out of range"), std::string::npos) << error;
  // Written over the refused size in the same buffer. Bytes 12 to 15 are outside the checksum, so
  // the file parses without a reseal.
  StoreBE<uint32_t>(file.data() + 12, xex::kMaxStackSize);
  ASSERT_TRUE(xex::Parse(file, layout::kImageBase, layout::kImageSize, &image, &error)) << error;
  EXPECT_EQ(image.stack_size, xex::kMaxStackSize);
}

}  // namespace
