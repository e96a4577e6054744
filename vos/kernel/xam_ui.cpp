// The system's own messages over the title.
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "vos/kernel/console_settings.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/error_box_hook.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/kernel/system_library.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"
#include "vos/base/fatal_error.h"

namespace vos::kernel {

constexpr const char* kDiscErrorText =
    "The game data could not be read. The game cannot continue and will now close. Check that the game data "
    "folder (--game_data_root) is complete and readable; the log names the file that failed.";
constexpr const char* kDiscErrorTextGerman =
    "Die Spieldaten konnten nicht gelesen werden. Das Spiel kann nicht fortgesetzt werden und wird jetzt beendet. "
    "Prüfe, ob der Ordner der Spieldaten (--game_data_root) vollständig und lesbar ist; das Protokoll nennt die "
    "Datei, die nicht gelesen werden konnte.";

// When the open before it was refused by the limit of open files: the data is whole, and the advice is the limit.
constexpr const char* kOpenFilesLimitText =
    "The game cannot open the files it needs: {}. The game cannot continue and will now close. Raise the limit of "
    "open files (ulimit -n, or the service's own setting) and start the game again.";
constexpr const char* kOpenFilesLimitTextGerman =
    "Das Spiel kann die Dateien, die es braucht, nicht öffnen: Es sind zu viele Dateien geöffnet ({}). Das Spiel "
    "kann nicht fortgesetzt werden und wird jetzt beendet. Erhöhe die Grenze für offene Dateien (ulimit -n oder die "
    "Einstellung des Dienstes) und starte das Spiel erneut.";

std::string OpenFilesLimitGerman(int error) {
  if (error == ENFILE) return "das System hat seine Grenze für offene Dateien erreicht";
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return "die Grenze für offene Dateien ist erreicht";
  return fmt::format("die geltende Grenze ist {} offene Dateien", uint64_t(limit.rlim_cur));
}

uint32_t XamShowDirtyDiscErrorUI(uint32_t user) {
  const int error = LastFileOpenError();
  const std::string limit = OpenFilesLimitReason(error);
  const std::string english = limit.empty() ? kDiscErrorText : fmt::format(fmt::runtime(kOpenFilesLimitText), limit);
  // The log stays in English for whoever reads it; the person at the console reads the box in its language.
  logging::Core()->critical("{}", english);
  logging::FlushLogging();
  if (cvar::FLAGS_console_language != kConsoleLanguageGerman)
    ShowErrorBox(english);
  else if (limit.empty())
    ShowErrorBox(kDiscErrorTextGerman);
  else
    ShowErrorBox(fmt::format(fmt::runtime(kOpenFilesLimitTextGerman), OpenFilesLimitGerman(error)));
  return 0;
}

void ShowDiscErrorAndExit(uint32_t user) {
  NoteFatalError();  // before the message box, which may wait for a person
  XamShowDirtyDiscErrorUI(user);
  // Leaving the title: pending profile writes are finished first, as when the window closes.
  if (KernelState* kernel_state = ActiveKernelState()) kernel_state->TerminateTitle();
  logging::Core()->critical("Title ended after a data error");
  logging::FlushLogging();
  std::_Exit(1);
}

void ShowFatalErrorAndExit(const char* text) {
  logging::Core()->critical("{}", text);
  logging::FlushLogging();
  ShowErrorBox(text);
  if (KernelState* kernel_state = ActiveKernelState()) kernel_state->TerminateTitle();
  logging::FlushLogging();
  std::_Exit(1);
}

static const FunctionRegistrar kDiscErrorExport("__imp__XamShowDirtyDiscErrorUI",
                                                &GuestEntry<&XamShowDirtyDiscErrorUI>, FunctionKind::kImport);
VOS_LIBRARY_FUNCTION("ShowDiscErrorAndExit", ShowDiscErrorAndExit);

}  // namespace vos::kernel
