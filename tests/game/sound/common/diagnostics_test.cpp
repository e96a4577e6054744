/*
 * Follows the sound engine's reports to where they end up: in the recorder hooks, in the debug
 * output when the hooks are zero, or past the hooks when the report is fatal. SetUp installs the
 * recorders before each test, and a LogCapture made before the calls shows what reached the log.
 */
#include <gtest/gtest.h>

#include "tests/game/sound/sound_hook_recorder.h"
#include "sound/common/diagnostics.h"
#include "sound/common/sound_hooks.h"
#include "support/guest_fixture.h"

namespace {

using namespace ozu;
using ozu::test::g_test_traces;
using ozu::test::g_test_warnings;
using ozu::test::GuestTest;
using ozu::test::LogCapture;

class SoundDiagnosticsTest : public GuestTest {
 protected:
  void SetUp() override { ozu::test::InstallSoundRecorders(); }
};

TEST_F(SoundDiagnosticsTest, AssertionsReachTheTraceHookOnlyWhenTheyFail) {
  SoundAssert(ctx, 0x100, 0);  // only the low byte counts: this one fails
  // A passing assertion must leave no trace, which is why three calls give two texts.
  SoundAssert(ctx, 1, machine.String("never"));
  SoundAssert(ctx, 0, machine.String("bad index"));
  auto texts = g_test_traces.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "");  // a null text is handed on as null
  EXPECT_EQ(texts[1], "bad index");  // no suffix on assertions
  EXPECT_EQ(g_test_warnings.count, 0u);
}

TEST_F(SoundDiagnosticsTest, WarningsAndTracesAreFormattedOnceWithTheSuffix) {
  LogCapture log;
  SoundWarningF(ctx, "ring full: %u dropped", 3u);
  SoundTraceF(ctx, "name %s", machine.String("laser"));
  // Comparing with a one-element list also shows that the report arrived just once.
  EXPECT_EQ(g_test_warnings.Texts(), std::vector<std::string>{"ring full: 3 dropped\n"});
  EXPECT_EQ(g_test_traces.Texts(), std::vector<std::string>{"name laser\n"});
  EXPECT_FALSE(log.Contains("ring full"));  // hooks installed: nothing on the debug output
}

TEST_F(SoundDiagnosticsTest, WithoutHooksReportsGoToTheDebugOutput) {
  // Zeroing the hooks here does not leak into the next test, whose SetUp installs them again.
  g_sound_hooks->warning = 0u;
  g_sound_hooks->trace = 0u;
  LogCapture log;
  SoundWarningF(ctx, "warning %d", 1);
  SoundTraceF(ctx, "trace %d", 2);
  SoundAssert(ctx, 0, machine.String("assertion text"));
  SoundAssert(ctx, 0, 0);  // prints nothing
  EXPECT_TRUE(log.Contains("warning 1"));
  EXPECT_TRUE(log.Contains("trace 2"));
  EXPECT_TRUE(log.Contains("assertion text"));
}

// A fatal report ignores both hooks, then breaks; the caller goes on.
TEST_F(SoundDiagnosticsTest, FatalBypassesTheHooksAndBreaks) {
  LogCapture log;
  SoundFatalF(ctx, "no voice slot below %u", 6144u);
  EXPECT_EQ(g_test_warnings.count, 0u);
  EXPECT_EQ(g_test_traces.count, 0u);
  EXPECT_TRUE(log.Contains("no voice slot below 6144"));
  EXPECT_TRUE(log.Contains("tw/td trap hit (type 22)"));
}

TEST_F(SoundDiagnosticsTest, ALongMessageIsCutToTheBuffer) {
  std::string long_text(3000, 'x');
  SoundWarningF(ctx, "%s", machine.String(long_text));
  auto texts = g_test_warnings.Texts();
  ASSERT_EQ(texts.size(), 1u);
  // One byte of the buffer goes to the terminating null. The newline in last place shows that the
  // text is cut early enough to keep the suffix.
  EXPECT_EQ(texts[0].size(), kSoundMessageBufferSize - 1);
  EXPECT_EQ(texts[0].back(), '\n');
}

}  // namespace
