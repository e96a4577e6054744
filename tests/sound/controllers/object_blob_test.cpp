// The object blob view: header checks, section addresses, buffer release, and damaged headers that are refused
// without a read outside the buffer.
#include <random>

#include "support/guest_fixture.h"
#include "sound/core/sound_memory.h"
#include "sound/kernels/object_blob.h"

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
      {kObjectBlobMagic, 0, 0, 64, 0},            // both sections at the start
      {kObjectBlobMagic, 24, 8, 64, 0},
      {kObjectBlobMagic, 64, 0, 64, 0},           // an empty section at the very end
      {0x4A424F41, 24, 8, 64, 5},                 // the magic's bytes reversed
      {kObjectBlobMagic, 65, 0, 64, 6},           // first section outside
      {kObjectBlobMagic, 24, 41, 64, 6},          // second section outside
      {kObjectBlobMagic, 24, 0xFFFFFFF0, 64, 6},  // an offset sum that would wrap
      {kObjectBlobMagic, 0, 0, 19, 5},            // too short for a header
      {kObjectBlobMagic, 0, 0, 0, 5},
  };
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "+" << c.second << " in " << c.size);
    uint32_t blob = Guarded(Header(c.magic, c.first, c.second, 77, c.size));
    SoundData view;
    SoundData::ClearBlobView(&view);
    EXPECT_EQ(SoundData::ParseObjectBlob(&view, 0, blob, c.size), c.status);
    EXPECT_EQ(view.buffer, blob) << "kept for the release, refused or not";
    EXPECT_EQ(view.size, c.size);
    if (c.status == 0) {
      EXPECT_EQ(view.first_section, blob + c.first);
      EXPECT_EQ(view.second_section, blob + c.first + c.second);
      EXPECT_EQ(view.word, 77u);
      EXPECT_EQ(view.contents, blob + 20);
    } else {
      EXPECT_EQ(view.first_section, 0u);
      EXPECT_EQ(view.second_section, 0u);
    }
  }
}

TEST_F(ObjectBlobTest, ReleasesOnlyAnOwnedBuffer) {
  LogCapture log;
  auto* view = vos::GuestToHost<SoundData>(SoundOperatorNew(ctx, sizeof(SoundData)));
  SoundData::ClearBlobView(view);
  SoundData::ReleaseOwnedBuffer(ctx, view);  // nothing owned
  uint32_t blob = SoundAlloc(ctx, 64, 1, 0);
  EXPECT_EQ(SoundData::ParseObjectBlob(view, 0, blob, 64), 5u);
  SoundData::ReleaseOwnedBuffer(ctx, view);
  EXPECT_EQ(view->buffer, blob);
  SoundOperatorDelete(ctx, vos::HostToGuest(view));
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(ObjectBlobTest, DamagedHeadersNeverReadOutsideTheBuffer) {
  std::mt19937 random(20261217);
  int accepted = 0;
  for (int round = 0; round < 5000; ++round) {
    uint32_t size = random() % 96;
    uint32_t magic = random() % 4 ? kObjectBlobMagic : uint32_t(random());
    uint32_t first = random() % 3 ? random() % 128 : uint32_t(random());
    uint32_t second = random() % 3 ? random() % 128 : uint32_t(random());
    uint32_t blob = Guarded(Header(magic, first, second, random(), size));
    SoundData view;
    SoundData::ClearBlobView(&view);
    if (SoundData::ParseObjectBlob(&view, 0, blob, size) != 0) continue;
    ++accepted;
    // Everything the view locates lies inside the buffer: read it all.
    uint32_t end = blob + size;
    ASSERT_LE(uint32_t(view.first_section), end);
    ASSERT_LE(uint32_t(view.second_section), end);
    uint32_t sum = 0;
    for (uint32_t a = view.first_section; a < end; ++a) sum += *vos::GuestToHost<uint8_t>(a);
    for (uint32_t a = view.second_section; a < end; ++a) sum += *vos::GuestToHost<uint8_t>(a);
    (void)sum;
  }
  EXPECT_GT(accepted, 100);
}

}  // namespace
}  // namespace ozu::test
