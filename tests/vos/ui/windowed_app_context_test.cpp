// The windowed app's context: the frame limit counted in presented frames, and what it makes of a missing display.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/guest_fixture.h"
#include "vos/base/fatal_error.h"
#include "vos/cvar/cvar.h"
#include "vos/cvar/runtime_flags.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/logging/logging.h"
#include "vos/ui/presenter.h"
#include "vos/ui/window.h"
#include "vos/ui/windowed_app_context.h"

namespace {

using ozu::test::LogCapture;

// The frame limit counts frames presented during the run; a title that never presents fails after the start-up
// limit instead of closing as a success.
TEST(FrameLimitTest, OnlyPresentedFramesCountAndATitleThatNeverPresentsFails) {
  struct Closing : vos::ui::WindowListener {
    void OnClosing() override { closed = true; }
    bool closed = false;
  };
  using Clock = std::chrono::steady_clock;
  vos::ResetFatalErrorForTesting();
  vos::cvar::FLAGS_headless = true;
  vos::cvar::FLAGS_max_frames = 3;
  auto run = [](bool present, Clock::duration limit) {
    vos::ui::SDLWindowedAppContext context;
    EXPECT_TRUE(context.Initialize());
    context.set_startup_limit_for_testing(limit);
    auto window = vos::ui::Window::Create(context, "frame limit", 64, 64);
    Closing closing;
    window->AddListener(&closing);
    window->Open();
    if (present)
      context.CallInUIThread([] {
        for (int i = 0; i < 3; ++i) vos::ui::NotePresentedFrame();
      });
    auto start = Clock::now();
    context.RunMainMessageLoop();
    window->RemoveListener(&closing);
    EXPECT_TRUE(closing.closed);
    return Clock::now() - start;
  };
  {
    LogCapture log;
    run(true, std::chrono::hours(1));
    EXPECT_FALSE(vos::FatalErrorNoted());
    EXPECT_FALSE(log.Contains("No frame was presented"));
  }
  {
    LogCapture log;
    auto elapsed = run(false, std::chrono::seconds(1));
    EXPECT_GE(elapsed, std::chrono::seconds(1));  // the start-up ticks did not stand in for frames
    EXPECT_TRUE(vos::FatalErrorNoted());
    EXPECT_TRUE(log.Contains("No frame was presented within 1 s of start-up; closing (--max_frames=3)"));
  }
  vos::cvar::FLAGS_max_frames = 0;
}

// A close asked for from another thread while SDL is down (a signal as the program starts, before the context's
// Initialize) calls nothing of SDL then, and is made once SDL is up: the window closes at the loop's first pass,
// as for one asked for while SDL is up.
TEST(CloseRequestTest, ACloseAskedForBeforeSDLIsUpClosesTheWindowOnceItIs) {
  struct Closing : vos::ui::WindowListener {
    void OnClosing() override { closed = true; }
    bool closed = false;
  };
  const bool headless = vos::cvar::FLAGS_headless;
  vos::cvar::FLAGS_headless = true;
  auto closes_at_first_pass = [](bool asked_before_sdl) {
    auto ask = [] { std::thread(&vos::ui::SDLWindowedAppContext::RequestCloseFromAnyThread).join(); };
    if (asked_before_sdl) ask();
    vos::ui::SDLWindowedAppContext context;
    EXPECT_TRUE(context.Initialize());
    if (!asked_before_sdl) ask();
    auto window = vos::ui::Window::Create(context, "close request", 64, 64);
    Closing closing;
    window->AddListener(&closing);
    window->Open();
    // Queued after the request: it runs once the pass has taken the events that came before it.
    bool closed = false;
    context.CallInUIThread([&] {
      closed = closing.closed;
      context.QuitFromUIThread();
    });
    context.RunMainMessageLoop();
    window->RemoveListener(&closing);
    return closed;
  };
  EXPECT_TRUE(closes_at_first_pass(true));
  EXPECT_TRUE(closes_at_first_pass(false));
  vos::cvar::FLAGS_headless = headless;
}

// With no display SDL falls back to a driver with no window: only a run that needs no person (a frame limit, an
// input script) goes on, with a warning; any other ends with an error saying so; one that chose the driver is not
// warned. A display that is named but could not be opened is named, with what helps.
TEST(DisplayTest, NoDisplayIsSaidAndOnlyARunThatNeedsNoPersonGoesOn) {
  using Named = std::vector<vos::ui::NamedDisplay>;
  const Named none, x{{"DISPLAY", ":99"}}, both{{"DISPLAY", ":99"}, {"WAYLAND_DISPLAY", "wayland-9"}};
  const std::string kGoesOn = "no display: the game runs without a window; set DISPLAY, or pass --headless=true for "
                              "a run without one";
  const std::string kEnds = "no display: the game cannot open its window and ends (exit code 1); set DISPLAY, or "
                            "pass --headless=true for a run without one";
  struct Case {
    const char* driver;
    const char* chosen;
    bool headless;
    uint32_t max_frames;
    const char* script;
    const Named& named;
    bool goes_on;
    std::string said;  // empty: nothing
  } cases[] = {
      {"x11", "", false, 0, "", x, true, ""},
      {"wayland", "", false, 0, "", none, true, ""},
      {"offscreen", "", false, 0, "", none, false, kEnds},
      {"dummy", "", false, 0, "", none, false, kEnds},
      {"offscreen", "", false, 20, "", none, true, kGoesOn},
      {"offscreen", "", false, 0, "input.txt", none, true, kGoesOn},
      {"offscreen", "", true, 0, "", x, true, ""},
      {"dummy", "dummy", false, 0, "", x, true, ""},
      {"offscreen", "", false, 0, "", x, false,
       "the display DISPLAY=:99 cannot be opened: the game cannot open its window and ends (exit code 1); start "
       "that display's server, set DISPLAY to a display that runs, or pass --headless=true for a run without one"},
      {"offscreen", "", false, 20, "", both, true,
       "the displays DISPLAY=:99 and WAYLAND_DISPLAY=wayland-9 cannot be opened: the game runs without a window; "
       "start the server of one of them, set DISPLAY or WAYLAND_DISPLAY to a display that runs, or pass "
       "--headless=true for a run without one"},
  };
  const bool headless = vos::cvar::FLAGS_headless;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver) + " chosen '" + c.chosen + "' headless " + std::to_string(c.headless) +
                 " max_frames " + std::to_string(c.max_frames) + " script '" + c.script + "' displays " +
                 std::to_string(c.named.size()));
    vos::cvar::FLAGS_headless = c.headless;
    vos::cvar::FLAGS_max_frames = c.max_frames;
    vos::cvar::SetFlag("input_script", c.script);
    auto sink = std::make_shared<vos::logging::LogCaptureSink>();
    sink->set_pattern("%v");
    vos::logging::AddSink(sink);
    EXPECT_EQ(vos::ui::CheckDisplay(c.driver, c.chosen, c.named), c.goes_on);
    vos::logging::RemoveSink(sink);
    // What is said is what happens: the run goes on without a window, with a warning, or it ends, with an error.
    std::vector<vos::logging::LogCaptureSink::Entry> said;
    for (const auto& entry : sink->Snapshot())
      if (entry.text.find("display") != std::string::npos) said.push_back(entry);
    ASSERT_EQ(said.size(), c.said.empty() ? 0u : 1u);
    if (c.said.empty()) continue;
    EXPECT_NE(said[0].text.find(c.said), std::string::npos) << said[0].text;
    EXPECT_EQ(said[0].level, int(c.goes_on ? vos::logging::Level::warn : vos::logging::Level::err));
  }
  vos::cvar::FLAGS_headless = headless;
  vos::cvar::FLAGS_max_frames = 0;
  vos::cvar::SetFlag("input_script", "");
}

// A variable set to nothing (a script that cleared it) names no display, as one unset does: SDL is given the driver
// with no window before any of its own tries a display.
TEST(DisplayTest, AnEmptyDisplayVariableIsNoDisplay) {
  const char* const kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"};
  std::vector<std::optional<std::string>> saved;
  for (const char* name : kNames) {
    const char* value = std::getenv(name);
    saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
  }
  const bool headless = vos::cvar::FLAGS_headless;
  vos::cvar::FLAGS_headless = false;
  for (const char* empty : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    SCOPED_TRACE(std::string(empty) + "= and the other unset");
    for (const char* name : kNames) ::unsetenv(name);
    ::setenv(empty, "", 1);
    vos::ui::SDLWindowedAppContext context;
    testing::internal::CaptureStderr();
    const bool initialized = context.Initialize();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(initialized);
    // No display's library was tried, to say it first in its own words (Wayland's "XDG_RUNTIME_DIR is invalid"):
    // stderr has only the log's lines.
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("[", 0), 0u) << line;
    // The driver chosen is the one with no window: a run that waits for a person is told it has no display.
    LogCapture log;
    EXPECT_FALSE(vos::ui::CheckDisplay());
    EXPECT_TRUE(log.Contains("no display: the game cannot open its window and ends (exit code 1)"))
        << testing::PrintToString(log.lines());
  }
  vos::cvar::FLAGS_headless = headless;
  for (size_t i = 0; i < saved.size(); ++i)
    if (saved[i])
      ::setenv(kNames[i], saved[i]->c_str(), 1);
    else
      ::unsetenv(kNames[i]);
}

}  // namespace
