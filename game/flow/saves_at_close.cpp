// What the game has due when the program closes: options changed on a screen that saves them only when it is left,
// and the saves a game over asks for, which the task workers start a frame later. The close has them made on the
// title's thread through the same requests and workers as play (vos/base/title_close.h).
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "front_end/options_screen.h"
#include "online/online_tasks.h"
#include "vos/base/title_close.h"
#include "vos/ppc/thread_context.h"

namespace ozu {

namespace {

std::string SavesDue() {
  std::string due;
  if (OptionsScreen::ChangesUnsaved()) due = "the options changed in Options";
  if (const uint32_t saves = SavesNotEnded())
    due += fmt::format("{}{} save{} the game had asked for (a round's score, the options slot, awards)",
                       due.empty() ? "" : "; ", saves, saves == 1 ? "" : "s");
  return due;
}

bool StepSaves() {
  vos::PPCContext* ctx = vos::CurrentContext();
  if (!ctx) return false;
  if (OptionsScreen::ChangesUnsaved()) OptionsScreen::SaveChanges();
  TaskWorker::PumpCompletions(*ctx);
  return !AreTaskWorkersIdle();
}

const bool g_installed = (vos::SetTitleSaves(&SavesDue, &StepSaves), true);

}  // namespace

}  // namespace ozu
