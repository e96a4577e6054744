// What the game has due when the program closes: options changed on a screen that saves them only when it is left,
// and the saves a game over asks for, which the task workers start a frame later. The close has them made on the
// title's thread through the same requests and workers as play (vos/base/title_close.h).
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
  const std::vector<SaveKind> saves = SavesNotBegun();
  if (saves.empty()) return due;
  // Each kind once, in the order of the game over's saves.
  std::string kinds;
  for (const auto& [kind, name] :
       {std::pair{SaveKind::kScore, "a round's score"}, std::pair{SaveKind::kOptionsSlot, "the options slot"},
        std::pair{SaveKind::kAwards, "awards"}})
    if (std::find(saves.begin(), saves.end(), kind) != saves.end())
      kinds += (kinds.empty() ? "" : ", ") + std::string(name);
  return due + fmt::format("{}{} save{} the game had asked for ({})", due.empty() ? "" : "; ", saves.size(),
                           saves.size() == 1 ? "" : "s", kinds);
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
