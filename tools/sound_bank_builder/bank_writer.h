// Writer of sound bank files (resident or streamed) and the reader of their readable sources. Host code only; the
// format's constants come from the game's own bank header so the two always agree.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ozu::sound_banks {

struct BankError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct EntrySource {
  uint32_t kind = 3;
  std::string name;
  float scale = 1.0f;
  uint32_t flags = 0;
  std::vector<uint8_t> payload;  // the format block as stored
  std::vector<uint8_t> data;     // the samples as stored
};

struct BankSource {
  std::string name;
  bool streamed = false;
  std::vector<EntrySource> entries;
};

// Format blocks of the playable kinds.
std::vector<uint8_t> PcmPayload(uint32_t rate, uint32_t channels, bool loop);
std::vector<uint8_t> AdpcmPayload(uint32_t rate, uint32_t frame_divisor, bool loop);
std::vector<uint8_t> HardwarePayload(uint32_t rate, uint32_t channels, bool loop, const std::vector<uint8_t>& extension);
// The compressed stream's block: loop offsets (+16, +20), frame count (+28) and its seek table as the extension.
struct CompressedStream;
std::vector<uint8_t> HardwareStreamPayload(uint32_t rate, uint32_t channels, bool loop, const CompressedStream& s);

// Header, every entry chunk, then (for every bank) one data chunk per entry in entry order. Each entry's data
// offset names where its samples start in the file.
std::vector<uint8_t> WriteBank(const BankSource& source);

// A bank from its TOML source text; `origin` names it in errors.
BankSource ReadBankSource(const std::string& text, const std::string& origin);

}  // namespace ozu::sound_banks
