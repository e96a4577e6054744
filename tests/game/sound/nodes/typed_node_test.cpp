#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "bank_writer.h"
#include "sound/api/parameter_modules.h"
#include "sound/api/voice_object.h"
#include "sound/common/sound_hooks.h"
#include "sound/core/sound_output.h"
#include "sound/objects/engine_globals.h"
#include "sound/common/guest_virtual.h"
#include "sound/nodes/multi_sample_node.h"
#include "sound/nodes/multi_voice_node.h"
#include "sound/nodes/single_voice_node.h"
#include "sound/players/pcm_player.h"
#include "tests/game/sound/sound_definition_fixture.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "sound/streams/matrix_mix_node.h"
#include "sound/streams/mix_node.h"
#include "sound/streams/output_stage.h"
#include "sound/voices/xma_pool.h"
#include "tests/game/sound/voices/xma_test_util.h"
#include "sound/voices/xma_voice.h"
#include "vos/audio/audio_fifo.h"
#include "vos/audio/audio_library.h"

namespace ozu::test {

uint32_t MakeSampleRegistry(vos::PPCContext& ctx, uint32_t search_path);

namespace {

constexpr char kBank[] = R"(
name = "tones"
[[entry]]
name = "stereo"
kind = 3
rate = 48000
channels = 2
tone_hz = 750.0
frames = 4800
amplitude = 0.5
[[entry]]
name = "short"
kind = 3
rate = 48000
channels = 2
tone_hz = 750.0
frames = 300
amplitude = 0.5
[[entry]]
name = "mono"
kind = 3
rate = 48000
channels = 1
tone_hz = 750.0
frames = 1001
amplitude = 0.5
[[entry]]
name = "blip"
kind = 9
rate = 48000
channels = 1
tone_hz = 1500.0
frames = 2048
amplitude = 0.5
[[entry]]
name = "mono44"
kind = 3
rate = 44100
channels = 1
tone_hz = 750.0
frames = 4410
amplitude = 0.5
)";

// A parameter source written as the builder's words: a constant.
std::string Constant(float v) { return "-1 0 " + std::to_string(v); }
// pitch, rate, level, gain
std::string Sound(float pitch = 0.0f, float rate = 1.0f, float level = 0.0f, float gain = 1.0f) {
  return Constant(pitch) + " " + Constant(rate) + " " + Constant(level) + " " + Constant(gain);
}

class TypedNodeTest : public SoundDefinitionTest {
 protected:
  void SetUp() override {
    SoundDefinitionTest::SetUp();
    system = MakeSampleRegistry(ctx, machine.String("game:\\"));
    std::vector<uint8_t> bank = sound_banks::WriteBank(sound_banks::ReadBankSource(kBank, "tones"));
    std::ofstream(folder_ / "tones.osb", std::ios::binary)
        .write(reinterpret_cast<const char*>(bank.data()), std::streamsize(bank.size()));
    destination = machine.heap().AllocZeroed(64);
    buffer = machine.heap().Alloc(6 * kChannelBlockBytes, 128);
    *vos::GuestToHost<be<uint32_t>>(destination + 40) = buffer;
  }

  LockedObject* LoadNodes(const std::string& body) {
    uint32_t path = WriteDefinition("nodes", "definition nodes\n" + body);
    uint32_t d = SoundObjectManager::LoadDefinition(ctx, manager, path, 0, system, 1);
    return d ? vos::GuestToHost<LockedObject>(d) : nullptr;
  }
  uint32_t ModuleAddress(LockedObject* d, uint32_t index) { return Guest(Module(d, index)); }
  // An instance made, started and heard through `mix` into the test's buffer.
  SoundObject* Started(LockedObject* d, uint32_t mix) {
    SoundObject* obj = Create(d);
    EXPECT_NE(obj, nullptr);
    EXPECT_NE(MixNode::PrepareState(ctx, ModuleAddress(d, mix), Guest(obj), destination), 0u);
    EXPECT_EQ(SoundObjectManager::Play(ctx, manager, Guest(obj)), 1u);
    return obj;
  }
  // One engine update, the buffer cleared first as the output does.
  void Update() {
    std::memset(vos::GuestToHost(buffer), 0, 6 * kChannelBlockBytes);
    SoundEngine::Update(ctx, engine);
  }
  float Peak(uint32_t channel) {
    float peak = 0.0f;
    for (uint32_t i = 0; i < 256; ++i)
      peak = std::max(peak, std::fabs(float(vos::GuestToHost<be<float>>(buffer + kChannelBlockBytes * channel)[i])));
    return peak;
  }
  void Event(uint32_t module, SoundObject* obj, uint32_t event) {
    CallVirtual<void>(ctx, module, SoundModuleSlot::Message, Guest(obj), event);
  }
  float Value(uint32_t module, SoundObject* obj, uint32_t which) {
    return CallVirtual<float>(ctx, module, SoundModuleSlot::GetValue, Guest(obj), which);
  }
  template <typename S>
  S* StateOf(uint32_t module, SoundObject* obj) {
    return vos::GuestToHost<S>(uint32_t(obj->slot_area) + vos::GuestToHost<SoundModule>(module)->slot_offset);
  }
  uint32_t Object(SoundObject* obj, uint32_t offset) { return uint32_t(obj->state_area) + offset; }

  uint32_t system = 0;
  uint32_t destination = 0, buffer = 0;
};

// The first sound of the engine: a trigger starts a stereo node, its mix node adds it onto the output, and the
// end of every pass of the looping sample reaches the event counter the node names.
TEST_F(TypedNodeTest, StartEventPlaysTheSampleIntoTheOutputAndEndsReachTheSibling) {
  LockedObject* d = LoadNodes(
      "sample_stereo voice $tones $short " + Sound() + " " + Constant(0.0f) + " @ends 0\n"
      "mix_node2 out @voice\n"
      "trigger go @voice\n"
      "event_counter ends\n");
  ASSERT_NE(d, nullptr);
  uint32_t voice = ModuleAddress(d, 0), go = ModuleAddress(d, 2), ends = ModuleAddress(d, 3);
  EXPECT_EQ(d->dsp_modules.count, 1u);
  SoundObject* obj = Started(d, 1);
  Update();
  EXPECT_EQ(Peak(0), 0.0f);  // nothing started yet

  ASSERT_EQ(SoundApi::PostTriggerCommand(ctx, go, Guest(obj)), 1u);
  Update();
  EXPECT_EQ(Value(voice, obj, 1), 1.0f);  // playing
  Update();  // the stage's gain reaches 1.0 from the interval after the start
  EXPECT_NEAR(Peak(0), 0.5f, 0.02f);
  EXPECT_NEAR(Peak(1), 0.5f, 0.02f);
  // 300 frames a pass: two passes have ended within three blocks.
  Update();
  EXPECT_GE(SoundApi::ReadCounter(ctx, ends, Guest(obj), 0), 2u);
  EXPECT_EQ(Value(voice, obj, 1), 0.0f);

  Event(voice, obj, 1);  // stop
  Update();
  Update();
  EXPECT_EQ(Peak(0), 0.0f);
  g_test_traces.Clear();
  EXPECT_EQ(Value(voice, obj, 2), 0.0f);
  EXPECT_EQ(g_test_traces.count.load(), 1u);
}

// The same sound through the real output: the output object's bus, the library's quantum and the device FIFO.
TEST_F(TypedNodeTest, StartedSoundReachesTheDeviceFifo) {
  LockedObject* d = LoadNodes(
      "sample_stereo voice $tones $stereo " + Sound() + " " + Constant(0.0f) + " -1 0\n"
      "mix_node2 out @voice\n"
      "trigger go @voice\n");
  ASSERT_NE(d, nullptr);
  g_output_rms_limit->value = kOutputRmsLimitDefault;
  SoundOutput* output = SoundEngine::GetOrCreateOutput(ctx, engine);
  SoundOutput::StartAudio(ctx, output, Guest(engine), vos::GuestAddressOf<&SoundEngineUpdateEntry>(),
                          vos::GuestAddressOf<&SoundEngine::InvokePostUpdateCallback>(), 1, 1);
  engine->output = Guest(output);
  output->started = 1;
  SoundObject* obj = Create(d);
  SoundEngine::ConnectToOutput2Ch(ctx, engine, Guest(obj), ModuleAddress(d, 0 + 1));
  ASSERT_EQ(SoundObjectManager::Play(ctx, manager, Guest(obj)), 1u);
  ASSERT_EQ(SoundApi::PostTriggerCommand(ctx, ModuleAddress(d, 2), Guest(obj)), 1u);

  vos::audio::AudioOutput device(2);
  std::vector<float> left;
  float quantum[256 * 6];
  float pulled[256 * 2];
  for (uint32_t q = 0; q < 40; ++q) {
    while (!SoundOutput::MustWait(ctx, output) && uint32_t(output->write_count) < q + 4)
      SoundOutput::RenderPass(ctx, output);
    vos::audio::RenderQuantum(ctx, quantum);
    ASSERT_EQ(device.fifo().Write(quantum, 256), 256u);
    device.Pull(pulled, 256);
    for (uint32_t i = 0; i < 256; ++i) left.push_back(pulled[2 * i]);
  }
  size_t start = 0;
  while (start < left.size() && left[start] == 0.0f) ++start;
  ASSERT_LT(start + 4800 + 512, left.size());
  start += 512;  // past the gain's first interval
  uint32_t crossings = 0;
  float peak = 0.0f;
  for (size_t i = start + 1; i <= start + 4800; ++i) {
    if (left[i - 1] < 0.0f && left[i] >= 0.0f) ++crossings;
    peak = std::max(peak, std::fabs(left[i]));
  }
  EXPECT_NEAR(double(crossings), 75.0, 1.0);  // 750 Hz
  EXPECT_GT(peak, 0.1f);
  vos::audio::ShutdownAudioLibrary();
}

// The music bank's compressed phrase (read as authored, kept resident so the test needs no reader passes) on a
// stereo single-voice node: its voice is the compressed-stream voice, and what the mix node adds onto the bus is
// the phrase as decoded directly from the entry's data.
TEST_F(TypedNodeTest, CompressedSampleOnASingleVoiceNodeSoundsAsItsDirectDecode) {
  if (!*g_xma_voice_pool) XmaVoicePool::CreateVoicePool(ctx);
  sound_banks::BankSource source = AuthoredBank("music.toml");
  source.streamed = false;
  std::vector<uint8_t> bank = sound_banks::WriteBank(source);
  std::ofstream(folder_ / "music.osb", std::ios::binary)
      .write(reinterpret_cast<const char*>(bank.data()), std::streamsize(bank.size()));
  const sound_banks::EntrySource* arena = nullptr;
  for (const auto& e : source.entries)
    if (e.name == "arena") arena = &e;
  ASSERT_NE(arena, nullptr);
  ASSERT_EQ(arena->kind, kEntryKindHardware8);
  std::vector<int16_t> decoded = DecodeEntry(*arena, 2);

  LockedObject* d = LoadNodes(
      "sample_stereo voice $music $arena " + Sound() + " " + Constant(0.0f) + " -1 0\n"
      "mix_node2 out @voice\n");
  ASSERT_NE(d, nullptr);
  uint32_t voice = ModuleAddress(d, 0);
  SoundObject* obj = Started(d, 1);
  auto* node = vos::GuestToHost<SingleVoiceNode>(voice);
  EXPECT_EQ(node->stage_offset - node->voice_offset, kSampleVoice89Bytes);
  auto* player = vos::GuestToHost<XmaVoice>(Object(obj, node->voice_offset));
  EXPECT_EQ(uint32_t(player->table), kXmaVoiceVTable.guest());
  EXPECT_EQ(uint32_t(player->owner), uint32_t(kEntryKindHardware8));
  EXPECT_EQ(player->resample, 0);
  EXPECT_EQ(player->source.looping, 1);
  EXPECT_STREQ(vos::GuestToHost<const char>(player->name), "arena");
  EXPECT_STREQ(vos::GuestToHost<const char>(player->second_name), "music");
  uint32_t live = *g_xma_voice_count;

  Event(voice, obj, 0);
  std::vector<float> left, right;
  for (uint32_t update = 0; update < 48; ++update) {
    Update();
    const auto* f = vos::GuestToHost<be<float>>(buffer);
    for (uint32_t i = 0; i < 256; ++i) {
      left.push_back(f[i]);
      right.push_back(f[256 + i]);
    }
  }
  // The stage's gain rises over the first two blocks; from the third on the bus holds the decode itself.
  float peak = 0.0f;
  for (uint32_t i = 512; i < left.size(); ++i) {
    ASSERT_EQ(left[i], float(decoded[2 * i]) / 32768.0f) << i;
    ASSERT_EQ(right[i], float(decoded[2 * i + 1]) / 32768.0f) << i;
    peak = std::max(peak, std::fabs(left[i]));
  }
  EXPECT_GT(peak, 0.1f);
  EXPECT_EQ(Value(voice, obj, 1), 1.0f);  // a loop plays on

  // A stop silences it; the release gives the decoder's set back through the engine's queue.
  Event(voice, obj, 1);
  Update();
  Update();
  EXPECT_EQ(Peak(0), 0.0f);
  EXPECT_EQ(uint32_t(player->contexts), 0u);
  LockedObject::FreeInstance(ctx, d, Guest(obj));
  EXPECT_EQ(uint32_t(*g_xma_voice_count), live - 1);
}

// A kind 9 sample that does not loop on the mono node: it sounds, and its end reaches the node's sibling and
// ends `playing`, as the other kinds' ends do.
TEST_F(TypedNodeTest, CompressedSampleEndReachesTheMonoNodesSibling) {
  if (!*g_xma_voice_pool) XmaVoicePool::CreateVoicePool(ctx);
  LockedObject* d = LoadNodes(
      "sample_mono voice $tones $blip " + Sound() + " " + Constant(0.0f) + " @ends 0\n"
      "mix_node1 out @voice\n"
      "event_counter ends\n");
  ASSERT_NE(d, nullptr);
  uint32_t voice = ModuleAddress(d, 0), ends = ModuleAddress(d, 2);
  SoundObject* obj = Started(d, 1);
  auto* player = vos::GuestToHost<XmaVoice>(Object(obj, vos::GuestToHost<SingleVoiceNode>(voice)->voice_offset));
  EXPECT_EQ(uint32_t(player->owner), uint32_t(kEntryKindHardware9));
  Event(voice, obj, 0);
  EXPECT_EQ(Value(voice, obj, 1), 1.0f);
  float peak = 0.0f;
  for (uint32_t update = 0; update < 8; ++update) {  // 2048 frames: eight blocks
    Update();
    peak = std::max(peak, Peak(0));
  }
  EXPECT_NEAR(peak, 0.5f, 0.02f);
  EXPECT_EQ(SoundApi::ReadCounter(ctx, ends, Guest(obj), 0), 0u);
  Update();
  EXPECT_EQ(SoundApi::ReadCounter(ctx, ends, Guest(obj), 0), 1u);
  EXPECT_EQ(Value(voice, obj, 1), 0.0f);
  EXPECT_EQ(player->playing, 0);
  Update();
  EXPECT_EQ(Peak(0), 0.0f);
}

TEST_F(TypedNodeTest, SharedRulesForResamplingRateAndGain) {
  ParamSource one{-1, 0, 1.0f}, zero{-1, 0, 0.0f}, linked{3, 0, 1.0f}, faster{-1, 0, 1.5f};
  struct Case {
    uint32_t rate;
    ParamSource r, p;
    uint8_t resample;
  } cases[] = {{48000, one, zero, 0}, {44100, one, zero, 1}, {48000, linked, zero, 1},
               {48000, faster, zero, 1}, {48000, one, linked, 1}};
  for (const Case& c : cases) EXPECT_EQ(typed_node::ResampleFlag(c.rate, c.r, c.p), c.resample) << c.rate;
  EXPECT_EQ(typed_node::SentRate(0.75f, 0.0f), 0.75f);
  EXPECT_FLOAT_EQ(typed_node::SentRate(0.75f, 12.0f), 1.5f);
  EXPECT_EQ(typed_node::SentGain(0.5f, 0.0f), 0.5f);
  EXPECT_FLOAT_EQ(typed_node::SentGain(0.5f, 20.0f), 5.0f);
  EXPECT_TRUE(std::isnan(TypedNodeCacheMarker()));
  // No node answers '7' or a code outside '4' .. '9'; outside an update a message reaches nothing.
  g_test_traces.Clear();
  DispatchByTypeCode(ctx, '7', 0);
  DispatchByTypeCode(ctx, 'A', 0);
  EXPECT_EQ(g_test_traces.count.load(), 0u);
  DispatchByTypeCode(ctx, '9', 0);
  EXPECT_EQ(g_test_traces.count.load(), 1u);
}

// Rate and gain reach the stage once per update; a start frame is a fraction of the sample's length; a negative
// gain of the mono node is clamped.
TEST_F(TypedNodeTest, SingleVoiceRefreshesOncePerUpdateAndStartsAtAFraction) {
  LockedObject* d = LoadNodes(
      "sample_mono half $tones $mono " + Sound(12.0f, 0.5f, 0.0f, -0.5f) + " " + Constant(0.5f) + " -1 0\n"
      "sample_mono whole $tones $mono44 " + Sound() + " " + Constant(1.0f) + " -1 0\n"
      "mix_node1 out @half\n");
  ASSERT_NE(d, nullptr);
  uint32_t half = ModuleAddress(d, 0), whole = ModuleAddress(d, 1);
  SoundObject* obj = Started(d, 2);
  auto* node = vos::GuestToHost<SingleVoiceNode>(half);
  auto* stage = vos::GuestToHost<TypedNode>(Object(obj, node->stage_offset));
  auto* player = vos::GuestToHost<PcmPlayer>(Object(obj, node->voice_offset));
  EXPECT_EQ(player->resample, 1);  // rate 0.5
  EXPECT_EQ(player->loop, 1);
  Event(half, obj, 0);
  EXPECT_FLOAT_EQ(float(stage->rate), 1.0f);  // 0.5 x 2^(12/12)
  EXPECT_EQ(float(stage->target_gain), 0.0f);
  EXPECT_EQ(float(StateOf<SingleVoiceState>(half, obj)->gain_cache), 0.0f);
  EXPECT_EQ(int32_t(player->position), 500);  // 0.5 of 1001 frames
  // A second start within the update skips the refresh and restarts the voice.
  stage->rate = 3.0f;
  Event(half, obj, 0);
  EXPECT_EQ(float(stage->rate), 3.0f);
  EXPECT_EQ(int32_t(player->position), 500);

  auto* node2 = vos::GuestToHost<SingleVoiceNode>(whole);
  auto* player2 = vos::GuestToHost<PcmPlayer>(Object(obj, node2->voice_offset));
  EXPECT_EQ(player2->resample, 1);  // 44.1 kHz
  Event(whole, obj, 0);
  EXPECT_EQ(int32_t(player2->position), 4410);  // the whole length
  // The message link is -1: an end only clears `playing`.
  StateOf<SingleVoiceState>(whole, obj)->playing = 1u;
  manager->current_update_object = Guest(obj);
  DispatchByTypeCode(ctx, '8', vos::GuestToHost<SoundModule>(whole)->slot_offset);
  EXPECT_EQ(uint32_t(StateOf<SingleVoiceState>(whole, obj)->playing), 0u);
}

// Three voices in round robin, summed by the node's matrix mix node one block after they begin.
TEST_F(TypedNodeTest, MultiVoiceNodeOverlapsRoundRobinVoicesThroughItsMixer) {
  LockedObject* d = LoadNodes(
      "voices_stereo three $tones $stereo 3 " + Sound() + " -1 0\n"
      "voices_stereo one $tones $stereo 1 " + Sound() + " -1 0\n"
      "mix_node2 out @three\n");
  ASSERT_NE(d, nullptr);
  uint32_t three = ModuleAddress(d, 0), one = ModuleAddress(d, 1);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, three, SoundModuleSlot::OutputKind, 0u, 0u), 3u);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, one, SoundModuleSlot::OutputKind, 0u, 0u), 2u);
  EXPECT_EQ(uint32_t(vos::GuestToHost<MultiVoiceNode>(one)->mixer_offset), 0xFFFFFFFFu);
  SoundObject* obj = Started(d, 2);
  auto* state = StateOf<MultiVoiceState>(three, obj);
  Event(three, obj, 0);
  Update();  // the stage sounds (at gain 0 still), the mixer turns active with a cleared block
  EXPECT_EQ(Peak(0), 0.0f);
  EXPECT_EQ(uint32_t(*g_matrix_node_active_count), 1u);
  Update();
  float single = Peak(0);
  EXPECT_NEAR(single, 0.5f, 0.02f);
  Event(three, obj, 0);
  Event(three, obj, 0);
  EXPECT_EQ(int32_t(state->current_voice), 2);
  EXPECT_EQ(Value(three, obj, 1), 3.0f);
  Update();
  Update();
  EXPECT_GT(Peak(0), 1.2f);  // three voices at once
  Event(three, obj, 0);  // the fourth start: voice 0 again, still sounding, not counted twice
  EXPECT_EQ(int32_t(state->current_voice), 0);
  EXPECT_EQ(Value(three, obj, 1), 3.0f);
  Event(three, obj, 1);
  EXPECT_EQ(Value(three, obj, 1), 0.0f);
}

// The mono multi-voice node as the game's banks write it, one voice that tells its sibling of each end, and with two
// voices summed by its mixer at a gain of one each.
TEST_F(TypedNodeTest, MonoVoicesNodePlaysOneChannelAndEndsReachItsSibling) {
  LockedObject* d = LoadNodes(
      "voices_mono one $tones $mono 1 " + Sound() + " @ends 0\n"
      "mix_node1 out @one\n"
      "event_counter ends\n");
  ASSERT_NE(d, nullptr);
  uint32_t one = ModuleAddress(d, 0), ends = ModuleAddress(d, 2);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, one, SoundModuleSlot::OutputKind, 0u, 0u), 2u);
  SoundObject* obj = Started(d, 1);
  Event(one, obj, 0);
  EXPECT_EQ(Value(one, obj, 1), 1.0f);
  float peak = 0.0f;
  for (int update = 0; update < 3; ++update) {
    Update();
    peak = std::max(peak, Peak(0));
    EXPECT_EQ(Peak(1), 0.0f) << "one channel only";
  }
  EXPECT_NEAR(peak, 0.5f, 0.02f);
  EXPECT_EQ(SoundApi::ReadCounter(ctx, ends, Guest(obj), 0), 0u);
  Update();  // 1001 frames end in the fourth block
  Update();
  EXPECT_EQ(SoundApi::ReadCounter(ctx, ends, Guest(obj), 0), 1u);
  EXPECT_EQ(Value(one, obj, 1), 0.0f);

  LockedObject* pair = LoadNodes(
      "voices_mono two $tones $mono 2 " + Sound() + " -1 0\n"
      "mix_node1 out @two\n");
  ASSERT_NE(pair, nullptr);
  uint32_t two = ModuleAddress(pair, 0);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, two, SoundModuleSlot::OutputKind, 0u, 0u), 3u);
  SoundObject* both = Started(pair, 1);
  Event(two, both, 0);
  Event(two, both, 0);  // the second voice, in the same block: in phase with the first
  EXPECT_EQ(Value(two, both, 1), 2.0f);
  peak = 0.0f;
  for (int update = 0; update < 3; ++update) {
    Update();
    peak = std::max(peak, Peak(0));
  }
  EXPECT_NEAR(peak, 1.0f, 0.04f);
  EXPECT_EQ(Value(two, both, 1), 2.0f) << "each voice plays its own copy: neither has ended";
  Update();
  Update();
  EXPECT_EQ(Value(two, both, 1), 0.0f);
}

TEST_F(TypedNodeTest, MultiSampleNodeSelectsAndStartsOncePerUpdate) {
  std::string common = " 2 $tones 3 ";
  std::string names = " -1 0 $mono $mono $mono\n";
  std::string shape = " " + Sound() + names;
  LockedObject* d = LoadNodes(
      "sample_set a" + common + Constant(4.7f) + shape +
      "sample_set b" + common + Constant(-1.5f) + shape +
      "sample_set c" + common + Constant(5.0f) + shape +
      "mix_node1 out @a\n");
  ASSERT_NE(d, nullptr);
  SoundObject* obj = Started(d, 3);
  int32_t expected[] = {1, 0, 2};
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t node = ModuleAddress(d, i);
    EXPECT_EQ(Value(node, obj, 0), 3.0f);  // K, not a position
    Event(node, obj, 0);
    Event(node, obj, 0);  // two starts before one update: one start
  }
  Update();
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t node = ModuleAddress(d, i);
    auto* state = StateOf<MultiSampleState>(node, obj);
    EXPECT_EQ(int32_t(state->current_sample), expected[i]) << i;
    EXPECT_EQ(int32_t(state->playing_count), 1) << i;
    EXPECT_EQ(uint32_t(state->next_player), 1u) << i;
  }
  Update();
  Update();
  EXPECT_NEAR(Peak(0), 0.5f, 0.02f);
}

TEST_F(TypedNodeTest, MixNodeWithoutDestinationKeepsItsSourceInTime) {
  LockedObject* d = LoadNodes(
      "sample_stereo voice $tones $stereo " + Sound() + " " + Constant(0.0f) + " -1 0\n"
      "mix_node2 out @voice\n");
  ASSERT_NE(d, nullptr);
  uint32_t voice = ModuleAddress(d, 0), out = ModuleAddress(d, 1);
  EXPECT_EQ(MixNode::GetSize(6, 0), 64u);
  uint32_t placed = vos::GuestToHost<StateModule>(out)->state_offset;
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, out, SoundModuleSlot::PlaceState, 100u), 164u);
  vos::GuestToHost<StateModule>(out)->state_offset = placed;
  SoundObject* obj = Started(d, 1);
  auto* node = vos::GuestToHost<SingleVoiceNode>(voice);
  auto* player = vos::GuestToHost<PcmPlayer>(Object(obj, node->voice_offset));
  EXPECT_EQ(MixNode::PrepareState(ctx, out, Guest(obj), 0), Object(obj, vos::GuestToHost<StateModule>(out)->state_offset));
  Event(voice, obj, 0);
  Update();
  Update();
  EXPECT_EQ(Peak(0), 0.0f);
  EXPECT_EQ(int32_t(player->position), 512);
  g_test_traces.Clear();
  EXPECT_EQ(MixNode::PrepareState(ctx, voice, Guest(obj), destination), 0u);  // not a mix node
  EXPECT_EQ(g_test_traces.count.load(), 1u);
}

// A sample the registry cannot find: reported at load, placement and set-up; a start then does nothing.
TEST_F(TypedNodeTest, MissingSampleBuildsNoVoiceAndStartsNothing) {
  LockedObject* d = LoadNodes(
      "sample_stereo voice $tones $nothing " + Sound() + " " + Constant(0.0f) + " -1 0\n"
      "mix_node2 out @voice\n");
  ASSERT_NE(d, nullptr);
  uint32_t voice = ModuleAddress(d, 0);
  SoundObject* obj = Started(d, 1);
  g_test_traces.Clear();
  Event(voice, obj, 0);
  Update();
  EXPECT_EQ(Peak(0), 0.0f);
  EXPECT_EQ(Value(voice, obj, 1), 0.0f);
}

// A bank that does not load: one warning names it, its nodes stay silent without a report or a break each. A
// sample missing from a bank that did load is an authoring fault: the break's warning names the node and bank.
TEST_F(TypedNodeTest, ABankThatDoesNotLoadIsReportedOnceAndItsNodesStaySilent) {
  std::vector<uint8_t> bank = sound_banks::WriteBank(sound_banks::ReadBankSource(kBank, "broken"));
  bank.erase(bank.begin() + 200, bank.begin() + 204);  // four bytes gone inside the first data chunk
  std::ofstream(folder_ / "broken.osb", std::ios::binary)
      .write(reinterpret_cast<const char*>(bank.data()), std::streamsize(bank.size()));
  LogCapture log;
  g_test_warnings.Clear();
  LockedObject* d = LoadNodes(
      "sample_stereo a $broken $stereo " + Sound() + " " + Constant(0.0f) + " -1 0\n"
      "sample_stereo b $broken $short " + Sound() + " " + Constant(0.0f) + " -1 0\n"
      "mix_node2 out @a\n");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(g_test_warnings.Texts().size(), 1u);
  EXPECT_NE(g_test_warnings.Texts()[0].find("broken.osb (broken) does not load, damaged data"), std::string::npos)
      << g_test_warnings.Texts()[0];
  SoundObject* obj = Started(d, 2);
  Event(ModuleAddress(d, 0), obj, 0);
  Event(ModuleAddress(d, 1), obj, 0);
  for (int i = 0; i < 4; ++i) {
    Update();
    EXPECT_EQ(Peak(0), 0.0f);
    EXPECT_EQ(Peak(1), 0.0f);
  }
  EXPECT_FALSE(log.Contains("trap hit"));
  EXPECT_FALSE(log.Contains("not found"));
  EXPECT_EQ(g_test_warnings.Texts().size(), 1u);

  ASSERT_NE(LoadNodes("sample_stereo lost $tones $nothing " + Sound() + " " + Constant(0.0f) + " -1 0\n"), nullptr);
  EXPECT_TRUE(log.Contains("tw/td trap hit (type 22): Sound node lost: sample nothing of bank tones not found"));
}

}  // namespace
}  // namespace ozu::test
