// Where the presented picture stands in windows of every shape: its own shape kept, as large as it fits, centred,
// on whole pixels.
#include <gtest/gtest.h>

#include <cstdlib>

#include "vos/gpu/picture_place.h"

namespace {

using vos::gpu::PicturePlace;
using vos::gpu::PlacePicture;

TEST(PicturePlaceTest, ThePictureKeepsItsShapeCentredInEveryWindow) {
  const struct {
    int width, height;
    PicturePlace expected;
  } cases[] = {
      {1280, 720, {0, 0, 1280, 720}},      // its own size: filled
      {1920, 1080, {0, 0, 1920, 1080}},    // larger 16:9: scaled up, filled
      {640, 360, {0, 0, 640, 360}},        // smaller 16:9
      {1366, 768, {0, 0, 1366, 768}},      // a pixel off 16:9: filled, not a one-pixel band
      {1024, 768, {0, 96, 1024, 576}},     // 4:3: bands above and below
      {800, 600, {0, 75, 800, 450}},       // 4:3
      {1280, 800, {0, 40, 1280, 720}},     // 16:10
      {1920, 1200, {0, 60, 1920, 1080}},   // 16:10, larger
      {2560, 1080, {320, 0, 1920, 1080}},  // wider than 16:9: bands at the sides
      {2560, 1081, {319, 0, 1922, 1081}},  // wider, 1921.8 pixels: rounded up, the bands equal
      {1000, 720, {0, 78, 1000, 563}},     // an odd band: the picture rounded to the nearest pixel
      {801, 601, {0, 75, 801, 451}},       // odd sizes: the extra pixel of the bands below
      {100, 100, {0, 22, 100, 56}},        // small: no stretch to fill
      {1, 1, {0, 0, 1, 1}},
      {0, 720, {}},                        // no drawable: nothing to place
      {1280, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const PicturePlace place = PlacePicture(c.width, c.height, 1280, 720);
    EXPECT_EQ(place.x, c.expected.x);
    EXPECT_EQ(place.y, c.expected.y);
    EXPECT_EQ(place.width, c.expected.width);
    EXPECT_EQ(place.height, c.expected.height);
    if (place.width == 0) continue;
    // Inside the window, centred to the pixel, and of the picture's shape to within a pixel's rounding.
    EXPECT_GE(place.x, 0);
    EXPECT_GE(place.y, 0);
    EXPECT_LE(std::abs((c.width - place.width - place.x) - place.x), 1);
    EXPECT_LE(std::abs((c.height - place.height - place.y) - place.y), 1);
    EXPECT_TRUE(place.width == c.width || place.height == c.height) << "neither side reaches the window's edge";
    EXPECT_LE(std::abs(place.width * 720 - place.height * 1280), 1280) << "stretched";
  }
  EXPECT_EQ(PlacePicture(1280, 720, 0, 720), PicturePlace{});
}

}  // namespace
