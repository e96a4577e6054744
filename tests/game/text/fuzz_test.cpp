// Thousands of damaged text files: each is refused or loaded, and a loaded one hands out only names and texts
// that end inside their chunks. Run under AddressSanitizer the host side of every path is checked as well.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "text_fixture.h"
#include "text_source.h"

namespace ozu::test {
namespace {

class TextFuzzTest : public TextTest {};

// Whether the 16-bit text at `address` ends inside [chunk, chunk + size).
bool EndsInside(uint32_t address, uint32_t chunk, uint32_t size) {
  if (address < chunk || address >= chunk + size) return false;
  for (uint32_t at = address; at + 2 <= chunk + size; at += 2)
    if (*vos::GuestToHost<vos::be<uint16_t>>(at) == 0) return true;
  return false;
}

TEST_F(TextFuzzTest, DamagedFilesAreRefusedOrReadOnlyInsideTheirChunks) {
  text::TextSource source;
  std::string error;
  ASSERT_TRUE(text::ReadTextSource(std::string(OZU_SOURCE_DIR) + "/data/text/strings.toml", &source, &error));
  const std::vector<uint8_t> authored = text::WriteTextFile(source.model);
  const char* sections[] = {"English", "German", "French"};
  std::mt19937 random(20261217);
  auto* reader = machine.New<TextFileReader>();
  TextFileReader::Init(reader);
  const char* name = Text("game:\\fuzz.str");
  int loaded = 0, refused = 0;
  // The damage goes between the file's body and a fresh checksum, so that it meets the structure checks.
  for (int round = 0; round < 1500; ++round) {
    std::vector<uint8_t> b = Body(authored);
    uint32_t index = Get32(b, 8);
    switch (random() % 5) {
      case 0:  // a few random bytes anywhere
        for (int n = 1 + int(random() % 4); n > 0; --n) b[random() % b.size()] = uint8_t(random());
        break;
      case 1:  // a word of the header or the index's own words
        Set32(b, random() % 2 ? 4 * (random() % 4) : index + 4 * (random() % 3),
              random() % 2 ? uint32_t(random() % 0x20000) : uint32_t(random()));
        break;
      case 2:  // cut short
        b.resize(random() % b.size());
        break;
      case 3: {  // an offset or count inside the index or a section (word aligned)
        size_t at = (random() % (b.size() / 4)) * 4;
        Set32(b, at, random() % 2 ? Get32(b, at) + uint32_t(random() % 64) - 32 : uint32_t(random()));
        break;
      }
      case 4:  // a zero byte removed from the key names or texts: names and texts run on
        for (int n = 0; n < 64; ++n) {
          size_t at = random() % b.size();
          if (b[at] == 0) {
            b[at] = 'x';
            break;
          }
        }
        break;
    }
    WriteFile("fuzz.str", Sealed(b));
    const char* section = sections[random() % 3];
    if (!TextFileReader::Open(reader, name, Text(section))) {
      ++refused;
      TextFileReader::Release(reader);
      continue;
    }
    ++loaded;
    uint32_t chunk = reader->section_chunk;
    uint32_t size = machine.heap().SizeOf(chunk);
    for (const text::StringKey& k : source.strings) {
      uint32_t id = TextFileReader::FindKey(reader, k.key.c_str());
      uint32_t text = TextFileReader::GetText(reader, id);
      if (text != TextFileReader::GetText(reader, 0xFFFFFFF0u)) {  // not the fallback
        ASSERT_TRUE(EndsInside(text, chunk, size)) << "round " << round;
      }
    }
    TextFileReader::Release(reader);
  }
  EXPECT_GT(loaded, 100);
  EXPECT_GT(refused, 100);
  // The string table over a damaged file: loads what it can, never more than a slot holds.
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> b = Body(authored);
    for (int n = 1 + int(random() % 8); n > 0; --n) b[random() % b.size()] = uint8_t(random());
    WriteFile("strings.str", Sealed(b));
    const int32_t languages[] = {1, 3, 4};
    *g_language = languages[round % 3];
    StringTable::Load();
    for (const StringSlot& s : *g_string_slots) ASSERT_NE(std::memchr(s.text, 0, sizeof(s.text)), nullptr);
  }
}

}  // namespace
}  // namespace ozu::test
