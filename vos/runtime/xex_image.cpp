/*
 * Checks a title image file held in memory and turns its big-endian header and section table into
 * an Image. The checks run from header to checksum to sections, later ones relying on earlier
 * ones. Runtime::LoadXexImage copies the sections with no range checks of its own, so those here
 * bound the copy.
 */
#include "vos/runtime/xex_image.h"

#include <fmt/format.h>

#include "vos/base/byte_order.h"

namespace vos::xex {

bool Parse(const std::vector<uint8_t>& file, uint32_t image_base, uint32_t image_size, Image* out,
           std::string* error) {
  // Failures return through here before `out` is touched; `error` may be null.
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (file.size() < kHeaderSize) return fail(fmt::format("file is {} bytes, shorter than its header", file.size()));
  const uint8_t* p = file.data();
  if (LoadBE<uint32_t>(p) != kMagic) return fail("bad magic");
  if (LoadBE<uint32_t>(p + 4) != kVersion) return fail(fmt::format("unknown version {}", LoadBE<uint32_t>(p + 4)));
  Image image;
  image.title_id = LoadBE<uint32_t>(p + 8);
  image.stack_size = LoadBE<uint32_t>(p + 12);
  uint32_t count = LoadBE<uint32_t>(p + 16);
  uint32_t checksum = LoadBE<uint32_t>(p + 20);
  image.image_base = LoadBE<uint32_t>(p + 24);
  image.image_size = LoadBE<uint32_t>(p + 28);
  if (image.image_base != image_base || image.image_size != image_size)
    return fail(fmt::format("image range {:08X}+{:X} is not {:08X}+{:X}", image.image_base, image.image_size,
                            image_base, image_size));
  if (image.stack_size > kMaxStackSize)
    return fail(fmt::format("stack size 0x{:X} is out of range (0 for the default, or at most 0x{:X})",
                            image.stack_size, kMaxStackSize));
  if (count == 0 || count > kMaxSections) return fail(fmt::format("{} sections", count));
  if (file.size() < kHeaderSize + size_t(count) * kSectionEntrySize) return fail("section table is cut short");
  // The sum starts after the header, at the section table. LoadXexImage compares this exact text
  // to choose its status code.
  if (Crc32(p + kHeaderSize, file.size() - kHeaderSize) != checksum) return fail("checksum mismatch");
  // 64 bits wide, so an image ending at 0x100000000 does not wrap to 0.
  uint64_t expected = image_base;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = p + kHeaderSize + size_t(i) * kSectionEntrySize;
    Section s{LoadBE<uint32_t>(e), LoadBE<uint32_t>(e + 4), LoadBE<uint32_t>(e + 8), LoadBE<uint32_t>(e + 12)};
    // Sections run in address order without gap or overlap: after one at 0x1000 of size 0x200, the
    // next must start at 0x1200.
    if (s.address != expected || s.size == 0 || uint64_t(s.address) + s.size > uint64_t(image_base) + image_size)
      return fail(fmt::format("section {} ({:08X}+{:X}) does not continue the image at {:08X}", i, s.address, s.size,
                              expected));
    // A zero-fill section takes no bytes from the file, so its offset is ignored.
    if (!(s.flags & kSectionZeroFill) && uint64_t(s.file_offset) + s.size > file.size())
      return fail(fmt::format("section {} lies beyond the end of the file", i));
    expected = uint64_t(s.address) + s.size;
    image.sections.push_back(s);
  }
  // The loop stops sections from running past the image's end; this catches a table that stops
  // short of it.
  if (expected != uint64_t(image_base) + image_size) return fail("sections do not cover the image");
  *out = std::move(image);
  return true;
}

}  // namespace vos::xex
