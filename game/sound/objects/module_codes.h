// The module record stream of a sound definition file: for every module type code, how many bytes its module
// object takes in the definition's arena, how long its payload is (some lengths follow count words inside the
// payload) and which extension words the build clears. Header-only: the sound builder shares it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace ozu {

constexpr uint32_t kSoundDataMagic = 0x414F424A;  // "AOBJ"
constexpr uint32_t kSoundDataHeaderSize = 20;
// The header's second word: the CRC-32 of every byte after it (foundation/checksum_trailer.h), or this for a file
// written without one. The sum sits in the header rather than in a trailer, so the file's size, and with it every
// guest block placed after its image, stays as it was.
constexpr uint32_t kSoundDataChecksumWord = 4;
constexpr uint32_t kSoundDataUnchecked = 1;
constexpr uint32_t kModuleCodeCount = 189;  // codes 0..188
constexpr uint32_t kModuleBaseSize = 20;

enum class ModuleCodeKind : uint8_t {
  Unassigned,
  Built,
  MeasuredOnly,  // sized by the measuring pass, never created
};

// A length term: multiplier x the payload word at byte `word`.
struct LengthTerm {
  uint16_t word = 0;
  uint16_t multiplier = 0;  // 0: no term
};

struct ModuleCodeInfo {
  ModuleCodeKind kind = ModuleCodeKind::Unassigned;
  uint16_t module_bytes = 0;
  LengthTerm module_term;  // extra module bytes (the variable-size typed node)
  uint16_t payload_bytes = 0;
  LengthTerm payload_terms[2];
  uint8_t cleared_words = 0;  // extension words from +20 the build clears
};

namespace module_codes_detail {

constexpr void Set(std::array<ModuleCodeInfo, kModuleCodeCount>& t, std::initializer_list<int> codes,
                   uint16_t module_bytes, uint16_t payload, LengthTerm a = {}, LengthTerm b = {},
                   uint8_t cleared = 0, LengthTerm module_term = {},
                   ModuleCodeKind kind = ModuleCodeKind::Built) {
  for (int code : codes) {
    ModuleCodeInfo& info = t[size_t(code)];
    info.kind = kind;
    info.module_bytes = module_bytes;
    info.module_term = module_term;
    info.payload_bytes = payload;
    info.payload_terms[0] = a;
    info.payload_terms[1] = b;
    info.cleared_words = cleared;
  }
}

constexpr std::array<ModuleCodeInfo, kModuleCodeCount> MakeTable() {
  std::array<ModuleCodeInfo, kModuleCodeCount> t{};
  Set(t, {0, 2, 7, 8, 18}, 20, 8);
  Set(t, {1, 4, 171, 175}, 20, 16);
  Set(t, {3, 6, 9}, 20, 4);
  Set(t, {12, 14, 16, 184}, 24, 4, {}, {}, 1);
  Set(t, {13, 15, 17, 185}, 24, 8, {}, {}, 1);
  Set(t, {19}, 24, 28, {24, 16});
  Set(t, {21}, 20, 192);
  Set(t, {22}, 20, 72);
  Set(t, {23}, 20, 96);
  Set(t, {24, 35}, 20, 24);
  Set(t, {26, 174}, 20, 44);
  Set(t, {29}, 20, 28);
  Set(t, {30, 39, 115}, 20, 36);
  Set(t, {31, 32}, 24, 8, {4, 12});
  Set(t, {36, 37}, 24, 8, {4, 12}, {}, 1);
  Set(t, {38, 41, 45, 172, 177}, 20, 12);
  Set(t, {46}, 20, 60);
  Set(t, {48}, 20, 68);
  Set(t, {49}, 24, 28, {24, 12}, {}, 1);
  Set(t, {52, 53}, 48, 72, {68, 4}, {}, 7);
  Set(t, {54}, 44, 84, {12, 4}, {80, 4}, 5, {12, 4});
  Set(t, {56, 57}, 36, 80, {76, 4}, {}, 4);
  Set(t, {61, 64, 69, 183}, 32, 24, {16, 4}, {20, 16}, 3);
  Set(t, {62, 182}, 32, 36, {28, 4}, {32, 16}, 3);
  Set(t, {63}, 32, 60, {52, 4}, {56, 16}, 3);
  Set(t, {65}, 32, 48, {40, 4}, {44, 16}, 3);
  Set(t, {66}, 32, 96, {88, 4}, {92, 16}, 3);
  Set(t, {70}, 32, 12, {4, 4}, {8, 16}, 3);
  Set(t, {181}, 32, 72, {64, 4}, {68, 16}, 3);
  Set(t, {186}, 32, 120, {112, 4}, {116, 16}, 3);
  Set(t, {187}, 32, 168, {160, 4}, {164, 16}, 3);
  Set(t, {97, 100}, 24, 16);
  Set(t, {102}, 24, 0, {}, {}, 0, {}, ModuleCodeKind::MeasuredOnly);
  Set(t, {109, 110, 111}, 24, 52);
  Set(t, {112}, 24, 76);
  Set(t, {118, 119}, 24, 56);
  Set(t, {127, 128, 129, 130, 131, 148, 149, 150, 173, 188}, 24, 64);
  Set(t, {133, 134, 135, 139, 141, 142, 144, 145, 146, 147}, 24, 88);
  Set(t, {169}, 24, 12, {8, 4}, {}, 1);
  Set(t, {170}, 24, 20, {4, 48});
  Set(t, {176}, 20, 32);
  Set(t, {178, 179}, 32, 124);
  return t;
}

constexpr uint32_t CountBuilt(const std::array<ModuleCodeInfo, kModuleCodeCount>& t) {
  uint32_t n = 0;
  for (const ModuleCodeInfo& info : t) n += info.kind == ModuleCodeKind::Built;
  return n;
}

}  // namespace module_codes_detail

inline constexpr std::array<ModuleCodeInfo, kModuleCodeCount> kModuleCodes = module_codes_detail::MakeTable();
static_assert(module_codes_detail::CountBuilt(kModuleCodes) == 95, "every built code has a class of its own");

// The code's entry, or an unassigned one for codes past the table.
constexpr ModuleCodeInfo ModuleCode(uint32_t code) {
  return code < kModuleCodeCount ? kModuleCodes[code] : ModuleCodeInfo{};
}

// Sizes of one record measured against the bytes that remain: `word(offset)` reads the big-endian payload word at
// `offset`. Nothing comes back when a count word lies outside the payload bytes that remain or the payload runs
// past them; the measured sizes themselves wrap in 32 bits as the stream does.
struct RecordSizes {
  uint32_t module_bytes;
  uint32_t payload_bytes;
};
template <typename ReadWord>
constexpr std::optional<RecordSizes> MeasureRecord(const ModuleCodeInfo& info, uint64_t available, ReadWord word) {
  uint64_t payload = info.payload_bytes;
  uint64_t module = info.module_bytes;
  auto term = [&](LengthTerm t, uint64_t& total) {
    if (!t.multiplier) return true;
    if (uint64_t(t.word) + 4 > available) return false;
    total += uint64_t(t.multiplier) * word(t.word);
    return true;
  };
  if (!term(info.payload_terms[0], payload) || !term(info.payload_terms[1], payload) ||
      !term(info.module_term, module))
    return std::nullopt;
  if (payload > available || module > 0xFFFFFFFFull) return std::nullopt;
  return RecordSizes{uint32_t(module), uint32_t(payload)};
}

}  // namespace ozu
