// The music bank as authored: its compressed phrase is streamed from the bank file by a voice of the voice
// manager and played by a compressed voice made from the entry's playback info.
#include <gtest/gtest.h>

#include "bank_writer.h"
#include "sound/core/sound_system.h"
#include "sound/streams/sound_bank.h"
#include "tests/game/sound/voice_support.h"
#include "tests/game/sound/voices/voice_fixture.h"
#include "tests/game/sound/voices/xma_test_util.h"
#include "sound/voices/xma_voice.h"

namespace ozu::test {
namespace {

TEST_F(VoiceTest, TheAuthoredMusicStreamsAndPlays) {
  InstallStreamFileHooks();
  VoiceManager* vm = MakeEngineVoices(ctx);
  XmaVoicePool::CreateVoicePool(ctx);
  *g_xma_anti_alias = 0;
  sound_banks::BankSource source = AuthoredBank("music.toml");
  g_stream_files["music.osb"] = sound_banks::WriteBank(source);
  // The phrase as the encoder reconstructs it: decoded from the entry's own data.
  const sound_banks::EntrySource* arena = nullptr;
  for (const auto& e : source.entries)
    if (e.name == "arena") arena = &e;
  ASSERT_NE(arena, nullptr);
  ASSERT_EQ(arena->kind, kEntryKindHardware8);
  uint32_t frames = vos::LoadBE<uint32_t>(arena->payload.data() + 28);
  ASSERT_EQ(arena->payload.size(), kPlainHardwarePayload + 4 * size_t(frames));  // a seek entry per frame
  std::vector<int16_t> decoded = DecodeEntry(*arena, 2);

  SoundSystemObject* system = SoundSystemObject::Create(ctx);
  SoundSystemObject::AddSearchPath(ctx, system, machine.String(""));
  uint32_t handle_out = Zeroed(4), streamed_out = Zeroed(4), info = Zeroed(64);
  ASSERT_EQ(SoundSystemObject::LoadBank(ctx, system, machine.String("music"), machine.String("arena"), handle_out,
                                        streamed_out),
            kSystemOk);
  EXPECT_EQ(*vos::GuestToHost<uint8_t>(streamed_out), 1);
  uint32_t handle = *vos::GuestToHost<be<uint32_t>>(handle_out);
  ASSERT_EQ(SoundSystemObject::PrepareEntry(ctx, system, handle, info, 0, 0), kSystemOk);
  const auto* format = vos::GuestToHost<XmaSourceDescriptor>(info);
  EXPECT_EQ(format->channels, 2);
  EXPECT_EQ(format->looping, 1);
  EXPECT_EQ(uint32_t(format->frame_count), frames);
  ASSERT_GE(int32_t(format->stream_voice), 0);
  ASSERT_NE(uint32_t(format->seek_table), 0u);

  auto* voice = vos::GuestToHost<XmaVoice>(Zeroed(sizeof(XmaVoice), 16));
  XmaVoice::Construct(ctx, voice, kEntryKindHardware8, 0, format);
  auto* context = vos::GuestToHost<BlockContext>(Zeroed(sizeof(BlockContext), 16));
  context->blocks_per_interval = 1;
  uint32_t out = Zeroed(2048, 128);
  std::vector<float> left, right;
  for (int block = 0; block < 400 && left.size() < 8192; ++block) {
    if (XmaVoiceRender(ctx, voice, out, context)) {
      const auto* f = vos::GuestToHost<be<float>>(out);
      for (uint32_t i = 0; i < 256; ++i) {
        left.push_back(f[i]);
        right.push_back(f[256 + i]);
      }
    }
    VoiceManager::Update(ctx, vm);
    StreamReadThread::RunOnce(ctx, &vm->read_thread);
    VoiceManager::Update(ctx, vm);
  }
  ASSERT_GE(left.size(), 8192u);
  for (uint32_t i = 0; i < 8192; ++i) {
    ASSERT_EQ(left[i], float(decoded[2 * i]) / 32768.0f) << i;
    ASSERT_EQ(right[i], float(decoded[2 * i + 1]) / 32768.0f) << i;
  }
  float peak = 0.0f;
  for (float v : left) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.1f);  // it is music, not silence

  // Stop and unload: the stream voice is stopped, released and freed by the manager's updates.
  XmaVoice::Stop(ctx, voice);
  XmaVoice::Destruct(ctx, voice);
  while (vm->request_in_flight || vm->request_read_index != vm->request_write_index) {
    StreamReadThread::RunOnce(ctx, &vm->read_thread);
    VoiceManager::Update(ctx, vm);
  }
  EXPECT_EQ(SoundSystemObject::UnloadBank(ctx, system, handle), kSystemOk);
  VoiceManager::Update(ctx, vm);
  EXPECT_EQ(VoiceManager::LiveVoiceCount(), 0u);
  EXPECT_EQ(VoiceManager::OpenStreamCount(), 0u);
  SoundSystemObject::DeletingDestructor(ctx, system, 1);
}

}  // namespace
}  // namespace ozu::test
