/*
 * Runs a first-order low-pass over big-endian floats in guest memory, computing in host arrays and
 * carrying four input and output samples between calls.
 */
#include "sound/voices/one_pole_block.h"

#include <vector>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_memory.h"

namespace ozu {

using vos::be;

void FilterOnePoleInPlaceVector(uint32_t buffer, uint32_t input_history, uint32_t output_history, uint32_t count,
                                uint32_t b_vector, uint32_t a_vector) {
  be<float>* data = vos::GuestToHost<be<float>>(buffer);
  be<float>* xh = vos::GuestToHost<be<float>>(input_history);
  be<float>* yh = vos::GuestToHost<be<float>>(output_history);
  float b = vos::GuestToHost<be<float>>(b_vector)[0];
  float a = vos::GuestToHost<be<float>>(a_vector)[0];
  float a2 = a * a, a3 = a2 * a, a4 = a3 * a;
  uint32_t groups = count ? (count + 15) / 16 : 1;
  uint32_t total = groups * 16;
  // Four history samples in front, so x[k - 4] is x[k] of these arrays.
  std::vector<float> x(total + 4), y(total + 4), u(total + 4);
  for (uint32_t i = 0; i < 4; ++i) {
    x[i] = xh[i];
    y[i] = yh[i];
  }
  for (uint32_t i = 1; i < 4; ++i) u[i] = b * (x[i] + x[i - 1]);
  for (uint32_t k = 0; k < total; ++k) {
    uint32_t i = k + 4;
    x[i] = data[k];
    u[i] = b * (x[i] + x[i - 1]);
    // Putting the recursion into itself gives y[n] = u[n] + a u[n-1] + a2 u[n-2] + a3 u[n-3] + a4
    // y[n-4]; the first pass reaches back to u[1], so u[0] is never needed.
    float sum = u[i] + a * u[i - 1];
    sum = sum + a2 * u[i - 2];
    sum = sum + a3 * u[i - 3];
    y[i] = sum + a4 * y[i - 4];
    data[k] = y[i];
  }
  // A count of 20 filters 32 samples but ends at index 24, so the histories take samples 16 to 19.
  uint32_t end = (count ? count : 16) + 4;
  for (uint32_t i = 0; i < 4; ++i) {
    xh[i] = x[end - 4 + i];
    yh[i] = y[end - 4 + i];
  }
}

}  // namespace ozu
