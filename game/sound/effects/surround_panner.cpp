/*
 * Turns a sound's gain, angles and distances into per-column gains on a matrix mix node. An update
 * reads its operands, wraps the angles into half-turns, limits the focus, and pans the speakers
 * again only when an angle, the focus or the engine's layout changed. The pan and its weights stay
 * in the instance's state slot between updates, so an Init function must have filled that slot
 * before the first one. The output loop runs on every update: it blends the stored pan with the
 * engine's diffuse speaker weights, scales the result and sends it through SetGain.
 */
#include "sound/effects/surround_panner.h"

#include <algorithm>
#include <cmath>

#include "sound/common/guest_virtual.h"
#include "sound/common/sound_numeric.h"
#include "sound/core/sound_engine.h"
#include "sound/kernels/controllers/controller_base.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace se = sized_effect;

namespace {

// Truncation toward zero into 32 bits, saturating; NaN gives the most negative value.
int32_t TruncateSaturated(float x) {
  // Both limits are tested before the cast, because converting a NaN or an out-of-range float to
  // int32_t is undefined in C++. The upper test uses 2^31 with >=, since INT32_MAX itself has no
  // exact float.
  if (std::isnan(x) || x <= -2147483648.0f) return INT32_MIN;
  if (x >= 2147483648.0f) return INT32_MAX;
  return int32_t(x);
}

constexpr uint32_t kSpeakerSlotCount = 8;
// Negative, so it cannot be mistaken for a speaker index; it marks the column that gets operand 4
// instead of a panned gain.
constexpr int32_t kLowFrequencyColumn = -1;
// Entry c names the speaker whose gain goes to the node's column c: column 0 takes speaker 1,
// column 3 takes speaker 0.
constexpr int32_t kColumns03[5] = {1, 3, 2, 0, 4};
constexpr int32_t kColumns13[6] = {1, 3, 2, kLowFrequencyColumn, 0, 4};

// Clears the gains of the layout's speakers; answers their count.
uint32_t ClearSpeakers(const SoundEngine* engine, be<float>* gains) {
  // The layout has room for 8 angles and the state for 8 gains: a larger count is read as 8.
  uint32_t n = uint32_t(std::clamp(int32_t(engine->speaker_count), 0, int32_t(kSpeakerSlotCount)));
  // Slots from n upward keep the values they had.
  for (uint32_t k = 0; k < n; ++k) gains[k] = 0.0f;
  return n;
}

// The pan of position p between the two speakers around it, into `gains` (cleared first).
void PanSpeakers(const SoundEngine* engine, float p, be<float>* gains) {
  uint32_t n = ClearSpeakers(engine, gains);
  // Without this return, n - 1 below would wrap around and index far outside the layout.
  if (n == 0) return;
  auto a = [&](uint32_t k) { return float(engine->speaker_positions[k]); };
  float first = a(0), last = a(n - 1);
  if (p < first || p > last) {  // behind the listener: between the last speaker and the first, one turn on
    // With the outer speakers at -0.75 and 0.75 the gap behind is (-0.75 + 2) - 0.75 = 0.5. For p
    // = -0.875, from is 1.125 - 0.75 = 0.375 and t is 0.75, so the first speaker gets about 0.87
    // and the last 0.5.
    float span = (first + 2.0f) - last;
    float from = p < first ? (p + 2.0f) - last : p - last;
    float t = from / span;
    gains[0] = FastSqrt(t);
    gains[n - 1] = FastSqrt(1.0f - t);
    return;
  }
  // Relies on the positions rising with the index. The first speaker beyond p closes the pair, so
  // a(i - 1) <= p < a(i) and the divisor is above zero. Between -0.25 and 0.25, p = 0 gives t =
  // 0.5 and both gains about 0.71, whose squares add up to 1.
  for (uint32_t i = 1; i < n; ++i) {
    if (a(i) > p) {
      float t = (p - a(i - 1)) / (a(i) - a(i - 1));
      gains[i] = FastSqrt(t);
      gains[i - 1] = FastSqrt(1.0f - t);
      return;
    }
  }
  // Reached when p sits exactly on the last speaker, and also for a NaN, which fails every
  // comparison above.
  gains[n - 1] = 1.0f;
}

// Without rear speakers the rear half of the circle folds onto the front half.
float Mirrored(float p) {
  // -0.75 becomes -0.25 and 0.75 becomes 0.25, while -1 and 1 both land on 0, so the fold has no
  // jump at the back.
  if (p < -0.5f) return -1.0f - p;
  if (p > 0.5f) return 1.0f - p;
  return p;
}

// The weights follow the focus only when it changed; the focus word itself is the recompute's to store.
void RefreshWeights(PointState* s, float focus) {
  // Compares against the stored focus, so this must run before RecomputePoint overwrites that
  // word; the other way round no change would be seen and the weights would go stale.
  if (!FloatChanged(float(s->focus), focus)) return;
  s->focused_weight = FastSqrt(focus);
  s->diffuse_weight = FastSqrt(1.0f - focus);
}

// A point's recompute: its angles and focus stored and its speaker gains panned again, unless all three are as
// stored and the layout did not change.
void RecomputePoint(const SoundEngine* engine, PointState* s, be<float>* gains, float azimuth, float second,
                    float focus, bool mirror, bool nan_is_silent) {
  // The comparison is exact. A NaN never equals itself, so a point with a NaN angle is recomputed
  // on every update.
  if (float(s->azimuth) == azimuth && float(s->second) == second && float(s->focus) == focus &&
      engine->layout_changed == 0)
    return;
  // The azimuth is stored before folding because the next update compares it with an unfolded one;
  // a stored folded value would make every rear position look changed.
  s->azimuth = azimuth;
  s->second = second;
  s->focus = focus;
  float p = mirror ? Mirrored(azimuth) : azimuth;
  if (nan_is_silent && std::isnan(p)) ClearSpeakers(engine, gains);  // a NaN lies between no speakers
  else PanSpeakers(engine, p, gains);
}

// A point's cell of speaker k: its focused pan and the speaker's diffuse gain by the point's weights.
float PointCell(const SoundEngine* engine, const PointState* s, const be<float>* gains, uint32_t k, float scale) {
  // With focus 0.64 the weights are 0.8 and 0.6; a pan gain of 0.5 and a speaker weight of 0.5
  // then give 0.4 + 0.3 = 0.7, times the scale.
  float focused = float(s->focused_weight) * float(gains[k]);
  float diffuse = float(s->diffuse_weight) * float(engine->speaker_weights[k]);
  return (focused + diffuse) * scale;
}

const SoundEngine* Engine() { return vos::GuestToHost<SoundEngine>(*g_sound_engine); }

}  // namespace

float WrapHalfTurns(float x) {
  if (x < -1.0f) {
    // Subtracting as unsigned keeps INT32_MIN - 1 from being a signed overflow; the division is
    // signed again and rounds toward zero. For x = -3.5: -3 - 1 = -4, k = -2, and the result is
    // 0.5.
    int32_t k = int32_t(uint32_t(TruncateSaturated(x)) - 1u) / 2;
    return x - 2.0f * float(k);
  }
  if (x > 1.0f) {
    // For x = 2.5: 2 + 1 = 3, k = 1, and the result is 0.5. For x = 1.5, k is also 1 and the
    // result is -0.5.
    int32_t k = int32_t(uint32_t(TruncateSaturated(x)) + 1u) / 2;
    return x - 2.0f * float(k);
  }
  // Values already in range end here, and so does a NaN, unchanged.
  return x;
}

void InitPannerState(PannerState* s) {
  s->azimuth = -1.0f;
  s->second = -1.0f;
  // An azimuth of -1 is a legal wrapped angle, but PannerUpdate clamps its focus to 0 or more, so
  // this word is what makes the first update compute the pan.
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
  // A distance of 5 with a layout value of 10 gives 0.5; an elevation of a third of a half-turn
  // has cosine 0.5 and brings the focus down to 0.25.
  float q = distance / float(engine->layout_value);
  float f = q;
  if (with_elevation) {
    float scaled = kElevationScale * second;
    f = float(std::cos(double(scaled))) * q;
  }
  // The clamp follows the cosine here, so a negative cosine ends as focus 0, a purely diffuse
  // sound. StereoSurroundUpdate clamps before the cosine instead.
  if (f < 0.0f) f = 0.0f;
  else if (f > 1.0f) f = 1.0f;
  float low_frequency = 0.0f, rear = 1.0f;
  if (with_elevation) {
    // The loss grows with the angle from 0: with a layout gain of 0.7, an azimuth of 0.5 leaves
    // 0.85, and -1 or 1 leaves the layout gain itself.
    float lost = std::fabs(azimuth) * (1.0f - float(engine->layout_gain));
    rear = 1.0f - lost;
  } else {
    low_frequency = se::Read(ctx, self, instance, *se::Operand(self, 4));
  }

  auto* s = vos::GuestToHost<PannerState>(se::SlotAddress(self, instance));
  // Gain, rear factor and operand 4 are not compared, because the output loop applies them afresh
  // on every update.
  bool same = float(s->azimuth) == azimuth && float(s->second) == second && float(s->focus) == f &&
              engine->layout_changed == 0;
  if (!same) {
    s->focus = f;
    s->azimuth = azimuth;
    s->second = second;
    s->focused_weight = FastSqrt(f);
    s->diffuse_weight = FastSqrt(1.0f - f);
    float p = azimuth;
    if (with_elevation && engine->layout_mode == 0) {  // no rear speakers: the rear half folds onto the front
      if (p < -0.5f) p = -1.0f - p;
      else if (p > 0.5f) p = 1.0f - p;
    }
    PanSpeakers(engine, p, s->speaker_gains);
  }

  uint32_t outputs = se::OutputCount(self, header);
  const int32_t* columns = with_elevation ? kColumns03 : kColumns13;
  uint32_t column_count = with_elevation ? 5 : 6;
  for (uint32_t j = 0; j < outputs; ++j) {
    ParamInput operand = se::Output(self, j)->operand;
    float v = se::Read(ctx, self, instance, operand);
    float g = with_elevation ? (v * rear) * gain : v * gain;
    for (uint32_t c = 0; c < column_count; ++c) {
      float value = low_frequency;
      // The marked column must be caught before k is used as an index. Its value goes out as read,
      // without the output's operand or the gain.
      if (int32_t k = columns[c]; k != kLowFrequencyColumn) {
        float diffuse = float(engine->speaker_weights[k]) * float(s->diffuse_weight);
        float focused = float(s->speaker_gains[k]) * float(s->focused_weight);
        value = (diffuse + focused) * g;
      }
      CallVirtual<uint32_t>(ctx, node, MatrixMixNodeSlot::SetGain, j, 0u, c, value);
    }
  }
}

template <uint32_t Points>
void InitPointPannerState(PointPannerState<Points>* state) {
  for (uint32_t r = 0; r < Points; ++r) {
    PointState& s = state->points[r];
    float angle = r % 2 ? 2.0f : -2.0f;
    s.azimuth = angle;
    s.second = angle;
    // Focus 1 agrees with the weights 0 and 1 below, so they are already right if the first update
    // brings focus 1 and RefreshWeights sees no change.
    s.focus = 1.0f;
    s.diffuse_weight = 0.0f;
    s.focused_weight = 1.0f;
    for (auto& g : state->speaker_gains[r]) g = 0.0f;
  }
}
// The template's body is visible only in this source file, so every point count used elsewhere
// needs its own instantiation here.
template void InitPointPannerState<2>(PointPannerState<2>*);
template void InitPointPannerState<4>(PointPannerState<4>*);

void StereoSurroundUpdate(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t node) {
  const SoundEngine* engine = Engine();
  auto read = [&](uint32_t k) { return se::Read(ctx, self, instance, *se::Operand(self, k)); };
  float gain = read(0);
  float azimuth[2], elevation[2], distance[2];
  // Operands are grouped by kind here: two azimuths, two elevations, two distances.
  // QuadSurroundUpdate groups them by point.
  azimuth[0] = WrapHalfTurns(read(1));
  azimuth[1] = WrapHalfTurns(read(2));
  elevation[0] = WrapHalfTurns(read(3));
  elevation[1] = WrapHalfTurns(read(4));
  distance[0] = read(5);
  distance[1] = read(6);
  float q = 1.0f / float(engine->layout_value);
  auto* state = vos::GuestToHost<PointPannerState<2>>(se::SlotAddress(self, instance));
  float focus[2], rear[2];
  for (uint32_t r = 0; r < 2; ++r) {
    float share = q * distance[r];
    if (share < 0.0f) share = 0.0f;
    else if (share > 1.0f) share = 1.0f;
    // The elevation's cosine scales the clamped share, so a point below the listener has a negative focus.
    float scaled = kElevationScale * elevation[r];
    focus[r] = float(std::cos(double(scaled))) * share;
  }
  for (uint32_t r = 0; r < 2; ++r) RefreshWeights(&state->points[r], focus[r]);
  for (uint32_t r = 0; r < 2; ++r) rear[r] = 1.0f - std::fabs(azimuth[r]) * (1.0f - float(engine->layout_gain));
  bool mirror = engine->layout_mode == 0;
  for (uint32_t r = 0; r < 2; ++r)
    RecomputePoint(engine, &state->points[r], state->speaker_gains[r], azimuth[r], elevation[r], focus[r], mirror,
                   false);

  uint32_t outputs = se::OutputCount(self, kEffectShapes[8].header);
  for (uint32_t j = 0; j < outputs; ++j) {
    ParamInput operand = se::Output(self, j)->operand;
    float v = se::Read(ctx, self, instance, operand);
    for (uint32_t r = 0; r < 2; ++r) {
      // The rear factor depends on the point's azimuth, so each point needs a scale of its own.
      float scale = (v * rear[r]) * gain;
      for (uint32_t c = 0; c < 5; ++c) {
        float value = PointCell(engine, &state->points[r], state->speaker_gains[r], uint32_t(kColumns03[c]), scale);
        CallVirtual<uint32_t>(ctx, node, MatrixMixNodeSlot::SetGain, j, r, c, value);
      }
    }
  }
}

void QuadSurroundUpdate(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t node) {
  const SoundEngine* engine = Engine();
  auto read = [&](uint32_t k) { return se::Read(ctx, self, instance, *se::Operand(self, k)); };
  auto* state = vos::GuestToHost<PointPannerState<4>>(se::SlotAddress(self, instance));
  float gain = read(0);
  float q = 1.0f / float(engine->layout_value);
  float azimuth[4], second[4], focus[4];
  for (uint32_t r = 0; r < 4; ++r) {
    // Three operands per point follow the gain: point 0 reads 1 to 3 and point 3 reads 10 to 12.
    azimuth[r] = WrapHalfTurns(read(1 + 3 * r));
    second[r] = WrapHalfTurns(read(2 + 3 * r));
    float share = q * read(3 + 3 * r);
    // The negated comparison is what catches NaN; a plain share < 0 would let it through to the
    // square root.
    focus[r] = !(share >= 0.0f) ? 0.0f : share > 1.0f ? 1.0f : share;  // NaN counts as no focus
    RefreshWeights(&state->points[r], focus[r]);
  }
  for (uint32_t r = 0; r < 4; ++r)
    RecomputePoint(engine, &state->points[r], state->speaker_gains[r], azimuth[r], second[r], focus[r], false, true);

  uint32_t owner = self->base.owner;
  uint32_t outputs = se::OutputCount(self, kEffectShapes[9].header);
  for (uint32_t j = 0; j < outputs; ++j) {
    // A target that moves its node between updates (an audio port) is linked afresh every time.
    if (int32_t target = se::Output(self, j)->target; target != -1) {
      uint32_t child = DspModule::GetChild(ctx, owner, uint32_t(target));
      // GetChild answers 0 for an index outside the table, so the child is tested before the call
      // through it.
      if (child && (CallVirtual<uint32_t>(ctx, child, SoundModuleSlot::TypeFlags) & TypeAudioPort)) {
        // These zeros are what the link receives if a later look-up finds no child.
        uint32_t offset = 0, kind = 0;
        if (uint32_t c = DspModule::GetChild(ctx, owner, uint32_t(target)))
          offset = CallVirtual<uint32_t>(ctx, c, SoundModuleSlot::SourceOffset, instance);
        if (uint32_t c = DspModule::GetChild(ctx, owner, uint32_t(target)))
          kind = CallVirtual<uint32_t>(ctx, c, SoundModuleSlot::SourceKind, instance);
        CallVirtual(ctx, node, MatrixMixNodeSlot::SetSourceLink, j, kind, offset);
      }
    }
    ParamInput operand = se::Output(self, j)->operand;
    // This panner has no rear factor, so one scale serves all four points.
    float scale = se::Read(ctx, self, instance, operand) * gain;
    for (uint32_t r = 0; r < 4; ++r) {
      for (uint32_t c = 0; c < 5; ++c) {
        float value = PointCell(engine, &state->points[r], state->speaker_gains[r], uint32_t(kColumns03[c]), scale);
        CallVirtual<uint32_t>(ctx, node, MatrixMixNodeSlot::SetGain, j, r, c, value);
      }
    }
  }
}

VOS_GUEST_FUNCTION(WrapHalfTurns);

}  // namespace ozu
