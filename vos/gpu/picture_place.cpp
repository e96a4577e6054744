#include "vos/gpu/picture_place.h"

#include <cstdlib>

namespace vos::gpu {

PicturePlace PlacePicture(int drawable_width, int drawable_height, uint32_t picture_width, uint32_t picture_height) {
  if (drawable_width <= 0 || drawable_height <= 0 || picture_width == 0 || picture_height == 0) return {};
  const int64_t w = drawable_width, h = drawable_height, pw = picture_width, ph = picture_height;
  PicturePlace place{0, 0, drawable_width, drawable_height};
  // The side that limits the picture keeps the drawable's length; the other is rounded to the nearest pixel.
  if (w * ph > h * pw)
    place.width = int((h * pw * 2 + ph) / (ph * 2));
  else
    place.height = int((w * ph * 2 + pw) / (pw * 2));
  // A window a pixel off the picture's shape (1366 x 768 for 16:9) is filled: a stretch of one pixel in a thousand
  // shows less than a band one pixel wide would.
  auto nearly = [](int length, int whole) { return std::abs(whole - length) <= 1 && whole >= 200; };
  if (nearly(place.width, drawable_width)) place.width = drawable_width;
  if (nearly(place.height, drawable_height)) place.height = drawable_height;
  place.x = (drawable_width - place.width) / 2;
  place.y = (drawable_height - place.height) / 2;
  return place;
}

}  // namespace vos::gpu
