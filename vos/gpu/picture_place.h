// Where the presented picture stands in the window: its shape kept, as large as the window allows, centred, with
// black bands on the sides it does not reach.
#pragma once

#include <cstdint>

namespace vos::gpu {

// A rectangle of the drawable in whole pixels, counted from its top left.
struct PicturePlace {
  int x = 0, y = 0;
  int width = 0, height = 0;
  bool operator==(const PicturePlace&) const = default;
};

// The place of a picture_width x picture_height picture in a drawable of drawable_width x drawable_height pixels.
// Empty when either has no area.
PicturePlace PlacePicture(int drawable_width, int drawable_height, uint32_t picture_width, uint32_t picture_height);

}  // namespace vos::gpu
