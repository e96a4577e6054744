/*
 * Turns a bank's TOML text into an in-memory description, and such a description into the
 * big-endian bytes of a bank file. ReadBankSource walks the entries, gets each one's samples
 * through SourceSamples, encodes them for the entry's kind and builds the matching format block.
 * WriteBank then lays down the header, the entry chunks and the data chunks, fills in the data
 * offsets once they are known and closes with a checksum. The two halves meet in the BankSource
 * value, which can also be filled by hand. Input that is refused ends in a BankError.
 */
#include "bank_writer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstring>
#include <numbers>

#include <toml++/toml.h>

#include "adpcm_encoder.h"
#include "synth.h"
#include "xma_encoder.h"
#include "foundation/checksum_trailer.h"
#include "sound/streams/sound_bank.h"
#include "vos/audio/xma_codec.h"

namespace ozu::sound_banks {

namespace {
// Most significant byte first, whatever the host's byte order: 0x12345678 is appended as 12 34 56
// 78.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
// Overwrites four bytes that already exist, in the same order as Put32. The bound is the caller's
// duty: at + 4 must not pass the end of the vector.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (24 - 8 * i));
}
// The field has a fixed width padded with zeros, so what follows it keeps its place. A name of
// exactly the full length is accepted and leaves no terminating zero in the field; a longer one
// throws rather than being cut.
void PutName(std::vector<uint8_t>& out, const std::string& name, const std::string& what) {
  if (name.size() > kBankNameLength) throw BankError(what + " name longer than 32 characters: " + name);
  for (uint32_t i = 0; i < kBankNameLength; ++i) out.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}
// Copying the bytes yields the bit pattern without breaking the aliasing rules, so Put32 can store
// it: 1.0f becomes 0x3F800000.
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}
}  // namespace

// Bytes not set here stay zero. The rate is the word at +0 and the channel count the word at +8;
// the loop mark is the single byte at +16.
std::vector<uint8_t> PcmPayload(uint32_t rate, uint32_t channels, bool loop) {
  std::vector<uint8_t> p(20, 0);
  Set32(p, 0, rate);
  Set32(p, 8, channels);
  if (loop) p[16] = 0xFF;
  return p;
}

// Unlike the PCM block, the word at +8 is a frame divisor and the loop mark is a 1 at +13.
// ReadBankSource passes the channel count as divisor unless the source sets frame_divisor.
std::vector<uint8_t> AdpcmPayload(uint32_t rate, uint32_t frame_divisor, bool loop) {
  std::vector<uint8_t> p(16, 0);
  Set32(p, 0, rate);
  Set32(p, 8, frame_divisor);
  if (loop) p[13] = 1;
  return p;
}

// The extension is appended as it is, so its bytes must already be in file order.
// HardwareStreamPayload later overwrites words at +16, +20 and +28, so the fixed part has to reach
// that far.
std::vector<uint8_t> HardwarePayload(uint32_t rate, uint32_t channels, bool loop,
                                     const std::vector<uint8_t>& extension) {
  std::vector<uint8_t> p(kPlainHardwarePayload, 0);
  Set32(p, 0, rate);
  Set32(p, 8, channels);
  if (loop) p[24] = 0xFF;
  p.insert(p.end(), extension.begin(), extension.end());
  return p;
}

std::vector<uint8_t> WriteBank(const BankSource& source) {
  if (source.entries.empty()) throw BankError("bank " + source.name + " has no entries");
  std::vector<uint8_t> out;
  Put32(out, kBankSignature);
  Put32(out, kBankHeaderSize);
  Put32(out, kBankVersion);
  Put32(out, uint32_t(source.entries.size()));
  out.push_back(kBankTarget);
  out.push_back(source.streamed ? 1 : 0);
  PutName(out, source.name, "bank");
  out.push_back(0);
  out.push_back(0);
  // Positions rather than pointers, because the vector reallocates as it grows. They are kept in
  // entry order, so the data loop finds its field by the same index.
  std::vector<size_t> offset_fields;
  for (const EntrySource& e : source.entries) {
    Put32(out, kBankEntryTag);
    // The size counts the format block on top of the fixed part: a PCM entry with its 20-byte
    // block gives kEntryChunkMinimum + 20.
    Put32(out, uint32_t(kEntryChunkMinimum + e.payload.size()));
    Put32(out, e.kind);
    PutName(out, e.name, "entry");
    offset_fields.push_back(out.size());
    // A placeholder, as the data's position depends on the entry chunks still to come.
    Put32(out, 0);
    Put32(out, uint32_t(e.data.size()));
    Put32(out, FloatBits(e.scale));
    Put32(out, e.flags);
    out.insert(out.end(), e.payload.begin(), e.payload.end());
  }
  for (size_t i = 0; i < source.entries.size(); ++i) {
    const EntrySource& e = source.entries[i];
    Put32(out, kBankDataTag);
    Put32(out, uint32_t(kChunkRecordSize + e.data.size()));
    // This must run after the chunk's tag and size are written and before its data is: just then
    // out.size() is the file position of the first sample byte.
    Set32(out, offset_fields[i], uint32_t(out.size()));
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  // Taken after the offsets are filled in, since those fields lie within the summed bytes. The sum
  // covers what precedes the checksum chunk, not that chunk's own tag and size.
  const uint32_t sum = DataChecksum(out.data(), out.size());
  Put32(out, kBankSumTag);
  Put32(out, kBankSumChunkSize);
  Put32(out, sum);
  return out;
}

namespace {
// A number of a table, checked: keys the reader does not know are refused, so a misspelt key is no silent default.
void CheckKeys(const toml::table& t, const std::vector<std::string_view>& known, const std::string& where) {
  for (const auto& [key, value] : t) {
    // The match is exact and case-sensitive, and looks at this one table; nested tables need a
    // call of their own.
    if (std::find(known.begin(), known.end(), key.str()) == known.end())
      throw BankError(where + ": unknown key " + std::string(key.str()));
  }
}

// A new wave needs a name here as well as a case in WaveAt.
Wave ReadWave(const std::string& name, const std::string& where) {
  if (name == "sine") return Wave::Sine;
  if (name == "square") return Wave::Square;
  if (name == "saw") return Wave::Saw;
  if (name == "triangle") return Wave::Triangle;
  if (name == "noise") return Wave::Noise;
  throw BankError(where + ": unknown wave " + name);
}

// Used for synth layers and for sequence tracks alike. A key that ReadLayer looks up must also
// stand here, or the source is refused before ReadLayer sees it.
const std::vector<std::string_view> kLayerKeys = {
    "wave", "hz", "hz_end", "start", "length", "gain", "lowpass_hz", "lowpass_end_hz", "highpass_hz",
    "vibrato_hz", "vibrato_semitones", "duty", "noise_hold", "pan", "attack", "decay", "sustain", "release"};

// Each number falls back on the field's own initial value, so those defaults live in Layer and an
// absent key changes nothing.
Layer ReadLayer(const toml::table& t, const std::string& where) {
  Layer l;
  l.wave = ReadWave(t["wave"].value_or(std::string("sine")), where);
  l.hz = t["hz"].value_or(l.hz);
  l.hz_end = t["hz_end"].value_or(l.hz_end);
  l.start = t["start"].value_or(l.start);
  l.length = t["length"].value_or(l.length);
  l.gain = t["gain"].value_or(l.gain);
  l.lowpass_hz = t["lowpass_hz"].value_or(l.lowpass_hz);
  l.lowpass_end_hz = t["lowpass_end_hz"].value_or(l.lowpass_end_hz);
  l.highpass_hz = t["highpass_hz"].value_or(l.highpass_hz);
  l.vibrato_hz = t["vibrato_hz"].value_or(l.vibrato_hz);
  l.vibrato_semitones = t["vibrato_semitones"].value_or(l.vibrato_semitones);
  l.duty = t["duty"].value_or(l.duty);
  l.noise_hold = t["noise_hold"].value_or(l.noise_hold);
  l.pan = t["pan"].value_or(l.pan);
  l.envelope.attack = t["attack"].value_or(l.envelope.attack);
  l.envelope.decay = t["decay"].value_or(l.envelope.decay);
  l.envelope.sustain = t["sustain"].value_or(l.envelope.sustain);
  l.envelope.release = t["release"].value_or(l.envelope.release);
  // Writing !(hz > 0) also refuses NaN, which hz <= 0 would let through. An hz_end of 0 is
  // allowed, as RenderNote takes it for no sweep. The pan range keeps the square roots in
  // AddPanned real.
  if (!(l.hz > 0) || l.hz_end < 0 || l.gain < 0 || l.envelope.attack < 0 || l.envelope.decay < 0 ||
      l.envelope.release < 0 || l.start < 0 || l.pan < -1 || l.pan > 1)
    throw BankError(where + ": a layer needs a positive pitch and no negative times or gains");
  return l;
}

std::vector<int16_t> SynthSamples(const toml::table& t, double amplitude, uint32_t rate, uint32_t channels,
                                  const std::string& where) {
  CheckKeys(t, {"duration", "seed", "echo_seconds", "echo_feedback", "layer"}, where + " synth");
  SynthSound s;
  s.duration = t["duration"].value_or(s.duration);
  s.amplitude = amplitude;
  s.seed = uint32_t(t["seed"].value_or<int64_t>(1));
  s.echo_seconds = t["echo_seconds"].value_or(0.0);
  s.echo_feedback = t["echo_feedback"].value_or(0.0);
  const toml::array* layers = t["layer"].as_array();
  // The pointer is null both when the key is absent and when it is not an array, so either case
  // ends in this message.
  if (!layers || layers->empty()) throw BankError(where + ": a synth needs [[...synth.layer]] tables");
  for (const auto& node : *layers) {
    const toml::table* l = node.as_table();
    if (!l) throw BankError(where + ": a layer is not a table");
    CheckKeys(*l, kLayerKeys, where + " layer");
    s.layers.push_back(ReadLayer(*l, where));
  }
  return RenderSynth(s, rate, channels);
}

// Each track table serves twice: its layer keys describe the instrument and its steps the pattern.
// frame_multiple is handed on to RenderSequence, which rounds the loop's length to it.
std::vector<int16_t> SequenceSamples(const toml::table& t, double amplitude, uint32_t rate, uint32_t channels,
                                     uint32_t frame_multiple, const std::string& where) {
  CheckKeys(t, {"tempo", "steps_per_beat", "seed", "echo_steps", "echo_feedback", "track"}, where + " sequence");
  Sequence q;
  q.tempo = t["tempo"].value_or(q.tempo);
  q.steps_per_beat = uint32_t(t["steps_per_beat"].value_or<int64_t>(4));
  q.amplitude = amplitude;
  q.seed = uint32_t(t["seed"].value_or<int64_t>(1));
  q.echo_steps = t["echo_steps"].value_or(0.0);
  q.echo_feedback = t["echo_feedback"].value_or(0.0);
  const toml::array* tracks = t["track"].as_array();
  if (!tracks || tracks->empty()) throw BankError(where + ": a sequence needs [[...sequence.track]] tables");
  for (const auto& node : *tracks) {
    const toml::table* tt = node.as_table();
    if (!tt) throw BankError(where + ": a track is not a table");
    const std::vector<std::string_view>& keys = kLayerKeys;
    // A track takes the layer keys plus steps and gate, so a check against kLayerKeys alone would
    // refuse it.
    for (const auto& [key, value] : *tt) {
      if (key.str() != "steps" && key.str() != "gate" &&
          std::find(keys.begin(), keys.end(), key.str()) == keys.end())
        throw BankError(where + " track: unknown key " + std::string(key.str()));
    }
    Track track;
    track.instrument = ReadLayer(*tt, where);
    track.gate = (*tt)["gate"].value_or(track.gate);
    // Steps are words; '|' between bars is only for the reader.
    std::string text = (*tt)["steps"].value_or(std::string());
    std::string word;
    // The appended space ends the last word, and a run of separators adds no empty step: "c4 - |
    // x" gives c4, - and x.
    for (char ch : text + " ") {
      if (ch == ' ' || ch == '\n' || ch == '\t' || ch == '|') {
        if (!word.empty()) track.steps.push_back(word);
        word.clear();
      } else {
        word += ch;
      }
    }
    q.tracks.push_back(std::move(track));
  }
  return RenderSequence(q, rate, channels, frame_multiple);
}

// Interleaved 16-bit samples from a list, a sine tone or a run of notes (`notes_hz`, each `note_frames` long with
// short fades, so a phrase has no clicks); none when the entry gives its stored bytes instead.
// `frame_multiple`: the frames a format pads its last block to, which a loop's length should fill.
std::optional<std::vector<int16_t>> SourceSamples(const toml::table& entry, uint32_t channels, const std::string& where,
                                                  uint32_t frame_multiple = 1) {
  // Kept in 32 bits up to the range check below, so a computed value too large for 16 bits throws
  // instead of wrapping: a tone of amplitude 2 can peak at 65534.
  std::vector<int32_t> samples;
  double rate = double(entry["rate"].value_or<int64_t>(48000));
  double amplitude = entry["amplitude"].value_or(0.5);
  // The first source found wins, in the order of these branches, so an entry with both synth and
  // samples renders the synth. Rendered sources return at once, being 16-bit and in whole frames
  // already.
  if (const toml::table* synth = entry["synth"].as_table()) {
    return SynthSamples(*synth, amplitude, uint32_t(rate), channels, where);
  } else if (const toml::table* sequence = entry["sequence"].as_table()) {
    return SequenceSamples(*sequence, amplitude, uint32_t(rate), channels, frame_multiple, where);
  } else if (const toml::array* list = entry["samples"].as_array()) {
    for (const auto& v : *list) samples.push_back(int32_t(v.value_or<int64_t>(0)));
  } else if (auto hz = entry["tone_hz"].value<double>()) {
    int64_t frames = entry["frames"].value_or<int64_t>(4800);
    for (int64_t f = 0; f < frames; ++f) {
      // With rate 48000, tone_hz 12000 and amplitude 0.5, frame 1 is a quarter cycle in: 16383.5,
      // rounded to 16384.
      int32_t s = int32_t(std::lround(amplitude * 32767.0 * std::sin(2 * std::numbers::pi * *hz * double(f) / rate)));
      for (uint32_t c = 0; c < channels; ++c) samples.push_back(s);
    }
  } else if (const toml::array* notes = entry["notes_hz"].as_array()) {
    int64_t note_frames = entry["note_frames"].value_or<int64_t>(12000);
    if (note_frames <= 0) throw BankError(where + ": note_frames must be positive");
    // At most 480 frames, 10 ms at 48000 Hz, and never over half the note, so the two ramps do not
    // overlap: a note of 600 frames fades over 300.
    const int64_t fade = std::min<int64_t>(480, note_frames / 2);
    for (const auto& n : *notes) {
      // A pitch of 0 keeps the sines below at zero, so it works as a rest of note_frames.
      double hz = n.value_or(0.0);
      for (int64_t f = 0; f < note_frames; ++f) {
        // With a fade of 480, frame 0 has level 0, frame 240 has 0.5 and the note's last frame
        // 1/480.
        double envelope = std::min({1.0, double(f) / double(fade), double(note_frames - f) / double(fade)});
        double t = double(f) / rate;
        // The overtone an octave up can bring the sum to 1.3 at most, which is why the first
        // channel divides by 1.3 to stay within full scale.
        double v = std::sin(2 * std::numbers::pi * hz * t) + 0.3 * std::sin(4 * std::numbers::pi * hz * t);
        for (uint32_t c = 0; c < channels; ++c) {
          // The second channel a fifth above, for width.
          double w = c ? std::sin(2 * std::numbers::pi * hz * 1.5 * t) : v / 1.3;
          samples.push_back(int32_t(std::lround(amplitude * envelope * 32767.0 * w)));
        }
      }
    }
  } else if (entry["bytes"].as_array()) {
    return std::nullopt;
  } else {
    throw BankError(where + ": an entry needs synth, sequence, samples, tone_hz, notes_hz or bytes");
  }
  std::vector<int16_t> out;
  for (int32_t s : samples) {
    if (s < -32768 || s > 32767) throw BankError(where + ": sample out of 16-bit range");
    out.push_back(int16_t(s));
  }
  // Zero channels must be tested first, as the remainder by zero is undefined. A stereo list of 5
  // samples is refused here.
  if (channels == 0 || out.size() % channels) throw BankError(where + ": the samples do not fill whole frames");
  return out;
}

// Call this only after SourceSamples has returned nothing: that result proves bytes is an array,
// and the pointer is used here without a test. Each value keeps its low 8 bits.
std::vector<uint8_t> StoredBytes(const toml::table& entry) {
  std::vector<uint8_t> out;
  for (const auto& v : *entry["bytes"].as_array()) out.push_back(uint8_t(v.value_or<int64_t>(0)));
  return out;
}

// 16-bit big-endian samples (kind 3) or compressed blocks of them (kind 7); or the bytes as they are stored.
std::vector<uint8_t> SampleData(const toml::table& entry, uint32_t kind, uint32_t channels,
                                const std::string& where) {
  std::optional<std::vector<int16_t>> samples = SourceSamples(entry, channels, where);
  if (!samples) return StoredBytes(entry);
  if (kind == kEntryKindAdpcm) {
    if (channels != 1 && channels != 2) throw BankError(where + ": compressed samples need 1 or 2 channels");
    return EncodeAdpcm(*samples, channels);
  }
  std::vector<uint8_t> out;
  for (int16_t s : *samples) {
    // High byte first: -2 is stored as FF FE.
    out.push_back(uint8_t(uint16_t(s) >> 8));
    out.push_back(uint8_t(s));
  }
  return out;
}
}  // namespace

// Each seek offset becomes four big-endian bytes behind the fixed block, so three offsets lengthen
// the payload by 12.
std::vector<uint8_t> HardwareStreamPayload(uint32_t rate, uint32_t channels, bool loop, const CompressedStream& s) {
  std::vector<uint8_t> seek;
  for (uint32_t offset : s.seek) Put32(seek, offset);
  std::vector<uint8_t> p = HardwarePayload(rate, channels, loop, seek);
  // These three words leave the loop mark at +24 as HardwarePayload set it. The loop offsets are
  // written whether or not the entry loops.
  Set32(p, 16, s.loop_start);
  Set32(p, 20, s.loop_end);
  Set32(p, 28, s.frame_count);
  return p;
}

BankSource ReadBankSource(const std::string& text, const std::string& origin) {
  toml::table root;
  try {
    root = toml::parse(text, origin);
  } catch (const toml::parse_error& e) {
    // Rethrown as a BankError so that callers meet the same type for bad syntax as for bad values.
    throw BankError(origin + ": " + std::string(e.description()));
  }
  BankSource bank;
  bank.name = root["name"].value_or(std::string());
  if (bank.name.empty()) throw BankError(origin + ": the bank needs a name");
  bank.streamed = root["streamed"].value_or(false);
  const toml::array* entries = root["entry"].as_array();
  // A missing list stops here, while an empty array passes and is refused by WriteBank.
  if (!entries) throw BankError(origin + ": the bank needs [[entry]] tables");
  for (const auto& node : *entries) {
    const toml::table* t = node.as_table();
    if (!t) throw BankError(origin + ": an entry is not a table");
    EntrySource e;
    e.name = (*t)["name"].value_or(std::string());
    std::string where = origin + ": entry " + e.name;
    e.kind = uint32_t((*t)["kind"].value_or<int64_t>(3));
    uint32_t rate = uint32_t((*t)["rate"].value_or<int64_t>(48000));
    uint32_t channels = uint32_t((*t)["channels"].value_or<int64_t>(1));
    bool loop = (*t)["loop"].value_or(false);
    switch (e.kind) {
      case kEntryKindPcm16:
        e.payload = PcmPayload(rate, channels, loop);
        break;
      case kEntryKindAdpcm:
        e.payload = AdpcmPayload(rate, uint32_t((*t)["frame_divisor"].value_or<int64_t>(channels)), loop);
        break;
      case kEntryKindHardware8:
      case kEntryKindHardware9: {
        // Samples are encoded into the compressed stream format; stored bytes are kept as they are.
        if (std::optional<std::vector<int16_t>> samples =
                SourceSamples(*t, channels, where, vos::audio::xma_codec::kFrameSamples)) {
          // SourceSamples only asks listed samples to fill whole frames, so 6 samples in 3
          // channels would get this far.
          if (channels != 1 && channels != 2) throw BankError(where + ": compressed streams need 1 or 2 channels");
          CompressedStream stream = EncodeCompressed(*samples, channels);
          e.payload = HardwareStreamPayload(rate, channels, loop, stream);
          e.data = std::move(stream.data);
          bank.entries.push_back(std::move(e));
          // The entry is complete and moved away; going on to the shared tail would convert the
          // source again and add a second, moved-from entry.
          continue;
        }
        std::vector<uint8_t> extension;
        if (const toml::array* ext = (*t)["extension"].as_array())
          for (const auto& v : *ext) extension.push_back(uint8_t(v.value_or<int64_t>(0)));
        // Reached only for stored bytes. SampleData below then gets nothing from SourceSamples too
        // and copies the bytes, so no plain PCM ends up in a compressed entry.
        e.payload = HardwarePayload(rate, channels, loop, extension);
        break;
      }
      default:
        throw BankError(where + ": kind must be 3, 7, 8 or 9");
    }
    e.data = SampleData(*t, e.kind, channels, where);
    bank.entries.push_back(std::move(e));
  }
  return bank;
}

}  // namespace ozu::sound_banks
