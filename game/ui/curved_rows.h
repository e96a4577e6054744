// Rows of text on the curved menu surface. The overlay is bent round a vertical axis through the screen's middle
// column and seen from in front, so its sides lie deeper than its middle: a point's height above or below the
// middle line shows smaller the further the point lies from the middle column. Texts of one row at different x (a
// name at a list's edge, its score near the screen's middle) therefore drift apart the further the row lies from
// the middle line. A row places its texts through a ShownRow, so the whole row reads as one level line.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "draw/string_drawing.h"

namespace ozu {

class ShownRow {
 public:
  // The line on which a text with its middle at height y shows when it lies at the mean depth of the texts
  // whose middles are at xs: each text of the row moves about half its drift, so the row keeps its place in the
  // panel round it.
  ShownRow(float y, std::initializer_list<float> xs) : ShownRow(y, xs.begin(), xs.size()) {}
  ShownRow(float y, const float* xs, size_t count);
  // The height at which the middle of a text at x shows on the line.
  float MiddleAt(float x) const;
  // The top of a text `height` tall at x on the line.
  float TopAt(float x, float height) const { return MiddleAt(x) - height * 0.5f; }

 private:
  float y_;
  double shown_;  // the sine of the bend angle over the depth; 0 for the middle line
  bool valid_;
};

// The middle of a text `width` wide drawn at x with a placement.
inline float TextMiddleX(StringPlacement placement, float x, float width) {
  return placement == StringPlacement::kStart ? x + width * 0.5f
         : placement == StringPlacement::kEnd ? x - width * 0.5f
                                              : x;
}

}  // namespace ozu
