/*
 * Turns a PNG or JPEG file into a guest texture. The path is mapped and read, the bytes go by
 * signature to a libpng or libjpeg decoder, and both decoders deliver the same red, green, blue,
 * alpha layout. The texel copy then reorders those bytes inside the memory allocated for the
 * texture. A decoder reports failure as false with an error text, which the texture function logs
 * and turns into a status.
 */
#include "vos/gpu/texture_file.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "vos/filesystem/filesystem.h"
#include "vos/gpu/gpu_formats.h"
#include "vos/gpu/graphics_device.h"
#include "vos/memory/physical_memory.h"
#include "vos/kernel/file_io.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace vos::gpu {

namespace {

logging::Logger* Log() { return logging::Category("gpu"); }

// The largest picture side any texture takes: a header that claims more is damage, refused before any memory
// is set aside for it.
constexpr uint32_t kMaxImageSide = 8192;
// Twice the largest accepted picture stored without compression: a larger file cannot be one.
constexpr uint64_t kMaxImageFileBytes = 2ull * kMaxImageSide * kMaxImageSide * 4;

// Both decoders call this after the header is parsed and before they size rgba. The limit keeps
// that buffer to 8192 x 8192 x 4 = 268,435,456 bytes at most.
bool SizeAccepted(uint32_t width, uint32_t height, std::string* error) {
  if (width && height && width <= kMaxImageSide && height <= kMaxImageSide) return true;
  *error = "a picture of " + std::to_string(width) + "x" + std::to_string(height) + " is not accepted";
  return false;
}

// Uses libpng's simplified API in two steps: begin parses the header, finish decodes. Leaving
// between them must free the png_image, which still holds the read state.
bool DecodePng(const std::vector<uint8_t>& bytes, DecodedImage* image, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    *error = png.message;
    return false;
  }
  if (!SizeAccepted(png.width, png.height, error)) {
    png_image_free(&png);
    return false;
  }
  // Asking for RGBA makes libpng expand grey, palette and opaque pictures to four bytes a texel.
  // It has to be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
  png.format = PNG_FORMAT_RGBA;
  image->width = png.width;
  image->height = png.height;
  image->rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr)) {
    *error = png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

// manager must stay the first member: libjpeg hands back a pointer to it, and OnJpegError casts
// that to the whole struct.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which ends the process. libjpeg requires that error_exit
// does not return, so the message is saved and control jumps back into DecodeJpeg.
void OnJpegError(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  e->manager.format_message(info, e->message);
  std::longjmp(e->jump, 1);
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, DecodedImage* image, std::string* error) {
  jpeg_decompress_struct info;
  JpegError e;
  // Declared before setjmp, so a jump out of libjpeg skips no destructor and the storage is still
  // released on return.
  std::vector<uint8_t> row;
  info.err = jpeg_std_error(&e.manager);
  e.manager.error_exit = OnJpegError;
  // Nothing with a destructor lives between here and the jump target.
  if (setjmp(e.jump)) {
    jpeg_destroy_decompress(&info);
    *error = e.message;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (!SizeAccepted(info.image_width, info.image_height, error)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  image->width = info.output_width;
  image->height = info.output_height;
  // Alpha is filled with 255 here because JPEG has none and the loop below copies three bytes a
  // texel.
  image->rgba.assign(size_t(image->width) * image->height * 4, 255);
  row.resize(size_t(image->width) * 3);
  while (info.output_scanline < info.output_height) {
    // Taken before the read, since jpeg_read_scanlines advances output_scanline.
    uint32_t y = info.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (uint32_t x = 0; x < image->width; ++x)
      std::memcpy(&image->rgba[(size_t(y) * image->width + x) * 4], &row[size_t(x) * 3], 3);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

// The size tests come first, so a file shorter than a signature is refused without reading past
// its end.
bool DecodeImage(const std::vector<uint8_t>& bytes, DecodedImage* image, std::string* error) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return DecodePng(bytes, image, error);
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    return DecodeJpeg(bytes, image, error);
  *error = "not a PNG or JPEG file";
  return false;
}

int32_t CreateTextureFromImageFile(uint32_t device, const char* name, uint32_t width, uint32_t height,
                                   uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, uint32_t filter,
                                   uint32_t mip_filter, uint32_t colour_key, uint32_t source_info, uint32_t palette,
                                   be<uint32_t>* out) {
  // Zeroed before the checks, so the failure returns below leave 0 in the result.
  if (out) *out = 0u;
  std::string file = name ? name : "";
  if (!out || !name) {
    Log()->error("CreateTextureFromImageFile without a name or result (status {:08X})", uint32_t(kStatusInvalidCall));
    return kStatusInvalidCall;
  }
  const FormatInfo* info = FindFormat(format);
  if (!info || info->layout != TexelLayout::kArgb8) {
    Log()->error("Texture file {}: format {:08X} is not supported (status {:08X})", file, format,
                 uint32_t(kStatusInvalidCall));
    return kStatusInvalidCall;
  }
  auto path = kernel::MapConsolePath(file);
  filesystem::FileContents contents;
  if (path) {
    contents = filesystem::ReadWholeFile(*path, kMaxImageFileBytes);
    kernel::NoteFileOpenError(contents.error);
  }
  if (!path) {
    Log()->error("Texture file {} cannot be opened: it names no file inside the game data folder (status {:08X})",
                 file, uint32_t(kStatusFileNotFound));
    return kStatusFileNotFound;
  }
  if (contents.status == filesystem::FileContents::kMissing) {
    Log()->error("Texture file {} cannot be opened: {} does not exist (status {:08X})", file, path->string(),
                 uint32_t(kStatusFileNotFound));
    return kStatusFileNotFound;
  }
  if (!contents.read()) {
    const std::string limit = kernel::OpenFilesLimitReason(contents.error);
    Log()->error("Texture file {} cannot be read: {} (status {:08X})", file, limit.empty() ? contents.reason : limit,
                 uint32_t(kStatusInvalidData));
    return kStatusInvalidData;
  }
  DecodedImage image;
  std::string error;
  if (!DecodeImage(contents.bytes, &image, &error)) {
    Log()->error("Texture file {} cannot be read: {} (status {:08X})", file, error, uint32_t(kStatusInvalidData));
    return kStatusInvalidData;
  }
  // A side given as 0 takes the picture's own: for a 640x480 picture, 0x256 makes a 640x256
  // texture and the lower rows are cut off.
  if (width == 0) width = image.width;
  if (height == 0) height = image.height;
  if (image.width != width || image.height != height)
    Log()->warn("Texture file {} is {}x{}, the texture {}x{}: the picture is not scaled", file, image.width,
                image.height, width, height);

  uint32_t handle = GuestNew(sizeof(GraphicsTexture));
  if (!handle) {
    Log()->error("Texture file {}: no memory for the header (status {:08X})", file, uint32_t(kStatusOutOfMemory));
    return kStatusOutOfMemory;
  }
  auto* header = GuestToHost<GraphicsTexture>(handle);
  // The header comes first because the call returns the byte size to allocate;
  // OffsetResourceAddress applies the address once it is known.
  uint32_t size = SetTextureHeader(width, height, 1, usage, format, 0, 1, 0, 0, 0, header, 0, 0);
  uint32_t memory = size ? AllocatePhysical(size, 0) : 0;
  if (!memory) {
    Log()->error("Texture file {}: no memory for {}x{} texels (status {:08X})", file, width, height,
                 uint32_t(kStatusOutOfMemory));
    GuestDelete(handle);
    return kStatusOutOfMemory;
  }
  header->head.common = kResourceTexture | kResourceDeviceOwned;  // released with its memory
  OffsetResourceAddress(handle, memory);
  // Texels in guest order: bytes alpha, red, green, blue.
  uint32_t pitch = header->pitch;
  uint8_t* texels = GuestToHost(memory);
  std::memset(texels, 0, size);
  for (uint32_t y = 0; y < std::min(height, image.height); ++y)
    for (uint32_t x = 0; x < std::min(width, image.width); ++x) {
      const uint8_t* s = &image.rgba[(size_t(y) * image.width + x) * 4];
      // Source rows are image.width texels apart, target rows pitch bytes apart. With a 100-texel
      // picture and a pitch of 512, texel x=3, y=2 goes from byte 812 to byte 1036.
      uint8_t* d = texels + size_t(y) * pitch + 4 * x;
      // Red 10, green 20, blue 30, alpha 255 is written as 255, 10, 20, 30.
      d[0] = s[3], d[1] = s[0], d[2] = s[1], d[3] = s[2];
    }
  GraphicsTexture::UnlockRect(handle, 0);
  *out = handle;
  return kStatusOk;
}

VOS_LIBRARY_FUNCTION("CreateTextureFromImageFile", CreateTextureFromImageFile);

}  // namespace vos::gpu
