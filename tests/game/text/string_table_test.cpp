// The string table: look-ups, the language chosen from the console setting, loading the authored and small text
// files, the fall-backs of a file that cannot be used, and the authored texts themselves.
#include <gtest/gtest.h>

#include <set>

#include "draw/vector_font.h"
#include "effects/font_glyph_tables.h"
#include "foundation/registered_variable.h"
#include "text_fixture.h"
#include "text_source.h"
#include "vos/kernel/console_settings.h"
#include "vos/kernel/system_library.h"

namespace ozu::test {
namespace {

class StringTableTest : public TextTest {
 protected:
  void TearDown() override {
    vos::cvar::FLAGS_console_language = 1;
    vos::cvar::FLAGS_console_region = 0xFF;
    TextTest::TearDown();
  }
  // The authored file, as the build writes it.
  static std::vector<uint8_t> Authored() {
    text::TextSource source;
    std::string error;
    EXPECT_TRUE(text::ReadTextSource(std::string(OZU_SOURCE_DIR) + "/data/text/strings.toml", &source, &error))
        << error;
    return text::WriteTextFile(source.model);
  }
  static std::string Slot(int id) { return (*g_string_slots)[size_t(id)].text; }
  void Select(int32_t setting) {
    vos::cvar::FLAGS_console_language = uint32_t(setting);
    StringTable::SelectLanguage(ctx);
  }
};

TEST_F(StringTableTest, GetMarksTheSlotsItHandsOutAndFallsBackOutsideTheIds) {
  (*g_string_slots)[176].used = 0;
  EXPECT_EQ(StringTable::Get(176), (*g_string_slots)[176].text);
  EXPECT_EQ((*g_string_slots)[176].used, 1);
  const char* fallback = StringTable::Get(177);
  EXPECT_EQ(StringTable::Get(-1), fallback);
  EXPECT_STRNE(fallback, "");
  for (const StringSlot& s : *g_string_slots) EXPECT_TRUE(&s == &(*g_string_slots)[176] || s.used == 0);
}

TEST_F(StringTableTest, TheLanguageSettingChoosesTheTexts) {
  WriteFile("strings.str", Authored());
  struct Case {
    int32_t setting;
    uint32_t region;
    int32_t language;
    const char* play;  // the text of string 1
  } cases[] = {
      {1, 0xFF, 1, "Play"},   {3, 0xFF, 3, "Spielen"}, {4, 0xFF, 4, "Jouer"}, {5, 0xFF, 5, "Play"},
      {9, 0xFF, 1, "Play"},   {0, 0xFF, 1, "Play"},    {13, 0xFF, 1, "Play"}, {0, 0x101, 1, "Play"},
      {6, 0xFF, 6, "Play"},   {7, 0xFF, 1, "Play"},    {2, 0xFF, 1, "Play"},
  };
  for (const Case& c : cases) {
    vos::cvar::FLAGS_console_region = c.region;
    Select(c.setting);
    EXPECT_EQ(StringTable::GetLanguage(), c.language) << c.setting;
    EXPECT_EQ(Slot(1), c.play) << c.setting;
    EXPECT_EQ(Slot(0), "") << "slot 0 is never loaded";
  }
  vos::cvar::FLAGS_console_region = 0x101;
  vos::cvar::FLAGS_console_language = 0;
  EXPECT_EQ(vos::kernel::GetSystemLanguage(ctx), 2u);
  vos::cvar::FLAGS_console_region = 0x102;
  EXPECT_EQ(vos::kernel::GetSystemLanguage(ctx), 7u);
  // The language variable is only marked changed when the language changes.
  Select(1);
  g_language_variable->base.flags = 0u;
  *g_variable_registry_changed = 0;
  Select(1);
  EXPECT_EQ(uint32_t(g_language_variable->base.flags), 0u);
  EXPECT_EQ(*g_variable_registry_changed, 0);
  Select(4);
  EXPECT_EQ(int32_t(g_language_variable->value), 4);
  EXPECT_NE(uint32_t(g_language_variable->base.flags), 0u);
  EXPECT_EQ(*g_variable_registry_changed, 1);
}

TEST_F(StringTableTest, KeysTheFileLacksOrLeavesEmptyKeepTheirNamesAndLongTextsAreCut) {
  // The key table's first entries name ids 1, 2, ...: give id 1 a long text, id 2 an empty one, id 3 none.
  const StringKeyEntry* keys = g_string_key_table->entries;
  ASSERT_EQ(int32_t(keys[0].id), 1);
  text::TextFileModel m;
  for (int i = 0; i < 3; ++i) m.keys[vos::GuestToHost<const char>(keys[i].key)] = uint32_t(i + 1);
  m.sections.push_back({"English", {{1, std::vector<uint16_t>(600, 'A')}, {2, {}}}});
  m.sections[0].texts[1][0] = 0xE9;   // a Latin-1 letter passes unchanged
  m.sections[0].texts[1][1] = 0x263A; // a unit beyond 8 bits cannot be shown
  WriteFile("strings.str", text::WriteTextFile(m));
  Select(1);
  EXPECT_EQ(Slot(1).size(), 511u);
  EXPECT_EQ(uint8_t(Slot(1)[0]), 0xE9);
  EXPECT_EQ(Slot(1)[1], '?');
  EXPECT_EQ(Slot(2), vos::GuestToHost<const char>(keys[1].key));
  EXPECT_EQ(Slot(3), vos::GuestToHost<const char>(keys[2].key));
}

TEST_F(StringTableTest, AnUnusableFileLeavesTheKeyNamesAndSaysWhy) {
  std::vector<uint8_t> bytes = Authored();
  Set32(bytes, 4, 2);
  WriteFile("strings.str", bytes);
  ozu::test::LogCapture log;
  Select(3);
  EXPECT_EQ(Slot(1), "MENU_PLAY");
  EXPECT_TRUE(log.Contains("Localized text file game:\\strings.str refused: unknown version 2"));
  // A file without the language's section does the same.
  text::TextFileModel m = SmallModel();
  WriteFile("strings.str", text::WriteTextFile(m));
  Select(4);
  EXPECT_EQ(Slot(1), "MENU_PLAY");
  EXPECT_TRUE(log.Contains("no section French"));
}

TEST_F(StringTableTest, TheUnusedReportNamesOnlyTheKeysNeverLookedUp) {
  for (StringSlot& slot : *g_string_slots) slot.used = 0;
  const StringKeyEntry* keys = g_string_key_table->entries;
  int32_t count = 0;
  while (keys[count].id != 0) ++count;
  ASSERT_GE(count, 2);
  StringTable::Get(keys[0].id);
  LogCapture log;
  StringTable::ReportUnused();
  const std::string used = vos::GuestToHost<const char>(keys[0].key);
  const std::string unused = vos::GuestToHost<const char>(keys[1].key);
  auto listed = [&](const std::string& key) {
    for (std::string line : log.lines()) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      // The line alone, or after the prefix a logger's own pattern puts before it.
      const std::string want = "  " + key, prefixed = "] " + want;
      if (line == want || (line.size() > prefixed.size() &&
                           line.compare(line.size() - prefixed.size(), prefixed.size(), prefixed) == 0))
        return true;
    }
    return false;
  };
  EXPECT_FALSE(listed(used)) << used;
  EXPECT_TRUE(listed(unused)) << unused;
  EXPECT_TRUE(log.Contains(std::to_string(count - 1) + " strings never looked up"));
}

TEST_F(StringTableTest, TheKeyTableSkipsIdsOutsideTheSlots) {
  StringKeyTable& table = *g_string_key_table;
  int n = 0;
  while (table.entries[n].id != 0) ++n;
  table.entries[n].id = 200;
  table.entries[n].key = table.entries[0].key;
  table.entries[n + 1].id = -5;
  table.entries[n + 1].key = table.entries[0].key;
  table.entries[n + 2].id = 0;
  WriteFile("strings.str", Authored());
  Select(1);  // reads past neither end of the slots
  EXPECT_EQ(Slot(1), "Play");
}

TEST_F(StringTableTest, EveryIdHasATextInEveryLanguageThatTheFontCanDraw) {
  text::TextSource source;
  std::string error;
  ASSERT_TRUE(text::ReadTextSource(std::string(OZU_SOURCE_DIR) + "/data/text/strings.toml", &source, &error))
      << error;
  EXPECT_EQ(source.strings.size(), 176u);
  WriteFontGlyphRecords();
  VectorFont::BuildGlyphTables();
  const GlyphByteTable& index = *g_glyph_index;
  for (const auto& section : source.model.sections) {
    EXPECT_EQ(section.texts.size(), 176u) << section.name;
    for (const auto& [id, units] : section.texts)
      for (uint16_t u : units)
        EXPECT_TRUE(u == ' ' || index[u & 0xFF] != 0) << section.name << " string " << id << ": code " << u;
  }
  // The glyph set: every glyph within its strokes, and each accented capital of the texts drawn.
  for (const GlyphRecord& g : *g_font_glyphs) EXPECT_LT(int32_t(g.stroke_count), kGlyphStrokeSlots);
}

}  // namespace
}  // namespace ozu::test
