#include "ui/curved_rows.h"

#include <algorithm>
#include <cmath>

#include "render/render_tunables.h"
#include "shaders/curve_shape.h"

namespace ozu {

namespace {

// The curved-screen program's bend; the overlay's model halves what it puts out (its w is 2).
constexpr double kRadius = OZU_CURVE_RADIUS;
constexpr double kMiddleX = OZU_CURVE_MIDDLE_X;
constexpr double kMiddleY = OZU_CURVE_MIDDLE_Y;
constexpr double kDepthOffset = OZU_CURVE_DEPTH_OFFSET;
constexpr double kModelScale = 0.5;

// How far in front of the overlay's camera a point at x lies.
double Depth(double x) {
  const double eye = double(float(g_scaled_view_eye_z->value));
  return eye - (kRadius * std::cos((x - kMiddleX) / kRadius) - kDepthOffset) * kModelScale;
}

}  // namespace

ShownRow::ShownRow(float y, const float* xs, size_t count) : y_(y), shown_(0.0), valid_(count > 0) {
  double sum = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double depth = Depth(xs[i]);
    valid_ = valid_ && depth > 0.0;
    sum += depth;
  }
  if (!valid_) return;
  // The height a point shows is the sine of its bend angle over its depth.
  shown_ = std::sin((double(y) - kMiddleY) / kRadius) / (sum / double(count));
}

float ShownRow::MiddleAt(float x) const {
  const double depth = Depth(x);
  if (!valid_ || !(depth > 0.0)) return y_;
  return float(kMiddleY + kRadius * std::asin(std::clamp(shown_ * depth, -1.0, 1.0)));
}

}  // namespace ozu
