// Thousands of damaged files fed to the linker: each is refused or linked, none is read outside its bytes. The
// buffer ends at the last byte of a committed page, with no page after it, so a read past the end stops the
// process with the guest address named.
#include <random>

#include "record_fixture.h"
#include "record_source.h"

namespace ozu::test {
namespace {

std::vector<uint8_t> Authored(uint32_t version) {
  RecordFileWriter writer;
  for (const char* source : {"schema.toml", "shapes.toml", "tables.toml"})
    records::ReadSourceFile(std::string(OZU_SOURCE_DIR) + "/data/records/" + source, writer);
  return writer.Write(version);
}

class FuzzTest : public RecordTest {
 protected:
  static constexpr uint32_t kRegion = 0x30001000;  // the page before it stays unmapped
  // Places the bytes so that they end exactly at the end of the committed region.
  uint32_t Guarded(const std::vector<uint8_t>& bytes) {
    uint32_t pages = (uint32_t(bytes.size()) + 0xFFF) / 0x1000;
    if (pages == 0) pages = 1;
    if (pages > committed_pages_) {
      EXPECT_TRUE(machine.memory().Commit(kRegion, pages * 0x1000));
      committed_pages_ = pages;
    }
    uint32_t at = kRegion + committed_pages_ * 0x1000 - uint32_t(bytes.size());
    if (!bytes.empty()) std::memcpy(vos::GuestToHost(at), bytes.data(), bytes.size());
    return at;
  }
  uint32_t committed_pages_ = 0;
};

TEST_F(FuzzTest, DamagedFilesAreRefusedOrLinkedWithoutReadingOutsideThem) {
  ASSERT_NE(Compile(), nullptr);
  MakeNullHandle(&g_named_value_table->root);
  std::mt19937 random(20261216);
  const std::vector<uint8_t> sources[2] = {Authored(1), Authored(2)};
  // Region big enough for the largest file so it never moves.
  Guarded(std::vector<uint8_t>(sources[1].size() + 64, 0));
  int linked = 0, refused = 0;
  RecordPool* pool = nullptr;
  for (int round = 0; round < 4000; ++round) {
    if (round % 25 == 0) pool = NewPool();
    std::vector<uint8_t> b = sources[round & 1];
    switch (random() % 5) {
      case 0:  // a few random bytes
        for (int n = 1 + int(random() % 4); n > 0; --n) b[random() % b.size()] = uint8_t(random());
        break;
      case 1:  // a header word
        Set32(b, 8 + 4 * (random() % 16), random() % 3 ? uint32_t(random() % 0x200) : uint32_t(random()));
        break;
      case 2:  // cut short
        b.resize(random() % b.size());
        break;
      case 3: {  // a 16-bit field inside the tables
        uint32_t at = 72 + random() % (SectionOffset(b, 7) - 72);
        Set16(b, at & ~1u, uint16_t(random() % 3 ? random() % 40 : random()));
        break;
      }
      default: {  // payload words: references, counts, text offsets
        uint32_t payload = SectionOffset(b, 7), size = SectionCount(b, 7);
        for (int n = 1 + int(random() % 3); n > 0; --n) {
          uint32_t at = payload + uint32_t(random() % (size - 3));
          Set32(b, at, random() % 2 ? uint32_t(random() % 64) : uint32_t(random()));
        }
        break;
      }
    }
    uint32_t at = Guarded(b);
    ObjectMap* map = ParseRecordBuffer(ctx, pool, at, uint32_t(b.size()), nullptr);
    if (map) {
      ++linked;
      FreeObjectMap(map);
    } else {
      ++refused;
    }
    // The table stays readable whatever was linked.
    RecordHandle h;
    NamedValueTable::Find(&h, "emblem");
    NamedValueTable::FindById(&h, 0);
  }
  EXPECT_GT(linked, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace ozu::test
