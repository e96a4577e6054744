// Sound design for the bank builder: layered voices (tones, sweeps, noise) under ADSR envelopes and one-pole
// filters, and a small step sequencer that renders a loop whose tails wrap round to its start, so the loop point
// is seamless. Everything is computed in doubles from fixed seeds: the same source gives the same samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ozu::sound_banks {

enum class Wave { Sine, Square, Saw, Triangle, Noise };

struct Envelope {
  double attack = 0.002;  // seconds to full level
  double decay = 0.0;     // seconds from full level down to `sustain`
  double sustain = 1.0;   // level held until the release
  double release = 0.01;  // seconds to silence, after the gate closes
};

struct Layer {
  Wave wave = Wave::Sine;
  double hz = 440.0;
  double hz_end = 0.0;      // > 0: an exponential sweep from hz to hz_end over the layer's gate
  double start = 0.0;       // seconds into the sound
  double length = -1.0;     // gate length in seconds; < 0: to the end of the sound (less the release)
  double gain = 1.0;
  double lowpass_hz = 0.0;  // 0: none
  double lowpass_end_hz = 0.0;
  double highpass_hz = 0.0;
  double vibrato_hz = 0.0;
  double vibrato_semitones = 0.0;
  double duty = 0.5;        // of the square wave
  double noise_hold = 1.0;  // noise: samples each random value is held (a lower, grittier noise above 1)
  double pan = 0.0;         // -1 left .. 1 right (stereo sounds)
  Envelope envelope;
};

struct SynthSound {
  double duration = 0.5;   // seconds
  double amplitude = 0.5;  // peak of the result, of full scale
  uint32_t seed = 1;
  double echo_seconds = 0.0;  // a feedback echo; 0: none
  double echo_feedback = 0.0;
  std::vector<Layer> layers;
};

// One track of a sequence: an instrument (a layer whose pitch the notes set) and its steps.
struct Track {
  Layer instrument;
  double gate = 0.9;                 // of a note's steps
  std::vector<std::string> steps;    // "c4", "f#3", "eb2", "x" (the instrument's own pitch), "." rest, "-" hold
};

struct Sequence {
  double tempo = 120.0;  // beats a minute
  uint32_t steps_per_beat = 4;
  double amplitude = 0.5;
  uint32_t seed = 1;
  double echo_steps = 0.0;  // a feedback echo in steps, wrapping round the loop; 0: none
  double echo_feedback = 0.0;
  std::vector<Track> tracks;
};

// Interleaved samples at `rate`, peak scaled to `amplitude` of full scale (silence stays silence).
std::vector<int16_t> RenderSynth(const SynthSound& sound, uint32_t rate, uint32_t channels);
// The whole loop: as many steps as the longest track (each track repeats to fill it); what sounds past the end
// is added at the start. Its length is rounded to a multiple of `frame_multiple` frames (the steps spread evenly
// over it), so a format that pads its last frame still loops without a gap. Throws BankError on a step it cannot
// read.
std::vector<int16_t> RenderSequence(const Sequence& sequence, uint32_t rate, uint32_t channels,
                                    uint32_t frame_multiple = 1);

// The frequency of a note name ("a4" = 440 Hz, "c#3", "eb2"); 0 when the text is no note.
double NoteHz(const std::string& name);

}  // namespace ozu::sound_banks
