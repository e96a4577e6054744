/*
 * Spreads a sound over the speakers by its direction and distance. PannerUpdate reads the effect's
 * operands, recomputes the pan kept in the instance's state when the position or the speaker
 * layout has changed, and then sends a gain for every output and column to the mix node.
 * Directions are in half turns, from -1 to 1. InitPannerState must have prepared the state before
 * the first update.
 */
#include "sound/effects/surround_panner.h"

#include <algorithm>
#include <cmath>

#include "sound/common/guest_virtual.h"
#include "sound/core/sound_engine.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace se = sized_effect;

namespace {

// Truncation toward zero into 32 bits, saturating; NaN gives the most negative value.
int32_t TruncateSaturated(float x) {
  // The limits are tested first because converting a float outside the integer's range is
  // undefined in C++.
  if (std::isnan(x) || x <= -2147483648.0f) return INT32_MIN;
  if (x >= 2147483648.0f) return INT32_MAX;
  return int32_t(x);
}

constexpr uint32_t kSpeakerSlotCount = 8;
constexpr int32_t kLowFrequencyColumn = -1;
// Each entry names the speaker gain that feeds that output column, so column 0 takes gain 1. In
// the six-column table, column 3 carries the low-frequency value instead.
constexpr int32_t kColumns03[5] = {1, 3, 2, 0, 4};
constexpr int32_t kColumns13[6] = {1, 3, 2, kLowFrequencyColumn, 0, 4};

// The pan of position p between the two speakers around it.
void PanSpeakers(const SoundEngine* engine, float p, PannerState* s) {
  // The layout has room for 8 angles and the state for 8 gains: a larger count is read as 8.
  uint32_t n = uint32_t(std::clamp(int32_t(engine->speaker_count), 0, int32_t(kSpeakerSlotCount)));
  for (uint32_t k = 0; k < n; ++k) s->speaker_gains[k] = 0.0f;
  if (n == 0) return;
  auto a = [&](uint32_t k) { return float(engine->speaker_positions[k]); };
  float first = a(0), last = a(n - 1);
  if (p < first || p > last) {  // behind the listener: between the last speaker and the first, one turn on
    // Speaker angles must ascend. With speakers from -0.6 to 0.6 and p at 0.9, span is 0.8, from
    // is 0.3 and t is 0.375, so the last speaker gets the larger share.
    float span = (first + 2.0f) - last;
    float from = p < first ? (p + 2.0f) - last : p - last;
    float t = from / span;
    s->speaker_gains[0] = FastSqrt(t);
    s->speaker_gains[n - 1] = FastSqrt(1.0f - t);
    return;
  }
  for (uint32_t i = 1; i < n; ++i) {
    // The square roots keep the sum of the two squared gains at about 1 across the gap. At a
    // speaker's exact angle t is 0 and that speaker takes everything.
    if (a(i) > p) {
      float t = (p - a(i - 1)) / (a(i) - a(i - 1));
      s->speaker_gains[i] = FastSqrt(t);
      s->speaker_gains[i - 1] = FastSqrt(1.0f - t);
      return;
    }
  }
  // Reached when p lies exactly on the last speaker, since no angle is greater.
  s->speaker_gains[n - 1] = 1.0f;
}

}  // namespace

float WrapHalfTurns(float x) {
  if (x < -1.0f) {
    // -2.5 truncates to -2, k becomes -1 and the result is -0.5. The unsigned step avoids signed
    // overflow when the truncation has saturated.
    int32_t k = int32_t(uint32_t(TruncateSaturated(x)) - 1u) / 2;
    return x - 2.0f * float(k);
  }
  if (x > 1.0f) {
    int32_t k = int32_t(uint32_t(TruncateSaturated(x)) + 1u) / 2;
    return x - 2.0f * float(k);
  }
  return x;
}

void InitPannerState(PannerState* s) {
  // An update clamps focus to 0 to 1, so -1 cannot match and the first update computes the pan.
  s->azimuth = -1.0f;
  s->second = -1.0f;
  s->focus = -1.0f;
  s->diffuse_weight = 0.0f;
  s->focused_weight = 1.0f;
  for (auto& g : s->speaker_gains) g = 0.0f;
}

void PannerUpdate(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t node, bool with_elevation) {
  const uint32_t header = with_elevation ? kEffectShapes[3].header : kEffectShapes[13].header;
  const auto* engine = vos::GuestToHost<SoundEngine>(*g_sound_engine);
  float gain = se::Read(ctx, self, instance, *se::Operand(self, 0));
  float azimuth = WrapHalfTurns(se::Read(ctx, self, instance, *se::Operand(self, 1)));
  float second = WrapHalfTurns(se::Read(ctx, self, instance, *se::Operand(self, 2)));
  float distance = se::Read(ctx, self, instance, *se::Operand(self, 3));
  float q = distance / float(engine->layout_value);
  float f = q;
  if (with_elevation) {
    float scaled = kElevationScale * second;
    // Elevation lowers the focus: as the cosine falls, more of the sound goes to the diffuse
    // share. A negative cosine is clamped to 0 below.
    f = float(std::cos(double(scaled))) * q;
  }
  if (f < 0.0f) f = 0.0f;
  else if (f > 1.0f) f = 1.0f;
  float low_frequency = 0.0f, rear = 1.0f;
  if (with_elevation) {
    // The loss grows with the angle from the front: with layout_gain 0.7, azimuth 0.5 leaves 0.85
    // and azimuth 1 leaves 0.7.
    float lost = std::fabs(azimuth) * (1.0f - float(engine->layout_gain));
    rear = 1.0f - lost;
  } else {
    low_frequency = se::Read(ctx, self, instance, *se::Operand(self, 4));
  }

  auto* s = vos::GuestToHost<PannerState>(se::SlotAddress(self, instance));
  bool same = float(s->azimuth) == azimuth && float(s->second) == second && float(s->focus) == f &&
              engine->layout_changed == 0;
  if (!same) {
    s->focus = f;
    s->azimuth = azimuth;
    s->second = second;
    s->focused_weight = FastSqrt(f);
    s->diffuse_weight = FastSqrt(1.0f - f);
    // The fold changes this copy; the state keeps the unfolded azimuth, which the next comparison
    // needs. An azimuth of 0.8 folds to 0.2.
    float p = azimuth;
    if (with_elevation && engine->layout_mode == 0) {  // no rear speakers: the rear half folds onto the front
      if (p < -0.5f) p = -1.0f - p;
      else if (p > 0.5f) p = 1.0f - p;
    }
    PanSpeakers(engine, p, s);
  }

  uint32_t outputs = se::OutputCount(self, header);
  const int32_t* columns = with_elevation ? kColumns03 : kColumns13;
  uint32_t column_count = with_elevation ? 5 : 6;
  // Runs even when the pan is unchanged, because the gain and the output levels are read anew on
  // each update.
  for (uint32_t j = 0; j < outputs; ++j) {
    ParamInput operand = se::Output(self, j)->operand;
    float v = se::Read(ctx, self, instance, operand);
    float g = with_elevation ? (v * rear) * gain : v * gain;
    for (uint32_t c = 0; c < column_count; ++c) {
      // The low-frequency value goes out as read, without the output's level or the overall gain.
      float value = low_frequency;
      if (int32_t k = columns[c]; k != kLowFrequencyColumn) {
        // speaker_weights spreads the diffuse share over the layout, while speaker_gains places
        // the focused share at the direction.
        float diffuse = float(engine->speaker_weights[k]) * float(s->diffuse_weight);
        float focused = float(s->speaker_gains[k]) * float(s->focused_weight);
        value = (diffuse + focused) * g;
      }
      CallVirtual<uint32_t>(ctx, node, MatrixMixNodeSlot::SetGain, j, 0u, c, value);
    }
  }
}

VOS_GUEST_FUNCTION(WrapHalfTurns);

}  // namespace ozu
