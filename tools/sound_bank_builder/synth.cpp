/*
 * Renders layered effects and looping step sequences into interleaved 16-bit samples. Both
 * renderers make mono notes with RenderNote, mix them as doubles through AddPanned, add an echo
 * and let Normalise scale the result to the wanted peak. An effect cuts off what runs past its
 * end, while a sequence wraps note tails and echoes round to its start so that it loops without a
 * seam. Noise is seeded from the source's seed and the layer or track index, so the same input
 * draws the same noise.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "bank_writer.h"

namespace ozu::sound_banks {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A small generator of our own, so noise never depends on a library's choice of algorithm.
struct Noise {
  uint64_t state;
  // A state of zero would stay zero for ever; the added constant keeps seed 0 away from it.
  explicit Noise(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  double Next() {  // -1 .. 1
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // The top 53 bits divided by 2^52 lie in 0 up to but not including 2, so the result can be -1
    // but not 1.
    return double(state >> 11) / double(1ull << 52) - 1.0;
  }
};

// The release starts from the level reached at the gate, not from the sustain level, so a note cut
// short does not jump: with attack 0.1 and gate 0.05 it falls from 0.5. A decay of 0 skips its
// branch and so its division.
double EnvelopeAt(const Envelope& e, double t, double gate) {
  auto held = [&](double u) {
    if (u < e.attack) return e.attack > 0 ? u / e.attack : 1.0;
    u -= e.attack;
    if (u < e.decay) return 1.0 - (1.0 - e.sustain) * u / e.decay;
    return e.sustain;
  };
  if (t < gate) return held(t);
  if (e.release <= 0) return 0.0;
  double r = (t - gate) / e.release;
  return r >= 1.0 ? 0.0 : held(gate) * (1.0 - r);
}

// Phase must lie in 0 to 1, below 1. A square of duty 0.25 runs at 1.5 and -0.5, which averages to
// zero but passes full scale; Normalise brings that back.
double WaveAt(const Layer& l, double phase, Noise& noise, double& held, uint64_t index) {
  switch (l.wave) {
    case Wave::Sine: return std::sin(kTwoPi * phase);
    // Shifted by the duty's offset so that every cycle averages to zero: a narrow pulse carries no DC.
    case Wave::Square: return (phase < l.duty ? 1.0 : -1.0) + (1.0 - 2.0 * l.duty);
    case Wave::Saw: return 2.0 * phase - 1.0;
    case Wave::Triangle: return 4.0 * std::fabs(phase - 0.5) - 1.0;
    case Wave::Noise: {
      uint64_t hold = uint64_t(std::max(1.0, l.noise_hold));
      // Index 0 draws at once, so the caller's starting value is not heard. With a hold of 4 a
      // value lasts four samples; held belongs to the caller because it must outlive this call.
      if (index % hold == 0) held = noise.Next();
      return held;
    }
  }
  return 0.0;
}

// One note of a layer: `gate` seconds at `hz` (swept towards the layer's end pitch, scaled by the same ratio),
// then the release. Mono, already under its envelope and filters.
std::vector<double> RenderNote(const Layer& l, double gate, double hz, uint32_t rate, Noise& noise) {
  double seconds = gate + std::max(0.0, l.envelope.release);
  size_t count = size_t(std::ceil(seconds * rate));
  std::vector<double> out(count);
  double ratio = l.hz_end > 0 && l.hz > 0 ? l.hz_end / l.hz : 1.0;
  double lp_ratio = l.lowpass_end_hz > 0 && l.lowpass_hz > 0 ? l.lowpass_end_hz / l.lowpass_hz : 1.0;
  double phase = 0.0, held = 0.0, low = 0.0, high_low = 0.0;
  double hp = l.highpass_hz > 0 ? 1.0 - std::exp(-kTwoPi * l.highpass_hz / rate) : 0.0;
  for (size_t i = 0; i < count; ++i) {
    double t = double(i) / rate;
    // The sweep ends with the gate, and the release stays at the end pitch. It is even in pitch,
    // not in Hz: from 440 to 220, halfway is about 311.
    double along = gate > 0 ? std::min(1.0, t / gate) : 1.0;
    double f = hz * std::pow(ratio, along);
    if (l.vibrato_hz > 0) f *= std::pow(2.0, l.vibrato_semitones * std::sin(kTwoPi * l.vibrato_hz * t) / 12.0);
    double x = WaveAt(l, phase, noise, held, i) * EnvelopeAt(l.envelope, t, gate);
    // Summing the phase step by step keeps the wave continuous while the pitch moves; the next
    // line wraps it into the range WaveAt needs.
    phase += f / rate;
    phase -= std::floor(phase);
    if (l.lowpass_hz > 0) {
      // The cutoff is capped at 0.45 of the sample rate, just below the Nyquist limit.
      double fc = std::min(0.45 * rate, l.lowpass_hz * std::pow(lp_ratio, along));
      low += (1.0 - std::exp(-kTwoPi * fc / rate)) * (x - low);
      x = low;
    }
    if (hp > 0) {
      // A low-pass follows the slow part of the signal, and subtracting it leaves the high part.
      high_low += hp * (x - high_low);
      x -= high_low;
    }
    out[i] = x * l.gain;
  }
  return out;
}

void AddPanned(std::vector<double>& mix, uint32_t channels, size_t at, const std::vector<double>& note, double pan,
               bool wrap) {
  size_t frames = mix.size() / channels;
  // The squares of the two gains add up to 1, so loudness holds across the pan: 0 gives about
  // 0.707 on both sides, -1 gives 1 and 0.
  double left = std::sqrt(0.5 * (1.0 - pan)), right = std::sqrt(0.5 * (1.0 + pan));
  for (size_t i = 0; i < note.size(); ++i) {
    size_t f = at + i;
    if (f >= frames) {
      if (!wrap) break;
      f %= frames;
    }
    if (channels == 1) {
      mix[f] += note[i];
    } else {
      mix[f * channels] += note[i] * left;
      mix[f * channels + 1] += note[i] * right;
    }
  }
}

// A loop repeats, so any offset of its mean from zero would stay on the speaker for as long as it plays: it is
// taken off whole (a constant shift keeps the loop point seamless).
void RemoveMean(std::vector<double>& mix, uint32_t channels) {
  size_t frames = mix.size() / channels;
  for (uint32_t c = 0; c < channels && frames; ++c) {
    double sum = 0.0;
    for (size_t f = 0; f < frames; ++f) sum += mix[f * channels + c];
    double mean = sum / double(frames);
    for (size_t f = 0; f < frames; ++f) mix[f * channels + c] -= mean;
  }
}

// The loudest sample sets one scale for both channels, so layer gains matter only relative to each
// other. Silence returns early, before the division by the peak.
std::vector<int16_t> Normalise(const std::vector<double>& mix, double amplitude) {
  double peak = 0.0;
  for (double v : mix) peak = std::max(peak, std::fabs(v));
  std::vector<int16_t> out(mix.size());
  if (peak == 0.0) return out;
  double scale = std::clamp(amplitude, 0.0, 1.0) * 32767.0 / peak;
  for (size_t i = 0; i < mix.size(); ++i) out[i] = int16_t(std::lround(mix[i] * scale));
  return out;
}

}  // namespace

// Gives 0 for anything that is not a letter a to g, an optional # or b, and one octave digit 0 to
// 8. For a4 the number is 12 * 5 + 9 = 69, hence 440 Hz; cb4 comes out as b3.
double NoteHz(const std::string& name) {
  static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // a .. g from c
  if (name.size() < 2 || name[0] < 'a' || name[0] > 'g') return 0.0;
  int semitone = kSemitone[name[0] - 'a'];
  size_t i = 1;
  if (name[i] == '#') ++semitone, ++i;
  else if (name[i] == 'b' && name.size() > 2) --semitone, ++i;
  if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') return 0.0;
  int midi = 12 * (name[i] - '0' + 1) + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

std::vector<int16_t> RenderSynth(const SynthSound& sound, uint32_t rate, uint32_t channels) {
  if (channels != 1 && channels != 2) throw BankError("a synthesised sound needs 1 or 2 channels");
  if (!(sound.duration > 0) || sound.duration > 60) throw BankError("a synthesised sound lasts 0 to 60 seconds");
  size_t frames = size_t(std::ceil(sound.duration * rate));
  std::vector<double> mix(frames * channels);
  for (size_t k = 0; k < sound.layers.size(); ++k) {
    const Layer& l = sound.layers[k];
    Noise noise(uint64_t(sound.seed) * 131 + k);
    // A negative length means the layer fills the sound, release included: duration 1, start 0.2
    // and release 0.3 leave a gate of 0.5.
    double gate = l.length >= 0 ? l.length : std::max(0.0, sound.duration - l.start - l.envelope.release);
    std::vector<double> note = RenderNote(l, gate, l.hz, rate, noise);
    AddPanned(mix, channels, size_t(std::lround(l.start * rate)), note, channels == 2 ? l.pan : 0.0, false);
  }
  if (sound.echo_seconds > 0 && sound.echo_feedback > 0) {
    size_t d = size_t(std::lround(sound.echo_seconds * rate)) * channels;
    // Running forwards in place, it reads samples that already hold echoes, so repeats fade by the
    // feedback each time. The delay is a multiple of the channel count, which keeps each side
    // echoing itself.
    for (size_t i = d; d && i < mix.size(); ++i) mix[i] += sound.echo_feedback * mix[i - d];
  }
  return Normalise(mix, sound.amplitude);
}

std::vector<int16_t> RenderSequence(const Sequence& sequence, uint32_t rate, uint32_t channels,
                                    uint32_t frame_multiple) {
  if (channels != 1 && channels != 2) throw BankError("a sequence needs 1 or 2 channels");
  if (!(sequence.tempo > 0) || sequence.steps_per_beat == 0) throw BankError("a sequence needs a tempo");
  size_t total = 0;
  for (const Track& t : sequence.tracks) total = std::max(total, t.steps.size());
  if (total == 0) throw BankError("a sequence needs steps");
  // Tempo 120 with 4 steps per beat gives 0.125 seconds.
  double step_seconds = 60.0 / (sequence.tempo * sequence.steps_per_beat);
  if (double(total) * step_seconds > 120.0) throw BankError("a sequence lasts at most 120 seconds");
  size_t multiple = std::max<uint32_t>(1, frame_multiple);
  // Rounded to the nearest whole multiple, at least one: 2 seconds at 48000 with a multiple of 512
  // is 187.5, so 188 and 96256 frames.
  size_t frames = std::max<size_t>(1, size_t(std::llround(double(total) * step_seconds * rate / double(multiple)))) *
                  multiple;
  // Steps are spread over the rounded length, so the last one ends exactly at the loop point.
  auto step_frame = [&](size_t s) { return size_t(std::llround(double(s) * double(frames) / double(total))); };
  std::vector<double> mix(frames * channels);
  for (size_t k = 0; k < sequence.tracks.size(); ++k) {
    const Track& t = sequence.tracks[k];
    Noise noise(uint64_t(sequence.seed) * 977 + k);
    if (t.steps.empty()) continue;
    for (size_t s = 0; s < total; ++s) {
      const std::string& step = t.steps[s % t.steps.size()];
      // A dash was already counted by the note it prolongs; after a rest it is silent too.
      if (step == "." || step == "-") continue;
      double hz = step == "x" ? t.instrument.hz : NoteHz(step);
      if (hz <= 0) throw BankError("a step is no note: " + step);
      size_t length = 1;
      while (s + length < total && t.steps[(s + length) % t.steps.size()] == "-") ++length;
      // Dashes lengthen the note, so "c4 - - ." has a length of 3 steps before the gate factor.
      // The count stops at the loop's end.
      double gate = double(length) * step_seconds * t.gate;
      Layer voice = t.instrument;
      if (voice.hz_end > 0 && voice.hz > 0) voice.hz_end = hz * voice.hz_end / voice.hz;
      std::vector<double> note = RenderNote(voice, gate, hz, rate, noise);
      AddPanned(mix, channels, step_frame(s), note, channels == 2 ? voice.pan : 0.0, true);
    }
  }
  if (sequence.echo_steps > 0 && sequence.echo_feedback > 0 && sequence.echo_feedback < 1) {
    // The echo wraps round the loop as the notes do: the sum of the delayed copies, until they are inaudible.
    size_t d = size_t(std::llround(sequence.echo_steps * step_seconds * rate)) % frames;
    std::vector<double> wet = mix;
    double g = sequence.echo_feedback;
    // Feedback below 1 is what ends this loop: 0.5 gives nine copies. Each is taken from the dry
    // mix, so wet must be a separate buffer.
    for (size_t k = 1; d && g > 1e-3; ++k, g *= sequence.echo_feedback) {
      size_t shift = (k * d) % frames;
      for (size_t f = 0; f < frames; ++f) {
        // Adding frames before subtracting keeps the unsigned value from going below zero.
        size_t from = (f + frames - shift) % frames;
        for (uint32_t c = 0; c < channels; ++c) {
          // The copies cross sides in stereo, for width.
          uint32_t src = channels == 2 && (k & 1) ? 1 - c : c;
          wet[f * channels + c] += g * mix[from * channels + src];
        }
      }
    }
    mix = std::move(wet);
  }
  // This has to come before Normalise, because the shift changes the peak.
  RemoveMean(mix, channels);
  return Normalise(mix, sequence.amplitude);
}

}  // namespace ozu::sound_banks
