// The localized text file reader: chunk limits, section and key look-ups, refused files and the reader's states.
#include <gtest/gtest.h>

#include "text_fixture.h"

namespace ozu::test {
namespace {

class TextFileTest : public TextTest {
 protected:
  TextFileReader* reader = nullptr;
  void SetUp() override {
    TextTest::SetUp();
    reader = machine.New<TextFileReader>();
    TextFileReader::Init(reader);
  }
  void TearDown() override {
    TextFileReader::Release(reader);
    TextTest::TearDown();
  }
  bool Open(const std::vector<uint8_t>& bytes, const char* section) {
    WriteFile("t.str", bytes);
    return TextFileReader::Open(reader, Text("game:\\t.str"), Text(section));
  }
};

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
  std::vector<uint8_t> bytes = text::WriteTextFile(SmallModel());
  uint32_t index_offset = Get32(bytes, 8);
  bytes.resize(index_offset + kTextChunkLimit + 1, 0);  // the index chunk grows with unused bytes
  Set32(bytes, 12, kTextChunkLimit);
  EXPECT_TRUE(Open(bytes, "English"));
  EXPECT_EQ(Narrow(TextFileReader::GetText(reader, TextFileReader::FindKey(reader, Text("Beta")))), "two");
  Set32(bytes, 12, kTextChunkLimit + 1);
  ozu::test::LogCapture log;
  EXPECT_FALSE(Open(bytes, "English"));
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
    std::vector<uint8_t> bytes = text::WriteTextFile(SmallModel());
    Set32(bytes, c.at, c.value);
    ozu::test::LogCapture log;
    EXPECT_FALSE(Open(bytes, "English")) << c.name;
    EXPECT_TRUE(log.Contains("Localized text file game:\\t.str refused")) << c.name;
    EXPECT_TRUE(log.Contains(c.why)) << c.name;
  }
  ozu::test::LogCapture log;
  EXPECT_FALSE(Open(std::vector<uint8_t>{0x58, 0x54, 0x4C}, "English"));
  EXPECT_TRUE(log.Contains("header cut short"));
}

TEST_F(TextFileTest, AMissingSectionKeepsTheIndexUntilReleasedAndTheReaderCanOpenAgain) {
  std::vector<uint8_t> good = text::WriteTextFile(SmallModel());
  EXPECT_FALSE(Open(good, "French"));
  EXPECT_NE(uint32_t(reader->index_chunk), 0u);
  EXPECT_EQ(uint32_t(reader->section_chunk), 0u);
  uint32_t index = reader->index_chunk;
  EXPECT_GT(machine.heap().SizeOf(index), 0u);
  TextFileReader::Release(reader);
  EXPECT_EQ(machine.heap().SizeOf(index), 0u);
  EXPECT_EQ(uint32_t(reader->key_count), 0u);
  EXPECT_TRUE(Open(good, "English"));
  EXPECT_EQ(Narrow(TextFileReader::GetText(reader, 3)), "three");
}

TEST_F(TextFileTest, EmptyOrNegativeCountsFindNothing) {
  text::TextFileModel m = SmallModel();
  std::vector<uint8_t> bytes = text::WriteTextFile(m);
  uint32_t index = Get32(bytes, 8);
  uint32_t key_block = index + Get32(bytes, index + 8);
  uint32_t section = Get32(bytes, index + 12 + 16);  // the first section's chunk
  for (uint32_t count : {0u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> b = bytes;
    Set32(b, key_block, count);
    Set32(b, section, count);
    ASSERT_TRUE(Open(b, "English")) << count;
    EXPECT_EQ(TextFileReader::FindKey(reader, Text("Alpha")), 0u);
    EXPECT_EQ(Narrow(TextFileReader::GetText(reader, 1)), "");
  }
}

TEST_F(TextFileTest, OneKeyIsFoundAndTheFirstOfTwoSameNamedSectionsWins) {
  text::TextFileModel m;
  m.keys = {{"Only", 7}};
  m.sections.push_back({"Same", {{7, Units("first")}}});
  m.sections.push_back({"same", {{7, Units("second")}}});
  ASSERT_TRUE(Open(text::WriteTextFile(m), "SAME"));
  EXPECT_EQ(TextFileReader::FindKey(reader, Text("Only")), 7u);
  EXPECT_EQ(TextFileReader::FindKey(reader, Text("Other")), 0u);
  EXPECT_EQ(Narrow(TextFileReader::GetText(reader, 7)), "first");
}

}  // namespace
}  // namespace ozu::test
