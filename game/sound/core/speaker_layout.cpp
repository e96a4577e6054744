#include <cmath>

#include "sound/core/sound_engine.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

// Stores `incoming` when it differs from the stored float (compared in double precision; NaN on either side
// counts as different); true when it did.
bool Replace(be<float>& stored, double incoming) {
  double old = float(stored);
  if (old == incoming) return false;
  stored = float(incoming);
  return true;
}

}  // namespace

void SoundEngine::SetSpeakerLayout(SoundEngine* self, uint32_t mode, double a, double b, double c, double d,
                                   double e) {
  bool changed = false;
  changed |= Replace(self->layout_value, a);
  changed |= Replace(self->speaker_positions[0], b);
  changed |= Replace(self->speaker_positions[1], d);
  changed |= Replace(self->speaker_positions[3], e);
  changed |= Replace(self->speaker_positions[4], c);
  if (mode == 0 || mode == 1) {
    if (float(self->layout_gain) != kLayoutGainModes01 || self->layout_mode != 0) {
      self->layout_gain = kLayoutGainModes01;
      self->layout_mode = 0;
      changed = true;
    }
  } else if (mode == 2) {
    if (float(self->layout_gain) != 1.0f || self->layout_mode != 1) {
      self->layout_gain = 1.0f;
      self->layout_mode = 1;
      changed = true;
    }
  }
  self->layout_changed = changed ? 1 : 0;
  if (changed) ComputeSpeakerWeights(self);
}

// Each squared weight is the stretch of -1..+1 closer to its speaker than to its neighbours (with the gap factor
// at one half), so the squares add up to 2.
void SoundEngine::ComputeSpeakerWeights(SoundEngine* self) {
  int32_t count = self->speaker_count;
  uint32_t n = count < 0 ? 0 : (uint32_t(count) > kSpeakerSlots ? kSpeakerSlots : uint32_t(count));
  float q[kSpeakerSlots];
  float w[kSpeakerSlots];
  for (uint32_t i = 0; i < n; ++i) {
    q[i] = self->speaker_positions[i];
    w[i] = 0.0f;
  }
  const float h = kSpeakerHalf;
  const float k = kSpeakerGapFactor;
  for (uint32_t i = 0; i < n; ++i) {
    if (i == 0)
      w[i] = h * (q[0] + 1.0f);
    else
      w[i] = k * (q[i] - q[i - 1]);
    if (i == n - 1)
      w[i] = w[i] - (h * q[i] - h);
    else
      w[i] = w[i] + k * (q[i + 1] - q[i]);
  }
  for (uint32_t i = 0; i < n; ++i) self->speaker_weights[i] = w[i] > 0.0f ? std::sqrt(w[i]) : 0.0f;
}

VOS_GUEST_FUNCTION(SoundEngine::SetSpeakerLayout);
VOS_GUEST_FUNCTION(SoundEngine::ComputeSpeakerWeights);

}  // namespace ozu
