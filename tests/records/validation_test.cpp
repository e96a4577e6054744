// The structural check of record data files, and the scrambler of version 2 byte areas.
#include <functional>

#include "record_fixture.h"

namespace ozu::test {
namespace {

// Sections laid out by hand, for files the writer would never produce.
struct RawFile {
  // Each vector holds one section's bytes as stored, with no check on them, so a test can lay out
  // records that break a rule.
  std::vector<uint8_t> types, bases, fields, strings, objects, datas, runs, payload;
  uint32_t version = 1;

  // The header is 72 bytes: magic, version, then an offset and a count for each of the eight
  // sections (8 + 8 * 8). The order of the sections array fixes which pair belongs to which
  // section.
  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> file(72, 0);
    Set32(file, 0, rf::kMagic);
    Set32(file, 4, version);
    const std::vector<uint8_t>* sections[8] = {&types, &bases, &fields, &strings, &objects, &datas, &runs, &payload};
    // Stored bytes per item, in the order of the sections above. The header counts items and not
    // bytes, so strings and payload, with size 1, are counted in bytes.
    const uint32_t sizes[8] = {12, 4, 8, 1, 8, 16, 6, 1};
    for (int s = 0; s < 8; ++s) {
      while (file.size() % 4) file.push_back(0);
      // The padding comes before the offset is taken, because a section offset must be a multiple
      // of 4. With one type and the 2-byte string pool of ThreeByteRun, the pool lies at 84 and
      // ends at 86, so the objects start at 88.
      Set32(file, 8 + 8 * s, uint32_t(file.size()));
      Set32(file, 12 + 8 * s, uint32_t(sections[s]->size() / sizes[s]));
      file.insert(file.end(), sections[s]->begin(), sections[s]->end());
    }
    return file;
  }
};

// Writes each item high byte first and keeps only its low 16 bits. A 32-bit value must therefore
// be passed as two items, the upper half first.
void Put(std::vector<uint8_t>& v, std::initializer_list<uint32_t> halves) {  // 16-bit items
  for (uint32_t h : halves) {
    v.push_back(uint8_t(h >> 8));
    v.push_back(uint8_t(h));
  }
}

// One basic type of stored size 3 and one object holding a run of `count` of them in `data_size` bytes.
std::vector<uint8_t> ThreeByteRun(uint32_t count, uint32_t data_size) {
  RawFile raw;
  // The six halves make one 12-byte type record. The tests below rely on the same places: name at
  // 0, field count at 2, kind at 6, basic code at 8 and size at 10.
  Put(raw.types, {0, 0, 0, rf::kKindBasic, rf::kInt8, 3});
  raw.strings = {'t', 0};
  // The first two halves are the 32-bit key, here 1 because a key of 0 is refused. Then come type
  // 0 and data record 0.
  Put(raw.objects, {0, 1, 0, 0});
  // One run, then the data size split into its upper and lower half.
  Put(raw.datas, {0, 0, 0, 1, data_size >> 16, data_size & 0xFFFF, 0, 0});
  Put(raw.runs, {0, count, rf::kRunValues});
  // The payload is as long as the data size says, so a wrong data_size is refused for not matching
  // the run and not for a payload of another length.
  raw.payload.assign(data_size, 0);
  return raw.Build();
}

class ValidationTest : public RecordTest {
 protected:
  // Every form of field, an enumeration, a base, two objects and a text.
  static std::vector<uint8_t> Sample(uint32_t version = 1) {
    RecordFileWriter w;
    w.AddType(Enumeration("Mode", {"off", "on"}));
    w.AddType(Struct("Base", {"tag:int32"}));
    // Thing has five fields of its own, which is why RulesOfTheFormat finds the last one at
    // thing_field + 4.
    w.AddType(Struct("Thing", {"mode:Mode", "name:string", "next:*Thing", "parts:&Base[]", "at:&Base"}, {"Base"}));
    // "next" names an object that is added only afterwards. The second object is also what the
    // duplicate key case needs.
    w.AddObject(Object("a", "Thing", T({{"tag", I(1)}, {"mode", S("on")}, {"name", S("first")}, {"next", S("b")},
                                          {"parts", L({T({{"tag", I(2)}})})}, {"at", T({{"tag", I(3)}})}})));
    w.AddObject(Object("b", "Thing", T({{"name", S("second")}})));
    return w.Write(version);
  }
};

// Each refused case breaks a rule in an otherwise valid file, and both the verdict and the reason
// given are checked.
TEST_F(ValidationTest, RulesOfTheFormat) {
  // These offsets hold for every patched copy, since the patches overwrite bytes in place and the
  // one that inserts bytes does so at the end of the file.
  const std::vector<uint8_t> sample = Sample();
  const uint32_t types = SectionOffset(sample, 0), fields = SectionOffset(sample, 2);
  const uint32_t objects = SectionOffset(sample, 4), datas = SectionOffset(sample, 5), runs = SectionOffset(sample, 6);
  const uint32_t thing = TypeIndex(sample, "Thing"), mode = TypeIndex(sample, "Mode");
  // Field records of Thing follow those of the types before it.
  uint32_t thing_field = 0;
  for (uint32_t t = 0; t < thing; ++t) thing_field += Get16(sample, types + 12 * t + 2);
  // Enumerators are stored as field records too, so the first one of Mode is found by the same sum
  // of field counts.
  const uint32_t mode_field = [&] {
    uint32_t f = 0;
    for (uint32_t t = 0; t < mode; ++t) f += Get16(sample, types + 12 * t + 2);
    return f;
  }();
  std::vector<uint8_t> empty(72, 0);
  Set32(empty, 0, rf::kMagic);
  Set32(empty, 4, 1);
  // Offset 72 is the end of this file, which is allowed for a section without items.
  for (int s = 0; s < 8; ++s) Set32(empty, 8 + 8 * s, 72);

  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>()> file;
    bool valid;
    const char* problem;
  };
  // Wraps a patch into a file builder. The sample is copied on each call, so no case sees the
  // changes of another.
  auto patched = [&](std::function<void(std::vector<uint8_t>&)> patch) {
    return [=] {
      std::vector<uint8_t> b = sample;
      patch(b);
      return b;
    };
  };
  // In the header, section s has its offset at 8 + 8 * s and its count at 12 + 8 * s: 16 and 20
  // belong to the bases, 0x24 is the string pool's size and 68 the payload's.
  const std::vector<Case> cases = {
      {"written version 1", [&] { return sample; }, true, ""},
      {"written version 2", [&] { return Sample(2); }, true, ""},
      {"header only, all counts 0", [&] { return empty; }, true, ""},
      {"71 bytes", [&] { return std::vector<uint8_t>(empty.begin(), empty.end() - 1); }, false, "shorter"},
      {"nothing", [&] { return std::vector<uint8_t>(); }, false, "shorter"},
      {"section at the end, count 0", [&] { auto b = empty; Set32(b, 8, 72); return b; }, true, ""},
      {"section at the end, count 1", [&] { auto b = empty; Set32(b, 12, 1); return b; }, false, "type table"},
      {"offset not a multiple of 4", [&] { auto b = empty; Set32(b, 16, 70); return b; }, false, "base table"},
      {"version 0", [&] { auto b = empty; Set32(b, 4, 0); return b; }, false, "version"},
      {"version 3", [&] { auto b = empty; Set32(b, 4, 3); return b; }, false, "version"},
      {"magic in the other byte order", [&] { auto b = empty; Set32(b, 0, 0x4B534C46); return b; }, false, "magic"},
      {"payload count past the end", patched([](auto& b) { Set32(b, 68, Get32(b, 68) + 1); }), false, "payload"},
      {"duplicate key", patched([&](auto& b) { Set32(b, objects + 8, Get32(b, objects)); }), false, "ascending"},
      {"zero key", patched([&](auto& b) { Set32(b, objects, 0); }), false, "key is 0"},
      {"object of an unknown type", patched([&](auto& b) { Set16(b, objects + 4, 0x7FFF); }), false, "unknown type"},
      {"object with an unknown data record", patched([&](auto& b) { Set16(b, objects + 6, 9); }), false,
       "unknown data"},
      {"run count 0", patched([&](auto& b) { Set32(b, datas + 4, 0); }), false, "no runs"},
      {"run of form 3", patched([&](auto& b) { Set16(b, runs + 4, 3); }), false, "unknown form"},
      {"data size off by 4", patched([&](auto& b) { Set32(b, datas + 8, Get32(b, datas + 8) + 4); }), false,
       "size does not match"},
      {"payload longer than its objects", patched([](auto& b) {
         b.insert(b.end(), 4, 0);
         // The count grows with the file, so the payload still lies within it and only the rule
         // that objects use it up exactly is broken.
         Set32(b, 68, Get32(b, 68) + 4);
       }),
       false, "exactly"},
      {"unknown kind", patched([&](auto& b) { Set16(b, types + 12 * thing + 6, 4); }), false, "unknown kind"},
      {"basic code 14", patched([&](auto& b) { Set16(b, types + 8, 14); }), false, "unknown code"},
      {"type name outside the pool", patched([&](auto& b) { Set16(b, types, 0xFFFF); }), false, "string pool"},
      {"type name at the pool's end", patched([&](auto& b) { Set16(b, types, uint16_t(Get32(b, 0x24))); }), false,
       "string pool"},
      {"base count larger than used", patched([&](auto& b) { Set32(b, 20, Get32(b, 20) + 1); }), false,
       "base count"},
      {"enumerator with an array flag", patched([&](auto& b) { b[fields + 8 * mode_field + 7] = 1; }), false,
       "enumerator"},
      {"structure field of form 6", patched([&](auto& b) { b[fields + 8 * thing_field + 6] = 6; }), false,
       "does not suit"},
      {"structure field of type 0xFFFF", patched([&](auto& b) { Set16(b, fields + 8 * thing_field + 2, 0xFFFF); }),
       false, "unknown type"},
      {"last field one byte past its structure", patched([&](auto& b) {
         uint32_t last = fields + 8 * (thing_field + 4);
         // A field's offset is at byte 4 of its 8-byte record. The last field ends at the
         // structure's end, so one more is already too far.
         Set16(b, last + 4, Get16(b, last + 4) + 1);
       }),
       false, "outside its structure"},
      {"run of 3 three-byte values in 12 bytes", [] { return ThreeByteRun(3, 12); }, true, ""},
      {"run of 3 three-byte values in 9 bytes", [] { return ThreeByteRun(3, 9); }, false, "size does not match"},
  };
  for (const Case& c : cases) {
    const char* problem = "";
    EXPECT_EQ(Valid(c.file(), &problem), c.valid) << c.what << ": " << problem;
    if (!c.valid) {
      // Matching part of the reason makes a case fail when the file is refused by some other rule.
      EXPECT_NE(std::string(problem).find(c.problem), std::string::npos) << c.what << ": " << problem;
    }
  }
}

TEST_F(ValidationTest, TheLastFieldMayEndExactlyAtItsStructuresEnd) {
  // The writer packs fields, so the last field of every structure ends at the structure's size.
  std::vector<uint8_t> b = Sample();
  uint32_t types = SectionOffset(b, 0);
  uint32_t thing = TypeIndex(b, "Thing");
  ASSERT_TRUE(Valid(b));
  // The field offsets stay as they are, so the last field now ends one byte past the size.
  Set16(b, types + 12 * thing + 10, Get16(b, types + 12 * thing + 10) - 1);  // one byte smaller
  EXPECT_FALSE(Valid(b));
}

TEST_F(ValidationTest, SectionCheckLimitsEachItemSize) {
  auto* reader = machine.New<RecordReader>();
  reader->start = 0x10000;
  reader->end = 0x10000 + 0x1000;
  // An empty section may start at the very end; the result is its address, start plus offset,
  // while 0 means refused.
  EXPECT_EQ(RecordReader::CheckTypeSection(reader, 0x1000, 0), 0x11000u);
  // 0xFF4 + 12 is 0x1000, an exact fit; from 0xFF8 the same record would end 4 bytes too late.
  EXPECT_EQ(RecordReader::CheckTypeSection(reader, 0xFF4, 1), 0x10FF4u);
  EXPECT_EQ(RecordReader::CheckTypeSection(reader, 0xFF8, 1), 0u);
  // 0x5555556 records of 12 bytes take 0x40000008 bytes, far more than the 0x1000 there are.
  EXPECT_EQ(RecordReader::CheckTypeSection(reader, 0, 0x5555556), 0u);
  EXPECT_EQ(RecordReader::CheckRunSection(reader, 0xFFC, 0xAAAAAAB), 0u);
  // 4 + 0xFFFFFFFC is 0 in 32 bits, so a plain sum would seem to fit.
  EXPECT_EQ(RecordReader::CheckByteSection(reader, 4, 0xFFFFFFFC), 0u);  // would wrap
  EXPECT_EQ(RecordReader::CheckFieldSection(reader, 0x1004, 0), 0u);      // starts past the end
}

TEST(ScrambleTest, UnscramblingUndoesTheWriterAndEndsWithZero) {
  // The text must end with 0 to come back whole, because unscrambling puts a 0 in the last place.
  std::vector<uint8_t> plain = {'n', 'a', 'm', 'e', 0, 'x', 'y', 0};
  std::vector<uint8_t> stored(plain.size()), back(plain.size(), 0xEE);
  rf::ScrambleArea(stored.data(), plain.data(), int32_t(plain.size()));
  // Without this check, two routines that merely copied would pass the round trip.
  EXPECT_NE(stored, plain);
  UnscrambleBytes(back.data(), stored.data(), int32_t(stored.size()));
  EXPECT_EQ(back, plain);

  // With a length of 1 the only byte is also the last, so it becomes 0.
  uint8_t one = 0x77;
  UnscrambleBytes(&one, stored.data(), 1);
  EXPECT_EQ(one, 0);
  uint8_t untouched = 0x77;
  // A length of 0 or less must write nothing, not even the closing 0.
  UnscrambleBytes(&untouched, stored.data(), 0);
  UnscrambleBytes(&untouched, stored.data(), -3);
  EXPECT_EQ(untouched, 0x77);
  // The last byte is never decoded: it reads back as 0 whatever is stored.
  stored.back() = 0x5A;
  UnscrambleBytes(back.data(), stored.data(), int32_t(stored.size()));
  EXPECT_EQ(back.back(), 0);
}

}  // namespace
}  // namespace ozu::test
