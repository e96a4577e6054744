// The object blob view: header checks, section addresses, buffer release, and damaged headers that are refused
// without a read outside the buffer.
#include <random>

#include "support/guest_fixture.h"
#include "sound/core/sound_memory.h"
#include "sound/objects/module_codes.h"
#include "sound/objects/sound_data.h"

namespace ozu::test {
namespace {

class ObjectBlobTest : public GuestTest {
 protected:
  static constexpr uint32_t kRegion = 0x30001000;  // the pages around it stay unmapped
  // Places the bytes so that they end at the end of a committed page.
  uint32_t Guarded(const std::vector<uint8_t>& bytes) {
    if (!committed_) {
      EXPECT_TRUE(machine.memory().Commit(kRegion, 0x1000));
      committed_ = true;
    }
    uint32_t at = kRegion + 0x1000 - uint32_t(bytes.size());
    if (!bytes.empty()) std::memcpy(vos::GuestToHost(at), bytes.data(), bytes.size());
    return at;
  }
  static std::vector<uint8_t> Header(uint32_t magic, uint32_t first, uint32_t second, uint32_t word,
                                     uint32_t size) {
    std::vector<uint8_t> b(size, 0xEE);
    uint32_t words[5] = {magic, 0, first, second, word};
    for (uint32_t i = 0; i < 5 && 4 * i + 4 <= size; ++i)
      for (uint32_t k = 0; k < 4; ++k) b[4 * i + k] = uint8_t(words[i] >> (24 - 8 * k));
    return b;
  }
  bool committed_ = false;
};

TEST_F(ObjectBlobTest, ParsesOrRefusesHeaders) {
  const struct {
    uint32_t magic, first, second, size, status;
  } cases[] = {
      {kSoundDataMagic, 0, 0, 64, 0},            // both sections at the start
      {kSoundDataMagic, 24, 8, 64, 0},
      {kSoundDataMagic, 64, 0, 64, 0},           // an empty section at the very end
      {0x4A424F41, 24, 8, 64, 5},                 // the magic's bytes reversed
      {kSoundDataMagic, 65, 0, 64, 6},           // first section outside
      {kSoundDataMagic, 24, 41, 64, 6},          // second section outside
      {kSoundDataMagic, 24, 0xFFFFFFF0, 64, 6},  // an offset sum that would wrap
      {kSoundDataMagic, 0, 0, 19, 5},            // too short for a header
      {kSoundDataMagic, 0, 0, 0, 5},
  };
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "+" << c.second << " in " << c.size);
    uint32_t blob = Guarded(Header(c.magic, c.first, c.second, 77, c.size));
    SoundData view;
    ClearBlobView(&view);
    EXPECT_EQ(ParseObjectBlob(&view, 0, blob, c.size), c.status);
    EXPECT_EQ(view.image, blob) << "kept for the release, refused or not";
    EXPECT_EQ(view.image_size, c.size);
    if (c.status == 0) {
      EXPECT_EQ(view.section_a, blob + c.first);
      EXPECT_EQ(view.section_b, blob + c.first + c.second);
      EXPECT_EQ(view.record_count, 77u);
      EXPECT_EQ(view.first_record, blob + 20);
    } else {
      EXPECT_EQ(view.section_a, 0u);
      EXPECT_EQ(view.section_b, 0u);
    }
  }
}

TEST_F(ObjectBlobTest, ReleasesOnlyAnOwnedBuffer) {
  LogCapture log;
  auto* view = vos::GuestToHost<SoundData>(SoundOperatorNew(ctx, sizeof(SoundData)));
  ClearBlobView(view);
  ReleaseOwnedBuffer(ctx, view);  // nothing owned
  uint32_t blob = SoundAlloc(ctx, 64, 1, 0);
  EXPECT_EQ(ParseObjectBlob(view, 0, blob, 64), 5u);
  ReleaseOwnedBuffer(ctx, view);
  EXPECT_EQ(view->image, blob);
  SoundOperatorDelete(ctx, vos::HostToGuest(view));
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(ObjectBlobTest, DamagedHeadersNeverReadOutsideTheBuffer) {
  std::mt19937 random(20261217);
  int accepted = 0;
  for (int round = 0; round < 5000; ++round) {
    uint32_t size = random() % 96;
    uint32_t magic = random() % 4 ? kSoundDataMagic : uint32_t(random());
    uint32_t first = random() % 3 ? random() % 128 : uint32_t(random());
    uint32_t second = random() % 3 ? random() % 128 : uint32_t(random());
    uint32_t blob = Guarded(Header(magic, first, second, random(), size));
    SoundData view;
    ClearBlobView(&view);
    if (ParseObjectBlob(&view, 0, blob, size) != 0) continue;
    ++accepted;
    // Everything the view locates lies inside the buffer: read it all.
    uint32_t end = blob + size;
    ASSERT_LE(uint32_t(view.section_a), end);
    ASSERT_LE(uint32_t(view.section_b), end);
    uint32_t sum = 0;
    for (uint32_t a = view.section_a; a < end; ++a) sum += *vos::GuestToHost<uint8_t>(a);
    for (uint32_t a = view.section_b; a < end; ++a) sum += *vos::GuestToHost<uint8_t>(a);
    (void)sum;
  }
  EXPECT_GT(accepted, 100);
}

}  // namespace
}  // namespace ozu::test
