// The built-in program catalogue as data: per program its element array and its two compiled containers, in the
// graphics library's formats (big-endian bytes), ready to be copied into guest memory.
#pragma once

#include <cstdint>
#include <vector>

namespace ozu {

// The six vertex layouts.
enum class VertexLayout : uint8_t { kGlow, kSprite, kGrid, kScreenQuad, kStar, kNormal };

struct BuiltinProgramData {
  VertexLayout layout;
  uint32_t stride;
  std::vector<uint8_t> elements;  // ends with the end marker
  std::vector<uint8_t> vertex_container;
  std::vector<uint8_t> pixel_container;
};

// Program k of 0..25 (built on first use).
const BuiltinProgramData& BuiltinProgramCatalogue(int k);

// Container header words.
constexpr uint32_t kContainerConstantTableOffset = 0x24;
constexpr uint32_t kContainerHeaderBytes = 0x24;
// Creator text of every constant table.
constexpr const char* kConstantTableCreator = "2.0.6534.1";

}  // namespace ozu
