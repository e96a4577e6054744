// When a message box is put up and waits for a click, and when the text goes only to the log and stderr.
#include <gtest/gtest.h>

#include "vos/ui/message_box.h"

namespace {

// Nothing waits for a click that nobody can give: with no display, with --headless, or, for a refusal said on
// stderr, when stderr is the terminal the person started the program from.
TEST(MessageBoxTest, ABoxWaitsOnlyWhereAPersonSeesItAndNoTerminalSaysItAlready) {
  struct Case {
    const char* driver;
    bool headless, unless_terminal, terminal;
    bool shown;
  } cases[] = {
      {"x11", false, false, false, true},        {"wayland", false, false, true, true},
      {"x11", false, true, false, true},         {"x11", false, true, true, false},
      {"wayland", false, true, true, false},     {"x11", true, false, false, false},
      {"offscreen", false, false, false, false}, {"dummy", false, true, false, false},
      {"", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver) + " headless " + std::to_string(c.headless) + " unless terminal " +
                 std::to_string(c.unless_terminal) + " terminal " + std::to_string(c.terminal));
    EXPECT_EQ(vos::ui::ShowsMessageBox(c.driver, c.headless, c.unless_terminal, c.terminal), c.shown);
  }
}

}  // namespace
