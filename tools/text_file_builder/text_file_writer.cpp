/*
 * Serializes a text model into the big-endian file and converts UTF-8 into its 16-bit units.
 * WriteTextFile builds the section chunks first, because the index chunk records where each one
 * lies, then joins header, sections, index and trailer, and leaves the checksum to ResealTextFile.
 * Offsets have three different bases: the file for chunks, the chunk for texts, and the key block
 * for key names. ToTextUnits is separate and prepares texts before they enter the model.
 */
#include "text_file_writer.h"

#include <cstring>

#include "foundation/checksum_trailer.h"

namespace ozu::text {

namespace {

// Overwrites four bytes that must already exist; Append32 makes the room first and returns the
// place, so a word can be patched later.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = uint8_t(value >> 24);
  out[at + 1] = uint8_t(value >> 16);
  out[at + 2] = uint8_t(value >> 8);
  out[at + 3] = uint8_t(value);
}
size_t Append32(std::vector<uint8_t>& out, uint32_t value) {
  size_t at = out.size();
  out.resize(at + 4);
  Put32(out, at, value);
  return at;
}
void Align4(std::vector<uint8_t>& out) {
  while (out.size() % 4) out.push_back(0);
}

// `chunks` holds the file offset and size of each section's chunk, in the order of model.sections.
std::vector<uint8_t> IndexChunk(const TextFileModel& model, const std::vector<std::pair<uint32_t, uint32_t>>& chunks) {
  std::vector<uint8_t> c;
  Append32(c, 12);  // section table right after the header
  Append32(c, uint32_t(model.sections.size()));
  size_t key_block_word = Append32(c, 0);
  for (size_t i = 0; i < model.sections.size(); ++i) {
    size_t at = c.size();
    c.resize(at + 16, 0);
    // At most 15 bytes go into the zeroed 16-byte field, so a zero always ends the name.
    std::memcpy(c.data() + at, model.sections[i].name.data(), std::min<size_t>(15, model.sections[i].name.size()));
    Append32(c, chunks[i].first);
    Append32(c, chunks[i].second);
  }
  uint32_t key_block = uint32_t(c.size());
  Put32(c, key_block_word, key_block);
  Append32(c, uint32_t(model.keys.size()));
  Append32(c, 8);  // entries right after the block's two words
  size_t entries = c.size();
  // Room for the whole table comes first, so the names gather behind it while the entries are
  // filled in.
  c.resize(entries + 8 * model.keys.size());
  size_t i = 0;
  for (const auto& [name, id] : model.keys) {  // std::map: byte-wise ascending names
    Put32(c, entries + 8 * i, id);
    // Counted from the key block. With two keys the names start at 8 + 16 = 24; if the first is
    // "ok", it takes 3 bytes and the second lies at 27.
    Put32(c, entries + 8 * i + 4, uint32_t(c.size() - key_block));
    c.insert(c.end(), name.begin(), name.end());
    c.push_back(0);
    ++i;
  }
  Align4(c);
  return c;
}

std::vector<uint8_t> SectionChunk(const TextFileModel::Section& section) {
  std::vector<uint8_t> c;
  Append32(c, uint32_t(section.texts.size()));
  Append32(c, 8);
  size_t entries = c.size();
  c.resize(entries + 8 * section.texts.size());
  size_t i = 0;
  for (const auto& [id, units] : section.texts) {  // ascending ids
    Put32(c, entries + 8 * i, id);
    // Counted from the chunk's start: with two texts the first lies at 8 + 16 = 24, and if it has
    // two units plus the ending zero, the next lies at 30.
    Put32(c, entries + 8 * i + 4, uint32_t(c.size()));
    for (uint16_t u : units) {
      c.push_back(uint8_t(u >> 8));
      c.push_back(uint8_t(u));
    }
    c.push_back(0);
    c.push_back(0);
    ++i;
  }
  Align4(c);
  return c;
}

}  // namespace

std::vector<uint8_t> WriteTextFile(const TextFileModel& model, uint32_t version) {
  std::vector<std::vector<uint8_t>> sections;
  for (const auto& s : model.sections) sections.push_back(SectionChunk(s));
  // Layout: header, section chunks, index chunk last (its size depends on nothing after it).
  std::vector<std::pair<uint32_t, uint32_t>> places;
  // The header's size. Chunks are padded to 4 bytes, so each one starts aligned.
  uint32_t at = 16;
  for (const auto& s : sections) {
    places.push_back({at, uint32_t(s.size())});
    at += uint32_t(s.size());
  }
  std::vector<uint8_t> index = IndexChunk(model, places);
  std::vector<uint8_t> out(16, 0);
  Put32(out, 0, kMagic);
  Put32(out, 4, version);
  // After the loop `at` is just past the last section, where the index chunk goes.
  Put32(out, 8, at);
  Put32(out, 12, uint32_t(index.size()));
  for (const auto& s : sections) out.insert(out.end(), s.begin(), s.end());
  out.insert(out.end(), index.begin(), index.end());
  Append32(out, kChecksumTag);
  Append32(out, kChecksumTrailerSize);
  Append32(out, 0);
  ResealTextFile(out);
  return out;
}

void ResealTextFile(std::vector<uint8_t>& bytes) {
  if (bytes.size() < kChecksumTrailerSize) return;
  const size_t body = bytes.size() - kChecksumTrailerSize;
  // The checksum is the trailer's third word and covers the bytes before the trailer, not its tag
  // or size.
  Put32(bytes, body + 8, DataChecksum(bytes.data(), body));
}

bool ToTextUnits(const std::string& utf8, std::vector<uint16_t>* units, std::string* error) {
  units->clear();
  for (size_t i = 0; i < utf8.size();) {
    uint8_t b = uint8_t(utf8[i]);
    uint32_t cp = 0;
    int extra = 0;
    // The lead byte gives the number of bytes to follow and the top bits of the code point. For C3
    // A9 that is 3 and one more byte, and (3 << 6) | 0x29 gives 0xE9.
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      extra = 3;
    } else {
      *error = "not UTF-8";
      return false;
    }
    if (extra > 0 && i + size_t(extra) >= utf8.size()) {
      *error = "UTF-8 cut short";
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      uint8_t c = uint8_t(utf8[i + size_t(k)]);
      if ((c & 0xC0) != 0x80) {
        *error = "not UTF-8";
        return false;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    i += size_t(extra) + 1;
    // Three characters move to codes in the 0x80 row, and other code points from 0x80 to 0x9F are
    // refused, so they cannot pass for these. Zero is refused because a zero unit ends a text in
    // the file.
    if (cp == 0x152) cp = 0x8C;       // the ligature capital
    else if (cp == 0x153) cp = 0x9C;  // and its small form
    else if (cp == 0x20AC) cp = 0x80; // the euro sign
    else if (cp == 0 || (cp >= 0x80 && cp < 0xA0) || cp > 0xFF) {
      *error = "character U+" + std::to_string(cp) + " has no code in the game's character set";
      return false;
    }
    units->push_back(uint16_t(cp));
  }
  return true;
}

}  // namespace ozu::text
