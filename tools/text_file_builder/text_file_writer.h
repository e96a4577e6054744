// The localized text file: the model the builder fills from the readable source, and the writer of the file
// the game reads (big-endian; header, index chunk with the sections and the sorted key names, one chunk per
// section with its texts sorted by key id as zero-ended 16-bit units, and the checksum trailer).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ozu::text {

constexpr uint32_t kMagic = 0x58544C4F;
constexpr uint32_t kVersion = 1;

struct TextFileModel {
  struct Section {
    std::string name;                                  // at most 15 characters
    std::map<uint32_t, std::vector<uint16_t>> texts;   // by key id, without the ending zero unit
  };
  std::map<std::string, uint32_t> keys;  // key name -> key id (not 0)
  std::vector<Section> sections;
};

// The file's bytes, its checksum trailer last. `version` is written as given (tests write others).
std::vector<uint8_t> WriteTextFile(const TextFileModel& model, uint32_t version = kVersion);
// Writes the checksum of a changed file's bytes into its trailer again (the last 12 bytes), so that a test's
// damage meets the structure checks behind the checksum.
void ResealTextFile(std::vector<uint8_t>& bytes);

// UTF-8 text as the game's 16-bit units: code points up to 0xFF as they stand, the few characters of the
// 0x80 row the font draws at their codes; false for anything else.
bool ToTextUnits(const std::string& utf8, std::vector<uint16_t>* units, std::string* error);

}  // namespace ozu::text
