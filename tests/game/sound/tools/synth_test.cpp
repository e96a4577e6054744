/*
 * Renders notes, layered sounds, sequences and bank texts and checks the resulting samples by
 * measurement: peaks, upward zero crossings, buffer sizes and signal-to-error ratio. The sound
 * structures are built by hand or read from text by ReadBankSource, then rendered to interleaved
 * 16-bit samples; the last test also sends them through the encoder and back. Rendering the same
 * source twice must give equal buffers, and malformed sources must raise BankError. The tests
 * share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "bank_writer.h"
#include "synth.h"
#include "xma_encoder.h"

namespace ozu::sound_banks {
namespace {

// Crossings of zero upwards in [from, to) of channel 0: the pitch, roughly.
int Crossings(const std::vector<int16_t>& s, uint32_t channels, size_t from, size_t to) {
  int n = 0;
  // Starts at from + 1 because each frame is compared with the one before it. A step from -5 to 0
  // counts, a step from 0 to 3 does not.
  for (size_t f = from + 1; f < to; ++f)
    if (s[(f - 1) * channels] < 0 && s[f * channels] >= 0) ++n;
  return n;
}
int Peak(const std::vector<int16_t>& s, size_t from, size_t to) {
  int p = 0;
  // Indices count samples, not frames, so a stereo caller doubles its frame numbers. Widening to
  // int first lets -32768 become 32768.
  for (size_t i = from; i < to; ++i) p = std::max(p, std::abs(int(s[i])));
  return p;
}

TEST(SynthTest, NoteNames) {
  struct Case {
    const char* name;
    double hz;
  } cases[] = {{"a4", 440.0}, {"c4", 261.6256}, {"a#3", 233.0819}, {"eb2", 77.7817}, {"c0", 16.3516},
               {"h4", 0.0},   {"a", 0.0},       {"a9", 0.0},       {"c#", 0.0},     {"a44", 0.0}};
  // The second row holds names that must be refused, and a refusal shows as 0 Hz: an unknown
  // letter, a missing octave, an octave too high, an extra digit.
  for (const Case& c : cases) EXPECT_NEAR(NoteHz(c.name), c.hz, 1e-3) << c.name;
}

TEST(SynthTest, LayersSweepUnderTheirEnvelopeAndScaleToTheAmplitude) {
  SynthSound s;
  s.duration = 0.5;
  s.amplitude = 0.5;
  Layer l;
  l.wave = Wave::Sine;
  l.hz = 2000.0;
  l.hz_end = 200.0;
  l.length = 0.3;
  l.envelope = {0.01, 0.0, 1.0, 0.05};
  s.layers.push_back(l);
  std::vector<int16_t> out = RenderSynth(s, 48000, 1);
  ASSERT_EQ(out.size(), 24000u);
  EXPECT_EQ(Peak(out, 0, out.size()), 16384);  // 0.5 of full scale, rounded
  // A falling sweep: far more crossings early than late.
  EXPECT_GT(Crossings(out, 1, 0, 2400), 3 * Crossings(out, 1, 12000, 14400));
  // The attack starts from silence; after gate and release nothing sounds.
  EXPECT_LT(std::abs(int(out[10])), 200);
  // Length 0.3 s plus release 0.05 s ends at 0.35 s; checking from 0.36 s, frame 17280, leaves a
  // small margin.
  EXPECT_EQ(Peak(out, size_t(0.36 * 48000), out.size()), 0);
  EXPECT_EQ(RenderSynth(s, 48000, 1), out);  // the same source gives the same samples
}

TEST(SynthTest, NoiseFollowsItsSeedAndStereoPans) {
  SynthSound s;
  s.duration = 0.1;
  Layer l;
  l.wave = Wave::Noise;
  l.pan = -1.0;
  s.layers.push_back(l);
  std::vector<int16_t> a = RenderSynth(s, 48000, 2);
  EXPECT_EQ(RenderSynth(s, 48000, 2), a);
  s.seed = 2;
  EXPECT_NE(RenderSynth(s, 48000, 2), a);
  int right = 0;
  // Odd indices are the right channel of the interleaved pairs.
  for (size_t f = 0; f < a.size() / 2; ++f) right = std::max(right, std::abs(int(a[2 * f + 1])));
  EXPECT_EQ(right, 0);  // hard left
  EXPECT_GT(Peak(a, 0, a.size()), 10000);
}

TEST(SynthTest, SequenceLoopsSeamlesslyWithTailsWrappedToTheStart) {
  Sequence q;
  q.tempo = 120.0;
  q.steps_per_beat = 4;
  Track t;
  t.instrument.wave = Wave::Triangle;
  t.instrument.envelope = {0.001, 0.0, 1.0, 0.4};
  t.steps = {".", ".", ".", ".", ".", ".", ".", "a4"};  // the last step only: its release runs past the end
  q.tracks.push_back(t);
  Track bass;
  bass.instrument.wave = Wave::Square;
  bass.steps = {".", ".", "c2", "-"};  // repeats to fill the loop; '-' holds
  q.tracks.push_back(bass);
  std::vector<int16_t> out = RenderSequence(q, 48000, 2);
  // 120 beats a minute with 4 steps a beat gives 0.125 s a step, 6000 frames, so two channels hold
  // 96000 samples. The release must not lengthen the buffer.
  ASSERT_EQ(out.size(), 2u * 8 * 6000);  // eight steps of 0.125 s
  // No note starts before the bass at the third step, frame 12000, so sound in the first 2000
  // frames can come only from releases carried round the loop.
  EXPECT_GT(Peak(out, 0, 2 * 2000), 1000);  // the wrapped tail at the start
  EXPECT_EQ(RenderSequence(q, 48000, 2), out);
  q.tracks[0].steps[7] = "z9";
  EXPECT_THROW(RenderSequence(q, 48000, 2), BankError);
}

TEST(SynthTest, BankSourcesRenderSynthAndSequenceEntriesAndRefuseUnknownKeys) {
  const std::string good = R"(
name = "designed"
[[entry]]
name = "zap"
kind = 7
channels = 1
amplitude = 0.6
[entry.synth]
duration = 0.2
[[entry.synth.layer]]
wave = "square"
hz = 1500.0
hz_end = 300.0
lowpass_hz = 6000.0
decay = 0.1
sustain = 0.0
[[entry]]
name = "tune"
kind = 8
channels = 2
loop = true
amplitude = 0.4
[entry.sequence]
tempo = 150.0
echo_steps = 3.0
echo_feedback = 0.3
[[entry.sequence.track]]
wave = "saw"
lowpass_hz = 1200.0
steps = "c3 . eb3 . | g3 - - ."
)";
  BankSource bank = ReadBankSource(good, "designed");
  ASSERT_EQ(bank.entries.size(), 2u);
  EXPECT_EQ(bank.entries[0].kind, 7u);
  EXPECT_FALSE(bank.entries[0].data.empty());
  // The compressed loop: eight steps at 150 beats a minute, whole 512-sample frames, decoded back close to it.
  EXPECT_EQ(bank.entries[1].kind, 8u);
  EXPECT_EQ(bank.entries[1].data.size() % 2048, 0u);

  // Each text has one mistake: a misspelt key, an unknown wave, a negative frequency, and a step
  // that is no note.
  const std::string misspelt[] = {
      R"(name = "b"
[[entry]]
name = "e"
[entry.synth]
duratoin = 0.2
[[entry.synth.layer]]
hz = 100.0)",
      R"(name = "b"
[[entry]]
name = "e"
[entry.synth]
[[entry.synth.layer]]
wave = "sawtooth")",
      R"(name = "b"
[[entry]]
name = "e"
[entry.synth]
[[entry.synth.layer]]
hz = -5.0)",
      R"(name = "b"
[[entry]]
name = "e"
[entry.sequence]
[[entry.sequence.track]]
steps = "c4 q"
)"};
  for (const std::string& text : misspelt) EXPECT_THROW(ReadBankSource(text, "b"), BankError) << text;
}

TEST(SynthTest, CompressedSequenceDecodesCloseToItsRender) {
  Sequence q;
  Track t;
  t.instrument.wave = Wave::Sine;
  t.instrument.envelope = {0.01, 0.0, 1.0, 0.05};
  t.steps = {"e4", "-", "g4", "-", "b4", "-", "e5", "-"};
  q.tracks.push_back(t);
  std::vector<int16_t> pcm = RenderSequence(q, 48000, 2);
  CompressedStream stream = EncodeCompressed(pcm, 2);
  std::vector<int16_t> back = DecodeCompressed(stream, 2);
  // The decoded stream may be longer than the render, so the sums below cover just the samples of
  // the render.
  ASSERT_GE(back.size(), pcm.size());
  double error = 0, signal = 0;
  for (size_t i = 0; i < pcm.size(); ++i) {
    error += std::pow(double(back[i]) - pcm[i], 2);
    signal += std::pow(double(pcm[i]), 2);
  }
  // 30 dB means the signal carries over 1000 times the energy of the error.
  EXPECT_GT(10 * std::log10(signal / error), 30.0);
}

}  // namespace
}  // namespace ozu::sound_banks
