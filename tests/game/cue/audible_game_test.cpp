// The game heard end to end: the real start-up (the nine cue banks the build writes to build/game/sound), a
// scripted game or the front end, and the six-channel FIFO the device would pull from, read by the test in place of
// the device. Every cue the run plays (the log's "Sound cue" lines) is then played again on its own, with the music
// muted at the master, and must come out of the FIFO; the music must too. A start-up happens once per process, so
// each run lives in a child process that sends its findings back through a pipe.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cue/cue_names.h"
#include "cue/cue_playback.h"
#include "flow/main_loop.h"
#include "sound/core/sound_output.h"
#include "sound/core/sound_thread.h"
#include "sound/core/sound_tunables.h"
#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "vos/audio/audio_fifo.h"
#include "vos/audio/audio_library.h"
#include "vos/crt/startup.h"
#include "vos/cvar/cvar.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"

namespace ozu::test {
namespace {

namespace fs = std::filesystem;

// What a child found, sent back whole.
struct Findings {
  uint8_t played[kCueCount];   // the run played the cue
  uint8_t checked[kCueCount];  // the cue was played on its own
  uint8_t heard[kCueCount];    // ... and came out of the FIFO
  float run_peak;              // the loudest sample of the run itself
  float fold_peak;             // ... and of its fold to a stereo device
  double energy[6];            // the run's energy per bus channel
  double side_energy;          // of front left minus front right
  float music_peak;            // the music once unmuted
  int32_t frames;
  uint8_t stuck;               // the sound never fell quiet or the FIFO stopped filling
};

struct StopLoop {};

// Sound the game renders reaches the FIFO at half level (the render client's bus gain) and at the player's effects
// volume; a cue is heard when a sample passes this.
constexpr float kHeard = 0.002f;
constexpr float kQuiet = 1e-4f;
// Engine updates (256 samples each) a cue has to come through: the output ring and the FIFO lag a few dozen.
constexpr uint32_t kCueUpdates = 500;
constexpr uint32_t kQuietUpdates = 48;
constexpr uint32_t kRingOutUpdates = 4000;
// Only a hang trips this.
constexpr auto kDeadline = std::chrono::seconds(90);

constexpr int32_t kFrontEndCues[] = {0, 22, 23, 24, 36, 38, 111, 112};
constexpr int32_t kMusicCues[] = {28, 29, 30, 31, 32, 33, 34};

bool IsMusic(int32_t id) { return std::find(std::begin(kMusicCues), std::end(kMusicCues), id) != std::end(kMusicCues); }

// The worker counts its passes on its own thread.
uint32_t EngineUpdates() { return AtomicLoad(*g_sound_pass_count); }

// Reads what the FIFO holds, at most `most` frames, and answers its loudest sample (0 when it held nothing). With
// `run` given, the run's measures take the frames in too.
float Drain(vos::audio::AudioOutput& output, Findings* run = nullptr, uint32_t most = vos::audio::kFifoCapacityFrames,
            uint32_t* read = nullptr) {
  static float frames[vos::audio::kFifoCapacityFrames * vos::audio::kBusChannels];
  constexpr uint32_t kChannels = vos::audio::kBusChannels;
  float peak = 0.0f;
  uint32_t n = output.fifo().Read(frames, std::min(most, vos::audio::kFifoCapacityFrames));
  if (read) *read = n;
  for (uint32_t i = 0; i < n * kChannels; ++i) peak = std::max(peak, std::fabs(frames[i]));
  for (uint32_t i = 0; run && i < n; ++i) {
    const float* frame = &frames[i * kChannels];
    float stereo[2];
    vos::audio::MixDownFrame(frame, stereo, 2);
    run->fold_peak = std::max({run->fold_peak, std::fabs(stereo[0]), std::fabs(stereo[1])});
    for (uint32_t c = 0; c < kChannels; ++c) run->energy[c] += double(frame[c]) * frame[c];
    run->side_energy += double(frame[0] - frame[1]) * (frame[0] - frame[1]);
  }
  return peak;
}

// Reads the FIFO until a sample passes kHeard or `updates` engine updates went by; the loudest sample read, or -1
// when the deadline passed first.
float ListenFor(vos::audio::AudioOutput& output, uint32_t updates) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  const uint32_t start = EngineUpdates();
  float peak = 0.0f;
  while (peak <= kHeard && EngineUpdates() - start <= updates) {
    if (std::chrono::steady_clock::now() > deadline) return -1.0f;
    float p = Drain(output);
    if (p == 0.0f) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    peak = std::max(peak, p);
  }
  return peak;
}

// Until the FIFO has been quiet for kQuietUpdates engine updates in a row.
bool WaitForQuiet(vos::audio::AudioOutput& output) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  const uint32_t start = EngineUpdates();
  uint32_t quiet_since = start;
  while (EngineUpdates() - quiet_since < kQuietUpdates) {
    if (std::chrono::steady_clock::now() > deadline || EngineUpdates() - start > kRingOutUpdates) return false;
    float p = Drain(output);
    if (p > kQuiet) quiet_since = EngineUpdates();
    if (p == 0.0f) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

Findings* g_findings = nullptr;
vos::audio::AudioOutput* g_output = nullptr;
int g_frames_to_run = 0;
uint64_t g_run_frames_heard = 0;
bool g_run_stuck = false;

// Unthrottled, the game and the sound engine each run at whatever pace the machine gives them, so the sound heard
// per game frame, and with it the run's picture, would follow the machine's load. Each frame hears exactly a
// frame's worth (60 a second) before the game goes on: the FIFO holds the rest and the engine waits for room.
constexpr uint64_t kSoundFramesPerGameFrame = vos::audio::kSampleRate / 60;

void OnStep(const char* step) {
  if (std::string_view(step) != "PollRequests") return;
  const uint64_t goal = uint64_t(++g_findings->frames) * kSoundFramesPerGameFrame;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (g_run_frames_heard < goal) {
    if (std::chrono::steady_clock::now() > deadline) {
      g_run_stuck = true;
      throw StopLoop{};
    }
    uint32_t read = 0;
    g_findings->run_peak =
        std::max(g_findings->run_peak, Drain(*g_output, g_findings, uint32_t(goal - g_run_frames_heard), &read));
    g_run_frames_heard += read;
    if (read == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (g_findings->frames >= g_frames_to_run) throw StopLoop{};
}

// The child's whole life: start-up, the run, every cue again on its own, the findings through the pipe.
[[noreturn]] void RunGame(int out_fd, int mode, const fs::path& script, int frames, bool check_front_end) {
  auto* machine = new GuestMachine;
  auto* kernel = new vos::kernel::KernelState(nullptr, &machine->memory(), ozu::test::FreshScratchFolder("user"));
  kernel->AllocateStackRegion(GuestMachine::kStackSize + 0x10000);
  vos::kernel::SetActiveKernelState(kernel);
  vos::kernel::SetGameFolder(fs::path(OZU_BINARY_DIR) / "game");
  vos::cvar::SetFlag("throttle", "false");
  vos::cvar::SetFlag("start_mode", std::to_string(mode));
  vos::cvar::SetFlag("random_seed", "4242");
  vos::cvar::SetFlag("input_script", script.string());
  vos::crt::RunStaticInitializers(machine->ctx());
  g_print_cue_names->value = 1;  // the log names every cue the game plays
  auto* findings = new Findings{};
  g_findings = findings;
  g_frames_to_run = frames;
  auto* output = new vos::audio::AudioOutput(2);
  g_output = output;
  vos::audio::SetAudioOutput(output);

  std::vector<std::string> lines;
  {
    LogCapture log;
    SetMainLoopObserver(&OnStep);
    try {
      MainLoop(machine->ctx());
    } catch (const StopLoop&) {
    }
    SetMainLoopObserver(nullptr);
    lines = log.lines();
  }
  for (const std::string& line : lines) {
    int id = -1;
    size_t at = line.find("Sound cue ");
    if (at != std::string::npos && std::sscanf(line.c_str() + at, "Sound cue %d:", &id) == 1 && id >= 0 &&
        id < kCueCount)
      findings->played[id] = 1;
  }

  // Each cue on its own, the music muted at the master; the game no longer sends its parameters.
  vos::PPCContext& ctx = machine->ctx();
  std::set<int32_t> cues;
  for (int32_t id = 0; id < kCueCount; ++id)
    if (findings->played[id] && !IsMusic(id)) cues.insert(id);
  if (check_front_end) cues.insert(std::begin(kFrontEndCues), std::end(kFrontEndCues));
  SetSoundParameter(ctx, kParamMusicVolume, 0.0f);
  bool quiet = WaitForQuiet(*output);
  for (auto it = cues.begin(); quiet && it != cues.end(); ++it) {
    const int32_t id = *it;
    findings->checked[id] = 1;
    PlaySoundCue(uint32_t(id));
    const float peak = ListenFor(*output, kCueUpdates);
    findings->heard[id] = peak > kHeard;
    quiet = peak >= 0.0f && WaitForQuiet(*output);
  }
  findings->stuck = g_run_stuck || !quiet;
  // The music comes back at the master's music volume.
  if (quiet) {
    SetSoundParameter(ctx, kParamMusicVolume, 1.0f);
    findings->music_peak = ListenFor(*output, kCueUpdates);
  }
  const bool sent = write(out_fd, findings, sizeof(Findings)) == ssize_t(sizeof(Findings));
  _exit(sent ? 0 : 1);
}

// Runs RunGame in a child; false (with the reason) when the child did not report.
bool RunInChild(Findings& f, int mode, const std::string& script_text, int frames, bool check_front_end,
                std::string* why) {
  const fs::path script = ozu::test::ScratchFolder() / ("audible_" + std::to_string(mode) + ".txt");
  std::ofstream(script) << script_text;
  int fds[2];
  if (pipe(fds) != 0) {
    *why = "no pipe";
    return false;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    RunGame(fds[1], mode, script, frames, check_front_end);
  }
  close(fds[1]);
  const bool read_all = child > 0 && read(fds[0], &f, sizeof f) == ssize_t(sizeof f);
  close(fds[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  fs::remove(script);
  if (!read_all || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *why = "the game's process failed";
    return false;
  }
  return true;
}

const char* CueName(int32_t id) {
  for (size_t i = 0; i < kCueNameSourceCount; ++i)
    if (kCueNameSource[i].id == id) return kCueNameSource[i].name;
  return "?";
}

void ExpectEveryCueHeard(const Findings& f) {
  EXPECT_FALSE(f.stuck) << "the sound never fell quiet, or the FIFO stopped filling";
  EXPECT_GT(f.run_peak, kHeard) << "the run itself was silent";
  EXPECT_GT(f.music_peak, kHeard) << "the music was not heard";
  int checked = 0, heard = 0;
  for (int32_t id = 0; id < kCueCount; ++id) {
    if (!f.checked[id]) continue;
    ++checked;
    heard += f.heard[id];
    EXPECT_TRUE(f.heard[id]) << "cue " << id << " (" << CueName(id) << ") was not heard";
  }
  EXPECT_GT(checked, 0);
  std::printf("%d frames, loudest sample %.3f (%.3f folded to stereo); %d of %d cues heard on their own; the music "
              "at %.3f\n", f.frames, f.run_peak, f.fold_peak, heard, checked, f.music_peak);
  // Full scale is the limit, on six speakers and on two.
  EXPECT_LE(f.run_peak, 1.0f);
  EXPECT_LE(f.fold_peak, 1.0f);
}

// The picture of a round: left and right differ, the centre does not carry most of it, and the surrounds and the
// low-frequency channel take part. The front pair's energy varies from run to run by a fifth (the centre's and the
// surrounds' do not), so the centre is weighed against the whole rest of the picture, not against the fronts alone.
void ExpectASurroundPicture(const Findings& f) {
  const double* e = f.energy;
  std::printf("energy: front %.3g %.3g, centre %.3g, low %.3g, surround %.3g %.3g; left minus right %.3g\n", e[0], e[1],
              e[2], e[3], e[4], e[5], f.side_energy);
  EXPECT_GT(f.side_energy, 0.01 * (e[0] + e[1])) << "left and right are the same";
  EXPECT_LT(e[2], e[0] + e[1] + e[3] + e[4] + e[5]) << "the centre carries most of the sound";
  EXPECT_GT(e[3], 0.0) << "the low-frequency channel is silent";
  EXPECT_GT(e[4], 0.01 * e[0]) << "the left surround is silent";
  EXPECT_GT(e[5], 0.01 * e[1]) << "the right surround is silent";
}

// The test's build makes the game data; a missing file is a broken build, not a reason to pass.
bool HaveGameData() { return fs::is_regular_file(fs::path(OZU_BINARY_DIR) / "game" / "sound" / "cue_master.aobj"); }

// A round of mode 0: the ship circles and fires all round, so it shoots, kills, collects and dies.
TEST(AudibleGameTest, EveryCueOfAScriptedRoundIsHeardThroughTheSpeakersFifo) {
  ASSERT_TRUE(HaveGameData()) << "no built game data in " << OZU_BINARY_DIR << "/game";
  std::string script = "# Circle and fire all round.\n";
  for (int frame = 0; frame < 2400; frame += 15) {
    const double a = frame * 0.02, f = frame * 0.05;
    char line[160];
    std::snprintf(line, sizeof line, "%d 0 lx %.3f\n%d 0 ly %.3f\n%d 0 rx %.3f\n%d 0 ry %.3f\n", frame,
                  0.8 * std::cos(a), frame, 0.8 * std::sin(a), frame, std::cos(f), frame, std::sin(f));
    script += line;
  }
  Findings f{};
  std::string why;
  ASSERT_TRUE(RunInChild(f, 0, script, 2400, false, &why)) << why;
  int played = 0;
  for (int32_t id = 0; id < kCueCount; ++id) played += f.played[id];
  EXPECT_GE(played, 5) << "the round played few cues";
  ExpectEveryCueHeard(f);
  ExpectASurroundPicture(f);
}

// The front end: the boot splash, the start menu and the main menu under a few presses; every cue of the interface
// bank is checked whether the presses reached it or not.
TEST(AudibleGameTest, TheFrontEndsCuesAreHeardThroughTheSpeakersFifo) {
  ASSERT_TRUE(HaveGameData()) << "no built game data in " << OZU_BINARY_DIR << "/game";
  std::string script = "# Through the splash into the menus: moves, choices and backs.\n";
  for (int frame = 200; frame < 1200; frame += 40) {
    const char* control = (frame / 40) % 4 == 0 ? "a" : (frame / 40) % 4 == 1 ? "dpad_down" : (frame / 40) % 4 == 2 ? "start" : "b";
    script += std::to_string(frame) + " 0 " + control + " 1\n" + std::to_string(frame + 6) + " 0 " + control + " 0\n";
  }
  Findings f{};
  std::string why;
  ASSERT_TRUE(RunInChild(f, -1, script, 1200, true, &why)) << why;
  ExpectEveryCueHeard(f);
  for (int32_t id : kFrontEndCues) EXPECT_TRUE(f.checked[id]) << CueName(id);
}

}  // namespace
}  // namespace ozu::test
