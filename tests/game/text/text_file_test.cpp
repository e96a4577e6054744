// The localized text file reader: chunk limits, section and key look-ups, refused files and the reader's states.
#include <gtest/gtest.h>

#include "text_fixture.h"

namespace ozu::test {
namespace {

// Drives one reader through files that a test builds in memory, patches as raw big-endian bytes
// and writes to the scratch game folder. Tests that aim at the structure checks strip the checksum
// trailer, change the body and seal it again, because a stale checksum would be refused first.
// Results are read from the return value, the reader's chunk fields, the guest heap and the
// captured log.
class TextFileTest : public TextTest {
 protected:
  TextFileReader* reader = nullptr;
  // The base set-up comes first, as it runs the static initialisers and sets the game folder.
  void SetUp() override {
    TextTest::SetUp();
    reader = machine.New<TextFileReader>();
    TextFileReader::Init(reader);
  }
  // The reverse of SetUp: the reader lets go of its chunks while the game folder still exists.
  void TearDown() override {
    TextFileReader::Release(reader);
    TextTest::TearDown();
  }
  // Each call overwrites the same t.str, which is why the log checks look for that one name. It
  // does not release what an earlier call opened.
  bool Open(const std::vector<uint8_t>& bytes, const char* section) {
    WriteFile("t.str", bytes);
    return TextFileReader::Open(reader, Text("game:\\t.str"), Text(section));
  }
};

// FindKey gives the key's id, or 0 when no key matches exactly, so a prefix or a longer word also
// misses. German has no entry for id 3, and an id with its top bit set finds nothing either.
TEST_F(TextFileTest, SectionsIgnoreCaseKeysDoNot) {
  ASSERT_TRUE(Open(text::WriteTextFile(SmallModel()), "gERMAN"));
  EXPECT_EQ(TextFileReader::FindKey(reader, Text("Alpha")), 1u);
  EXPECT_EQ(TextFileReader::FindKey(reader, Text("alpha")), 3u);
  EXPECT_EQ(TextFileReader::FindKey(reader, Text("ALPHA")), 0u);
  EXPECT_EQ(TextFileReader::FindKey(reader, Text("Alph")), 0u);
  EXPECT_EQ(TextFileReader::FindKey(reader, Text("Alphabet")), 0u);
  EXPECT_EQ(Narrow(TextFileReader::GetText(reader, 2)), "zwei");
  EXPECT_EQ(Narrow(TextFileReader::GetText(reader, 3)), "");  // the fallback: no translation
  EXPECT_EQ(Narrow(TextFileReader::GetText(reader, 0x80000002u)), "");
}

TEST_F(TextFileTest, ChunkOfExactlyTheLimitIsReadOneByteMoreIsRefused) {
  std::vector<uint8_t> bytes = Body(text::WriteTextFile(SmallModel()));
  uint32_t index_offset = Get32(bytes, 8);
  // From the index offset on, the file now holds the limit plus one byte. Both sizes tried below
  // therefore fit inside the file, and the second can only fail for exceeding the limit.
  bytes.resize(index_offset + kTextChunkLimit + 1, 0);  // the index chunk grows with unused bytes
  Set32(bytes, 12, kTextChunkLimit);
  EXPECT_TRUE(Open(Sealed(bytes), "English"));
  EXPECT_EQ(Narrow(TextFileReader::GetText(reader, TextFileReader::FindKey(reader, Text("Beta")))), "two");
  Set32(bytes, 12, kTextChunkLimit + 1);
  ozu::test::LogCapture log;
  EXPECT_FALSE(Open(Sealed(bytes), "English"));
  // The previous Open succeeded, so this shows that a refused file leaves no index chunk in the
  // reader.
  EXPECT_EQ(uint32_t(reader->index_chunk), 0u);
  EXPECT_TRUE(log.Contains("game:\\t.str"));
}

TEST_F(TextFileTest, ForeignOrDamagedFilesAreRefusedWithTheirName) {
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    const char* why;
  } cases[] = {
      {"magic", 0, 0x58544C50, "not a localized text file"},
      {"version 2", 4, 2, "unknown version 2"},
      {"index past the end", 8, 0x10000, "index chunk"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Body(text::WriteTextFile(SmallModel()));
    // The offsets are header fields: 0 the magic, 4 the version, 8 the index chunk's offset.
    // 0x10000 lies far beyond the end of this small file.
    Set32(bytes, c.at, c.value);
    ozu::test::LogCapture log;
    EXPECT_FALSE(Open(Sealed(bytes), "English")) << c.name;
    EXPECT_TRUE(log.Contains("Localized text file game:\\t.str refused")) << c.name;
    EXPECT_TRUE(log.Contains(c.why)) << c.name;
  }
  ozu::test::LogCapture log;
  // Three bytes cannot hold a header, and that is reported before any checksum is looked for.
  EXPECT_FALSE(Open(std::vector<uint8_t>{0x58, 0x54, 0x4C}, "English"));
  EXPECT_TRUE(log.Contains("header cut short"));
}

TEST_F(TextFileTest, AMissingSectionKeepsTheIndexUntilReleasedAndTheReaderCanOpenAgain) {
  std::vector<uint8_t> good = text::WriteTextFile(SmallModel());
  EXPECT_FALSE(Open(good, "French"));
  EXPECT_NE(uint32_t(reader->index_chunk), 0u);
  EXPECT_EQ(uint32_t(reader->section_chunk), 0u);
  // The address is copied because Release clears the reader's fields, and the heap is asked about
  // it afterwards.
  uint32_t index = reader->index_chunk;
  EXPECT_GT(machine.heap().SizeOf(index), 0u);
  TextFileReader::Release(reader);
  EXPECT_EQ(machine.heap().SizeOf(index), 0u);
  EXPECT_EQ(uint32_t(reader->key_count), 0u);
  // Release leaves the reader ready for another Open, with no second Init.
  EXPECT_TRUE(Open(good, "English"));
  EXPECT_EQ(Narrow(TextFileReader::GetText(reader, 3)), "three");
}

TEST_F(TextFileTest, EmptyOrNegativeCountsFindNothing) {
  text::TextFileModel m = SmallModel();
  std::vector<uint8_t> bytes = Body(text::WriteTextFile(m));
  uint32_t index = Get32(bytes, 8);
  // The key block's offset is relative to the index chunk, while the section's offset on the next
  // line counts from the start of the file.
  uint32_t key_block = index + Get32(bytes, index + 8);
  uint32_t section = Get32(bytes, index + 12 + 16);  // the first section's chunk
  // 0xFFFFFFFF is -1 as a signed count. Open accepts both values, so the look-ups themselves must
  // stop before reading an entry.
  for (uint32_t count : {0u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> b = bytes;
    Set32(b, key_block, count);
    Set32(b, section, count);
    ASSERT_TRUE(Open(Sealed(b), "English")) << count;
    EXPECT_EQ(TextFileReader::FindKey(reader, Text("Alpha")), 0u);
    EXPECT_EQ(Narrow(TextFileReader::GetText(reader, 1)), "");
  }
}

TEST_F(TextFileTest, OneKeyIsFoundAndTheFirstOfTwoSameNamedSectionsWins) {
  text::TextFileModel m;
  m.keys = {{"Only", 7}};
  // Both names match "SAME" and both hold id 7, so only the text tells which section was taken.
  m.sections.push_back({"Same", {{7, Units("first")}}});
  m.sections.push_back({"same", {{7, Units("second")}}});
  ASSERT_TRUE(Open(text::WriteTextFile(m), "SAME"));
  EXPECT_EQ(TextFileReader::FindKey(reader, Text("Only")), 7u);
  EXPECT_EQ(TextFileReader::FindKey(reader, Text("Other")), 0u);
  EXPECT_EQ(Narrow(TextFileReader::GetText(reader, 7)), "first");
}

// A changed byte anywhere (inside a text, where no structure check can see it, among them) or a file without its
// trailer is refused by the checksum, with the file named, as the record file and the banks are.
TEST_F(TextFileTest, EveryChangedByteAndAMissingChecksumAreRefusedWithTheFileNamed) {
  const std::vector<uint8_t> good = text::WriteTextFile(SmallModel());
  ASSERT_TRUE(Open(good, "English"));
  TextFileReader::Release(reader);
  // Both strings are made once, before the heap is measured, so that making them cannot shift the
  // byte count compared in the loop. The loop calls the reader directly for the same reason.
  const char* file = Text("game:\\t.str");
  const char* english = Text("English");
  const uint64_t in_use = machine.heap().bytes_in_use();
  // Starts after the header and runs through the trailer's last byte.
  for (size_t at = sizeof(TextFileHeader); at < good.size(); ++at) {
    std::vector<uint8_t> b = good;
    b[at] ^= 0x01;  // "one" becomes "ond", a count or an offset moves by one
    WriteFile("t.str", b);
    // A fresh capture for each byte, so an earlier refusal cannot satisfy this one's check.
    ozu::test::LogCapture log;
    ASSERT_FALSE(TextFileReader::Open(reader, file, english)) << at;
    EXPECT_TRUE(log.Contains("Localized text file game:\\t.str refused: ")) << at;
    EXPECT_EQ(machine.heap().bytes_in_use(), in_use) << at;  // nothing set aside, nothing kept
  }
  // The first case starts as an intact copy and is changed below the table: the text's offset is
  // relative to its chunk, and the extra 1 picks the low byte of the big-endian 16-bit unit.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"changed text", good, "its checksum does not match its bytes (the file is damaged)"},
      {"no trailer", Body(good), "it does not end in its checksum (the file is cut short or damaged)"},
      {"cut inside the trailer", {good.begin(), good.end() - 5}, "it does not end in its checksum"},
      {"header alone", {good.begin(), good.begin() + 16}, "it does not end in its checksum"},
  };
  // The first text of the first section (its chunk follows the header): "one" reads "One".
  cases[0].bytes[16 + Get32(good, 16 + 8 + 4) + 1] = 'O';
  for (const Case& c : cases) {
    ozu::test::LogCapture log;
    EXPECT_FALSE(Open(c.bytes, "English")) << c.name;
    EXPECT_TRUE(log.Contains(std::string("Localized text file game:\\t.str refused: ") + c.why)) << c.name;
  }
}

}  // namespace
}  // namespace ozu::test
