// Writes the title image container `default.xex` (format: vos/runtime/xex_image.h; docs/default_xex.md).
//
//   make_xex <output file>
//
// Sections, covering 0x82000000..0x82220000:
//   constants  0x82000000..0x82030000  read-only constant pool (app/image_constants.h places its values)
//   code       0x82030000..0x8217A1A4  zero-filled: the title's functions are host code, found through the
//                                      function table
//   data       0x8217A1A4..0x82220000  zero-filled: the title's globals are placed here at load time
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "app/image_constants.h"
#include "vos/memory/guest_layout.h"
#include "vos/runtime/xex_image.h"

namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = uint8_t(value >> 24);
  out[at + 1] = uint8_t(value >> 16);
  out[at + 2] = uint8_t(value >> 8);
  out[at + 3] = uint8_t(value);
}

struct Section {
  uint32_t address;
  uint32_t size;
  uint32_t flags;
  std::vector<uint8_t> bytes;  // empty for a zero-filled section
};

std::vector<uint8_t> ConstantPool() {
  std::vector<uint8_t> pool(vos::layout::kCodeBase - vos::layout::kImageBase, 0);
  Put32(pool, ozu::image::kConstFloatOne - ozu::image::kConstantPoolBase, 0x3F800000);  // 1.0f
  return pool;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output default.xex>\n", argv[0]);
    return 2;
  }
  using namespace vos;
  const uint32_t code_end = layout::kCodeBase + layout::kCodeSize;
  std::vector<Section> sections = {
      {layout::kImageBase, layout::kCodeBase - layout::kImageBase, xex::kSectionReadOnly, ConstantPool()},
      {layout::kCodeBase, layout::kCodeSize, xex::kSectionZeroFill | xex::kSectionReadOnly, {}},
      {code_end, layout::kImageBase + layout::kImageSize - code_end, xex::kSectionZeroFill, {}},
  };

  std::vector<uint8_t> file(xex::kHeaderSize + sections.size() * xex::kSectionEntrySize, 0);
  for (size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    size_t entry = xex::kHeaderSize + i * xex::kSectionEntrySize;
    uint32_t offset = s.bytes.empty() ? 0 : uint32_t(file.size());
    Put32(file, entry, s.address);
    Put32(file, entry + 4, s.size);
    Put32(file, entry + 8, offset);
    Put32(file, entry + 12, s.flags);
    file.insert(file.end(), s.bytes.begin(), s.bytes.end());
  }
  Put32(file, 0, xex::kMagic);
  Put32(file, 4, xex::kVersion);
  Put32(file, 8, ozu::image::kTitleId);
  Put32(file, 12, ozu::image::kMainThreadStackSize);
  Put32(file, 16, uint32_t(sections.size()));
  Put32(file, 24, layout::kImageBase);
  Put32(file, 28, layout::kImageSize);
  Put32(file, 20, xex::Crc32(file.data() + xex::kHeaderSize, file.size() - xex::kHeaderSize));

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
